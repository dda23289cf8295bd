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
that moment with SAVERHOST_NOTE_FIRST_FRAME set). RSS is the peak of the
whole run. The runs measured pass --fps, to read the frame rate; the last
column is the time to the first frame of a run without it, as a screen
saver is started.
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

SCREENS = [(1920, 1080, 24), (1920, 1080, 16), (3840, 2160, 24)]
# What --target picks, and the name in the table.
TARGETS = {"full": "full screen", "root": "--root", "window-id-screenshot": "--window-id, screenshot",
           "window-id": "--window-id, no screenshot"}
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
    return float(subprocess.run([tool, str(nbytes)], check=True, capture_output=True,
                                text=True).stdout)


def run_once(saverhost, display, server, frames, extra, scratch, fps_flag=True):
    """One run; without fps_flag only the time to the first frame is taken,
    as a run starts without --fps (which also reads the system's fonts, beside
    the first frames)."""
    env = dict(os.environ, DISPLAY=display, SAVERHOST_NOTE_FIRST_FRAME="1")
    command = [saverhost, "run", "--frames", str(frames)] + (["--fps"] if fps_flag else []) + [
               "--settings", os.path.join(scratch, "none.settings")] + extra
    server_before = cpu_seconds(server.pid)
    started = time.time_ns()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    killer = threading.Timer(120, process.kill)
    killer.start()
    first_ns = None
    at_first = None
    errors = []
    for line in process.stderr:
        found = re.match(r"saverhost: note: first frame on screen at (\d+) ns", line)
        if found and first_ns is None:
            first_ns = int(found.group(1))
            at_first = (cpu_seconds(process.pid), cpu_seconds(server.pid))
        elif not found:
            errors.append(line.rstrip())
    output = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    killer.cancel()
    server_after = cpu_seconds(server.pid)
    fps = re.search(r"([\d.]+) frames per second \((\d+) frames\)", output)
    if server.poll() is not None:
        LOG.seek(0)
        said = " / ".join(LOG.read().decode(errors="replace").strip().splitlines()[-5:])
        sys.exit(f"bench/display: the X server on {display} ended during the run "
                 f"(status {server.returncode}): {said}")
    if process.returncode != 0 or first_ns is None or (fps is None and fps_flag):
        sys.exit(f"bench/display: {' '.join(extra) or 'full screen'} on {display} failed "
                 f"(status {process.returncode}): {' / '.join(errors)}")
    if not fps_flag:
        return {"first_ms": (first_ns - started) / 1e6}
    drawn = int(fps.group(2))
    own = usage.ru_utime + usage.ru_stime - at_first[0]
    xserver = server_after - at_first[1]
    return {
        "fps": float(fps.group(1)),
        "own_ms": 1000 * own / (drawn - 1),
        "server_ms": 1000 * xserver / (drawn - 1),
        "rss_mb": usage.ru_maxrss / 1024,
        "first_ms": (first_ns - started) / 1e6,
        "startup_server_ms": 1000 * (at_first[1] - server_before),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--frames", type=int, default=600)
    parser.add_argument("--runs", type=int, default=3,
                        help="runs of each case; the medians are shown")
    parser.add_argument("--target", action="append", choices=list(TARGETS),
                        help="only this target (repeatable); all by default")
    parser.add_argument("--screen", action="append", choices=[f"{w}x{h}x{d}" for w, h, d in SCREENS],
                        help="only this screen (repeatable); all by default")
    parser.add_argument("--display", type=int, metavar="N",
                        help="run Xvfb as display :N (one server at a time); a free number by default")
    args = parser.parse_args()
    saverhost = os.path.join(args.build, "bin", "saverhost")
    tool = os.path.join(args.build, "bin", "frame_memcpy")
    for needed in (saverhost, tool):
        if not os.access(needed, os.X_OK):
            sys.exit(f"bench/display: no {needed} (build first)")

    print("| screen | target | frames/s | saverhost ms/frame | X server ms/frame | "
          "CPU/frame in memcpys | memcpy ms | RSS MB | first frame ms | without --fps |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as scratch:
        for width, height, depth in SCREENS:
            if args.screen and f"{width}x{height}x{depth}" not in args.screen:
                continue
            server, display = start_server(width, height, depth, args.display)
            try:
                nbytes = width * height * (2 if depth == 16 else 4)
                for key, name in TARGETS.items():
                    if args.target and key not in args.target:
                        continue
                    extra, window = target_args(key, display)
                    runs = [run_once(saverhost, display, server, args.frames, extra, scratch)
                            for _ in range(args.runs)]
                    plain = sorted(run_once(saverhost, display, server, 20, extra, scratch,
                                            fps_flag=False)["first_ms"]
                                   for _ in range(args.runs))
                    if window is not None:
                        window.close()
                    copy = memcpy_ms(tool, nbytes)
                    median = {key: sorted(run[key] for run in runs)[len(runs) // 2]
                              for key in runs[0]}
                    total = median["own_ms"] + median["server_ms"]
                    print(f"| {width}x{height}x{depth} | {name} | {median['fps']:.1f} | "
                          f"{median['own_ms']:.2f} | {median['server_ms']:.2f} | "
                          f"{total / copy:.1f} | {copy:.2f} | {median['rss_mb']:.0f} | "
                          f"{median['first_ms']:.0f} | {plain[len(plain) // 2]:.0f} |", flush=True)
            finally:
                # Ended so that it cleans up its socket and lock.
                server.terminate()
                try:
                    server.wait(10)
                except subprocess.TimeoutExpired:
                    server.kill()
                    server.wait()


if __name__ == "__main__":
    main()
