#!/usr/bin/env python3
"""Splits an .ico file into the two resources of a Windows program file's
icon: each image as it is stored (RT_ICON), numbered from FIRST_ID, and the
group that lists them (RT_GROUP_ICON). A resource compiler's ICON statement
would number the images from 1.

    icon_resources.py ICON FIRST_ID OUTPUT_FOLDER
writes image-N.bin for each image and group.bin."""

import struct
import sys
from pathlib import Path

icon_path, first_id, folder = sys.argv[1], int(sys.argv[2]), Path(sys.argv[3])
data = Path(icon_path).read_bytes()
reserved, kind, count = struct.unpack_from("<HHH", data)
if reserved != 0 or kind != 1 or count == 0:
    sys.exit(f"{icon_path}: not an icon file")

folder.mkdir(parents=True, exist_ok=True)
group = struct.pack("<HHH", 0, 1, count)
for index in range(count):
    width, height, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
    (folder / f"image-{first_id + index}.bin").write_bytes(data[offset:offset + size])
    group += struct.pack("<BBBBHHIH", width, height, colours, 0, planes, bits, size, first_id + index)
(folder / "group.bin").write_bytes(group)
