#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the layout of saverhost's sources (host/saverhost/).

  check-host-layout.py HOST_DIR [STAMP]

Against the table HOST_DIR/Layers.txt (who may include whom, and whose
headers each folder may use):
- every file lies in a folder of the table (a file right in HOST_DIR is in
  ".");
- a file includes the headers of its own folder and of the folders its
  folder may include (with everything those may include), no others;
- a library's headers are included only in the folders the table allows
  them, and no header of one folder that another includes brings in a
  library the other may not use; CLI11 (a heavy header) only in .cpp files;
- no function is longer than 60 lines, wherever its opening brace stands.

The build enforces the folders too (each folder's target sees only what it
may include); this catches what a compiler cannot, and says it in the
table's words. Prints one line per fault and exits 1 when there is any;
with STAMP, touches it when all is well (for the build).
"""

import os
import re
import sys

MAX_FUNCTION_LINES = 60
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CONTROL = re.compile(r'^(if|else|for|while|do|switch|try|catch|return)\b')
SCOPE = re.compile(r'^(template\s*<[^{]*>\s*)?(namespace|extern|class|struct|union|enum)\b')

# What each library of the table is, by its headers' names.
LIBRARIES = {
    "x11": ("X11/", "xcb/", "Xlib.h"),
    "sdl": ("SDL2/", "SDL.h", "SDL_"),
    "wayland": ("wayland-", "-client-protocol.h"),
    "png": ("png.h", "pngconf.h"),
    "gif": ("gif_lib.h",),
    "ffmpeg": ("libavformat/", "libavcodec/", "libavutil/", "libswscale/", "libswresample/"),
    "pictures": ("jpeglib.h", "jerror.h", "jconfig.h", "jmorecfg.h", "libexif/", "webp/", "libheif/",
                 "pixman.h", "pixman-1/"),
    "cli11": ("CLI/",),
}
# Libraries whose headers cost every file that includes them: .cpp only.
SOURCES_ONLY = {"cli11"}


def library_of(header):
    """The libraries a system header belongs to, by its name."""
    found = set()
    for library, marks in LIBRARIES.items():
        for mark in marks:
            if mark.endswith(("/", "-")) and header.startswith(mark):
                found.add(library)
            elif mark.startswith("-") and header.endswith(mark):
                found.add(library)
            elif not mark.endswith(("/", "-")) and not mark.startswith("-") and \
                    (header == mark or (mark.endswith("_") and header.startswith(mark))):
                found.add(library)
    return found


def read_table(host):
    """{folder: (reach, libraries)} in the table's order; reach holds every
    folder the folder may include, through those it names."""
    path = os.path.join(host, "Layers.txt")
    table, faults = {}, []
    try:
        lines = open(path, encoding="utf-8").read().split("\n")
    except OSError as error:
        return {}, [f"no table of the layers ({path}: {error.strerror})"]
    for number, line in enumerate(lines, 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        fields = line.split()
        if len(fields) != 3:
            faults.append(f"Layers.txt:{number}: not \"folder may-include libraries\"")
            continue
        folder, below, libraries = fields
        below = [] if below == "-" else below.split(",")
        libraries = set() if libraries == "-" else set(libraries.split(","))
        reach = set()
        for under in below:
            if under not in table:
                faults.append(f"Layers.txt:{number}: {folder} may include {under}, which is not on a line above it")
                continue
            reach |= {under} | table[under][0]
        for library in sorted(libraries - set(LIBRARIES)):
            faults.append(f"Layers.txt:{number}: no library \"{library}\"")
        table[folder] = (reach, libraries)
    return table, faults


def folder_of(relative):
    parts = relative.split("/")
    return "." if len(parts) == 1 else parts[0]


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
            (quoted if match.group(1) == '"' else system).append(match.group(2))
    return quoted, system


def code_only(text):
    """The text with comments, strings, characters and preprocessor lines
    blanked out, newlines kept, so that braces can be counted."""
    out, i, n = [], 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            while i < n and text[i] != "\n":
                # A preprocessor line may go on after a backslash.
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                i += 1
            continue
        if c == "\n":
            at_line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
            continue
        if text.startswith('R"', i):
            delimiter_end = text.find("(", i + 2)
            closing = ")" + text[i + 2:delimiter_end] + '"'
            end = text.find(closing, delimiter_end)
            end = n if end < 0 else end + len(closing)
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def long_functions(path):
    """(line, length) of every function over the limit, by the line its
    signature starts on and its body's lines: a brace at
    namespace or class scope whose statement has a parameter list and is no
    control statement, type or initialiser, its brace on the signature's line
    or on one of its own."""
    with open(path, encoding="utf-8") as text:
        code = code_only(text.read())
    found, stack = [], []  # stack: (kind, line of the brace, line of its statement)
    statement_start, line = 0, 1

    def line_at(index):
        while index < len(code) and code[index].isspace():
            index += 1
        return code.count("\n", 0, index) + 1

    for i, c in enumerate(code):
        if c == "\n":
            line += 1
        elif c in ";":
            statement_start = i + 1
        elif c == "{":
            head = " ".join(code[statement_start:i].split())
            outer = stack[-1][0] if stack else "namespace"
            if SCOPE.match(head):
                kind = "namespace" if head.startswith(("namespace", "extern")) else "class"
            elif outer in ("namespace", "class") and ")" in head and not CONTROL.match(head) \
                    and not head.endswith("=") and not head.endswith("return"):
                kind = "function"
            else:
                kind = "block"
            stack.append((kind, line, line_at(statement_start) if kind == "function" else line))
            statement_start = i + 1
        elif c == "}":
            if stack:
                kind, opened, starts = stack.pop()
                length = line - opened - 1
                if kind == "function" and length > MAX_FUNCTION_LINES:
                    found.append((starts, length))
            statement_start = i + 1
    return found


def check(host):
    table, faults = read_table(host)
    if not table:
        return faults
    files = sources(host)
    quoted_of, system_of = {}, {}
    for relative in files:
        quoted_of[relative], system_of[relative] = includes(host, relative)

    for relative in files:
        here = folder_of(relative)
        if here not in table:
            faults.append(f"{relative}: the folder {here}/ is not in Layers.txt")
            continue
        reach, libraries = table[here]
        for included in quoted_of[relative]:
            if not os.path.exists(os.path.join(host, included)):
                continue
            there = folder_of(included)
            if there != here and there not in reach:
                faults.append(f"{relative}: includes \"{included}\", but {here}/ may not include {there}/ (Layers.txt)")
        for included in system_of[relative]:
            for library in sorted(library_of(included)):
                if library not in libraries:
                    faults.append(f"{relative}: includes <{included}>, a header of {library}, which {here}/ may not use")
                elif library in SOURCES_ONLY and relative.endswith(".h"):
                    faults.append(f"{relative}: includes <{included}> in a header; {library} only in .cpp files")

    # What each file brings in, its includes' includes too.
    reach_of = {}

    def brings(relative, seen):
        if relative in reach_of:
            return reach_of[relative]
        if relative in seen:
            return set()
        seen.add(relative)
        brought = set()
        for included in system_of.get(relative, ()):
            brought |= library_of(included)
        for included in quoted_of.get(relative, ()):
            if included in quoted_of:
                brought |= brings(included, seen)
        reach_of[relative] = brought
        return brought

    for relative in files:
        here = folder_of(relative)
        if here not in table:
            continue
        for included in quoted_of[relative]:
            if included not in quoted_of or folder_of(included) == here:
                continue
            for library in sorted(brings(included, set()) - table[here][1]):
                faults.append(f"{relative}: {included} brings in the headers of {library} from another folder")

    for relative in files:
        for line, length in long_functions(os.path.join(host, relative)):
            faults.append(f"{relative}:{line}: a function of {length} lines (at most {MAX_FUNCTION_LINES})")
    return faults


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = check(argv[1])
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
