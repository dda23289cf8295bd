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


def measure(argv, cwd):
    """Wall time in seconds and peak RSS in MB of one command, which must succeed."""
    start = time.monotonic()
    child = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    err = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    elapsed = time.monotonic() - start
    if child.returncode != 0:
        sys.exit(f"bench/video: {' '.join(argv)} failed ({child.returncode}): {err.decode(errors='replace')}")
    return elapsed, usage.ru_maxrss / 1024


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
    args = parser.parse_args()
    saverhost = os.path.abspath(os.path.join(args.build, "bin", "saverhost"))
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
                [tool, "quality", name], check=True, capture_output=True, text=True).stdout.strip()],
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
