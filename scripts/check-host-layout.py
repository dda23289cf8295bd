#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the layout of saverhost's sources (host/saverhost/).

  check-host-layout.py HOST_DIR [STAMP]

- No two folders include each other, directly or round a loop (a folder is
  one level under HOST_DIR, outputs/ two: outputs/display, outputs/files).
- Xlib's headers (<X11/...>) are included only in x11/, SDL's (<SDL2/...>)
  only in sdl/; and no header that another folder includes brings either in
  (only sdl/'s own sources may reach Xlib, through x11/'s headers).
- No function is longer than 60 lines.

Prints one line per fault and exits 1 when there is any; with STAMP, touches
it when all is well (for the build).
"""

import os
import re
import sys

MAX_FUNCTION_LINES = 60
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CONTROL = re.compile(r'^\s*(if|else|for|while|do|switch|try|catch|namespace|class|struct|union|enum)\b')


def folder_of(relative):
    parts = relative.split("/")
    if len(parts) == 1:
        return "."
    if parts[0] == "outputs" and len(parts) > 2:
        return "outputs/" + parts[1]
    return parts[0]


def sources(host):
    found = []
    for root, _, names in os.walk(host):
        for name in names:
            if name.endswith((".h", ".cpp")):
                path = os.path.join(root, name)
                found.append(os.path.relpath(path, host).replace(os.sep, "/"))
    return sorted(found)


def includes(host, relative):
    quoted, system = [], []
    with open(os.path.join(host, relative), encoding="utf-8") as text:
        for line in text:
            match = INCLUDE.match(line)
            if not match:
                continue
            if match.group(1) == '"':
                quoted.append(match.group(2))
            else:
                system.append(match.group(2))
    return quoted, system


def loops(edges):
    """The folders that lie on a loop of includes, each loop once."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for to in sorted(edges.get(node, ())):
            if to not in index:
                visit(to)
                low[node] = min(low[node], low[to])
            elif to in on_stack:
                low[node] = min(low[node], index[to])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def long_functions(path):
    """(line, length) of every function body over the limit: a body opens
    with a brace alone on its line under a header that is no statement."""
    with open(path, encoding="utf-8") as text:
        lines = text.read().split("\n")
    found = []
    for number, line in enumerate(lines):
        if line.strip() != "{" or number == 0:
            continue
        header = lines[number - 1]
        if CONTROL.match(header) or header.rstrip().endswith((";", ",", "=")) or ")" not in header:
            continue
        indent = line[: len(line) - len(line.lstrip())]
        for end in range(number + 1, len(lines)):
            if lines[end] == indent + "}" or lines[end].startswith(indent + "}") and \
                    lines[end][len(indent) + 1:].strip() in ("", ";"):
                length = end - number - 1
                if length > MAX_FUNCTION_LINES:
                    found.append((number, length))
                break
    return found


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    host = argv[1]
    faults = []
    files = sources(host)
    edges = {}
    quoted_of, system_of = {}, {}
    for relative in files:
        quoted_of[relative], system_of[relative] = includes(host, relative)
        here = folder_of(relative)
        for included in quoted_of[relative]:
            if not os.path.exists(os.path.join(host, included)):
                continue
            there = folder_of(included)
            if there != here:
                edges.setdefault(here, set()).add(there)
        for included in system_of[relative]:
            if included.startswith("X11/") and here != "x11":
                faults.append(f"{relative}: includes <{included}>; Xlib belongs in x11/")
            if included.startswith("SDL2/") and here != "sdl":
                faults.append(f"{relative}: includes <{included}>; SDL belongs in sdl/")

    for group in loops(edges):
        chain = ", ".join(group)
        faults.append(f"folders that include each other: {chain}")

    # What each file brings in, its includes' includes too.
    reach = {}

    def reaches(relative, seen):
        if relative in reach:
            return reach[relative]
        if relative in seen:
            return set()
        seen.add(relative)
        brought = {s.split("/")[0] for s in system_of.get(relative, ()) if s.startswith(("X11/", "SDL2/"))}
        for included in quoted_of.get(relative, ()):
            if included in quoted_of:
                brought |= reaches(included, seen)
        reach[relative] = brought
        return brought

    for relative in files:
        here = folder_of(relative)
        for included in quoted_of[relative]:
            if included not in quoted_of or folder_of(included) == here:
                continue
            brought = reaches(included, set())
            allowed = {"X11"} if here == "sdl" and relative.endswith(".cpp") else set()
            for library in sorted(brought - allowed):
                faults.append(f"{relative}: {included} brings in <{library}/...> from another folder")

    for relative in files:
        for line, length in long_functions(os.path.join(host, relative)):
            faults.append(f"{relative}:{line}: a function of {length} lines (at most {MAX_FUNCTION_LINES})")

    for fault in faults:
        print(f"check-host-layout: {fault}", file=sys.stderr)
    if faults:
        return 1
    if len(argv) > 2:
        with open(argv[2], "w", encoding="utf-8"):
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
