#!/usr/bin/python3
"""What the browser extension costs on a big page: a page of 1 MB of text in
about 10,000 text nodes, and a real page (Debian's Python policy, repeated to
1 MB of text), each translated in place by the extension (as the
popup's whole-page button does, from the extension's service worker), against
setting every text node's text to itself in the same page, in headless
Chromium, in turns; and, since the browser need not lay out again a text set
to itself, against setting every text node to another text of its length.

usage: bench/extension.py [BUILD_DIR]     (default build-wasm, which it builds)
"""

import asyncio
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

root = Path(__file__).resolve().parent.parent
subprocess.run([root / 'dev', 'install-missing', 'cmake', 'ninja-build', 'emscripten', 'nodejs', 'python3', 'doctest-dev',
                'webp', 'chromium', 'python3-websockets', 'python3-dev'], check=True)
if len(sys.argv) == 1:
    for step in (['cmake', '--preset', 'wasm'], ['cmake', '--build', '--preset', 'wasm']):
        subprocess.run(step, cwd=root, check=True, stdout=subprocess.DEVNULL)
build = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else root / 'build-wasm'
sys.path.insert(0, str(root / 'tests'))
sys.dont_write_bytecode = True  # nothing of the run left in the source tree

from cdp import Browser, Session, press_toolbar_button  # noqa: E402
from extension_common import MARKUP, serve  # noqa: E402

RUNS = 9

# 10,000 paragraphs of 100 characters: Latin letters with capitals, Chinese,
# digits and punctuation, as a long chapter or a forum thread.
PAGE = '''<!DOCTYPE html><html><head><meta charset="utf-8"><title>1 MB</title></head><body><script>
const piece = 'XiNan DianXin RanShao Zhi Di LiaoChuan 天族语言 ÀÉΣ 12345, ';
for (let i = 0; i < 10000; ++i) {
    const p = document.createElement('p');
    p.textContent = (piece.repeat(3) + i).slice(0, 100);
    document.body.append(p);
}
</script></body></html>'''

# A real page: Debian's Python policy (python3-dev), its body repeated to
# 1 MB of text, in its own markup of headings, lists, links and code.
POLICY = Path('/usr/share/doc/python3/python-policy.html').read_text(encoding='utf-8')
head, rest = POLICY.split('<body', 1)
body = rest[rest.index('>') + 1:rest.rindex('</body')]
body_text = sum(len(part) for part in MARKUP.split(body)[0::2])
REAL_PAGE = f'{head}<body>{body * -(-1_000_000 // body_text)}</body></html>'

PAGES = {'generated': PAGE, 'Python policy': REAL_PAGE}

# Every text node set to itself (args[0] false), or to another text of its
# length and back (true), the first of which is timed.
SET = '''
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
const nodes = [];
for (let node = walker.nextNode(); node; node = walker.nextNode())
    if (node.parentElement.localName !== 'script')
        nodes.push(node);
const texts = nodes.map((node) => node.data);
const others = args[0] ? texts.map((text) => (text[0] === 'x' ? 'y' : 'x') + text.slice(1)) : texts;
const start = performance.now();
nodes.forEach((node, i) => { node.data = others[i]; });
void document.body.offsetHeight;
const time = performance.now() - start;
nodes.forEach((node, i) => { node.data = texts[i]; });
void document.body.offsetHeight;
return time;
'''

TRANSLATE = '''
const [tab] = await chrome.tabs.query({ active: true, lastFocusedWindow: true });
const target = { tabId: tab.id, frameIds: [0] };
await inPage(target, 'restorePage');
const start = performance.now();
await inPage(target, 'translatePage', 'cmdTM');
await chrome.scripting.executeScript({ target, func: () => void document.body.offsetHeight });
return performance.now() - start;
'''


async def measure(browser, page, worker, extension_id, url):
    await page.call('Page.navigate', url=url)
    await page.settled('return document.readyState', 'complete')
    size = await page.evaluate('const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);'
                               'let nodes = 0; while (walker.nextNode()) ++nodes;'
                               'return [document.body.innerText.length, nodes];')
    popup = await press_toolbar_button(browser, extension_id)
    await popup.__aexit__()
    times = {'set': [], 'set other': [], 'translate': []}
    for _ in range(RUNS):
        times['set'].append(await page.evaluate(SET, False))
        times['set other'].append(await page.evaluate(SET, True))
        times['translate'].append(await worker.evaluate(TRANSLATE))
    return size, times


async def main():
    results = {}
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, 'site').mkdir()
        for n, text in enumerate(PAGES.values()):
            Path(folder, 'site', f'{n}.html').write_text(text, encoding='utf-8')
        server, base = serve(Path(folder, 'site'))
        browser = Browser(Path(folder, 'profile'), build / 'extension/chromium')
        try:
            worker_target = await browser.target('service_worker', '/background.js')
            extension_id = worker_target['url'].split('/')[2]
            async with Session((await browser.target('page'))['webSocketDebuggerUrl']) as page, \
                    Session(worker_target['webSocketDebuggerUrl']) as worker:
                for n, name in enumerate(PAGES):
                    results[name] = await measure(browser, page, worker, extension_id, f'{base}{n}.html')
        finally:
            browser.stop()
            server.shutdown()
    for name, (size, times) in results.items():
        print(f'{name}:')
        for what, values in times.items():
            print(f'  {what} (ms):', ' '.join(f'{t:.0f}' for t in values))
    print('| page | translated in place | every text node set to its own text | ratio (goal: at most 2)'
          ' | set to another text of its length | ratio to that |')
    print('|---|---|---|---|---|---|')
    for name, (size, times) in results.items():
        median = {what: statistics.median(values) for what, values in times.items()}
        print(f'| {name}: {size[0]:,} characters in {size[1]:,} text nodes | {median["translate"]:.1f} ms'
              f' | {median["set"]:.1f} ms | {median["translate"] / median["set"]:.1f}'
              f' | {median["set other"]:.1f} ms | {median["translate"] / median["set other"]:.1f} |')
    print(f'(medians of {RUNS}, each to the page\'s layout)')


asyncio.run(main())
