#!/usr/bin/python3
"""The chat of bench/extension.py in Firefox ESR: the memory of its tab after
messages came and went, left translated while they did, against the same
chat with the extension in the page but not translating, in turns. Firefox
gives no heap figure through WebDriver BiDi; its memory reporters, read by
privileged code in the browser's own window (the way about:memory reads
them), give the tab's: its DOM, layout, style and JavaScript, the content
scripts' included, after every process has collected its garbage.

usage: tests/on-x-server.sh bench/extension_firefox.py BUILD_DIR CHAT_HTML RUNS QUIET_SECONDS SIZE...
(bench/extension.py runs it with its chat)
"""

import asyncio
import json
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

root = Path(__file__).resolve().parent.parent
build = Path(sys.argv[1]).resolve()
chat_page = Path(sys.argv[2])
MEMORY_RUNS = int(sys.argv[3])
QUIET = int(sys.argv[4])
CHAT_SIZES = [int(size) for size in sys.argv[5:]]
sys.path.insert(0, str(root / 'tests'))
sys.dont_write_bytecode = True

from bidi import Page, firefox, open_popup, press_in_popup  # noqa: E402
from extension_common import serve  # noqa: E402

design = json.loads(Path(root, 'design/design.json').read_text(encoding='utf-8'))
caption = {row['name']: row.get('caption', '') for row in design['controls']}
BUTTONS = {True: design['wholePageCaption'].replace('{caption}', caption['cmdTM']), False: design['originalCaption']}
manifest = json.loads(Path(build, 'extension/firefox/manifest.json').read_text(encoding='utf-8'))
extension_id = manifest['browser_specific_settings']['gecko']['id']


# Every process's garbage collected and cycles broken, twice, as about:memory's
# "Minimize memory usage" does; then the bytes of the tab whose URL is args[0]
# (its reports under explicit/window-objects/top(URL, …)) and of the content
# scripts' realm in it (reported apart, under js-non-window, by its principal,
# the page's and the extension's), and of them those of the tables of
# wrappers between its compartments, where the content scripts' wrappers of
# the page's nodes are.
TAB_MEMORY = '''
const reporters = Cc['@mozilla.org/memory-reporter-manager;1'].getService(Ci.nsIMemoryReporterManager);
for (let i = 0; i < 2; ++i) {
    Services.obs.notifyObservers(null, 'child-mmu-request');
    await new Promise((resolve) => reporters.minimizeMemoryUsage(resolve));
    await new Promise((resolve) => setTimeout(resolve, 1000));
}
const url = args[0].replaceAll('/', '\\\\');
const tab = `explicit/window-objects/top(${url},`;
const scripts = `realm([Expanded Principal [${url},`;
let bytes = 0, wrapperTables = 0;
await new Promise((resolve) => reporters.getReports((process, path, kind, units, amount) => {
    if ((path.startsWith(tab) || path.startsWith('explicit/js-non-window/') && path.includes(scripts))
        && units === Ci.nsIMemoryReporter.UNITS_BYTES) {
        bytes += amount;
        if (path.includes('/cross-compartment-wrapper-tables'))
            wrapperTables += amount;
    }
}, null, resolve, null, false));
return [bytes, wrapperTables];
'''


async def chat_memory(page, window, url, messages, translating):
    await page.open(url)
    await open_popup(window, extension_id)
    if not await press_in_popup(window, extension_id, BUTTONS[translating]):
        raise RuntimeError(f'no button {BUTTONS[translating]} in the popup')
    await page.evaluate('await chat(args[0])', messages)
    last = "return document.querySelector('#messages p:last-child').textContent.startsWith('XiNan')"
    if await page.settled(last, not translating) != (not translating):
        raise RuntimeError('the chat was not translated' if translating else 'the chat was translated')
    await asyncio.sleep(QUIET)
    tab = await window.evaluate(TAB_MEMORY, url)
    subprocess.run(['xdotool', 'key', 'Escape'], check=True)  # the popup closed
    return tab


async def main():
    memory = {(size, translating): [] for size in CHAT_SIZES for translating in [False, True]}
    with tempfile.TemporaryDirectory() as folder:
        server, base = serve(chat_page.parent)
        try:
            async with firefox(folder, build / 'extension/lanyue-1.0.0.0.xpi') as page:
                tree = await page.session.call('browsingContext.getTree', **{'moz:scope': 'chrome'})
                window = Page(page.session, tree['contexts'][0]['context'])
                for _ in range(MEMORY_RUNS):
                    for size, translating in memory:
                        memory[size, translating].append(
                            await chat_memory(page, window, base + chat_page.name, size, translating))
        finally:
            server.shutdown()
    print("Firefox: chats, the tab's memory after garbage collection (MB; in brackets, the wrapper tables):")
    for (size, translating), runs in memory.items():
        print(f'  {size:,} messages,', 'translated:' if translating else 'not translated:',
              ' '.join(f'{tab / 1e6:.2f} ({tables / 1e6:.2f})' for tab, tables in runs))
    print('| chat: messages come and go, 50 shown | the tab after GC, not translated (the extension in the page)'
          ' | translated | difference | of which the wrapper tables |')
    print('|---|---|---|---|---|')
    for size in CHAT_SIZES:
        tab = {t: statistics.median(tab for tab, _ in memory[size, t]) for t in [False, True]}
        tables = {t: statistics.median(tables for _, tables in memory[size, t]) for t in [False, True]}
        print(f'| {size:,} messages | {tab[False] / 1e6:.2f} MB | {tab[True] / 1e6:.2f} MB'
              f' | {(tab[True] - tab[False]) / 1e6:+.2f} MB | {(tables[True] - tables[False]) / 1e6:+.2f} MB |')
    print(f'(medians of {MEMORY_RUNS})')


asyncio.run(main())
