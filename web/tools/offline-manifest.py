#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the page's offline worker: the bundled worker with the list of the
build's files in place of its placeholder, each with its revision and its
SHA-256 integrity, and a version made from them all (the name of the build's
own cache). The version also goes into the page itself (DIST/index.html's
<meta name="qk-version">, left out of the version's own reckoning), so that
a page can tell whether the worker answering it is its own build's.

    offline-manifest.py WORKER OUT DIST FILE...
"""
import base64
import hashlib
import json
import os
import re
import sys

PLACEHOLDER = "self.__QK_PRECACHE_MANIFEST"
VERSION_META = re.compile(rb'<meta name="qk-version" content="[^"]*">')


def version_meta(version):
    return f'<meta name="qk-version" content="{version}">'.encode()


def main(argv):
    if len(argv) < 5:
        sys.stderr.write("usage: offline-manifest.py WORKER OUT DIST FILE...\n")
        return 2
    worker, out, dist, files = argv[1], argv[2], argv[3], argv[4:]
    bodies = {}
    for name in files:
        with open(os.path.join(dist, name), "rb") as f:
            bodies[name] = f.read()
    page = bodies.get("index.html")
    if page is not None and len(VERSION_META.findall(page)) != 1:
        sys.stderr.write('offline-manifest.py: index.html has no single <meta name="qk-version" ...>\n')
        return 1
    if page is not None:
        bodies["index.html"] = VERSION_META.sub(version_meta(""), page)
    digests = {name: hashlib.sha256(body).digest() for name, body in bodies.items()}
    listing = "".join(f"{name} {digests[name].hex()}\n" for name in sorted(digests))
    version = hashlib.sha256(listing.encode()).hexdigest()[:16]
    if page is not None:
        bodies["index.html"] = VERSION_META.sub(version_meta(version), page)
        digests["index.html"] = hashlib.sha256(bodies["index.html"]).digest()
        staged = os.path.join(dist, "index.html.tmp")
        with open(staged, "wb") as f:
            f.write(bodies["index.html"])
        os.replace(staged, os.path.join(dist, "index.html"))
    entries = [{"url": name, "revision": digests[name].hex()[:16],
                "integrity": "sha256-" + base64.b64encode(digests[name]).decode()} for name in sorted(digests)]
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
