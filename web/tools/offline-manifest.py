#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the page's offline worker: the bundled worker with the list of the
build's files in place of its placeholder, each with its revision and its
SHA-256 integrity, and a version made from them all (the name of the build's
own cache).

    offline-manifest.py WORKER OUT DIST FILE...
"""
import base64
import hashlib
import json
import os
import sys

PLACEHOLDER = "self.__QK_PRECACHE_MANIFEST"


def main(argv):
    if len(argv) < 5:
        sys.stderr.write("usage: offline-manifest.py WORKER OUT DIST FILE...\n")
        return 2
    worker, out, dist, files = argv[1], argv[2], argv[3], argv[4:]
    entries = []
    for name in sorted(files):
        with open(os.path.join(dist, name), "rb") as f:
            digest = hashlib.sha256(f.read()).digest()
        entries.append({"url": name, "revision": digest.hex()[:16],
                        "integrity": "sha256-" + base64.b64encode(digest).decode()})
    listing = "".join(f"{e['url']} {e['integrity']}\n" for e in entries)
    version = hashlib.sha256(listing.encode()).hexdigest()[:16]
    manifest = json.dumps({"version": version, "entries": entries}, sort_keys=True)
    with open(worker, encoding="utf-8") as f:
        text = f.read()
    if text.count(PLACEHOLDER) != 1:
        sys.stderr.write(f"offline-manifest.py: {worker} has no single '{PLACEHOLDER}'\n")
        return 1
    text = text.replace(PLACEHOLDER, manifest)
    temporary = out + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temporary, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
