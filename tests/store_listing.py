#!/usr/bin/python3
"""The stores' listing texts (extension/store-listing.json) against the
extension as packed: each language has every text the Chromium browsers' store
and the Firefox store ask for, within their lengths; a justification for each
permission the manifests ask for, and for none they do not; no host
permission, as the listing says; and the Chinese summary is the manifest's
description, which the Chromium browsers' store shows as the summary.

usage: store_listing.py LISTING_JSON PACKAGE...
"""
import json
import sys
import zipfile

failures = []


def check(what, condition, detail=''):
    print(('ok    ' if condition else 'FAIL  ') + what + ('' if condition else f': {detail}'), flush=True)
    if not condition:
        failures.append(what)


# Each text, and its longest in characters where a store sets one: the
# Chromium browsers' store takes 132 for the summary, the Firefox store 250.
TEXTS = {'summary': 132, 'description': 16000, 'singlePurpose': 1000, 'hostPermissions': 1000,
         'remoteCode': 1000, 'dataUsage': 1000, 'reviewerNotes': 3000}

listing_json, *packages = sys.argv[1:]
with open(listing_json, encoding='utf-8') as source:
    listing = json.load(source)
check('Chinese and English', sorted(listing) == ['en', 'zh-CN'], sorted(listing))
for package in packages:
    name = package.rsplit('/', 1)[-1]
    with zipfile.ZipFile(package) as archive:
        manifest = json.loads(archive.read('manifest.json'))
    check(f'{name}: no host permission', not manifest.get('host_permissions')
          and not manifest.get('optional_host_permissions') and not manifest.get('content_scripts'), manifest)
    check(f"{name}: the Chinese summary is the manifest's description",
          listing['zh-CN']['summary'] == manifest['description'], manifest['description'])
    for language, texts in listing.items():
        justified = sorted(texts['permissions'])
        check(f'{name}, {language}: a justification for each permission, none for others',
              justified == sorted(manifest['permissions']), justified)
for language, texts in listing.items():
    for text, longest in TEXTS.items():
        check(f'{language}: {text}, at most {longest} characters', 0 < len(texts.get(text, '')) <= longest,
              len(texts.get(text, '')))
    check(f'{language}: each justification written', all(texts['permissions'].values()), texts['permissions'])

print(f'{len(failures)} failed' if failures else 'all passed')
sys.exit(1 if failures else 0)
