"""What the extension's tests in each engine share: the core's translation
under node, the checks' report, the pages they open and the server that
serves them.

The pages: real documentation from Debian's packages with its text put into
the Heaven language, and pages made for a case each. make_site(FOLDER) writes
them; serve(FOLDER) serves them on 127.0.0.1, the strict page with its
Content-Security-Policy.
"""

import html
import json
import re
import subprocess
import threading
from functools import partial
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
from os.path import commonprefix
from pathlib import Path

core_script = Path(__file__).with_name('extension_core.cjs')
failures = []


def check(what, condition, detail=''):
    print(('ok    ' if condition else 'FAIL  ') + what + ('' if condition else f': {str(detail)[:400]}'), flush=True)
    if not condition:
        failures.append(what)


class Core:
    """The core's translation of each text, one by one, as the button of the
    design named does: the page's WebAssembly module under node."""

    def __init__(self, lanyue_js, design):
        self.lanyue_js = str(Path(lanyue_js).resolve())
        self.stack = {row['name']: n for n, row in enumerate(design['controls'])}

    def __call__(self, button, texts):
        run = subprocess.run(['node', str(core_script), self.lanyue_js],
                             input=json.dumps({'stack': self.stack[button], 'texts': texts}),
                             capture_output=True, text=True, check=True, encoding='utf-8')
        return json.loads(run.stdout)

# Pages no one here wrote: name → a file of an installed package.
DOCUMENTS = {
    'python-policy': '/usr/share/doc/python3/python-policy.html',
    'doctest-configuration': '/usr/share/doc/doctest-dev/configuration.html',
    'qemu-user': '/usr/share/doc/qemu-user/user/main.html',
}

# Markup, comments, scripts and styles stay; the text between is translated.
MARKUP = re.compile(r'(<!--.*?-->|<script\b.*?</script\s*>|<style\b.*?</style\s*>|<[^>]*>)', re.DOTALL | re.IGNORECASE)

