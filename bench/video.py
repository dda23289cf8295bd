# SPDX-License-Identifier: MIT
"""What a run into a file costs, and what it gives: 240 frames of the wave
on the test card at 1920x1080 into a GIF, an MP4 and a WebM, each with its
time, peak memory, size and PSNR against the run's own PNG frames, next to
ffmpeg's command line encoding those PNG frames with the same encoder
settings (and, for the GIF, ffmpeg's two-pass palette), in one sitting.

Runs take turns (ours, ffmpeg's, ours, ...) so that the load of a shared
machine falls on both alike; the table has the medians. Time is from the
start of the process to its end; ffmpeg's includes reading the PNG files,
which is what encoding a run with it takes. Memory is the peak RSS. PSNR is
over the RGB channels of every frame, each decoded frame against the PNG
frame drawn at its time (a GIF keeps every second frame of the 10 ms tick),
through the colour description the file carries (bench/video_tool).

Goals: our MP4 at least as fast as ffmpeg's and no larger at the same PSNR.

With --budget, the memory budget instead: saverhost alone writes an MP4 and a
WebM at each of --sizes (by default 1920x1080, 3840x2160 and 8192x8192), and
the table has each run's time and peak RSS against the budget, 1 GiB and ten
RGBA frames (outputs/files/VideoFormat.h), or the refusal a size too large
for a format gets up front. --build names the build to measure (an older one
too, for a before and after); --limit-as caps each run's address space
(prlimit), so that an older build's runs cannot take the machine's memory.
Goal: every run within its budget, or refused with its reason.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

TICK = 10000  # the add-on's, in microseconds
COLOUR = ["-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "tv"]


def run_measured(argv, cwd):
    """Wall time in seconds, peak RSS in MB, exit status and standard error of one command."""
    start = time.monotonic()
    child = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    err = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    return time.monotonic() - start, usage.ru_maxrss / 1024, os.waitstatus_to_exitcode(status), err.decode(
        errors="replace")


def budget_mb(size):
    width, height = (int(n) for n in size.split("x"))
    return (2 ** 30 + 10 * 4 * width * height) / 2 ** 20


def budget_table(args, saverhost):
    """Each size and format's time and peak RSS against its budget."""
    rows = []
    with tempfile.TemporaryDirectory(prefix="qk-bench-video-") as scratch:
        for entry in args.sizes.split(","):
            size, frames = entry.split(":")
            for name in [n for n in args.formats.split(",") if n != "gif"]:
                out = os.path.join(scratch, f"run.{name}")
                argv = [saverhost, "run", "--size", size, "--frames", frames, "--out", out,
                        "--settings", os.path.join(scratch, "none.settings")]
                if args.limit_as:
                    argv = ["prlimit", f"--as={args.limit_as}"] + argv
                times, peaks, status, err = [], [], 0, ""
                for _ in range(args.runs):
                    elapsed, rss, status, err = run_measured(argv, scratch)
                    times.append(elapsed)
                    peaks.append(rss)
                    if status != 0:
                        break
                written = os.path.getsize(out) / 1e6 if status == 0 else None
                if os.path.exists(out):
                    os.remove(out)
                rows.append((name, size, frames, statistics.median(times), max(peaks), budget_mb(size), status,
                             written, err.strip().splitlines()[-1] if status != 0 and err.strip() else ""))
    print(f"saverhost alone ({args.build}), {args.runs} runs each: median time, highest peak RSS")
    print()
    print("| file | size | frames | seconds | peak MB | budget MB | size MB | verdict |")
    print("|---|---|---|---|---|---|---|---|")
    missed = False
    for name, size, frames, seconds, peak, budget, status, written, line in rows:
        if status == 0:
            verdict = "within" if peak <= budget else "OVER"
            missed = missed or peak > budget
            shown = f"{written:.2f}"
        else:
            refused = status == 2 and "memory budget" in line
            verdict = "refused up front" if refused else f"FAILED ({status}): {line}"
            missed = missed or not refused
            shown = "–"
        print(f"| {name.upper()} | {size} | {frames} | {seconds:.2f} | {peak:.0f} | {budget:.0f} | {shown} | {verdict} |")
    print()
    print(f"goal every run within its budget or refused up front: {'MISSED' if missed else 'holds'}")
    return 1 if missed and args.check else 0


def measure(argv, cwd):
    """Wall time in seconds and peak RSS in MB of one command, which must succeed."""
    elapsed, peak, status, err = run_measured(argv, cwd)
    if status != 0:
        sys.exit(f"bench/video: {' '.join(argv)} failed ({status}): {err}")
    return elapsed, peak


