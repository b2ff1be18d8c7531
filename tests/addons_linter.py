#!/usr/bin/python3
"""The extension's .xpi through addons-linter, the Firefox store's own checker,
as the store runs it on an upload: no error, no warning, no notice, and no
file that it takes for minified code (for which its reviewers ask for the
sources).

usage: addons_linter.py ADDONS_LINTER XPI
"""
import json
import subprocess
import sys

linter, xpi = sys.argv[1:]
run = subprocess.run(['node', linter, '--output', 'json', '--boring', xpi], capture_output=True, text=True)
try:
    report = json.loads(run.stdout)
except json.JSONDecodeError:
    sys.exit(f'addons-linter gave no report (status {run.returncode}):\n{run.stdout}{run.stderr}')

failures = 0
for kind in ('errors', 'warnings', 'notices'):
    for message in report[kind]:
        print(f"FAIL  {kind[:-1]} {message['code']} in {message.get('file', '-')}: {message['description']}")
        failures += 1
for file in report['metadata']['unknownMinifiedFiles']:
    print(f'FAIL  taken for minified code: {file}')
    failures += 1
print(f"addons-linter {report['summary']}, minified files {report['metadata']['unknownMinifiedFiles']}")
print(f'{failures} failed' if failures else 'all passed')
sys.exit(1 if failures else 0)
