#!/usr/bin/python3
"""What the page costs: what it downloads, and a translating click on
1,000,000 characters against setting the output box to that text alone, in
headless Chromium.

usage: bench/page.py [PAGE_DIR]     (default build-wasm/page, which it builds)
Installs what it needs when missing.
"""

import gzip
import shutil
import statistics
import subprocess
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent
subprocess.run([root / 'dev', 'install-missing', 'cmake', 'ninja-build', 'emscripten', 'nodejs', 'python3', 'doctest-dev',
                'webp', 'chromium', 'chromium-driver', 'python3-selenium']
               # npm brings the page tests' audit, which the wasm build fetches; a nodejs
               # from elsewhere may carry its own
               + ([] if shutil.which('npm') else ['npm']), check=True)
if len(sys.argv) == 1:
    for step in (['cmake', '--preset', 'wasm'], ['cmake', '--build', '--preset', 'wasm']):
        subprocess.run(step, cwd=root, check=True, stdout=subprocess.DEVNULL)

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

page_dir = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else root / 'build-wasm/page'
picture = page_dir / 'background.webp'
files = [path for path in sorted(page_dir.iterdir()) if path != picture]
size = sum(path.stat().st_size for path in files)
compressed = sum(len(gzip.compress(path.read_bytes(), 9)) for path in files)
print(f'| download, picture aside ({", ".join(path.name for path in files)}) | {size / 1000:.1f} KB'
      f' | {compressed / 1000:.1f} KB gzipped |')
print(f'| picture ({picture.name}) | {picture.stat().st_size / 1000:.1f} KB | |')

options = webdriver.ChromeOptions()
options.binary_location = '/usr/bin/chromium'
for argument in ['--headless=new', '--no-sandbox', '--disable-dev-shm-usage', '--window-size=1024,768']:
    options.add_argument(argument)
driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
try:
    driver.set_script_timeout(600)
    driver.get(page_dir.as_uri() + '/index.html')
    driver.execute_async_script(
        'const done = arguments[0];'
        "(function wait() { document.getElementById('client').childElementCount ? done() : setTimeout(wait, 50); })()")
    # Each repetition times both, in turn, from an empty output box, each
    # followed by the layout the browser needs before it can paint.
    times = driver.execute_script('''
        const txtIn = document.getElementById('txtIn'), txtOut = document.getElementById('txtOut');
        const cmdMT = document.getElementById('cmdMT');
        const piece = 'XiNan DianXin RanShao Zhi Di LiaoChuan 天族 ÀÉΣ \\u{10400}\\n';
        txtIn.value = piece.repeat(Math.ceil(1e6 / piece.length)).slice(0, 1e6);
        cmdMT.click();
        const translation = txtOut.value;
        const clear = () => { txtOut.value = ''; void txtOut.scrollWidth; };
        const time = (action, layout) => { clear(); const start = performance.now(); action();
                                           if (layout) void txtOut.scrollWidth; return performance.now() - start; };
        const runs = {click: [], set: [], clickBeforeLayout: [], setBeforeLayout: []};
        for (let i = 0; i < 9; ++i) {
            runs.click.push(time(() => cmdMT.click(), true));
            runs.set.push(time(() => { txtOut.value = translation; }, true));
            runs.clickBeforeLayout.push(time(() => cmdMT.click(), false));
            runs.setBeforeLayout.push(time(() => { txtOut.value = translation; }, false));
        }
        return {length: txtIn.value.length, ...runs};
    ''')
finally:
    driver.quit()

# The machine's other work shows in the spread; the median stands for each.
for name in ['click', 'set', 'clickBeforeLayout', 'setBeforeLayout']:
    print(f'{name} (ms):', ' '.join(f'{t:.0f}' for t in times[name]))
median = {name: statistics.median(times[name]) for name in ['click', 'set', 'clickBeforeLayout', 'setBeforeLayout']}
print(f"| translating click on {times['length']:,} characters, to its layout (median of 9) | {median['click']:.1f} ms | |")
print(f"| setting txtOut to the same text alone, to its layout | {median['set']:.1f} ms | |")
print(f"| ratio | {median['click'] / median['set']:.2f} | at most 1.2 |")
print(f"| the same two before the layout: the click | {median['clickBeforeLayout']:.1f} ms | |")
print(f"| the same two before the layout: the setting alone | {median['setBeforeLayout']:.1f} ms | |")
