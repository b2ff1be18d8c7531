#!/usr/bin/python3
"""What the browser extension costs on a big page: a page of 1 MB of text in
about 10,000 text nodes, and a real page (Debian's Python policy, repeated to
1 MB of text), each translated in place by the extension (as the
popup's whole-page button does, from the extension's service worker), against
setting every text node's text to itself in the same page, in headless
Chromium, in turns; and, since the browser need not lay out again a text set
to itself, against setting every text node to another text of its length.
Beside the whole page's time, the time until every text in the window has
changed (the first screen).

Then memory: a chat that shows its last 50 messages while 10,000, then
100,000, come and go, left translated while they do, against the same chat
with the extension in the page but not translating, in turns: the page's
heap (V8's and the DOM's) and its count of DOM nodes after garbage
collection; and the same chat in Firefox (bench/extension_firefox.py).

usage: bench/extension.py [BUILD_DIR]     (default build-wasm, which it builds)
"""

import asyncio
import json
import statistics
import subprocess
import sys
import tempfile
import urllib.request
from pathlib import Path

root = Path(__file__).resolve().parent.parent
subprocess.run([root / 'dev', 'install-missing', 'cmake', 'ninja-build', 'emscripten', 'nodejs', 'python3', 'doctest-dev',
                'webp', 'chromium', 'python3-websockets', 'python3-dev', 'firefox-esr', 'xvfb', 'xdotool', 'dbus'],
               check=True)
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
const start = performance.timeOrigin + performance.now();
await inPage(target, 'translatePage', 'cmdTM');
await chrome.scripting.executeScript({ target, func: () => void document.body.offsetHeight });
return [start, performance.timeOrigin + performance.now() - start];
'''
RESTORE = '''
const [tab] = await chrome.tabs.query({ active: true, lastFocusedWindow: true });
await inPage({ tabId: tab.id, frameIds: [0] }, 'restorePage');
'''

# When every text node in the window has changed, in the page's clock
# (screenDone), the same absolute clock as the worker's.
WATCH_SCREEN = '''
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
const range = document.createRange();
const waiting = new Set();
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    range.selectNodeContents(node);
    const box = range.getBoundingClientRect();
    if (/\S/.test(node.data) && box.bottom >= 0 && box.top <= innerHeight && box.height > 0)
        waiting.add(node);
}
window.screenDone = null;
window.screenObserver?.disconnect();
window.screenObserver = new MutationObserver((records) => {
    for (const record of records)
        waiting.delete(record.target);
    if (!waiting.size && !screenDone)
        screenDone = performance.timeOrigin + performance.now();
});
screenObserver.observe(document.body, { characterData: true, subtree: true });
return waiting.size;
'''


# A chat that keeps its last 50 messages on the screen: messages come, 100 a
# turn, each turn a task of its own, the oldest removed as they come.
CHAT = '''<!DOCTYPE html><html><head><meta charset="utf-8"><title>XiNan</title></head><body>
<div id="messages"></div><script>
async function chat(messages) {
    const box = document.getElementById('messages');
    for (let turn = 0; turn < messages / 100; ++turn) {
        for (let i = 0; i < 100; ++i) {
            const line = document.createElement('p');
            line.title = `DianXin ${i}`;
            line.textContent = `XiNan DianXin RanShao ${turn} ${i} 天族语言`;
            box.append(line);
        }
        while (box.childElementCount > 50)
            box.firstElementChild.remove();
        await new Promise((resolve) => setTimeout(resolve, 0));
    }
}
</script></body></html>'''
MEMORY_RUNS = 2
CHAT_SIZES = [10_000, 100_000]
# Seconds the chat is left quiet before it is measured, translated or not:
# a page left translated, longer than content.js keeps the core of a quiet
# page.
QUIET = 6

IN_PAGE = '''
const [tab] = await chrome.tabs.query({ active: true, lastFocusedWindow: true });
await inPage({ tabId: tab.id, frameIds: [0] }, args[0], 'cmdTM');
'''


async def chat_memory(browser, page, worker, extension_id, url, messages, translating):
    """The page's heap in bytes and its DOM nodes, after a chat of messages
    and garbage collection, with the extension in the page, translating it
    or not."""
    await page.call('Page.navigate', url=url)
    await page.settled('return document.readyState', 'complete')
    popup = await press_toolbar_button(browser, extension_id)
    await popup.__aexit__()
    await worker.evaluate(IN_PAGE, 'translatePage' if translating else 'restorePage')
    await page.evaluate('await chat(args[0])', messages)
    last = "return document.querySelector('#messages p:last-child').textContent.startsWith('XiNan')"
    await page.settled(last, not translating)
    await asyncio.sleep(QUIET)
    # Collected and swept: the DOM's heap sweeps lazily, after the collection.
    for _ in range(3):
        await page.call('HeapProfiler.collectGarbage')
        await asyncio.sleep(1)
    heap = await page.call('Runtime.getHeapUsage')
    nodes = (await page.call('Memory.getDOMCounters'))['nodes']
    return heap['usedSize'] + heap.get('embedderHeapUsedSize', 0), nodes, await wrapper_tables(browser)


# Blink's table of the wrappers that a world other than the page's own (the
# content scripts') made of the page's objects, by its type's name in a
# detailed memory dump; the page's own wrappers are kept in the objects.
WRAPPER_TABLE = ('blink_objects/blink_gc/main/blink::HeapHashTableBacking<blink::HashTable<'
                 'cppgc::internal::BasicMember<const blink::ScriptWrappable')


async def wrapper_tables(browser):
    """The bytes of those tables in every process."""
    version = json.load(urllib.request.urlopen(f'http://127.0.0.1:{browser.port}/json/version'))
    async with Session(version['webSocketDebuggerUrl']) as session:
        await session.call('Tracing.start', transferMode='ReportEvents', traceConfig={
            'includedCategories': ['disabled-by-default-memory-infra'], 'excludedCategories': ['*'],
            'memoryDumpConfig': {'triggers': []}})
        await session.call('Tracing.requestMemoryDump', levelOfDetail='detailed')
        await session.call('Tracing.end')
        while not any(event['method'] == 'Tracing.tracingComplete' for event in session.events):
            await asyncio.sleep(0.1)
        events = [value for event in session.events if event['method'] == 'Tracing.dataCollected'
                  for value in event['params']['value']]
    return sum(int(dump['attrs']['size']['value'], 16) for event in events
               for name, dump in event.get('args', {}).get('dumps', {}).get('allocators', {}).items()
               if name.startswith(WRAPPER_TABLE) and 'size' in dump.get('attrs', {}))


async def measure(browser, page, worker, extension_id, url):
    await page.call('Page.navigate', url=url)
    await page.settled('return document.readyState', 'complete')
    size = await page.evaluate('const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);'
                               'let nodes = 0; while (walker.nextNode()) ++nodes;'
                               'return [document.body.innerText.length, nodes];')
    popup = await press_toolbar_button(browser, extension_id)
    await popup.__aexit__()
    times = {'set': [], 'set other': [], 'translate': [], 'first screen': []}
    for _ in range(RUNS):
        times['set'].append(await page.evaluate(SET, False))
        times['set other'].append(await page.evaluate(SET, True))
        await worker.evaluate(RESTORE)
        await page.evaluate(WATCH_SCREEN)
        start, time = await worker.evaluate(TRANSLATE)
        times['translate'].append(time)
        times['first screen'].append(await page.evaluate('return screenDone') - start)
    return size, times


async def main():
    results = {}
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, 'site').mkdir()
        for n, text in enumerate(PAGES.values()):
            Path(folder, 'site', f'{n}.html').write_text(text, encoding='utf-8')
        Path(folder, 'site', 'chat.html').write_text(CHAT, encoding='utf-8')
        server, base = serve(Path(folder, 'site'))
        memory = {(size, translating): [] for size in CHAT_SIZES for translating in [False, True]}
        # The chats in a browser of their own: the pages timed before stay in
        # its back-forward cache, and in the heap.
        for part in ['time', 'memory']:
            browser = Browser(Path(folder, f'profile-{part}'), build / 'extension/chromium')
            try:
                worker_target = await browser.target('service_worker', '/background.js')
                extension_id = worker_target['url'].split('/')[2]
                async with Session((await browser.target('page'))['webSocketDebuggerUrl']) as page, \
                        Session(worker_target['webSocketDebuggerUrl']) as worker:
                    if part == 'time':
                        for n, name in enumerate(PAGES):
                            results[name] = await measure(browser, page, worker, extension_id, f'{base}{n}.html')
                        continue
                    for _ in range(MEMORY_RUNS):
                        for size, translating in memory:
                            memory[size, translating].append(await chat_memory(
                                browser, page, worker, extension_id, f'{base}chat.html', size, translating))
            finally:
                browser.stop()
        server.shutdown()
        # The same chat in Firefox, on an X server of its own, where the
        # extension's toolbar button can be clicked.
        firefox = subprocess.run([root / 'tests/on-x-server.sh', '/usr/bin/python3', root / 'bench/extension_firefox.py',
                                  build, Path(folder, 'site', 'chat.html'), str(MEMORY_RUNS), str(QUIET),
                                  *map(str, CHAT_SIZES)],
                                 check=True, capture_output=True, text=True).stdout
    for name, (size, times) in results.items():
        print(f'{name}:')
        for what, values in times.items():
            print(f'  {what} (ms):', ' '.join(f'{t:.0f}' for t in values))
    print('| page | translated in place | every text node set to its own text | ratio (goal: at most 2)'
          ' | set to another text of its length | ratio to that | first screen translated | share of the whole'
          ' (goal: at most 0.1) |')
    print('|---|---|---|---|---|---|---|---|')
    for name, (size, times) in results.items():
        median = {what: statistics.median(values) for what, values in times.items()}
        print(f'| {name}: {size[0]:,} characters in {size[1]:,} text nodes | {median["translate"]:.1f} ms'
              f' | {median["set"]:.1f} ms | {median["translate"] / median["set"]:.1f}'
              f' | {median["set other"]:.1f} ms | {median["translate"] / median["set other"]:.1f}'
              f' | {median["first screen"]:.1f} ms | {median["first screen"] / median["translate"]:.3f} |')
    print(f'(medians of {RUNS}, each to the page\'s layout)')
    print('chats, after garbage collection (heap MB, DOM nodes, the wrapper tables MB):')
    for (size, translating), runs in memory.items():
        print(f'  {size:,} messages,', 'translated:' if translating else 'not translated:',
              ' '.join(f'{heap / 1e6:.2f} MB {nodes} {tables / 1e6:.2f}' for heap, nodes, tables in runs))
    heaps = {key: statistics.median(heap for heap, _, _ in runs) for key, runs in memory.items()}
    tables = {key: statistics.median(tables for _, _, tables in runs) for key, runs in memory.items()}
    print('| chat: messages come and go, 50 shown | heap after GC, not translated (the extension in the page)'
          ' | translated | difference | of which the wrapper tables'
          ' | DOM nodes after GC, not translated | translated |')
    print('|---|---|---|---|---|---|---|')
    for size in CHAT_SIZES:
        nodes = {t: statistics.median(n for _, n, _ in memory[size, t]) for t in [False, True]}
        print(f'| {size:,} messages | {heaps[size, False] / 1e6:.2f} MB | {heaps[size, True] / 1e6:.2f} MB'
              f' | {(heaps[size, True] - heaps[size, False]) / 1e6:+.2f} MB'
              f' | {(tables[size, True] - tables[size, False]) / 1e6:+.2f} MB'
              f' | {nodes[False]:.0f} | {nodes[True]:.0f} |')
    print(f'(medians of {MEMORY_RUNS})')
    print(firefox)


asyncio.run(main())