PAGES = {
    # A page that allows nothing but its own script and style.
    'strict.html': '''<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Xzgmmv</title>
<link rel="stylesheet" href="strict.css"><script src="strict.js"></script></head>
<body><h1>Xzgmmv fwyd</h1><p id="prose">Vw jbvn pwvzaw, jwx mj.</p></body></html>''',
    'strict.css': 'p { color: #333; }\n',
    # It keeps what its policy reports (any attempt to compile WebAssembly in
    # it, the extension's included) in violations, for the test to read.
    'strict.js': ("window.violations = [];\n"
                  "document.addEventListener('securitypolicyviolation',"
                  " (event) => violations.push(`${event.effectiveDirective}: ${event.blockedURI}`));\n"
                  "document.addEventListener('DOMContentLoaded', () => document.body.append('Gbv ywa.'));\n"),
    # Every kind of editable field, what the extension leaves, and a style
    # sheet that would hide and restyle any panel it could reach.
    'fields.html': '''<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Hwczyx kwwyx</title>
<link rel="stylesheet" href="fields.css"></head>
<body><h1 title="Hwczyx">Hwczyx kwwyx</h1>
<p id="prose">Bmfwy ÀÉ İstanbul, sbcd 天族 123: <a href="#x" title="Cvu hbcz">Swzyn yd</a>.</p>
<img alt="Sdfwa ywc" src="picture.png">
<pre>Pvbwwzzb jbvn</pre><p>Wvsb <code>vbz_x = 1</code> wbcz.</p>
<script>const notTranslated = 'Vbgwfzw';</script><style>.z { color: red; }</style>
<textarea id="area">Tbo jbvn pwvzaw dagf</textarea>
<input id="line" value="Uwa yqzcw ywa" placeholder="Xzmmv vf">
<div id="editor" contenteditable="true">Ysfwv pvbwfzcbw zwfw</div>
</body></html>''',
    'fields.css': ('lanyue-panel, div { display: none !important; background: red !important;'
                   ' color: red !important; font-size: 2px !important; }\n'
                   '#editor { display: block !important; background: #fff !important; color: #000 !important;'
                   ' font-size: 16px !important; }\n'),
    # A page that adds and changes its text after it has loaded, as a chat does.
    'growing.html': '''<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Xbvf</title>
<script src="growing.js"></script></head>
<body><p id="status">Cbfw jbvn</p><div id="messages"><p>Qwaez fwyd</p></div></body></html>''',
    'growing.js': ('function addMessage(text) {\n'
                   "    const line = document.createElement('p');\n"
                   '    line.textContent = text;\n'
                   "    document.getElementById('messages').append(line);\n"
                   '}\n'),
    # Today's structures: open and closed shadow roots, nested, with slotted
    # light DOM; labels that people hear rather than read; a frame of the
    # page's origin, one made of srcdoc and one of another origin (localhost),
    # which the extension may not enter. The page keeps its closed roots in
    # closedShadowRoots, as a framework keeps them, for the test to read.
    'structures.html': '''<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Xzgmmv dwe</title>
<script src="structures.js"></script></head>
<body><h1 aria-label="Jbvn pwvzaw">Xzgmmv</h1>
<x-card id="card">Zwfw ywa</x-card><x-secret></x-secret>
<button aria-label="Hwczyx kwwyx" aria-roledescription="Cbfw jbvn">X</button>
<div role="slider" aria-valuenow="3" aria-valuetext="Sdfwa ywc"></div>
<div role="textbox" contenteditable="true" aria-placeholder="Xzmmv vf"></div>
<input type="submit" value="Cvu hbcz"><input type="button" value="Swzyn yd"><input type="reset" value="Bmfwy">
<input id="line" value="Uwa yqzcw ywa">
<iframe id="same" src="frame.html"></iframe>
<iframe id="srcdoc" srcdoc="<p title='Qwaez'>Mwssw vw jbvn</p>"></iframe>
<iframe id="other"></iframe>
<div id="later"></div></body></html>''',
    'structures.js': '''window.closedShadowRoots = new Map();
function shadow(element, mode, html) {
    const root = element.attachShadow({ mode });
    if (mode === 'closed')
        closedShadowRoots.set(element, root);
    root.innerHTML = html;
    return root;
}
customElements.define('x-inner', class extends HTMLElement {
    constructor() { super(); shadow(this, 'open', '<span aria-label="Cbfw">Nbyz kwyd</span>'); }
});
customElements.define('x-card', class extends HTMLElement {
    constructor() { super(); shadow(this, 'open', '<p title="Fwyd">Qwaez fwyd <slot></slot></p><x-inner></x-inner>'); }
});
customElements.define('x-secret', class extends HTMLElement {
    constructor() { super(); shadow(this, 'closed', '<p>Gbv ywa</p><x-inner></x-inner>'); }
});
// What a page attaches while it is translated: a closed root holding an
// open one, and a text added inside an open root.
function addShadowed(text) {
    const host = document.createElement('div');
    const inner = document.createElement('x-inner');
    shadow(host, 'closed', `<p>${text}</p>`).append(inner);
    document.getElementById('later').append(host);
}
function addToCard(text) {
    const line = document.createElement('p');
    line.textContent = text;
    document.getElementById('card').shadowRoot.append(line);
}
document.addEventListener('DOMContentLoaded', () => {
    document.getElementById('other').src = `http://localhost:${location.port}/frame.html`;
});
''',
    'frame.html': ('<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Fbvw</title></head>'
                   '<body><p title="Ycz">Dagf jbvn</p></body></html>'),
    # Frames of the page's origin whose documents come after the page was
    # translated: an empty frame given an address and a frame added with
    # one, which load; and an about:blank frame added and written into by the
    # page, which loads as it is added.
    'frames-loaded.html': '''<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Fbvw</title>
<script src="frames.js"></script></head>
<body><p>Xzgmmv fwyd</p><iframe id="empty"></iframe><div id="added"></div></body></html>''',
    'frame-written.html': '''<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Fbvw</title>
<script src="frames.js"></script></head>
<body><p>Xzgmmv fwyd</p><div id="added"></div></body></html>''',
    'frames.js': '''function loadFrames() {
    document.getElementById('empty').src = 'frame.html';
    const frame = document.createElement('iframe');
    frame.src = 'frame.html';
    document.getElementById('added').append(frame);
}
function writeFrame(text) {
    const frame = document.createElement('iframe');
    document.getElementById('added').append(frame);
    frame.contentDocument.body.innerHTML = `<p>${text}</p>`;
}
function removeFrames() {
    document.getElementById('added').replaceChildren();
    const empty = document.createElement('iframe');
    empty.id = 'empty';
    document.getElementById('empty')?.replaceWith(empty);
}
''',
    # Live components from their npm packages (editors/components.js): a Lit
    # element with its text in its shadow root and a Preact component, each
    # changing its text on a click, and a Lit element that is in the page
    # from the start but defined only when the page calls defineLate().
    'components.html': '''<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Xzgmmv</title>
<script type="module" src="bundle/components.js"></script></head>
<body><x-lit-toggle></x-lit-toggle><div id="preact-root"></div><div id="late"><x-late></x-late></div></body></html>''',
    # One text whose surrogate pair (U+10400, a capital that lower-cases)
    # falls across the end of the core's first slice of 32,768 code units
    # (content.js): translated whole only where the slice stops before it.
    'long.html': ('<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><p>'
                  + 'Xz' * 16383 + 'X\U00010400 Xz</p></body></html>'),
    # No text at all.
    'empty.html': '<!DOCTYPE html><html><head><meta charset="utf-8"></head><body></body></html>',
}


