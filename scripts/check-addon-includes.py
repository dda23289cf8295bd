#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Fails when the add-on reaches past the platform's headers.

The add-on is written as it would be for the platform: it may include its own
files, the platform's header names (the kits' public include folder) and the
C++ standard library, and it is compiled with no other include folder. Run as
a build step, so that a violation stops the build before anything compiles.

usage: check-addon-includes.py SOURCES PLATFORM INCLUDE_PATH [STAMP]
  SOURCES       the add-on's folder (its .cpp and .h files are checked)
  PLATFORM      the folder of the platform's headers
  INCLUDE_PATH  the add-on's include folders, joined with ':'
  STAMP         a file touched when the check passes
"""

import os
import re
import sys

# The headers of the C++ standard library (C++20), the C ones in their
# <cname> form only: <stdio.h> and friends open the door to POSIX headers.
STANDARD = set("""
algorithm any array atomic barrier bit bitset charconv chrono codecvt compare
complex concepts condition_variable coroutine deque exception execution
expected filesystem format forward_list fstream functional future
initializer_list iomanip ios iosfwd iostream istream iterator latch limits list
locale map memory memory_resource mutex new numbers numeric optional ostream
queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
source_location span sstream stack stdexcept stop_token streambuf string
string_view strstream syncstream system_error thread tuple type_traits typeindex
typeinfo unordered_map unordered_set utility valarray variant vector version
cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp
csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
cwctype
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*(.*?)\s*(//.*|/\*.*)?$')


def inside(path, folder):
    path, folder = os.path.realpath(path), os.path.realpath(folder)
    return os.path.commonpath([path, folder]) == folder


def platform_header(name, platform):
    path = os.path.join(platform, name)
    return os.path.isfile(path) and inside(path, platform)


def check_file(path, sources, platform):
    problems = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            where = f"{os.path.relpath(path, sources)}:{number}"
            if len(target) >= 2 and target[0] == '"' and target[-1] == '"':
                name = target[1:-1]
                local = os.path.join(os.path.dirname(path), name)
                if os.path.isfile(local) and inside(local, sources):
                    continue
                if platform_header(name, platform):
                    continue
                problems.append(f"{where}: \"{name}\" is not a file of the add-on")
            elif len(target) >= 2 and target[0] == "<" and target[-1] == ">":
                name = target[1:-1]
                if name in STANDARD or platform_header(name, platform):
                    continue
                problems.append(f"{where}: <{name}> is neither a platform header "
                                "nor part of the C++ standard library")
            else:
                problems.append(f"{where}: cannot tell what {target} includes")
    return problems


def main(argv):
    if len(argv) not in (4, 5):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    sources, platform, include_path = argv[1], argv[2], argv[3]
    problems = []
    for folder in filter(None, include_path.split(":")):
        if not any(os.path.realpath(folder) == os.path.realpath(allowed)
                   for allowed in (sources, platform)):
            problems.append(f"include folder {folder} is neither the add-on's "
                            "nor the platform's")
    for root, _, names in os.walk(sources):
        for name in sorted(names):
            if name.endswith((".cpp", ".h")):
                problems += check_file(os.path.join(root, name), sources, platform)
    for problem in problems:
        print(f"add-on boundary: {problem}", file=sys.stderr)
    if problems:
        return 1
    if len(argv) == 5:
        with open(argv[4], "w"):
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
