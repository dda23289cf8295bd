#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compiles one line as the build compiles a folder of saverhost's sources.

  probe_layer.py BUILD_DIR HOST_DIR FOLDER LINE

Takes the compile command of one of FOLDER's sources from the build's
compile_commands.json (FOLDER "." for main.cpp), puts a file holding LINE
in its place and checks its syntax. Exits 0 when it compiles, 1 when it does
not (the compiler's words on standard error), 2 when the build has no
command for the folder.
"""

import json
import os
import shlex
import subprocess
import sys
import tempfile


def command_for(build, host, folder):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as text:
        entries = json.load(text)
    host = os.path.realpath(host)
    for entry in entries:
        path = os.path.realpath(entry["file"])
        if os.path.dirname(path) == os.path.realpath(os.path.join(host, folder)) and path.endswith(".cpp"):
            return entry, path
    return None, None


def main(argv):
    build, host, folder, line = argv[1:5]
    entry, source = command_for(build, host, folder)
    if entry is None:
        print(f"probe_layer: no source of {folder}/ in {build}/compile_commands.json", file=sys.stderr)
        return 2
    words = entry.get("arguments") or shlex.split(entry["command"])
    with tempfile.TemporaryDirectory() as scratch:
        probe = os.path.join(scratch, "probe.cpp")
        with open(probe, "w", encoding="utf-8") as out:
            out.write(line + "\n")
        command, skip = [], False
        for word in words:
            if skip:
                skip = False
                continue
            if word in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
                continue
            if word in ("-c", "-MD", "-MMD"):
                continue
            command.append(probe if os.path.realpath(os.path.join(entry["directory"], word)) == source else word)
        command.append("-fsyntax-only")
        done = subprocess.run(command, cwd=entry["directory"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              text=True)
    sys.stderr.write(done.stderr)
    return 0 if done.returncode == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
