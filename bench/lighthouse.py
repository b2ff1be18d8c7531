#!/usr/bin/python3
"""The page under Lighthouse, as a phone loads it (Lighthouse's mobile
defaults: a mid-range phone on a slow 4G network, simulated): its
performance score and total blocking time, median of three runs, with the
other categories' scores; beside it, in the same run, the same page with its
scripts taken out, which shows what the machine gives a page that runs
nothing.

usage: bench/lighthouse.py [PAGE_DIR]   (default build-wasm/page, which it builds)
Installs what it needs when missing: Debian's Chromium, and Lighthouse from
npm as bench/lighthouse/package-lock.json pins it, into build-wasm/bench/lighthouse.
Goal: performance at least 0.95, total blocking time under 200 ms.
"""

import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

root = Path(__file__).resolve().parent.parent
subprocess.run([root / 'dev', 'install-missing', 'cmake', 'ninja-build', 'emscripten', 'nodejs', 'python3', 'doctest-dev',
                'webp', 'chromium']
               # a nodejs from elsewhere may carry its own npm
               + ([] if shutil.which('npm') else ['npm']), check=True)
if len(sys.argv) == 1:
    for step in (['cmake', '--preset', 'wasm'], ['cmake', '--build', '--preset', 'wasm']):
        subprocess.run(step, cwd=root, check=True, stdout=subprocess.DEVNULL)
page_dir = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else root / 'build-wasm/page'

# Lighthouse as pinned, with npm ci in a folder of its own (so that npm reads
# the machine's proxy and certificate settings).
tool_dir = root / 'build-wasm/bench/lighthouse'
tool_dir.mkdir(parents=True, exist_ok=True)
for name in ['package.json', 'package-lock.json']:
    shutil.copyfile(root / 'bench/lighthouse' / name, tool_dir / name)
subprocess.run(['npm', 'ci', '--prefer-offline', '--no-audit', '--no-fund'], cwd=tool_dir, check=True,
               stdout=subprocess.DEVNULL)
lighthouse = tool_dir / 'node_modules/lighthouse/cli/index.js'

CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo']
METRICS = {'total-blocking-time': 'TBT', 'first-contentful-paint': 'FCP', 'largest-contentful-paint': 'LCP',
           'speed-index': 'SI', 'cumulative-layout-shift': 'CLS'}


def serve(folder):
    server = subprocess.Popen(
        ['/usr/bin/python3', '-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', str(folder), '0'],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = re.search(r'port (\d+)', server.stdout.readline()).group(1)
    return server, f'http://127.0.0.1:{port}/index.html'


def audit(url, report):
    """One Lighthouse run on url, each in a new profile: scores and metrics."""
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run(
            ['node', lighthouse, url, '--quiet', '--output=json', f'--output-path={report}',
             f'--only-categories={",".join(CATEGORIES)}',
             f'--chrome-flags=--headless=new --no-sandbox --disable-dev-shm-usage --user-data-dir={profile}'],
            check=True, env={**os.environ, 'CHROME_PATH': '/usr/bin/chromium'})
    result = json.loads(Path(report).read_text(encoding='utf-8'))
    run = {name: result['categories'][name]['score'] for name in CATEGORIES}
    run.update({short: result['audits'][name]['numericValue'] for name, short in METRICS.items()})
    return run


def shown(key, value):
    if key in ('TBT', 'FCP', 'LCP', 'SI'):
        return f'{value:.0f} ms'
    return f'{value:.3f}' if key == 'CLS' else f'{value:.2f}'


def runs_of(folder, name, count=3):
    server, url = serve(folder)
    try:
        runs = [audit(url, tool_dir / f'{name}-{i + 1}.json') for i in range(count)]
    finally:
        server.terminate()
        server.wait()
    for i, run in enumerate(runs):
        print(f'{name} run {i + 1}: ' + ', '.join(f'{key} {shown(key, value)}' for key, value in run.items()))
    return {key: statistics.median(run[key] for run in runs) for key in runs[0]}


page = runs_of(page_dir, 'page')
with tempfile.TemporaryDirectory() as still:
    shutil.copytree(page_dir, still, dirs_exist_ok=True)
    index = Path(still, 'index.html')
    index.write_text(re.sub(r'<script[^>]*></script>\n', '', index.read_text(encoding='utf-8')), encoding='utf-8')
    baseline = runs_of(still, 'without scripts')

print('| Lighthouse 12, mobile, median of 3 | the page | without its scripts | goal |')
print('|---|---|---|---|')
for key, goal in [('performance', 'at least 0.95'), ('TBT', 'under 200 ms'), ('FCP', ''), ('LCP', ''), ('SI', ''),
                  ('CLS', ''), ('accessibility', ''), ('best-practices', ''), ('seo', '')]:
    print(f'| {key} | {shown(key, page[key])} | {shown(key, baseline[key])} | {goal} |')
print(f"| performance ÷ without scripts | {page['performance'] / baseline['performance']:.2f} | | |")
