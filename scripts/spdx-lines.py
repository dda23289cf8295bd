#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Puts the line SPDX-License-Identifier: MIT at the top of every source,
script and build file that lacks one, in that file's comment syntax and after
whatever must stay first (a shebang, an XML declaration, a doctype, a man
page's preprocessor line). Safe to run again: a file that has the line is
left alone.

  python3 scripts/spdx-lines.py [--root DIR]           add the line where it lacks
  python3 scripts/spdx-lines.py [--root DIR] --check   list the files that lack it (status 1)

The files are git's (tracked, and new ones git does not ignore), or every
file under DIR outside a git checkout. Files that cannot carry a comment
(pictures and other binary files, JSON, the fuzzers' seed inputs) and the
licence files themselves are left out: debian/copyright covers them. A text
file of a kind with no rule below is reported, so that a new kind gets one.
"""

import argparse
import os
import re
import subprocess
import sys

TAG = "SPDX-License-Identifier:"
LINE = TAG + " MIT"

# The comment that carries the line, by the file name's ending.
BY_SUFFIX = {
    ".c": "// {}", ".cc": "// {}", ".cpp": "// {}", ".h": "// {}", ".hpp": "// {}",
    ".js": "// {}", ".mjs": "// {}",
    ".css": "/* {} */", ".map": "/* {} */",
    ".py": "# {}", ".sh": "# {}", ".cmake": "# {}", ".cmake.in": "# {}", ".supp": "# {}",
    ".h.in": "// {}",
    ".html": "<!-- {} -->", ".md": "<!-- {} -->", ".xml": "<!-- {} -->", ".svg": "<!-- {} -->",
}
BY_NAME = {"CMakeLists.txt": "# {}", ".gitignore": "# {}", "Layers.txt": "# {}", "setup-figures.txt": "# {}"}
MAN_PAGE = re.compile(r"\.[1-9]$")
# What must stay on the first line, when a file starts with it.
FIRST_LINES = (b"#!", b"<?xml", b"<!DOCTYPE", b"<!doctype", b"'\\\"")
# Covered by debian/copyright instead.
LEFT_OUT_NAMES = {"LICENSE", "copyright"}
LEFT_OUT_SUFFIXES = (".json", ".webmanifest", ".png", ".gif", ".jpg", ".jpeg", ".webp", ".ico", ".wasm")
LEFT_OUT_FOLDERS = ("fuzz/corpus/",)
# Folders a walk outside git skips: what builds and installs make.
SKIPPED_FOLDERS = re.compile(r"^(build[^/]*|obj-[^/]*|\.git|web/dist|web/node_modules)(/|$)")


def files_of(root):
    try:
        listed = subprocess.run(
            ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
            check=True, capture_output=True).stdout.decode()
        return sorted({name for name in listed.split("\0") if name})
    except (OSError, subprocess.CalledProcessError):
        found = []
        for folder, subfolders, names in os.walk(root):
            relative = os.path.relpath(folder, root)
            relative = "" if relative == "." else relative + "/"
            subfolders[:] = [s for s in subfolders if not SKIPPED_FOLDERS.match(relative + s)]
            found += [relative + name for name in names]
        return sorted(found)


def comment_for(name, head):
    """The comment form for the file, None when it carries no line, or
    KeyError when no rule says."""
    base = os.path.basename(name)
    if (base in LEFT_OUT_NAMES or name.endswith(LEFT_OUT_SUFFIXES) or name.startswith(LEFT_OUT_FOLDERS)
            or b"\0" in head):
        return None
    if base in BY_NAME:
        return BY_NAME[base]
    for suffix in sorted(BY_SUFFIX, key=len, reverse=True):
        if base.endswith(suffix):
            return BY_SUFFIX[suffix]
    if MAN_PAGE.search(base):
        return '.\\" {}'
    if head.startswith(b"#!"):
        return "# {}"
    raise KeyError(name)


def has_line(data):
    return TAG.encode() in b"\n".join(data.split(b"\n")[:5])


def with_line(data, comment):
    newline = b"\r\n" if b"\r\n" in data.split(b"\n", 1)[0] + b"\n" else b"\n"
    line = comment.format(LINE).encode() + newline
    if data.startswith(FIRST_LINES):
        first, _, rest = data.partition(b"\n")
        return first + b"\n" + line + rest
    return line + data


def main(args):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--check", action="store_true", help="only list the files that lack the line")
    options = parser.parse_args(args)
    root = os.path.abspath(options.root)

    lacking, unknown = [], []
    for name in files_of(root):
        path = os.path.join(root, name)
        if os.path.islink(path) or not os.path.isfile(path):
            continue
        with open(path, "rb") as source:
            data = source.read()
        try:
            comment = comment_for(name, data[:8192])
        except KeyError:
            unknown.append(name)
            continue
        if comment is None or has_line(data):
            continue
        lacking.append(name)
        if not options.check:
            # Written beside the file and renamed over it, keeping its mode.
            staged = path + ".spdx-tmp"
            with open(staged, "wb") as out:
                out.write(with_line(data, comment))
            os.chmod(staged, os.stat(path).st_mode & 0o7777)
            os.replace(staged, path)

    for name in unknown:
        print(f"spdx-lines: {name}: no rule for this kind of file (add one to scripts/spdx-lines.py,"
              f" or leave it out there when debian/copyright covers it)", file=sys.stderr)
    for name in lacking:
        print(f"spdx-lines: {name}: {'lacks' if options.check else 'added'} {LINE!r}", file=sys.stderr)
    if unknown or (options.check and lacking):
        if options.check and lacking:
            print("spdx-lines: run python3 scripts/spdx-lines.py to add the line", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