def in_heaven_language(page, to_heaven):
    parts = MARKUP.split(page)
    texts = [html.unescape(part) for part in parts[0::2]]
    for n, text in enumerate(to_heaven(texts)):
        parts[2 * n] = html.escape(text, quote=False)
    return ''.join(parts)


def make_site(folder, to_heaven, editors_dir):
    """The pages in folder; to_heaven(texts) gives texts in the Heaven language;
    editors_dir is where tests/editors/install.sh put the components' bundle."""
    folder.mkdir(parents=True)
    Path(folder, 'bundle').symlink_to(Path(editors_dir, 'bundle').resolve())
    for name, path in DOCUMENTS.items():
        page = Path(path).read_text(encoding='utf-8')
        Path(folder, f'{name}.html').write_text(in_heaven_language(page, to_heaven), encoding='utf-8')
    for name, text in PAGES.items():
        Path(folder, name).write_text(text, encoding='utf-8')


class Handler(SimpleHTTPRequestHandler):
    def end_headers(self):
        if self.path.startswith('/strict'):
            # Images of its own: Firefox asks for /favicon.ico in the page's name.
            self.send_header('Content-Security-Policy', "default-src 'none'; script-src 'self'; style-src 'self';"
                             " img-src 'self'; require-trusted-types-for 'script'")
        super().end_headers()

    def log_message(self, *args):
        pass


