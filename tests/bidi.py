"""Firefox ESR driven through WebDriver BiDi: the extension's tests in
Firefox share it. firefox(FOLDER, XPI) starts Firefox with a profile in
FOLDER, installs the .xpi for the session and gives its one tab."""

import asyncio
import base64
import contextlib
import json
import re
import subprocess
import threading
from pathlib import Path

from cdp import Socket


class Session(Socket):
    """A WebDriver BiDi session over its WebSocket."""

    async def __aenter__(self):
        await super().__aenter__()
        await self.call('session.new', capabilities={})
        return self


class Page:
    """The session's one tab."""

    def __init__(self, session, context):
        self.session = session
        self.context = context

    async def open(self, url):
        await self.session.call('browsingContext.navigate', context=self.context, url=url, wait='complete')

    async def evaluate(self, body, *args):
        """The value of a function's body called with args, awaited, through
        JSON, which keeps a lone surrogate."""
        source = f'(async (...args) => JSON.stringify(await (async () => {{ {body} }})()))(...{json.dumps(args)})'
        reply = await self.session.call('script.evaluate', expression=source, target={'context': self.context},
                                        awaitPromise=True)
        if reply['type'] == 'exception':
            raise RuntimeError(f'{body[:80]}: {reply["exceptionDetails"]["text"]}')
        value = reply['result'].get('value')
        return None if value is None else json.loads(value)

    async def settled(self, body, wanted, *args, tries=200):
        """What body gives once it gives wanted, or after tries of 50 ms."""
        for _ in range(tries):
            got = await self.evaluate(body, *args)
            if got == wanted:
                break
            await asyncio.sleep(0.05)
        return got

    async def keys(self, *values):
        actions = [{'type': 'keyDown', 'value': v} for v in values] + [{'type': 'keyUp', 'value': v} for v in values]
        await self.session.call('input.performActions', context=self.context,
                                actions=[{'type': 'key', 'id': 'keyboard', 'actions': actions}])

    async def click_element(self, expression):
        x, y = await self.evaluate(f'const r = ({expression}).getBoundingClientRect();'
                                   'return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];')
        await self.session.call('input.performActions', context=self.context, actions=[{
            'type': 'pointer', 'id': 'mouse', 'actions': [
                {'type': 'pointerMove', 'x': x, 'y': y}, {'type': 'pointerDown', 'button': 0},
                {'type': 'pointerUp', 'button': 0}]}])

    async def screenshot(self, path):
        shot = await self.session.call('browsingContext.captureScreenshot', context=self.context)
        Path(path).write_bytes(base64.b64decode(shot['data']))


# Privileged code in Firefox's own window: the toolbar button of the add-on
# whose id is args[0], put on the toolbar, and the middle of it on the screen.
TOOLBAR_BUTTON = '''
const id = `${args[0].toLowerCase().replace(/[^a-z0-9_-]/g, '_')}-browser-action`;
CustomizableUI.addWidgetToArea(id, CustomizableUI.AREA_NAVBAR);
const r = CustomizableUI.getWidget(id).forWindow(window).node
    .querySelector('.unified-extensions-item-action-button').getBoundingClientRect();
return [Math.round(mozInnerScreenX + r.left + r.width / 2), Math.round(mozInnerScreenY + r.top + r.height / 2)];
'''

# The open popup of the add-on whose id is args[0] as a screen reader reads it:
# each accessible's role, name and text; and, with args[1], the button of that
# name pressed, as a screen reader presses it.
POPUP = '''
const { ExtensionParent } = ChromeUtils.importESModule('resource://gre/modules/ExtensionParent.sys.mjs');
const view = [...ExtensionParent.GlobalManager.getExtension(args[0]).views].find((v) => v.viewType === 'popup');
if (!view)
    return [];
const service = Cc['@mozilla.org/accessibilityService;1'].getService(Ci.nsIAccessibilityService);
const found = [];
const textOf = (accessible) => {
    let text = '';
    for (let child = accessible.firstChild; child; child = child.nextSibling)
        text += service.getStringRole(child.role) === 'text leaf' ? child.name : textOf(child);
    return text;
};
const walk = (accessible) => {
    const role = service.getStringRole(accessible.role);
    if (role === 'pushbutton' && accessible.name === args[1])
        accessible.doAction(0);
    found.push({ role, name: accessible.name, text: textOf(accessible) });
    for (let child = accessible.firstChild; child; child = child.nextSibling)
        walk(child);
};
const top = service.getAccessibleFor(view.xulBrowser); // none until the service has built it
if (top)
    walk(top);
return found;
'''


async def open_popup(window, extension_id):
    """The add-on's popup opened by a click of the real mouse on its toolbar
    button, in Firefox's own window (window: a Page of its chrome context)."""
    x, y = await window.evaluate(TOOLBAR_BUTTON, extension_id)
    subprocess.run(['xdotool', 'mousemove', str(x), str(y), 'click', '1'], check=True)


async def press_in_popup(window, extension_id, caption):
    """The popup's button named caption pressed once it is there, as a screen
    reader presses it; whether it was there within ten seconds."""
    for _ in range(100):
        if any(accessible['role'] == 'pushbutton' and accessible['name'] == caption
               for accessible in await window.evaluate(POPUP, extension_id, caption)):
            return True
        await asyncio.sleep(0.1)
    return False


@contextlib.asynccontextmanager
async def firefox(folder, xpi):
    """Firefox on the X server of DISPLAY with the .xpi installed: its tab,
    and webExtension.install's reply in page.installed."""
    profile = Path(folder, 'profile-firefox')
    profile.mkdir()
    # --remote-allow-system-access: privileged code in the browser's own
    # window, where the toolbar button and the popup are.
    process = subprocess.Popen(['firefox-esr', '--remote-debugging-port=0', '--remote-allow-system-access',
                                '--profile', str(profile), '--no-remote', 'about:blank'],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        for line in process.stderr:
            if found := re.search(r'WebDriver BiDi listening on (ws://\S+)', line):
                break
        else:
            raise RuntimeError('Firefox did not offer WebDriver BiDi')
        threading.Thread(target=process.stderr.read, daemon=True).start()  # the rest, unread
        async with Session(found.group(1) + '/session') as session:
            installed = await session.call('webExtension.install', extensionData={
                'type': 'archivePath', 'path': str(Path(xpi).resolve())})
            tree = await session.call('browsingContext.getTree')
            page = Page(session, tree['contexts'][0]['context'])
            page.installed = installed
            yield page
    finally:
        process.terminate()
        process.wait()
