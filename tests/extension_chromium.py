#!/usr/bin/python3
"""The browser extension in Chromium, driven as a user would where the
browser lets a test: the toolbar button pressed, the popup's buttons clicked,
the panel's buttons clicked and Esc pressed, through the DevTools Protocol,
headless; then, in a window on the X server of on-x-server.sh, the keyboard
commands pressed as real keys. The context menu is the browser's own and no
test can open it, so the test calls the extension's menu handler
(background.js's menuClicked) with the arguments the menu gives, in the
extension's service worker.

usage: on-x-server.sh extension_chromium.py EXTENSION_DIR DESIGN_JSON LANYUE_JS EDITORS_DIR SCREENSHOT_DIR

EDITORS_DIR is where tests/editors/install.sh put the live components' bundle.

Pages, served from 127.0.0.1: Debian's own HTML documentation with its text
put into the Heaven language, a page with a strict Content-Security-Policy,
one that adds text after it has loaded, one with live Lit and Preact
components, one with no text, and one with an
editable field of each kind.
"""

import asyncio
import json
import subprocess
import sys
import tempfile
from pathlib import Path

from cdp import Browser, Session, press_toolbar_button
from extension_common import (DOCUMENTS, EDITABLE_FIELDS, WHOLE_PAGES, Core, check, check_growing_page, check_package,
                              check_whole_page, failures, leaving, make_site, serve)

extension_dir, design_json, lanyue_js, editors_dir, screenshot_dir = sys.argv[1:]
extension_dir = Path(extension_dir).resolve()
screenshot_dir = Path(screenshot_dir)
screenshot_dir.mkdir(parents=True, exist_ok=True)
design = json.loads(Path(design_json).read_text(encoding='utf-8'))
caption = {row['name']: row.get('caption', '') for row in design['controls']}

translated = Core(lanyue_js, design)


async def open_page(browser, page, url):
    await page.call('Page.navigate', url=url)
    await page.settled('return document.readyState', 'complete')


class Popup:
    """The popup's whole-page buttons, clicked with the mouse through the
    DevTools Protocol, and its message."""

    def __init__(self, session):
        self.session = session

    async def click(self, which):
        await self.session.click_element(f"document.getElementById('page-{which}')")

    async def message(self, wanted):
        return await self.session.settled("return document.getElementById('message').textContent", wanted)


async def whole_pages(browser, page, worker, extension_id, base):
    for name, path, button in WHOLE_PAGES:
        await open_page(browser, page, base + path)
        popup = await press_toolbar_button(browser, extension_id)
        await check_whole_page(name, path, button, page, Popup(popup), translated, design)
        if name == next(iter(DOCUMENTS)):
            before = await page.evaluate('return document.body.innerText')
            await popup.click_element("document.getElementById('page-cmdTM')")
            await page.settled('return document.body.innerText !== args[0]', True, before)
            await page.screenshot(screenshot_dir / 'extension-page-translated.png')
            await popup.click_element("document.getElementById('page-original')")
        await popup.__aexit__()

    # Text the page adds while it is translated, and after.
    await open_page(browser, page, base + 'growing.html')
    popup = await press_toolbar_button(browser, extension_id)
    await check_growing_page(page, Popup(popup), translated)

    # The in-page scripts put in a second time after the page was
    # translated, as two requests that both found none there do: 原文 puts
    # the page back all the same.
    await worker.evaluate(
        'const [tab] = await chrome.tabs.query({ active: true, lastFocusedWindow: true });'
        'const target = { tabId: tab.id, frameIds: [0] };'
        "await inPage(target, 'translatePage', 'cmdTM');"
        'await chrome.scripting.executeScript({ target, files: inPageFiles }).catch(() => {});'
        "await inPage(target, 'restorePage');")
    got = await page.evaluate("return document.getElementById('status').textContent")
    check('the in-page scripts put in twice: 原文 puts the page back', got == 'Ucbfgkbv jbvn', got)

    # A chat left translated: the room the extension's maps of originals
    # take, after the page showed and removed 10,000 messages, 100 at a time,
    # and a garbage collection. It holds what is shown: a map that kept room
    # for each message shown between two collections held over 100 kB here.
    await popup.click_element("document.getElementById('page-cmdTM')")
    await page.evaluate(CHAT, 100)
    await page.call('HeapProfiler.collectGarbage')
    held = await originals_held(page)
    check('a chat left translated: the maps of originals keep no room for the messages it removed',
          0 < held <= 16_384, f'{held} bytes')
    await popup.click_element("document.getElementById('page-original')")
    await popup.__aexit__()