def serve(folder):
    """The server, and its address with a slash at the end."""
    server = ThreadingHTTPServer(('127.0.0.1', 0), partial(Handler, directory=str(folder)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f'http://127.0.0.1:{server.server_address[1]}/'


# Every text node of the page, its shadow roots (the closed ones the page
# keeps in closedShadowRoots) and its frames of the same origin, in order,
# with whether the extension leaves it (in script, style, code, pre, textarea
# or an editable region; outside body and the title; or nothing but white
# space); every label (title, alt, placeholder, the aria- labels, a button's
# value), with whether it is left (inside an element whose text is left); and
# the value of every text field.
SNAPSHOT = r'''
const leftBelow = (element) => ['script', 'style', 'noscript', 'template', 'code', 'pre', 'textarea']
    .includes(element.localName) || element.isContentEditable;
const labelNames = ['title', 'alt', 'placeholder', 'aria-label', 'aria-placeholder', 'aria-roledescription',
    'aria-valuetext'];
const texts = [], labels = [], values = [];
function walk(node, left) {
    for (const child of node.childNodes) {
        if (child.nodeType === Node.TEXT_NODE) {
            texts.push([child.data, left || !/\S/.test(child.data)]);
        } else if (child.nodeType === Node.ELEMENT_NODE) {
            for (const name of labelNames)
                if (child.hasAttribute(name))
                    labels.push([child.getAttribute(name), left]);
            if (child.localName === 'input') {
                if (['button', 'submit', 'reset'].includes(child.type))
                    labels.push([child.value, left]);
                else
                    values.push(child.value);
            }
            if (child.localName === 'textarea')
                values.push(child.value);
            const root = child.shadowRoot ?? window.closedShadowRoots?.get(child);
            const below = child.localName === 'title' ? false
                : child.localName === 'head' || left || leftBelow(child);
            if (root)
                walk(root, below);
            if (child.contentDocument)
                walk(child.contentDocument, false);
            walk(child, below);
        }
    }
}
walk(document, false);
return { texts, labels, values };
'''

# The page as markup, its shadow roots (the closed ones the page keeps in
# closedShadowRoots) and frames of the same origin included.
SERIALIZATION = r'''
function serialize(node) {
    if (node.nodeType !== Node.ELEMENT_NODE && node.nodeType !== Node.DOCUMENT_NODE
            && node.nodeType !== Node.DOCUMENT_FRAGMENT_NODE)
        return node.nodeType === Node.TEXT_NODE ? node.data : `<!--${node.data ?? ''}-->`;
    let text = node.nodeType === Node.ELEMENT_NODE
        ? `<${node.localName}${[...node.attributes].map((a) => ` ${a.name}="${a.value}"`).join('')}>` : '';
    const root = node.shadowRoot ?? window.closedShadowRoots?.get(node);
    if (root)
        text += `<#shadow ${root.mode}>${serialize(root)}</#shadow>`;
    if (node.contentDocument)
        text += `<#document>${serialize(node.contentDocument)}</#document>`;
    for (const child of node.childNodes)
        text += serialize(child);
    return node.nodeType === Node.ELEMENT_NODE ? `${text}</${node.localName}>` : text;
}
return serialize(document);
'''


def expected_page(core, snapshot, button):
    """The snapshot of a page as the extension translates it."""
    def translated_items(items):
        moving = [text for text, left in items if not left]
        out = iter(core(button, moving))
        return [[text if left else next(out), left] for text, left in items]
    return {'texts': translated_items(snapshot['texts']), 'labels': translated_items(snapshot['labels']),
            'values': snapshot['values']}


# The pages each engine translates whole: name, file, the button.
WHOLE_PAGES = [(document, f'{document}.html', 'cmdTM') for document in DOCUMENTS] + [
    ('strict CSP', 'strict.html', 'cmdTM'), ('fields and attributes', 'fields.html', 'cmdMT'),
    ('shadow roots, frames and labels', 'structures.html', 'cmdTM'),
    ('frames loaded after translation', 'frames-loaded.html', 'cmdMT'),
    ('a frame written after translation', 'frame-written.html', 'cmdMT'),
    ('Lit and Preact components', 'components.html', 'cmdTM'),
    ('a surrogate pair across the core\'s slices', 'long.html', 'cmdTM'), ('no text', 'empty.html', 'cmdMT')]

# The texts of the frames pages: the page's own first, so that the frames
# are taken out only once 原文 has put back the page as well; then each
# frame's.
FRAME_TEXTS = ("return [document.querySelector('p').textContent, ...[...document.querySelectorAll('iframe')]"
               ".map((frame) => frame.contentDocument.querySelector('p')?.textContent ?? null)];")

# What a page does while it is translated, and what of it the extension
# translates as it comes: path → (what is checked; a script that acts, given
# the texts; one that reads them back; the texts; one that tidies after 原文
# so that the page is as it was, but for the markup named last).
LATER = {
    # A closed shadow root attached holding an open one, and a text added
    # inside an open root.
    'structures.html': (
        'text in shadow roots attached after translation began, closed and open within',
        'addShadowed(args[0]); addToCard(args[3])',
        "const root = closedShadowRoots.get(document.querySelector('#later div'));"
        "const inner = root.querySelector('x-inner').shadowRoot.firstChild;"
        "return [root.firstChild.textContent, inner.textContent, inner.getAttribute('aria-label'),"
        "        document.getElementById('card').shadowRoot.lastChild.textContent];",
        ['Gbv ywa', 'Nbyz kwyd', 'Cbfw', 'Mwssw'],
        "document.getElementById('later').replaceChildren();"
        "document.getElementById('card').shadowRoot.lastChild.remove();", ''),
    'frames-loaded.html': (
        'the frames whose documents loaded after translation began', 'loadFrames()', FRAME_TEXTS,
        ['Xzgmmv fwyd', 'Dagf jbvn', 'Dagf jbvn'], 'removeFrames()', ''),
    'frame-written.html': (
        'the frame added and written into after translation began', 'writeFrame(args[1])', FRAME_TEXTS,
        ['Xzgmmv fwyd', 'Gbv ywa'], 'removeFrames()', ''),
    # Each component's button clicked: Lit writes its new text into its shadow
    # root, Preact into the light DOM.
    'components.html': (
        "the Lit and Preact components' updates",
        "document.querySelector('x-lit-toggle').shadowRoot.querySelector('button').click();"
        "document.querySelector('#preact button').click();",
        "return [document.querySelector('x-lit-toggle').shadowRoot.querySelector('p').textContent,"
        "        document.querySelector('#preact p').textContent];",
        ['Cbfw jbvn', 'Cbfw jbvn'],
        # Back to their first texts; the element defined late is taken out, as
        # its shadow root cannot be.
        "document.querySelector('x-lit-toggle').shadowRoot.querySelector('button').click();"
        "document.querySelector('#preact button').click();"
        "document.getElementById('late').replaceChildren();", '<x-late></x-late>'),
}

# The element of the components page defined after 整页 was pressed, whose
# shadow root is attached as it upgrades, with no change in the DOM that the
# extension observes: its text, once it is there.
LATE = "return document.querySelector('x-late').shadowRoot?.textContent ?? null"
LATE_TEXT = 'Gbv ywa'


async def check_whole_page(name, path, button, page, popup, core, design):
    """The page open in page translated whole with the popup's button, and put
    back with 原文: popup.click('cmdTM' | 'cmdMT' | 'original') clicks one,
    popup.message(wanted) reads its message once it is wanted, or after a
    while."""
    original = await page.evaluate(SNAPSHOT)
    markup = await page.evaluate(SERIALIZATION)
    wanted = expected_page(core, original, button)
    await popup.click(button)
    got = await page.settled(SNAPSHOT, wanted)
    check(f'{name}: every text translated as the core does, the rest left', got == wanted,
          [(a, b) for a, b in zip(got['texts'] + got['labels'], wanted['texts'] + wanted['labels']) if a != b][:3])
    frames_left = design['framesLeft'].replace('{count}', '1') if path == 'structures.html' else ''
    got = await popup.message(frames_left)
    check(f'{name}: the popup says how many frames of other origins were left', got == frames_left, got)
    later = LATER.get(path)
    if later:
        what, act, read, texts, tidy, tidied = later
        await page.evaluate(act, *texts)
        translation = core(button, texts)
        got = await page.settled(read, translation)
        check(f'{name}: {what} translated as they come', got == translation, [got, translation])
    if path == 'components.html':
        await page.evaluate('defineLate()')
        translation = core(button, [LATE_TEXT])[0]
        got = await page.settled(LATE, translation)
        check(f'{name}: the text of an element defined after 整页 translated as it comes', got == translation,
              [got, translation])
    await popup.click('original')
    if path == 'components.html':
        got = await page.settled(LATE, LATE_TEXT)
        check(f'{name}: 原文 puts back the text of the element defined late', got == LATE_TEXT, got)
    if later:
        got = await page.settled(read, texts)
        check(f'{name}: 原文 puts back {what}', got == texts, got)
        await page.evaluate(tidy)
        markup = markup.replace(tidied, '', 1)
    got = await page.settled(SNAPSHOT, original)
    check(f'{name}: 原文 puts back every text as it was', got == original,
          [(a, b) for a, b in zip(got['texts'] + got['labels'], original['texts'] + original['labels']) if a != b][:3])
    got = await page.evaluate(SERIALIZATION)
    same = len(commonprefix([got, markup]))
    check(f'{name}: after 原文 the page, shadow roots and frames included, is as it was', got == markup,
          [got[same:same + 120], markup[same:same + 120]])
    violations = await page.evaluate('return window.violations ?? null')
    if violations is not None:
        check(f'{name}: the page\'s Content-Security-Policy reports nothing of the extension', violations == [],
              violations)


def leaving(requests, base):
    """The requests that go anywhere but the page's origin, the frame of
    another origin (localhost) that the structures page holds, and data: URLs
    (the popup's font), which go nowhere."""
    other_origin = base.replace('127.0.0.1', 'localhost')
    return [url for url in requests
            if not url.startswith(base) and url != f'{other_origin}frame.html' and not url.startswith('data:')]


def check_package(folder):
    """What the manifest allows, and that no script makes code of a string."""
    manifest = json.loads(Path(folder, 'manifest.json').read_text(encoding='utf-8'))
    check('permissions: contextMenus, activeTab and scripting, no host',
          sorted(manifest['permissions']) == ['activeTab', 'contextMenus', 'scripting']
          and 'host_permissions' not in manifest and 'optional_permissions' not in manifest, manifest['permissions'])
    check('the CSP allows WebAssembly and nothing more', manifest['content_security_policy'] ==
          {'extension_pages': "script-src 'self' 'wasm-unsafe-eval'; object-src 'self'"},
          manifest['content_security_policy'])
    makers = [f'{path.name}: {found.group()}' for path in sorted(Path(folder).glob('*.js'))
              for found in re.finditer(r'\beval\s*\(|\bFunction\s*\(|setTimeout\s*\(\s*[\'"`]',
                                       path.read_text(encoding='utf-8'))]
    check('no script makes code of a string (eval, new Function)', not makers, makers)
    return manifest


# Each kind of editable field of the fields page: a script that selects a part
# of it and returns [the field's text, the part], and one that reads its text.
EDITABLE_FIELDS = {
    'textarea': ("const f = document.getElementById('area'); f.focus(); f.setSelectionRange(4, 15);"
                 'return [f.value, f.value.slice(4, 15)];',
                 "return document.getElementById('area').value"),
    'text input': ("const f = document.getElementById('line'); f.focus(); f.setSelectionRange(0, 9);"
                   'return [f.value, f.value.slice(0, 9)];',
                   "return document.getElementById('line').value"),
    'contenteditable': ("const f = document.getElementById('editor'); f.focus(); const r = document.createRange();"
                        'r.setStart(f.firstChild, 6); r.setEnd(f.firstChild, 16);'
                        'getSelection().removeAllRanges(); getSelection().addRange(r);'
                        'return [f.textContent, r.toString()];',
                        "return document.getElementById('editor').textContent"),
}


# Whether the last two messages are args[0], compared in the page: the
# DevTools Protocol's replies turn a lone surrogate into U+FFFD.
LAST_TWO_ARE = ("return JSON.stringify([...document.querySelectorAll('#messages p')].slice(-2).map((p) => p.textContent))"
                " === JSON.stringify(args[0])")


# The first message moved to the end at once, the second taken out and put
# back a task later, the last taken out and held; then a marker added, which
# the extension translates after all that.
MOVE = '''
const box = document.getElementById('messages');
const [first, second] = box.children;
box.append(first);
second.remove();
await new Promise((resolve) => setTimeout(resolve, 50));
box.append(second);
window.heldOut = box.lastElementChild.previousElementSibling.previousElementSibling;
heldOut.remove();
await new Promise((resolve) => setTimeout(resolve, 50));
addMessage('Mwssw');
'''
MOVED = ("const texts = [...document.querySelectorAll('#messages p')].map((p) => p.textContent);"
         "return JSON.stringify(texts.slice(-3, -1)) === JSON.stringify(args[0]);")


async def check_growing_page(page, popup, core):
    """growing.html, open in page, translated with the popup's button as the
    page adds, changes, moves and takes out its messages, and put back with
    原文; popup as check_whole_page takes it, core the core's translation."""
    await popup.click('cmdTM')
    status = core('cmdTM', ['Cbfw jbvn'])[0]
    got = await page.settled("return document.getElementById('status').textContent", status)
    check('a page that grows: its first text translated', got == status, got)
    # The second with a lone surrogate, which must cross to the core and back as it is.
    added = ['Mwssw vw jbvn ywa', 'Nbyz, \ud83d kwyd!']
    await page.evaluate('addMessage(args[0]); addMessage(args[1]);', *added)
    lines = core('cmdTM', added)
    check('text added while the page is translated is translated as it comes',
          await page.settled(LAST_TWO_ARE, True, lines), lines)
    await page.evaluate("document.getElementById('status').firstChild.data = args[0]", 'Ucbfgkbv jbvn')
    status = core('cmdTM', ['Ucbfgkbv jbvn'])[0]
    got = await page.settled("return document.getElementById('status').textContent", status)
    check('a text the page changes while translated is translated again', got == status, got)
    await popup.click('original')
    check('原文 puts back the added text as the page wrote it', await page.settled(LAST_TWO_ARE, True, added))
    check('原文 leaves the page\'s own change', await page.evaluate("return document.getElementById('status').textContent")
          == 'Ucbfgkbv jbvn')
    await page.evaluate('addMessage(args[0])', 'Zvn')
    got = await page.settled("return document.querySelector('#messages p:last-child').textContent", 'Zvn')
    check('text added after 原文 is left as written', got == 'Zvn', got)

    # Messages the page moves while translated: at once, and taken out and
    # put back a task later; and one it holds outside the page until after 原文.
    await popup.click('cmdTM')
    await page.settled(LAST_TWO_ARE, True, core('cmdTM', [added[1], 'Zvn']))
    await page.evaluate(MOVE)
    marker = core('cmdTM', ['Mwssw'])[0]
    await page.settled("return document.querySelector('#messages p:last-child').textContent", marker)
    lines = core('cmdTM', ['Qwaez fwyd', added[0]])
    check('messages the page moves while translated are translated once', await page.evaluate(MOVED, lines), lines)
    await popup.click('original')
    await page.settled("return document.querySelector('#messages p:last-child').textContent", 'Mwssw')
    await page.evaluate("document.getElementById('messages').append(heldOut)")
    got = await page.settled("return document.querySelector('#messages p:last-child').textContent", 'Zvn')
    check('a message the page took out while translated and puts back after 原文 is as the page wrote it',
          got == 'Zvn', got)
