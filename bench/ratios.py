#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the frame benchmark and prints its ratios.

Usage: python3 bench/ratios.py [--binary PATH] [--repetitions N] [--min-time S]
                               [-- benchmark options]
(bash bench/ratios builds the benchmark first, then runs this.)

Runs quaver_bench (repetitions interleaved at random, JSON output). Each timed
case measures itself against a memcpy of the same frame on the same buffers,
in alternating blocks, and reports the median ratio of its pairs; this script
takes the median of that over the repetitions and prints, per frame size,
colour space and placement:
  memcpy us       one memcpy of the frame, in microseconds (median)
  rotate/memcpy   the add-on's row rotation against one memcpy of the frame
  frame/memcpy    the add-on's whole Draw against the same
  draw/memcpy     the kits' DrawBitmap of the work bitmap against the same
  frame/twocopies the whole Draw against two memcpys through the same three
                  buffers (snapshot, work bitmap, view): the least a frame moves
  literal/rotate  the element-by-element loop against the row rotation
then the worst placement of each, and whether the goals hold: at 1920x1080
rotate/memcpy <= 1.2, frame/memcpy <= 2.2 and literal/rotate >= 3, at
3840x2160 rotate/memcpy <= 1.2 and frame/memcpy <= 2.5, with a verdict per
goal. Exits 0 when it ran, whatever the verdicts (a missed goal
on a busy machine is a measurement, not a broken command); with --check, 1
when a goal does not hold. Exits 2 when the benchmark could not be run.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

# (size, ratio): sense and limit
GOALS = {
    ("1920x1080", "rotate/memcpy"): ("<=", 1.2),
    ("1920x1080", "frame/memcpy"): ("<=", 2.2),
    ("1920x1080", "literal/rotate"): (">=", 3.0),
    ("3840x2160", "rotate/memcpy"): ("<=", 1.2),
    ("3840x2160", "frame/memcpy"): ("<=", 2.5),
}
# name, case over memcpy, divided by this case over memcpy (None: by 1)
RATIOS = [
    ("rotate/memcpy", "rotate", None),
    ("frame/memcpy", "frame", None),
    ("draw/memcpy", "draw", None),
    ("frame/twocopies", "frame", "twocopies"),
    ("literal/rotate", "literal", "rotate"),
]


def default_binary():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    return os.path.join(root, "build-bench", "bin", "quaver_bench")


def run(binary, repetitions, min_time, extra):
    command = [
        binary,
        "--benchmark_format=json",
        "--benchmark_repetitions=%d" % repetitions,
        "--benchmark_min_time=%g" % min_time,
        "--benchmark_enable_random_interleaving=true",
    ] + extra
    if sys.stderr.isatty():
        print("ratios: running %s (a few minutes)" % " ".join(command), file=sys.stderr)
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE, check=True)
    except (OSError, subprocess.CalledProcessError) as error:
        print("ratios: cannot run %s: %s" % (binary, error), file=sys.stderr)
        sys.exit(2)
    return json.loads(done.stdout)


def collect(report):
    """(kind, size, space, placement) -> (per_memcpy medians, time medians)."""
    ratios, times = {}, {}
    for entry in report["benchmarks"]:
        if entry.get("run_type") != "iteration":
            continue
        if entry.get("error_occurred"):
            print("ratios: %s: %s" % (entry["name"], entry.get("error_message")), file=sys.stderr)
            continue
        parts = entry["run_name"].split("/")
        if len(parts) < 4:
            continue
        key = tuple(parts[:4])
        times.setdefault(key, []).append(entry["real_time"])
        if "per_memcpy" in entry:
            ratios.setdefault(key, []).append(entry["per_memcpy"])
    median = lambda values: {k: statistics.median(v) for k, v in values.items()}
    return median(ratios), median(times)


def holds(goal, value):
    sense, limit = GOALS[goal]
    return value <= limit if sense == "<=" else value >= limit


def case_order(case):
    return (int(case[0].split("x")[0]), case[1], case[2])


def main():
    parser = argparse.ArgumentParser(description="Prints the frame benchmark's ratios.")
    parser.add_argument("--binary", default=default_binary(), help="the quaver_bench program")
    parser.add_argument("--repetitions", type=int, default=3, help="runs of each case (median)")
    parser.add_argument("--min-time", type=float, default=0.05,
                        help="seconds of timed frames per case and run")
    parser.add_argument("--check", action="store_true", help="exit with status 1 when a goal does not hold")
    parser.add_argument("extra", nargs="*", help="further options for the benchmark")
    args = parser.parse_args()

    ratios, times = collect(run(args.binary, args.repetitions, args.min_time, args.extra))
    cases = sorted({key[1:] for key in ratios}, key=case_order)
    if not cases:
        print("ratios: the benchmark reported no cases", file=sys.stderr)
        return 2

    def value(name, top, bottom, case):
        a = ratios.get((top,) + case)
        b = ratios.get((bottom,) + case) if bottom else 1.0
        return None if a is None or not b else a / b

    columns = ["memcpy us"] + [name for name, _, _ in RATIOS]
    print("%-10s %-8s %-5s" % ("size", "space", "place") + "".join(" %15s" % c for c in columns))
    worst = {}
    for case in cases:
        memcpy = times.get(("memcpy",) + case)
        row = "%-10s %-8s %-5s %15s" % (case + ("%.0f" % memcpy if memcpy else "-",))
        for name, top, bottom in RATIOS:
            v = value(name, top, bottom, case)
            if v is None:
                row += " %15s" % "-"
                continue
            row += " %15.2f" % v
            key = (case[0], case[1], name)
            low_is_worse = name == "literal/rotate"
            if key not in worst or (v < worst[key] if low_is_worse else v > worst[key]):
                worst[key] = v
        print(row)

    print()
    print("worst placement")
    print("%-10s %-8s" % ("size", "space") + "".join(" %15s" % n for n, _, _ in RATIOS))
    for size, space in sorted({c[:2] for c in cases}, key=lambda c: case_order(c + ("",))):
        row = "%-10s %-8s" % (size, space)
        for name, _, _ in RATIOS:
            v = worst.get((size, space, name))
            row += " %15s" % ("-" if v is None else "%.2f" % v)
        print(row)

    print()
    failed = False
    for (goal_size, name), (sense, limit) in GOALS.items():
        measured = [(v, space) for (size, space, n), v in worst.items() if size == goal_size and n == name]
        if not measured:
            verdict = "not measured"
            failed = True
        else:
            missed = [(v, space) for v, space in measured if not holds((goal_size, name), v)]
            pick = max if sense == "<=" else min
            v, space = pick(measured)
            if missed:
                failed = True
                verdict = "MISSED (%s)" % ", ".join("%.2f in %s" % m for m in sorted(missed))
            else:
                verdict = "holds (worst %.2f, %s)" % (v, space)
        print("goal at %s: %s %s %.1f for every placement: %s" % (goal_size, name, sense, limit, verdict))
    if not failed:
        print("every goal holds")
    elif args.check:
        print("a goal does not hold")
        return 1
    else:
        print("a goal does not hold (measured on this machine, as loaded as it is; --check makes it exit 1)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
