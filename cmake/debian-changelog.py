#!/usr/bin/env python3
"""Writes the Debian changelog of the package, compressed as Debian keeps it:
one entry for this version whose items are the commits' subjects, newest
first, dated by the last commit. The file is rewritten only when it changes,
so that an unchanged history installs nothing new.

Outside a git checkout (a build from the source archive) the entry has one
item, and is dated by SOURCE_DATE_EPOCH, or now.

  debian-changelog.py SOURCE_DIR PACKAGE VERSION MAINTAINER OUTPUT
"""
import email.utils
import gzip
import os
import subprocess
import sys
import textwrap
import time

source, package, version, maintainer, output = sys.argv[1:]


def git(*arguments):
    return subprocess.run(["git", "-C", source, *arguments], capture_output=True, text=True,
                          check=True).stdout


try:
    subjects = git("log", "--format=%s").splitlines()
    date = git("log", "-1", "--format=%cD").strip()
except (OSError, subprocess.CalledProcessError):
    subjects = [f"{package} {version}, built from its source archive."]
    date = email.utils.formatdate(int(os.environ.get("SOURCE_DATE_EPOCH", time.time())))

items = [textwrap.fill(subject, width=78, initial_indent="  * ", subsequent_indent="    ",
                       break_on_hyphens=False) for subject in subjects]
text = (f"{package} ({version}) unstable; urgency=medium\n\n" + "\n".join(items)
        + f"\n\n -- {maintainer}  {date}\n")
# Level 9 and no name or time in the header, as gzip -9n writes it.
compressed = gzip.compress(text.encode(), compresslevel=9, mtime=0)
try:
    with open(output, "rb") as existing:
        if existing.read() == compressed:
            sys.exit(0)
except FileNotFoundError:
    pass
with open(output, "wb") as changelog:
    changelog.write(compressed)
