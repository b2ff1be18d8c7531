#!/usr/bin/python3
"""The browser extension in Firefox ESR, on the X server of on-x-server.sh:
installed for the session through WebDriver BiDi (webExtension.install), its
toolbar button clicked with the real mouse (xdotool), the popup's
whole-page buttons pressed through its accessibility tree (privileged code
in the browser's own window), its keyboard commands pressed as real X key
presses, the panel's buttons clicked and keys
pressed through BiDi's input actions, and what it copies read from the X
clipboard.

usage: on-x-server.sh extension_firefox.py EXTENSION_DIR XPI DESIGN_JSON LANYUE_JS EDITORS_DIR

EDITORS_DIR is where tests/editors/install.sh put the live components' bundle.

The .xpi is what is installed; the folder beside it, unpacked, is checked.
"""

import asyncio
import json
import subprocess
import sys
import tempfile
from pathlib import Path

from bidi import POPUP, Page, firefox, open_popup, press_in_popup
from extension_common import (EDITABLE_FIELDS, WHOLE_PAGES, Core, check, check_growing_page, check_package,
                              check_whole_page, failures, leaving, make_site, serve)

extension_dir, xpi, design_json, lanyue_js, editors_dir = sys.argv[1:]
extension_dir = Path(extension_dir).resolve()
design = json.loads(Path(design_json).read_text(encoding='utf-8'))
translated = Core(lanyue_js, design)
# Each direction's keyboard command, as xdotool names its keys.
command_key = {row['name']: row['commandKey'].lower() for row in design['controls'] if 'commandKey' in row}
captions = {row['name']: row.get('caption', '') for row in design['controls']}

ESCAPE, CONTROL = '\ue00c', '\ue009'


class Popup:
    """The add-on's popup, opened by a real click on its toolbar button, its
    buttons pressed and its message read through its accessibility tree, as
    a screen reader does. (Under Xvfb, with no window manager, Firefox opens
    the popup's panel with its browser 0 px wide, where no mouse can reach
    its buttons.)"""

    def __init__(self, window, extension_id):
        self.window = window
        self.extension_id = extension_id

    async def open(self):
        await open_popup(self.window, self.extension_id)

    async def click(self, which):
        caption = (design['originalCaption'] if which == 'original'
                   else design['wholePageCaption'].replace('{caption}', captions[which]))
        if not await press_in_popup(self.window, self.extension_id, caption):
            raise RuntimeError(f'no button {caption} in the popup')

    async def message(self, wanted):
        """The message, '' where the tree has none (an empty alert is not in it)."""
        for _ in range(100):
            alerts = [a['text'] for a in await self.window.evaluate(POPUP, self.extension_id) if a['role'] == 'alert']
            got = alerts[0] if alerts else ''
            if got == wanted:
                break
            await asyncio.sleep(0.1)
        return got

    def close(self):
        subprocess.run(['xdotool', 'key', 'Escape'], check=True)


async def whole_pages(page, window, extension_id, base):
    popup = Popup(window, extension_id)
    for name, path, button in WHOLE_PAGES:
        await page.open(base + path)
        await popup.open()
        await check_whole_page(name, path, button, page, popup, translated, design)
        popup.close()
    await page.open(base + 'growing.html')
    await popup.open()
    await check_growing_page(page, popup, translated)
    popup.close()


def press(button):
    """The keyboard command of button's direction, as a real key press."""
    subprocess.run(['xdotool', 'key', '--clearmodifiers', command_key[button]], check=True)


PANEL_TEXT = ("const host = document.querySelector('lanyue-panel');"
              "return host && host.shadowRoot.getElementById('translation').textContent")
NO_PANEL = "return !document.querySelector('lanyue-panel')"


def clipboard():
    return subprocess.run(['xclip', '-o', '-selection', 'clipboard'], capture_output=True, text=True).stdout


async def selections(page, base):
    # A page with a strict Content-Security-Policy.
    await page.open(base + 'strict.html')
    source = await page.evaluate("getSelection().selectAllChildren(document.getElementById('prose'));"
                                 'return getSelection().toString();')
    press('cmdTM')
    wanted = translated('cmdTM', [source])[0]
    got = await page.settled(PANEL_TEXT, wanted)
    check('strict CSP: its key shows the selection\'s translation', got == wanted, got)
    await page.keys(ESCAPE)
    check('Esc closes the panel', await page.settled(NO_PANEL, True))

    # A page's text: the panel and its copy, in both directions.
    await page.open(base + 'fields.html')
    source = await page.evaluate("getSelection().selectAllChildren(document.getElementById('prose'));"
                                 'return getSelection().toString();')
    for button in ['cmdMT', 'cmdTM']:
        press(button)
        wanted = translated(button, [source])[0]
        got = await page.settled(PANEL_TEXT, wanted)
        check(f'{button}\'s key shows the selection\'s translation', got == wanted, got)
    await page.click_element("document.querySelector('lanyue-panel').shadowRoot.getElementById('copy')")
    await page.settled("return document.querySelector('lanyue-panel').shadowRoot.getElementById('message').textContent",
                       design['panelCopied'])
    check('复制 puts the translation on the clipboard', clipboard() == wanted, clipboard())
    await page.click_element("document.querySelector('h1')")
    check('a click elsewhere closes the panel', await page.settled(NO_PANEL, True))

    # A part of each kind of editable field, replaced, and the replacement undone.
    for kind, (select, read) in EDITABLE_FIELDS.items():
        before, part = await page.evaluate(select)
        translation = translated('cmdTM', [part])[0]
        press('cmdTM')
        got = await page.settled(PANEL_TEXT, translation)
        check(f'{kind}: the panel shows the translation', got == translation, got)
        await page.click_element("document.querySelector('lanyue-panel').shadowRoot.getElementById('replace')")
        after = before.replace(part, translation, 1)
        got = await page.settled(read, after)
        check(f'{kind}: 替换 puts the translation in place of the selection', got == after, [got, after])
        await page.keys(CONTROL, 'z')
        got = await page.settled(read, before)
        check(f'{kind}: the field\'s undo takes the replacement back', got == before, [got, before])


async def main():
    manifest = check_package(extension_dir)
    gecko = manifest['browser_specific_settings']['gecko']
    check('Firefox: background scripts, an add-on id, and no data collected',
          'scripts' in manifest['background'] and gecko['id']
          and gecko['data_collection_permissions'] == {'required': ['none']}, manifest)
    with tempfile.TemporaryDirectory() as folder:
        site = Path(folder, 'site')
        make_site(site, lambda texts: translated('cmdMT', texts), editors_dir)
        server, base = serve(site)
        try:
            async with firefox(folder, xpi) as page:
                session = page.session
                check('WebDriver BiDi installs the .xpi, by its id', page.installed['extension'] == gecko['id'],
                      page.installed)
                await session.call('session.subscribe', events=['network.beforeRequestSent'])
                tree = await session.call('browsingContext.getTree', **{'moz:scope': 'chrome'})
                window = Page(session, tree['contexts'][0]['context'])
                await whole_pages(page, window, gecko['id'], base)
                await selections(page, base)
                requests = [event['params']['request']['url'] for event in session.events
                            if event['method'] == 'network.beforeRequestSent']
                check('no request leaves the page\'s origin', requests and not leaving(requests, base),
                      leaving(requests, base))
        finally:
            server.shutdown()
    print(f'{len(failures)} failed' if failures else 'all passed')
    sys.exit(1 if failures else 0)


asyncio.run(main())
