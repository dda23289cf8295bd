# SPDX-License-Identifier: MIT
"""What a run on a display costs, under Xvfb: for each screen, saverhost's
and the X server's CPU per frame, frames per second, peak RSS and the time to
the first frame, full screen, into the root window and into an existing
window named by --window-id (a mapped child of the root the size of the
screen, made here: with a _SCREENSAVER_SCREENSHOT picture on it, as
xscreensaver's daemon leaves one, and without), each next to one memcpy of
the frame timed in the same run.

CPU per frame leaves start-up out: it is what both processes spent between
the first frame on screen and the end of the run, over the frames drawn in
between. The time to the first frame runs from just before the process is
started to the moment saverhost has seen the server draw it (saverhost notes
that moment with SAVERHOST_NOTE_FIRST_FRAME set); its median and 95th
percentile over the runs are shown. RSS is the peak of the whole run. The
runs go without --fps, as a screen saver is started; --fps passes it to
every run, to see what drawing the rate costs.

The memcpy unit is measured as bench/ratios measures its floor (frame_memcpy:
two buffers of the frame's size, repetitions in one process), before and
after each case's runs; the median of those repetitions is the unit, shown
with their range.

With --against BUILD_DIR, two builds are measured in one sitting: each case
runs once with --build's saverhost and once with the other's, by turns (the
order swapped every round), so that both see the same load; the table then
gives each build's CPU per frame and their ratio, beside xscreensaver's
hacks and the memcpy unit of that sitting.
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import select
import subprocess
import sys
import tempfile
import threading
import time

import display_wayland
import machine

# The screens sold today, from full HD to 8K.
SCREENS = [(1920, 1080, 24), (1920, 1080, 16), (3840, 2160, 24), (5120, 2880, 24), (7680, 4320, 24)]
# What --target picks, and the name in the table.
TARGETS = {"full": "full screen", "root": "--root", "window-id-screenshot": "--window-id, screenshot",
           "window-id": "--window-id, no screenshot"}
# xscreensaver's hacks run beside saverhost for comparison, into the root
# window at saverhost's tick (-delay 10000: 100 frames per second at most).
HACKS = ["distort", "ripples"]
HACK_FOLDER = "/usr/libexec/xscreensaver"
TICKS = os.sysconf("SC_CLK_TCK")
LOG = tempfile.TemporaryFile()  # what the X servers said, shown when one fails


def cpu_seconds(pid):
    """User and system time of a live process, in seconds."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def start_server(width, height, depth, number=None):
    """An Xvfb on display :number, or on a free one; it tells which, once
    ready, through -displayfd."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb"] + ([f":{number}"] if number is not None else []) +
        ["-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
         "-screen", "0", f"{width}x{height}x{depth}"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=LOG)
    os.close(write_end)
    # The number and a newline, perhaps in two writes: the pipe stays open
    # until both came, or the server fails on the second.
    told = b""
    deadline = time.monotonic() + 30
    while not told.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], max(deadline - time.monotonic(), 0))
        chunk = os.read(read_end, 64) if ready else b""
        if not chunk:
            break
        told += chunk
    os.close(read_end)
    number = told.decode().strip()
    if not number.isdigit() or server.poll() is not None:
        server.kill()
        server.wait()
        where = f" on :{number} (is it taken?)" if number is not None else ""
        sys.exit(f"bench/display: Xvfb did not start{where} within 30 s")
    return server, f":{number}"


class ExistingWindow:
    """A mapped window the size of the screen, child of the root, as a
    screen saver's daemon or a preview pane hands one to a hack; with a
    screenshot, the picture of the screen below it on the window as the
    _SCREENSAVER_SCREENSHOT property. Kept while the connection is open."""

    XA_PIXMAP = 20

    def __init__(self, display, screenshot):
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x = x
        self.display = x.XOpenDisplay(display.encode())
        if not self.display:
            sys.exit(f"bench/display: cannot open {display} for the window")
        d = ctypes.c_void_p(self.display)
        ulong, uint, cint = ctypes.c_ulong, ctypes.c_uint, ctypes.c_int
        x.XDefaultRootWindow.restype = ulong
        x.XCreateSimpleWindow.restype = ulong
        x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ulong, cint, cint, uint, uint, uint,
                                          ulong, ulong]
        x.XCreatePixmap.restype = ulong
        x.XCreatePixmap.argtypes = [ctypes.c_void_p, ulong, uint, uint, uint]
        x.XCreateGC.restype = ctypes.c_void_p
        x.XCreateGC.argtypes = [ctypes.c_void_p, ulong, ulong, ctypes.c_void_p]
        x.XCopyArea.argtypes = [ctypes.c_void_p, ulong, ulong, ctypes.c_void_p, cint, cint, uint,
                                uint, cint, cint]
        x.XFreeGC.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XInternAtom.restype = ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, cint]
        x.XChangeProperty.argtypes = [ctypes.c_void_p, ulong, ulong, ulong, cint, cint,
                                      ctypes.c_void_p, cint]
        x.XMapWindow.argtypes = [ctypes.c_void_p, ulong]
        x.XSync.argtypes = [ctypes.c_void_p, cint]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        screen = x.XDefaultScreen(d)
        width, height = x.XDisplayWidth(d, screen), x.XDisplayHeight(d, screen)
        root = x.XDefaultRootWindow(d)
        self.window = x.XCreateSimpleWindow(d, root, 0, 0, width, height, 0, 0, 0)
        if screenshot:
            pixmap = x.XCreatePixmap(d, root, width, height, x.XDefaultDepth(d, screen))
            gc = x.XCreateGC(d, pixmap, 0, None)
            x.XCopyArea(d, root, pixmap, gc, 0, 0, width, height, 0, 0)
            x.XFreeGC(d, gc)
            value = ulong(pixmap)
            x.XChangeProperty(d, self.window, x.XInternAtom(d, b"_SCREENSAVER_SCREENSHOT", 0),
                              self.XA_PIXMAP, 32, 0, ctypes.byref(value), 1)
        x.XMapWindow(d, self.window)
        x.XSync(d, 0)

    def close(self):
        self.x.XCloseDisplay(ctypes.c_void_p(self.display))


def target_args(key, display):
    """The options of a target, and the window made for it (or None)."""
    if key == "full":
        return [], None
    if key == "root":
        return ["--root"], None
    window = ExistingWindow(display, screenshot=key == "window-id-screenshot")
    return ["--window-id", hex(window.window)], window


def memcpy_ms(tool, nbytes):
    """The time per copy of each of frame_memcpy's repetitions, in ms."""
    return [float(value) for value in subprocess.run([tool, str(nbytes)], check=True,
                                                     capture_output=True, text=True).stdout.split()]


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def percentile95(values):
    """The nearest-rank 95th percentile: the 19th of 20."""
    ordered = sorted(values)
    return ordered[max(0, -(-95 * len(ordered) // 100) - 1)]


def run_once(saverhost, display, server, frames, extra, scratch, fps_flag):
    """One run of the given number of frames, measured."""
    env = dict(os.environ, DISPLAY=display, SAVERHOST_NOTE_FIRST_FRAME="1", HOME=scratch)
    command = [saverhost, "run", "--frames", str(frames)] + (["--fps"] if fps_flag else []) + [
               "--settings", os.path.join(scratch, "none.settings")] + extra
    started = time.time_ns()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    killer = threading.Timer(120, process.kill)
    killer.start()
    first_ns = None
    at_first = None
    rate = None
    errors = []
    for line in process.stderr:
        first = re.match(r"saverhost: note: first frame on screen at (\d+) ns", line)
        rated = re.match(r"saverhost: note: ([\d.]+) frames per second \((\d+) frames\)", line)
        if first and first_ns is None:
            first_ns = int(first.group(1))
            at_first = (cpu_seconds(process.pid), cpu_seconds(server.pid))
        elif rated:
            rate = (float(rated.group(1)), int(rated.group(2)))
        elif not first:
            errors.append(line.rstrip())
    # A build from before saverhost noted its rate: the end of its output
    # stands for the last frame (the tear-down after it is a few ms).
    ended_ns = time.time_ns()
    process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    killer.cancel()
    server_after = cpu_seconds(server.pid)
    if server.poll() is not None:
        LOG.seek(0)
        said = " / ".join(LOG.read().decode(errors="replace").strip().splitlines()[-5:])
        sys.exit(f"bench/display: the X server on {display} ended during the run "
                 f"(status {server.returncode}): {said}")
    if process.returncode != 0 or first_ns is None:
        sys.exit(f"bench/display: {' '.join(extra) or 'full screen'} on {display} failed "
                 f"(status {process.returncode}): {' / '.join(errors)}")
    if rate is None:
        rate = ((frames - 1) / ((ended_ns - first_ns) / 1e9), frames)
    fps, drawn = rate
    own = usage.ru_utime + usage.ru_stime - at_first[0]
    xserver = server_after - at_first[1]
    return {
        "fps": fps,
        "own_ms": 1000 * own / (drawn - 1),
        "server_ms": 1000 * xserver / (drawn - 1),
        "rss_mb": usage.ru_maxrss / 1024,
        "first_ms": (first_ns - started) / 1e6,
    }


def hack_once(hack, counter_library, display, server, seconds, scratch):
    """One run of an xscreensaver hack into the root window, measured over
    seconds once its frames come (its start, which loads the screen's
    picture, left out); frames counted by hack_frames.so."""
    counter = os.path.join(scratch, "frames")
    with open(counter, "wb") as f:
        f.write(bytes(8))

    def frames():
        with open(counter, "rb") as f:
            return int.from_bytes(f.read(8), "little")

    env = dict(os.environ, DISPLAY=display, LD_PRELOAD=counter_library, QK_HACK_FRAMES=counter, HOME=scratch)
    process = subprocess.Popen([os.path.join(HACK_FOLDER, hack), "-root", "-delay", "10000"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + 60
        while frames() < 20 and process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        if frames() < 20:
            sys.exit(f"bench/display: {hack} drew no frames on {display} within 60 s")
        before = (time.monotonic(), frames(), cpu_seconds(process.pid), cpu_seconds(server.pid))
        time.sleep(seconds)
        after = (time.monotonic(), frames(), cpu_seconds(process.pid), cpu_seconds(server.pid))
    finally:
        process.terminate()
        _, _, usage = os.wait4(process.pid, 0)
        process.returncode = 0
    elapsed, drawn = after[0] - before[0], after[1] - before[1]
    return {
        "fps": drawn / elapsed,
        "own_ms": 1000 * (after[2] - before[2]) / drawn,
        "server_ms": 1000 * (after[3] - before[3]) / drawn,
        "rss_mb": usage.ru_maxrss / 1024,
        "first_ms": None,
    }


def medians(runs):
    return {key: median([run[key] for run in runs]) for key in runs[0] if runs[0][key] is not None}


def copy_text(copies):
    return f"{median(copies):.2f} ({min(copies):.2f}–{max(copies):.2f})"


def print_row(screen, name, runs, copies):
    middle = medians(runs)
    copy = median(copies)
    total = middle["own_ms"] + middle["server_ms"]
    first = (f"{middle['first_ms']:.0f} | {percentile95([run['first_ms'] for run in runs]):.0f}"
             if "first_ms" in middle else "– | –")
    print(f"| {screen} | {name} | {middle['fps']:.1f} | {middle['own_ms']:.2f} | "
          f"{middle['own_ms'] * middle['fps'] / 10:.0f} | {middle['server_ms']:.2f} | "
          f"{total / copy:.1f} | {copy_text(copies)} | "
          f"{middle['rss_mb']:.0f} | {first} |", flush=True)


AB_HEADER = ("| screen | target | frames/s | CPU ms/frame | against: frames/s | against: CPU ms/frame | "
             "CPU ratio | X server ms/frame | against: X server ms/frame | memcpy ms (range) |\n"
             "|---|---|---|---|---|---|---|---|---|---|")


def print_ab_row(screen, name, runs, other_runs, copies):
    """One case of both builds; a hack has no other build (its cells are
    dashes)."""
    middle = medians(runs)
    if other_runs:
        other = medians(other_runs)
        against = (f"{other['fps']:.1f} | {other['own_ms']:.2f} | {middle['own_ms'] / other['own_ms']:.2f}",
                   f"{other['server_ms']:.2f}")
    else:
        against = ("– | – | –", "–")
    print(f"| {screen} | {name} | {middle['fps']:.1f} | {middle['own_ms']:.2f} | {against[0]} | "
          f"{middle['server_ms']:.2f} | {against[1]} | {copy_text(copies)} |", flush=True)


def measure_case(builds, key, display, server, args, scratch):
    """The runs of one case for each build, by turns: runs[b] for builds[b]."""
    runs = [[] for _ in builds]
    # One window for all of them, so that every run starts on the same
    # picture.
    extra, window = target_args(key, display)
    try:
        for turn in range(args.runs):
            order = range(len(builds)) if turn % 2 == 0 else reversed(range(len(builds)))
            for b in order:
                runs[b].append(run_once(builds[b], display, server, args.frames, extra, scratch, args.fps))
    finally:
        if window is not None:
            window.close()
    return runs


def measure_screen(width, height, depth, builds, tool, hacks, counter_library, args, scratch):
    screen = f"{width}x{height}x{depth}"
    server, display = start_server(width, height, depth, args.display)
    try:
        nbytes = width * height * (2 if depth == 16 else 4)
        for key, name in TARGETS.items():
            if args.target and key not in args.target:
                continue
            copies = memcpy_ms(tool, nbytes)
            runs = measure_case(builds, key, display, server, args, scratch)
            copies += memcpy_ms(tool, nbytes)
            if len(builds) > 1:
                print_ab_row(screen, name, runs[0], runs[1], copies)
            else:
                print_row(screen, name, runs[0], copies)
            if key != "root":
                continue
            for hack in hacks:
                copies = memcpy_ms(tool, nbytes)
                runs = [hack_once(hack, counter_library, display, server, args.frames / 100, scratch)
                        for _ in range(args.runs)]
                copies += memcpy_ms(tool, nbytes)
                if len(builds) > 1:
                    print_ab_row(screen, f"{hack} -root", runs, None, copies)
                else:
                    print_row(screen, f"{hack} -root", runs, copies)
    finally:
        # Ended so that it cleans up its socket and lock.
        server.terminate()
        try:
            server.wait(10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


WAYLAND_HEADER = ("| screen | display | refresh Hz | frames drawn/s | frames shown/s | shown/refresh | "
                  "compositor's frames/s | its frames with a new one | "
                  "saverhost CPU ms/frame | compositor or X server ms/frame shown | first frame ms | "
                  "first frame p95 |\n|---|---|---|---|---|---|---|---|---|---|---|---|")


def print_display_row(screen, name, refresh, runs):
    middle = {key: median([run[key] for run in runs]) for key in ("fps", "own_ms", "server_ms", "first_ms")}
    shown = median([run["shown_fps"] for run in runs]) if "shown_fps" in runs[0] else None
    # The compositor's own pace: its frame callbacks' median distance apart.
    paced = 1000 / median([run["callback_ms"] for run in runs]) if shown is not None else None
    fresh = median([run["new_share"] for run in runs]) if shown is not None else None
    print(f"| {screen} | {name} | {refresh or '–'} | {middle['fps']:.1f} | "
          f"{f'{shown:.1f}' if shown is not None else '–'} | "
          f"{f'{100 * shown / refresh:.0f}%' if shown is not None else '–'} | "
          f"{f'{paced:.1f}' if paced is not None else '–'} | "
          f"{f'{100 * fresh:.0f}%' if fresh is not None else '–'} | {middle['own_ms']:.2f} | "
          f"{middle['server_ms']:.2f} | {middle['first_ms']:.0f} | "
          f"{percentile95([run['first_ms'] for run in runs]):.0f} |", flush=True)


def measure_wayland(args, saverhost, scratch):
    """--wayland: each case on sway beside the same size on X11, then the
    CPU a second while the compositor shows nothing."""
    print(WAYLAND_HEADER)
    for width, height, refresh in display_wayland.CASES:
        screen = f"{width}x{height}"
        if refresh == 60:
            server, display = start_server(width, height, 24, args.display)
            try:
                runs = [run_once(saverhost, display, server, args.frames, [], scratch, args.fps)
                        for _ in range(args.runs)]
            finally:
                server.terminate()
                server.wait(10)
            print_display_row(screen, "X11 (Xvfb), full screen", None, runs)
        sway = display_wayland.Sway()
        try:
            mode = f"{width}x{height}@{refresh}Hz"
            if sway.msg("output", "HEADLESS-1", "mode", mode) != 0:
                sys.exit(f"bench/display: sway would not take the mode {mode}")
            time.sleep(0.3)
            runs = [display_wayland.wayland_once(saverhost, sway, args.frames, scratch) for _ in range(args.runs)]
        finally:
            sway.close()
        print_display_row(screen, "Wayland (sway), layer surface", refresh, runs)
    sway = display_wayland.Sway()
    try:
        run = display_wayland.wayland_once(saverhost, sway, 1000, scratch, hidden_seconds=3)
    finally:
        sway.close()
    print()
    print(f"saverhost's CPU while the compositor shows nothing (stopped, no frame callback): "
          f"{1000 * run['hidden_cpu']:.1f} ms a second (1280x720)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--against", metavar="BUILD_DIR",
                        help="another build measured in the same sitting, by turns with --build's; "
                             "the table gives both and the ratio of their CPU per frame")
    parser.add_argument("--frames", type=int, default=600)
    parser.add_argument("--runs", type=int, default=3,
                        help="runs of each case (of each build); the medians are shown, and the "
                             "first frame's 95th percentile")
    parser.add_argument("--fps", action="store_true",
                        help="pass --fps to every run (the rate drawn on the frames)")
    parser.add_argument("--target", action="append", choices=list(TARGETS),
                        help="only this target (repeatable); all by default")
    parser.add_argument("--screen", action="append", choices=[f"{w}x{h}x{d}" for w, h, d in SCREENS],
                        help="only this screen (repeatable); all by default")
    parser.add_argument("--no-hacks", action="store_true",
                        help="leave out xscreensaver's " + " and ".join(HACKS) + " (run after --root, "
                             "when installed)")
    parser.add_argument("--wayland", action="store_true",
                        help="saverhost on sway (headless) beside X11 at 1920x1080 and 3840x2160 on 60 Hz "
                             "and 1920x1080 on 100 Hz, and its CPU while nothing is shown (bench/display_wayland.py)")
    parser.add_argument("--display", type=int, metavar="N",
                        help="run Xvfb as display :N (one server at a time); a free number by default")
    args = parser.parse_args()
    if args.frames < 2 or args.runs < 1:
        parser.error("--frames must be at least 2 and --runs at least 1")
    builds = [os.path.join(args.build, "bin", "saverhost")]
    if args.against:
        builds.append(os.path.join(args.against, "bin", "saverhost"))
    tool = os.path.join(args.build, "bin", "frame_memcpy")
    counter_library = os.path.join(args.build, "bench", "hack_frames.so")
    for needed in builds + [tool]:
        if not os.access(needed, os.X_OK):
            sys.exit(f"bench/display: no {needed} (build first)")
    hacks = [] if args.no_hacks else [h for h in HACKS if os.access(os.path.join(HACK_FOLDER, h), os.X_OK)]
    if not args.no_hacks and len(hacks) < len(HACKS):
        print(f"bench/display: no {' or '.join(set(HACKS) - set(hacks))} in {HACK_FOLDER} "
              "(Debian's xscreensaver-data and xscreensaver-data-extra): left out", file=sys.stderr)
    if hacks and not os.access(counter_library, os.R_OK):
        sys.exit(f"bench/display: no {counter_library} (build first)")

    print(machine.describe())
    print(f"{args.runs} runs of {args.frames} frames a case, {'with' if args.fps else 'without'} --fps")
    tuned = [f"{name}={os.environ[name]}" for name in ("KITS_THREADS", "KITS_THREAD_BYTES", "KITS_STREAM_BYTES")
             if name in os.environ]
    if tuned:
        print("set for every run: " + " ".join(tuned))
    if args.against:
        print(f"this build: {args.build}; against: {args.against} (by turns, the order swapped each round)")
    print()
    if args.wayland:
        with tempfile.TemporaryDirectory() as scratch:
            measure_wayland(args, builds[0], scratch)
        print()
        print(f"load average at the end: {' '.join(f'{v:.1f}' for v in os.getloadavg())}")
        return
    if args.against:
        print(AB_HEADER)
    else:
        print("| screen | target | frames/s | CPU ms/frame | CPU % | X server ms/frame | "
              "CPU/frame in memcpys | memcpy ms (range) | RSS MB | first frame ms | first frame p95 |")
        print("|---|---|---|---|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as scratch:
        # Every run a hack (--window-id, distort, ripples) grabs the screen,
        # as its user chose in xscreensaver's settings: all of them then
        # wave the same picture.
        with open(os.path.join(scratch, ".xscreensaver"), "w") as f:
            f.write("grabDesktopImages: True\nchooseRandomImages: False\n")
        for width, height, depth in SCREENS:
            if args.screen and f"{width}x{height}x{depth}" not in args.screen:
                continue
            measure_screen(width, height, depth, builds, tool, hacks, counter_library, args, scratch)
    print()
    print(f"load average at the end: {' '.join(f'{v:.1f}' for v in os.getloadavg())}")


if __name__ == "__main__":
    main()
