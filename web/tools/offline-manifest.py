#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the page's offline cache script: the template with the list of the
build's files and their SHA-256 hashes in place of its empty list.

    offline-manifest.py TEMPLATE OUT DIST FILE...
"""
import hashlib
import json
import os
import sys


def main(argv):
    if len(argv) < 5:
        sys.stderr.write("usage: offline-manifest.py TEMPLATE OUT DIST FILE...\n")
        return 2
    template, out, dist, files = argv[1], argv[2], argv[3], argv[4:]
    hashes = {}
    for name in files:
        with open(os.path.join(dist, name), "rb") as f:
            hashes[name] = hashlib.sha256(f.read()).hexdigest()
    listing = "".join(f"{name} {hashes[name]}\n" for name in sorted(hashes))
    version = hashlib.sha256(listing.encode()).hexdigest()[:16]
    manifest = json.dumps({"version": version, "files": hashes}, indent=2, sort_keys=True)
    with open(template, encoding="utf-8") as f:
        text = f.read()
    marker = "const MANIFEST = null;"
    if text.count(marker) != 1:
        sys.stderr.write(f"offline-manifest.py: {template} has no single '{marker}' line\n")
        return 1
    text = text.replace(marker, f"const MANIFEST = {manifest};")
    temporary = out + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temporary, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
