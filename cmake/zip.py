#!/usr/bin/env python3
"""Packs files into a .zip that depends only on their names and contents:
in the order given, each dated TIME (seconds since 1970, UTC), readable by
all, with no owner and no other time (the archivers that store the packer's
user and the files' access and change times give a new archive every build).

  zip.py ARCHIVE TIME FILE...
"""
import sys
import time
import zipfile

archive, seconds, *files = sys.argv[1:]
date = time.gmtime(int(seconds))[:6]
with zipfile.ZipFile(archive, "w") as packed:
    for name in files:
        entry = zipfile.ZipInfo(name, date)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.create_system = 3  # Unix, whose permissions follow
        entry.external_attr = 0o100644 << 16
        with open(name, "rb") as file:
            packed.writestr(entry, file.read(), compresslevel=9)
