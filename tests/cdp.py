"""Chromium with an unpacked extension, driven through the DevTools Protocol:
the extension's tests and its benchmark share it."""

import asyncio
import base64
import json
import subprocess
import urllib.request
from pathlib import Path

import websockets


class Socket:
    """Requests and their replies, and events, as JSON over a WebSocket: the
    DevTools Protocol's and WebDriver BiDi's way alike."""

    def __init__(self, url):
        self.url = url
        self.events = []

    async def __aenter__(self):
        self.socket = await websockets.connect(self.url, max_size=None)
        self.replies = {}
        self.next_id = 0
        self.reader = asyncio.create_task(self.read())
        return self

    async def __aexit__(self, *exception):
        self.reader.cancel()
        await self.socket.close()

    async def read(self):
        async for text in self.socket:
            message = json.loads(text)
            if 'id' in message:
                self.replies.pop(message['id']).set_result(message)
            else:
                self.events.append(message)

    async def call(self, method, **params):
        self.next_id += 1
        reply = asyncio.get_running_loop().create_future()
        self.replies[self.next_id] = reply
        await self.socket.send(json.dumps({'id': self.next_id, 'method': method, 'params': params}))
        message = await asyncio.wait_for(reply, 60)
        if 'error' in message:
            raise RuntimeError(f'{method}: {message["error"]}: {message.get("message", "")}')
        return message['result']


class Session(Socket):
    """One DevTools target, over its WebSocket."""

    async def evaluate(self, expression, *args):
        """The value of a function's body called with args, awaited."""
        source = f'(async (...args) => {{ {expression} }})(...{json.dumps(args)})'
        result = await self.call('Runtime.evaluate', expression=source, awaitPromise=True, returnByValue=True,
                                 userGesture=True)
        if 'exceptionDetails' in result:
            raise RuntimeError(f'{expression[:80]}: {result["exceptionDetails"]}')
        return result['result'].get('value')

    async def settled(self, expression, wanted, *args, tries=200):
        """What expression gives once it gives wanted, or after tries of 50 ms
        (a generous wait by default)."""
        for _ in range(tries):
            got = await self.evaluate(expression, *args)
            if got == wanted:
                break
            await asyncio.sleep(0.05)
        return got

    async def click(self, x, y):
        for kind in ['mousePressed', 'mouseReleased']:
            await self.call('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left', clickCount=1)

    async def click_element(self, expression):
        """A mouse click in the middle of the element expression gives."""
        x, y = await self.evaluate(f'const r = ({expression}).getBoundingClientRect();'
                                   'return [r.left + r.width / 2, r.top + r.height / 2];')
        await self.click(x, y)

    async def key(self, key, code, key_code, modifiers=0, commands=()):
        for kind in ['rawKeyDown', 'keyUp']:
            await self.call('Input.dispatchKeyEvent', type=kind, key=key, code=code, windowsVirtualKeyCode=key_code,
                            modifiers=modifiers, commands=list(commands))

    async def screenshot(self, path):
        shot = await self.call('Page.captureScreenshot', format='png')
        Path(path).write_bytes(base64.b64decode(shot['data']))


class Browser:
    def __init__(self, profile, extension_dir, headless=True):
        """Headless, or in a window on the X server of DISPLAY, where keys
        pressed there reach the extension's keyboard commands."""
        self.profile = profile
        self.process = subprocess.Popen(
            ['/usr/bin/chromium', *(['--headless=new'] if headless else []), '--no-sandbox', '--disable-dev-shm-usage',
             '--window-size=1024,768', '--window-position=0,0', f'--user-data-dir={profile}',
             '--remote-debugging-port=0', '--enable-unsafe-extension-debugging', '--no-first-run',
             f'--load-extension={extension_dir}', f'--disable-extensions-except={extension_dir}', 'about:blank'],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @property
    def port(self):
        """The DevTools port the browser chose, from the file it writes."""
        return int(Path(self.profile, 'DevToolsActivePort').read_text().split()[0])

    def targets(self):
        return json.load(urllib.request.urlopen(f'http://127.0.0.1:{self.port}/json/list'))

    async def target(self, kind, url_part=''):
        for _ in range(300):
            try:
                found = [t for t in self.targets() if t['type'] == kind and url_part in t['url']]
            except (OSError, IndexError, ValueError):
                found = []
            if found:
                return found[0]
            await asyncio.sleep(0.1)
        raise RuntimeError(f'no {kind} target at {url_part!r}')

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()


async def press_toolbar_button(browser, extension_id):
    """The extension's toolbar button pressed on the active tab, as a user
    does: it opens the popup, and lets the extension into the tab."""
    version = json.load(urllib.request.urlopen(f'http://127.0.0.1:{browser.port}/json/version'))
    async with Session(version['webSocketDebuggerUrl']) as session:
        tabs = (await session.call('Target.getTargets', filter=[{'type': 'tab'}]))['targetInfos']
        tab = next(t for t in tabs if t['url'].startswith('http://127.0.0.1'))
        for target in browser.targets():  # a popup left open from before
            if target['url'].endswith('/popup.html'):
                await session.call('Target.closeTarget', targetId=target['id'])
        await session.call('Extensions.triggerAction', id=extension_id, targetId=tab['targetId'])
    popup = Session((await browser.target('page', '/popup.html'))['webSocketDebuggerUrl'])
    await popup.__aenter__()
    await popup.settled("return document.getElementById('client')?.childElementCount > 0", True)
    return popup