# Rounds of 100 messages, each with a title, added, left until the
# extension has translated them, and removed.
CHAT = '''
const box = document.getElementById('messages');
for (let round = 0; round < args[0]; ++round) {
    const lines = [];
    for (let i = 0; i < 100; ++i) {
        const line = document.createElement('p');
        line.title = 'Cbfw';
        line.textContent = `Mwssw ${round} ${i}`;
        lines.push(line);
    }
    box.append(...lines);
    while (lines[99].textContent.startsWith('Mwssw'))
        await new Promise((resolve) => setTimeout(resolve, 0));
    for (const line of lines)
        line.remove();
}
'''


async def originals_held(page):
    """The bytes of the tables of whole_page.js's maps of originals (its
    variables texts and labels), from a heap snapshot of the page, the
    content scripts' world included."""
    await page.call('HeapProfiler.enable')
    await page.call('HeapProfiler.takeHeapSnapshot', reportProgress=False)
    chunks = [event for event in page.events if event['method'] == 'HeapProfiler.addHeapSnapshotChunk']
    page.events[:] = [event for event in page.events if event['method'] != 'HeapProfiler.addHeapSnapshotChunk']
    await page.call('HeapProfiler.disable')
    snapshot = json.loads(''.join(event['params']['chunk'] for event in chunks))
    meta = snapshot['snapshot']['meta']
    node_fields, edge_fields = len(meta['node_fields']), len(meta['edge_fields'])
    nodes, edges, strings = snapshot['nodes'], snapshot['edges'], snapshot['strings']
    name_at, size_at, edge_count_at = (meta['node_fields'].index(field) for field in ['name', 'self_size', 'edge_count'])
    edge_kinds = meta['edge_types'][0]
    first_edge, edge = [], 0
    for node in range(0, len(nodes), node_fields):
        first_edge.append(edge)
        edge += nodes[node + edge_count_at] * edge_fields

    def edges_of(node):
        start = first_edge[node // node_fields]
        for at in range(start, start + nodes[node + edge_count_at] * edge_fields, edge_fields):
            kind = edge_kinds[edges[at]]
            yield kind, strings[edges[at + 1]] if kind not in ('element', 'hidden', 'weak') else None, edges[at + 2]

    held = 0
    for node in range(0, len(nodes), node_fields):
        for kind, name, target in edges_of(node):
            if kind == 'context' and name in ('texts', 'labels') and strings[nodes[target + name_at]] == 'WeakMap':
                held += sum(nodes[table + size_at] for kind, name, table in edges_of(target) if name == 'table')
    return held


PANEL_TEXT = ("const host = document.querySelector('lanyue-panel');"
              "return host && host.shadowRoot.getElementById('translation').textContent")


async def panel_text(page):
    return await page.evaluate(PANEL_TEXT)


async def menu_click(worker, button, editable):
    """The context menu's item for button clicked on the active tab: the
    handler called with what the menu gives it."""
    return await worker.evaluate(
        'const [tab] = await chrome.tabs.query({ active: true, lastFocusedWindow: true });'
        'return menuClicked({ menuItemId: args[0], frameId: 0, editable: args[1], pageUrl: tab.url }, tab);',
        button, editable)


async def selections(browser, page, worker, extension_id, base):
    await open_page(browser, page, base + 'strict.html')
    popup = await press_toolbar_button(browser, extension_id)  # lets the extension into the tab
    await popup.__aexit__()
    source = await page.evaluate("getSelection().selectAllChildren(document.getElementById('prose'));"
                                 'return getSelection().toString();')
    await menu_click(worker, 'cmdTM', False)
    check('strict CSP: the panel shows the selection\'s translation',
          await panel_text(page) == translated('cmdTM', [source])[0], await panel_text(page))

    await open_page(browser, page, base + 'fields.html')
    await page.call('Browser.grantPermissions', permissions=['clipboardReadWrite', 'clipboardSanitizedWrite'],
                    origin=base.rstrip('/'))
    popup = await press_toolbar_button(browser, extension_id)  # lets the extension into the tab
    await popup.__aexit__()
    await page.call('Page.bringToFront')

    # A selection in the page's text: the panel, its copy, Esc, a click elsewhere.
    source = await page.evaluate("const p = document.getElementById('prose');"
                                 'getSelection().selectAllChildren(p); return getSelection().toString();')
    wanted = translated('cmdTM', [source])[0]
    await menu_click(worker, 'cmdTM', False)
    check('the panel shows the selection\'s translation', await panel_text(page) == wanted, await panel_text(page))
    check('the panel offers no replacement outside an editable field',
          await page.evaluate("return !document.querySelector('lanyue-panel').shadowRoot.getElementById('replace')"))
    check('the page\'s style sheet does not hide or restyle the panel', await page.evaluate(
        "const box = document.querySelector('lanyue-panel').shadowRoot.firstChild;"
        "return getComputedStyle(box).backgroundColor === 'rgb(255, 255, 255)' && box.getBoundingClientRect().width > 0"))
    await page.screenshot(screenshot_dir / 'extension-selection-panel.png')
    await page.click_element("document.querySelector('lanyue-panel').shadowRoot.getElementById('copy')")
    got = await page.settled('return navigator.clipboard.readText()', wanted)
    check('复制 puts the translation on the clipboard', got == wanted, got)
    check('the panel says it copied', await page.evaluate(
        "return document.querySelector('lanyue-panel').shadowRoot.getElementById('message').textContent")
          == design['panelCopied'])
    await page.key('Escape', 'Escape', 27)
    check('Esc closes the panel', await page.settled("return !document.querySelector('lanyue-panel')", True))
    await page.evaluate("getSelection().selectAllChildren(document.getElementById('prose'))")
    await menu_click(worker, 'cmdMT', False)
    check('the other direction', await panel_text(page) == translated('cmdMT', [source])[0], await panel_text(page))
    await page.click(5, 700)
    check('a click elsewhere closes the panel', await page.settled("return !document.querySelector('lanyue-panel')", True))

    # Nothing selected: the panel says what to do.
    await page.evaluate('getSelection().removeAllRanges(); document.activeElement.blur();')
    await menu_click(worker, 'cmdMT', False)
    check('with nothing selected the panel says so', await panel_text(page) == design['noSelection'],
          await panel_text(page))
    await page.key('Escape', 'Escape', 27)

    # A part of each kind of editable field, replaced, and the replacement undone.
    for kind, (select, read) in EDITABLE_FIELDS.items():
        before, part = await page.evaluate(select)
        translation = translated('cmdTM', [part])[0]
        await menu_click(worker, 'cmdTM', True)
        check(f'{kind}: the panel shows the translation', await panel_text(page) == translation, await panel_text(page))
        await page.click_element("document.querySelector('lanyue-panel').shadowRoot.getElementById('replace')")
        after = before.replace(part, translation, 1)
        got = await page.settled(read, after)
        check(f'{kind}: 替换 puts the translation in place of the selection', got == after, [got, after])
        check(f'{kind}: the panel closes after replacing',
              await page.settled("return !document.querySelector('lanyue-panel')", True))
        await page.key('z', 'KeyZ', 90, modifiers=2, commands=['undo'])
        got = await page.settled(read, before)
        check(f'{kind}: the field\'s undo takes the replacement back', got == before, [got, before])


async def keyboard_commands(folder, base):
    """Each direction's keyboard command, pressed on the X server as a user
    presses it, in Chromium in a window: the page's selection in the panel."""
    browser = Browser(Path(folder, 'profile-window'), extension_dir, headless=False)
    try:
        await browser.target('service_worker', '/background.js')
        async with Session((await browser.target('page'))['webSocketDebuggerUrl']) as page:
            await open_page(browser, page, base + 'fields.html')
            # A click in the page, as a user's, gives the window the keyboard.
            subprocess.run(['xdotool', 'mousemove', '600', '600', 'click', '1'], check=True)
            check('the page has the keyboard', await page.settled('return document.hasFocus()', True))
            source = await page.evaluate("getSelection().selectAllChildren(document.getElementById('prose'));"
                                         'return getSelection().toString();')
            for row in design['controls']:
                if 'commandKey' in row:
                    wanted = translated(row['name'], [source])[0]
                    # Once in a few runs the first key in a new window did not
                    # reach the extension, the panel not showing in 10 s (the
                    # cause is not found): pressed again, three times at most,
                    # and the count said.
                    for presses in range(1, 4):
                        subprocess.run(['xdotool', 'key', '--clearmodifiers', row['commandKey'].lower()], check=True)
                        got = await page.settled(PANEL_TEXT, wanted, tries=40)
                        if got == wanted:
                            break
                    check(f'{row["commandKey"]} shows the selection in {row["caption"]}'
                          f' ({presses} {"press" if presses == 1 else "presses"})', got == wanted, got)
    finally:
        browser.stop()


async def popup_translator(browser, page, extension_id, base):
    await open_page(browser, page, base + 'empty.html')
    popup = await press_toolbar_button(browser, extension_id)
    check('the popup is the translator in its touch layout',
          await popup.evaluate("return document.getElementById('fore').classList.contains('touch')"))
    text = 'XiNan DianXin, ÀÉ İ 你好 123'
    for button in ['cmdMT', 'cmdTM']:
        await popup.evaluate("document.getElementById('txtIn').value = args[0]", text)
        await popup.click_element(f"document.getElementById('{button}')")
        got = await popup.evaluate("return document.getElementById('txtOut').value")
        check(f'the popup\'s {caption[button]} translates as the core does', got == translated(button, [text])[0], got)
    await popup.screenshot(screenshot_dir / 'extension-popup.png')
    await popup.__aexit__()


async def main():
    manifest = check_package(extension_dir)
    check('Chromium runs the background as a service worker', manifest['background'] == {'service_worker': 'background.js'},
          manifest['background'])
    with tempfile.TemporaryDirectory() as folder:
        site = Path(folder, 'site')
        make_site(site, lambda texts: translated('cmdMT', texts), editors_dir)
        server, base = serve(site)
        browser = Browser(Path(folder, 'profile'), extension_dir)
        try:
            worker_target = await browser.target('service_worker', '/background.js')
            extension_id = worker_target['url'].split('/')[2]
            async with Session((await browser.target('page'))['webSocketDebuggerUrl']) as page, \
                    Session(worker_target['webSocketDebuggerUrl']) as worker:
                await page.call('Network.enable')
                await page.call('Page.enable')
                await whole_pages(browser, page, worker, extension_id, base)
                await selections(browser, page, worker, extension_id, base)
                requests = [event['params']['request']['url'] for event in page.events
                            if event['method'] == 'Network.requestWillBeSent']
                check('no request leaves the page\'s origin', requests and not leaving(requests, base),
                      leaving(requests, base))
                await popup_translator(browser, page, extension_id, base)
            browser.stop()
            await keyboard_commands(folder, base)
        finally:
            browser.stop()
            server.shutdown()
    print(f'{len(failures)} failed' if failures else 'all passed')
    sys.exit(1 if failures else 0)


asyncio.run(main())
