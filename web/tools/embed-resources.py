#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the resource block that an add-on's source puts in its ".rsrc"
section as a C++ array, read from the WebAssembly object files the add-on
is linked from (the one of them that holds it): a page has no ELF file to
read the section from.

usage: embed-resources.py OUT.cpp OBJECT.o...
"""
import sys


def leb(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def name(data, at):
    length, at = leb(data, at)
    return data[at:at + length].decode(), at + length


def segments(data):
    """The object's data segments as (name, bytes), in their order."""
    if data[:8] != b"\0asm\1\0\0\0":
        raise ValueError("not a WebAssembly object file")
    at, contents, names = 8, [], []
    while at < len(data):
        kind = data[at]
        size, at = leb(data, at + 1)
        end = at + size
        if kind == 11:  # data
            count, p = leb(data, at)
            for _ in range(count):
                flags, p = leb(data, p)
                if flags == 2:
                    _, p = leb(data, p)
                if flags in (0, 2):  # an offset expression up to its end
                    while data[p] != 0x0B:
                        p += 1
                    p += 1
                length, p = leb(data, p)
                contents.append(data[p:p + length])
                p += length
        elif kind == 0:  # custom
            section, p = name(data, at)
            if section == "linking":
                _, p = leb(data, p)  # version
                while p < end:
                    sub, p = data[p], p + 1
                    subsize, p = leb(data, p)
                    if sub == 5:  # segment info
                        count, q = leb(data, p)
                        for _ in range(count):
                            segment, q = name(data, q)
                            _, q = leb(data, q)  # alignment
                            _, q = leb(data, q)  # flags
                            names.append(segment)
                    p += subsize
        at = end
    return list(zip(names, contents))


def main():
    out, objects = sys.argv[1], sys.argv[2:]
    blocks = []
    for obj in objects:
        with open(obj, "rb") as f:
            data = f.read()
        blocks += [content for segment, content in segments(data) if segment == ".rsrc"]
    if len(blocks) != 1 or blocks[0][:4] != b"RSRC":
        sys.exit("embed-resources.py: the add-on's objects have no single .rsrc resource block")
    block = blocks[0]
    rows = [", ".join(str(b) for b in block[i:i + 16]) for i in range(0, len(block), 16)]
    with open(out, "w") as f:
        f.write("// Generated from the add-on's resources by web/tools/embed-resources.py.\n")
        f.write('#include "EmbeddedResources.h"\n\n')
        f.write("const uint8 kEmbeddedResources[] = {\n\t" + ",\n\t".join(rows) + ",\n};\n")
        f.write(f"const size_t kEmbeddedResourcesSize = {len(block)};\n")


if __name__ == "__main__":
    main()