def psnr(tool, video, frames):
    out = subprocess.run([tool, "psnr", video, frames, str(TICK)], check=True, capture_output=True, text=True)
    fields = out.stdout.split()
    return int(fields[1]), float(fields[3]), float(fields[5])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=3, help="runs of each command (default 3)")
    parser.add_argument("--frames", type=int, default=240)
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--formats", default="gif,mp4,webm", help="which of gif, mp4, webm (default all)")
    parser.add_argument("--check", action="store_true", help="exit 1 when a goal is missed")
    parser.add_argument("--budget", action="store_true", help="the memory budget at --sizes, saverhost alone")
    parser.add_argument("--sizes", default="1920x1080:240,3840x2160:120,8192x8192:30",
                        help="with --budget: SIZE:FRAMES, comma-separated")
    parser.add_argument("--limit-as", help="with --budget: each run's address space, in bytes (prlimit --as)")
    args = parser.parse_args()
    saverhost = os.path.abspath(os.path.join(args.build, "bin", "saverhost"))
    if args.budget:
        return budget_table(args, saverhost)
    tool = os.path.abspath(os.path.join(args.build, "bin", "video_tool"))
    formats = args.formats.split(",")

    with tempfile.TemporaryDirectory(prefix="qk-bench-video-") as scratch:
        run = [saverhost, "run", "--size", args.size, "--frames", str(args.frames),
               "--settings", os.path.join(scratch, "none.settings")]
        frames = os.path.join(scratch, "frames")
        measure(run + ["--out", frames + "/"], scratch)
        pattern = os.path.join(frames, "frame-%05d.png")
        ffmpeg = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                  "-framerate", str(1000000 // TICK), "-i", pattern]

        cases = []  # (format, who, argv, output)
        for name in formats:
            ours = os.path.join(scratch, f"ours.{name}")
            theirs = os.path.join(scratch, f"ffmpeg.{name}")
            cases.append((name, "saverhost", run + ["--out", ours], ours))
            if name == "gif":
                # ffmpeg's best GIF: a palette made from the frames, then
                # applied (one command, two passes over the frames), at 50
                # frames a second as ours (viewers stretch shorter delays).
                graph = "fps=50,split[a][b];[a]palettegen[p];[b][p]paletteuse"
                cases.append((name, "ffmpeg", ffmpeg + ["-lavfi", graph, theirs], theirs))
                continue
            options = subprocess.run([tool, "options", name, subprocess.run(
                [tool, "quality", name], check=True, capture_output=True, text=True).stdout.strip(), args.size],
                check=True, capture_output=True, text=True).stdout.split()
            # What saverhost converts to: BT.709 limited range, 4:2:0, bicubic.
            scale = ["-vf", "scale=out_color_matrix=bt709:out_range=tv:flags=bicubic,format=yuv420p"]
            cases.append((name, "ffmpeg", ffmpeg + scale + options + COLOUR + [theirs], theirs))

        times = {i: [] for i in range(len(cases))}
        memory = {i: [] for i in range(len(cases))}
        for _ in range(args.runs):
            for i, (name, who, argv, _) in enumerate(cases):
                elapsed, rss = measure(argv, scratch)
                times[i].append(elapsed)
                memory[i].append(rss)

        rows = {}
        print(f"{args.frames} frames at {args.size}, medians of {args.runs} runs")
        print()
        print("| file | by | seconds | peak MB | size MB | PSNR dB | worst frame dB |")
        print("|---|---|---|---|---|---|---|")
        for i, (name, who, _, output) in enumerate(cases):
            count, mean, worst = psnr(tool, output, frames)
            row = {"seconds": statistics.median(times[i]), "rss": statistics.median(memory[i]),
                   "size": os.path.getsize(output) / 1e6, "psnr": mean, "worst": worst, "frames": count}
            rows[(name, who)] = row
            print(f"| {name.upper()} | {who} | {row['seconds']:.2f} | {row['rss']:.0f} | {row['size']:.2f} "
                  f"| {row['psnr']:.2f} | {row['worst']:.2f} |")
        print()
        print("| file | time ours/ffmpeg | memory ours/ffmpeg | size ours/ffmpeg | PSNR ours-ffmpeg dB |")
        print("|---|---|---|---|---|")
        for name in formats:
            ours, theirs = rows[(name, "saverhost")], rows[(name, "ffmpeg")]
            print(f"| {name.upper()} | {ours['seconds'] / theirs['seconds']:.2f} | {ours['rss'] / theirs['rss']:.2f} "
                  f"| {ours['size'] / theirs['size']:.3f} | {ours['psnr'] - theirs['psnr']:+.2f} |")
        for name in [n for n in formats if n != "gif"]:
            if "gif" in formats:
                video, gif = rows[(name, "saverhost")], rows[("gif", "saverhost")]
                print(f"{name.upper()} against our GIF: {video['size'] / gif['size']:.2f} of its size, "
                      f"{video['psnr'] - gif['psnr']:+.2f} dB")

        missed = []
        if "mp4" in formats:
            ours, theirs = rows[("mp4", "saverhost")], rows[("mp4", "ffmpeg")]
            print()
            verdict = "holds" if ours["seconds"] <= theirs["seconds"] else "MISSED"
            print(f"goal MP4 at least as fast as ffmpeg: {verdict} "
                  f"({ours['seconds']:.2f} s against {theirs['seconds']:.2f} s)")
            if verdict != "holds":
                missed.append("time")
            # Same PSNR: within a hundredth of a dB.
            same = ours["psnr"] >= theirs["psnr"] - 0.01
            verdict = "holds" if same and ours["size"] <= theirs["size"] else "MISSED"
            print(f"goal MP4 no larger at the same PSNR: {verdict} ({ours['size']:.3f} MB at {ours['psnr']:.2f} dB "
                  f"against {theirs['size']:.3f} MB at {theirs['psnr']:.2f} dB)")
            if verdict != "holds":
                missed.append("size")
        return 1 if missed and args.check else 0


if __name__ == "__main__":
    sys.exit(main())
