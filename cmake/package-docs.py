#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What the package keeps in /usr/share/doc/PACKAGE, made at build time.

  package-docs.py changelog CHANGELOG.md PACKAGE VERSION CONTACT OUT.gz
      CHANGELOG.md in Debian's changelog format, gzipped with no time stamp;
      its newest entry must be VERSION.
  package-docs.py copyright debian/copyright OUT [PARSER_COPYRIGHT]
      debian/copyright, and after it the notice of the command-line parser
      compiled into saverhost, read from that parser's own copyright file
      (Debian's machine-readable format).

CHANGELOG.md holds one section per release, newest first:

  ## 1.0 (2026-12-26)

  - What changed, one item per line or spread over indented lines.

Anything above the first section is the file's introduction and is left out.
"""

import datetime
import email.utils
import gzip
import os
import re
import sys
import tempfile
import textwrap

HEADING = re.compile(r"^## (\S+) \((\d{4})-(\d{2})-(\d{2})\)$")


def fail(message):
    sys.exit(f"package-docs.py: {message}")


def write_whole(path, data):
    """Writes the bytes beside the target and renames them over it."""
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    fd, staged = tempfile.mkstemp(prefix="." + os.path.basename(path) + ".", dir=folder)
    try:
        with os.fdopen(fd, "wb") as out:
            out.write(data)
        os.chmod(staged, 0o644)
        os.replace(staged, path)
    except BaseException:
        os.unlink(staged)
        raise


def read_releases(path):
    """[(version, date, [item, ...]), ...], newest first, as the file has them."""
    releases = []
    item = None
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            line = line.rstrip("\n").rstrip()
            heading = HEADING.match(line)
            if heading:
                version, year, month, day = heading.groups()
                try:
                    date = datetime.datetime(int(year), int(month), int(day), tzinfo=datetime.timezone.utc)
                except ValueError:
                    fail(f"{path}:{number}: no such date")
                releases.append((version, date, []))
                item = None
            elif not releases:
                continue
            elif line.startswith("## ") or line.startswith("# "):
                fail(f"{path}:{number}: a release heading is '## VERSION (YYYY-MM-DD)'")
            elif line.startswith("- "):
                item = [line[2:].strip()]
                releases[-1][2].append(item)
            elif line and line[0].isspace() and item is not None:
                item.append(line.strip())
            elif line:
                fail(f"{path}:{number}: a release holds '- ' items only")
            else:
                item = None
    if not releases:
        fail(f"{path}: no release ('## VERSION (YYYY-MM-DD)')")
    for version, _, items in releases:
        if not items:
            fail(f"{path}: release {version} lists no change")
    return releases


def debian_changelog(releases, package, contact):
    entries = []
    for version, date, items in releases:
        lines = [f"{package} ({version}) unstable; urgency=medium", ""]
        for item in items:
            lines += textwrap.wrap(" ".join(item), width=79, initial_indent="  * ",
                                   subsequent_indent="    ", break_on_hyphens=False)
        lines += ["", f" -- {contact}  {email.utils.format_datetime(date)}"]
        entries.append("\n".join(lines) + "\n")
    return "\n".join(entries)


def changelog(source, package, version, contact, out):
    releases = read_releases(source)
    if releases[0][0] != version:
        fail(f"{source}: the newest release is {releases[0][0]}, but this is version {version}:"
             f" add its section")
    text = debian_changelog(releases, package, contact).encode("utf-8")
    # No name and no time in the header: the same bytes from every build.
    write_whole(out, gzip.compress(text, compresslevel=9, mtime=0))


def paragraphs(text):
    """The paragraphs of a machine-readable copyright file, as {field: value}."""
    found = []
    for block in re.split(r"\n[ \t]*\n", text.strip("\n")):
        fields = {}
        name = None
        for line in block.split("\n"):
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line
            elif ":" in line:
                name, value = line.split(":", 1)
                name = name.strip().lower()
                fields[name] = value.strip()
        found.append(fields)
    return found


def parser_notice(path):
    """The parser's Copyright and License fields, License with its text."""
    with open(path, encoding="utf-8") as source:
        found = paragraphs(source.read())
    whole = next((p for p in found if p.get("files", "").split() == ["*"]), None)
    if whole is None or "copyright" not in whole or "license" not in whole:
        fail(f"{path}: no 'Files: *' paragraph with its Copyright and License")
    licence = whole["license"]
    if "\n" not in licence:
        text = next((p["license"] for p in found if "files" not in p and "license" in p
                     and p["license"].split("\n")[0].strip().lower() == licence.lower()), None)
        if text is None:
            fail(f"{path}: no text for the licence {licence}")
        licence = text
    return whole["copyright"], licence


def copyright_file(ours, out, parser=None):
    with open(ours, encoding="utf-8") as source:
        text = source.read().rstrip("\n") + "\n"
    if parser:
        holders, licence = parser_notice(parser)
        text += ("\nFiles: CLI/*\n"
                 "Copyright: " + holders + "\n"
                 "License: " + licence + "\n"
                 "Comment: The command-line parser's headers (from libcli11-dev),\n"
                 " compiled into saverhost.\n")
    write_whole(out, text.encode("utf-8"))


def main(args):
    if len(args) == 6 and args[0] == "changelog":
        changelog(*args[1:])
    elif len(args) in (3, 4) and args[0] == "copyright":
        copyright_file(*args[1:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
