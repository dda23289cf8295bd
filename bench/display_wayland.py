# SPDX-License-Identifier: MIT
"""bench/display --wayland: saverhost on a real Wayland compositor (sway,
headless, pixman's renderer, started here as an unprivileged user when run as
root) beside the same run on X11 (Xvfb), at 1920x1080 and 3840x2160 on a
60 Hz mode and at 1920x1080 on a custom 100 Hz one. For each: the frames
drawn a second (the saver's tick), the frames shown a second (committed at
the compositor's frame callbacks) against the refresh and against the
compositor's own pace (its frame callbacks' median distance apart: wlroots'
headless outputs wait their period after each frame they draw, so that a
frame that takes it long to draw slows it below the refresh), the share of
its frame callbacks that found a new frame to commit, saverhost's CPU per
frame drawn and the compositor's (or the X server's) per frame shown, and
the time to the first frame on screen (median and 95th percentile); then
saverhost's CPU a second while the compositor shows nothing (stopped: no
frame callback comes)."""

import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

TICKS = os.sysconf("SC_CLK_TCK")
CASES = [(1920, 1080, 60), (3840, 2160, 60), (1920, 1080, 100)]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


class Sway:
    """sway, headless, in a runtime folder of its own; as nobody under root,
    since sway refuses root."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="qk-bench-sway-")
        command = ["sway", "-c", os.path.join(self.folder, "config")]
        if os.getuid() == 0:
            nobody = pwd.getpwnam("nobody")
            os.chown(self.folder, nobody.pw_uid, nobody.pw_gid)
            command = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                       "--clear-groups", "--pdeathsig", "KILL"] + command
        os.chmod(self.folder, 0o700)
        config = os.path.join(self.folder, "config")
        with open(config, "w") as f:
            f.write("xwayland disable\noutput * bg #336699 solid_color\n")
        os.chmod(config, 0o644)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": self.folder,
               "HOME": self.folder, "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
               "WLR_RENDERER": "pixman"}
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        self.socket = self.ipc = None
        while time.monotonic() < deadline and self.process.poll() is None:
            names = os.listdir(self.folder)
            self.socket = next((n for n in names if n.startswith("wayland-") and not n.endswith(".lock")), None)
            ipc = next((n for n in names if n.startswith("sway-ipc.")), None)
            self.ipc = os.path.join(self.folder, ipc) if ipc else None
            if self.socket and self.ipc and self.msg("-t", "get_version") == 0:
                return
            time.sleep(0.02)
        self.close()
        sys.exit("bench/display: sway did not start")

    def env(self):
        return {"XDG_RUNTIME_DIR": self.folder, "WAYLAND_DISPLAY": self.socket, "SWAYSOCK": self.ipc}

    def msg(self, *words):
        return subprocess.run(["swaymsg"] + list(words), env=dict(os.environ, **self.env()),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10).returncode

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGCONT)
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


def wayland_once(saverhost, sway, frames, scratch, hidden_seconds=0):
    """One run over HEADLESS-1, measured; with hidden_seconds, the
    compositor is stopped that long in the middle and saverhost's CPU a
    second meanwhile is measured too."""
    env = dict(os.environ, SAVERHOST_NOTE_FIRST_FRAME="1", HOME=scratch, **sway.env())
    env.pop("DISPLAY", None)
    command = [saverhost, "run", "--monitor", "HEADLESS-1", "--frames", str(frames),
               "--settings", os.path.join(scratch, "none.settings")]
    started = time.time_ns()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    killer = threading.Timer(180, process.kill)
    killer.start()
    first_ns = at_first = rate = shown = hidden = None
    errors = []
    for line in process.stderr:
        first = re.match(r"saverhost: note: first frame on screen at (\d+) ns", line)
        rated = re.match(r"saverhost: note: ([\d.]+) frames per second \((\d+) frames\)", line)
        showed = re.match(r"saverhost: note: ([\d.]+) frames shown a second \((\d+) shown; "
                          r"frame callbacks ([\d.]+) ms apart, (\d+) of (\d+) without a new frame\)", line)
        if first and first_ns is None:
            first_ns = int(first.group(1))
            at_first = (cpu_seconds(process.pid), cpu_seconds(sway.process.pid))
            if hidden_seconds:
                hidden = hide_for(process.pid, sway, hidden_seconds)
        elif rated:
            rate = (float(rated.group(1)), int(rated.group(2)))
        elif showed:
            shown = (float(showed.group(1)), int(showed.group(2)), float(showed.group(3)),
                     1 - int(showed.group(4)) / max(int(showed.group(5)), 1))
        elif not first:
            errors.append(line.rstrip())
    _, status, usage = os.wait4(process.pid, 0)
    killer.cancel()
    compositor_after = cpu_seconds(sway.process.pid)
    if os.waitstatus_to_exitcode(status) != 0 or first_ns is None or rate is None or shown is None:
        sys.exit(f"bench/display: the run on Wayland failed (status {os.waitstatus_to_exitcode(status)}): "
                 + " / ".join(errors))
    own = usage.ru_utime + usage.ru_stime - at_first[0] - (hidden or 0) * hidden_seconds
    return {
        "fps": rate[0],
        "shown_fps": shown[0],
        "callback_ms": shown[2],
        "new_share": shown[3],
        "own_ms": 1000 * own / (rate[1] - 1),
        "server_ms": 1000 * (compositor_after - at_first[1]) / max(shown[1] - 1, 1),
        "first_ms": (first_ns - started) / 1e6,
        "hidden_cpu": hidden,
    }


def hide_for(pid, sway, seconds):
    """Stops the compositor a while once the run is going: the CPU seconds a
    second saverhost spent meanwhile (after its first quarter second, in
    which it still waits for a frame callback that is late)."""
    time.sleep(1)
    sway.process.send_signal(signal.SIGSTOP)
    try:
        time.sleep(0.5)
        before = cpu_seconds(pid)
        time.sleep(seconds)
        return (cpu_seconds(pid) - before) / seconds
    finally:
        sway.process.send_signal(signal.SIGCONT)
