#!/usr/bin/python3
"""The extension's icons as the stores get them, in its .zip and .xpi: the
sizes the Chromium browsers' store asks for (16 and 128 pixels) beside the
others, each file the size its manifest says, and at 128 pixels 96 pixels of
art inside 16 pixels of transparent padding. Read with ImageMagick.

usage: extension_icons.py PACKAGE...
"""
import json
import subprocess
import sys
import zipfile

failures = []


def check(what, condition, detail=''):
    print(('ok    ' if condition else 'FAIL  ') + what + ('' if condition else f': {detail}'), flush=True)
    if not condition:
        failures.append(what)


def measure(png):
    """Width, height, and the box (left, top, width, height) of the pixels
    that are not wholly transparent."""
    run = subprocess.run(['convert', 'png:-', '-alpha', 'extract', '-format', '%w %h %@', 'info:'],
                         input=png, capture_output=True, check=True)
    width, height, box = run.stdout.decode().split()
    box_width, box_height, left, top = (int(n) for n in box.replace('x', '+').split('+'))
    return int(width), int(height), (left, top, box_width, box_height)


for package in sys.argv[1:]:
    name = package.rsplit('/', 1)[-1]
    with zipfile.ZipFile(package) as archive:
        manifest = json.loads(archive.read('manifest.json'))
        icons = manifest['icons']
        check(f'{name}: icons at 16 and 128 pixels', {'16', '128'} <= set(icons), sorted(icons))
        check(f"{name}: the toolbar button's icons are the same", manifest['action'].get('default_icon') == icons,
              manifest['action'].get('default_icon'))
        for size, file in icons.items():
            width, height, art = measure(archive.read(file))
            check(f'{name}: {file} is {size} pixels square', (width, height) == (int(size), int(size)), (width, height))
            if size == '128':
                left, top, art_width, art_height = art
                check(f'{name}: {file} has 16 transparent pixels on each side',
                      left >= 16 and top >= 16 and left + art_width <= 112 and top + art_height <= 112, art)
                check(f'{name}: {file} has art that fills the 96 pixels inside',
                      min(art_width, art_height) >= 90, art)

print(f'{len(failures)} failed' if failures else 'all passed')
sys.exit(1 if failures else 0)
