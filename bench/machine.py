# SPDX-License-Identifier: MIT
"""What a benchmark ran on: the processor's model, its cores, its caches as
the kernel describes them, and the load at the time, printed at the top of
bench/ratios' and bench/display's output so that figures from different
machines are not compared unawares."""

import glob
import os


def _read(path):
    try:
        with open(path) as f:
            return f.read().strip()
    except OSError:
        return None


def processor_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return os.uname().machine


def caches():
    """'L1d 48K, L2 1024K, L3 32768K' for the first processor, or None."""
    found = []
    for index in sorted(glob.glob("/sys/devices/system/cpu/cpu0/cache/index*")):
        level, kind, size = (_read(os.path.join(index, name)) for name in ("level", "type", "size"))
        if not level or not size or kind == "Instruction":
            continue
        found.append(f"L{level}{'d' if kind == 'Data' else ''} {size}")
    return ", ".join(found) or None


def describe():
    cores = len(os.sched_getaffinity(0))
    load = " ".join(f"{value:.1f}" for value in os.getloadavg())
    return (f"processor: {processor_model()}, {cores} cores; caches: {caches() or 'not described'}; "
            f"load average: {load}")
