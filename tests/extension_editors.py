#!/usr/bin/python3
"""The selection panel's 替换 in the editors people write in, each from its
own npm package (tests/editors/), in Chromium or Firefox in a window on the X
server of on-x-server.sh, as a user does it: the text selected with real
keys, the keyboard command pressed, 替换 clicked with the real mouse, one
real Ctrl+Z; all through xdotool. The editor's model is read through its own
API, and what the page shows is compared with it.

usage: on-x-server.sh extension_editors.py chromium EXTENSION_DIR DESIGN_JSON LANYUE_JS EDITORS_DIR SCREENSHOT_DIR
       on-x-server.sh extension_editors.py firefox XPI DESIGN_JSON LANYUE_JS EDITORS_DIR SCREENSHOT_DIR

EDITORS_DIR is where tests/editors/install.sh put the editors.
"""

import asyncio
import json
import subprocess
import sys
import tempfile
from pathlib import Path

from extension_common import Core, check, failures, serve

engine, extension, design_json, lanyue_js, editors_dir, screenshot_dir = sys.argv[1:]
design = json.loads(Path(design_json).read_text(encoding='utf-8'))
translated = Core(lanyue_js, design)
screenshot_dir = Path(screenshot_dir)
screenshot_dir.mkdir(parents=True, exist_ok=True)

# The text put in: Latin with accents, Chinese and digits; and the part the
# keys select, from its 6th character, 13 long.
TEXT = 'Bmfwy ÀÉ 天族 123 sbcd kwyd'
SKIP, LENGTH = 6, 13

FIELD_SCRIPT = "<script>window.editor = document.getElementById('field');</script>"
BUNDLE = '<link rel="stylesheet" href="bundle/editors.css"><script type="module" src="bundle/editors.js"></script>'
TINYMCE = '<script src="tinymce/tinymce.min.js"></script>'
MONACO = '<link rel="stylesheet" href="bundle/monaco.css"><script type="module" src="bundle/monaco.js"></script>'

# The editors: name → (the page's body and what it loads; how the text is put
# in, with window.editor as `editor` and args[0] the text; how the model is
# read back; where to click: [a frame's selector or None, the element whose
# text the editor shows]). The plain fields' model is their value.
EDITORS = {
    'textarea': ('<textarea id="field" cols="60"></textarea>' + FIELD_SCRIPT,
                 'editor.value = args[0]', 'return editor.value', [None, '#field']),
    'text input': ('<input id="field" size="60">' + FIELD_SCRIPT,
                   'editor.value = args[0]', 'return editor.value', [None, '#field']),
    # A field whose page refuses pastes (as some forms do for a repeated
    # address), which the extension's paste must not end the chain at.
    'a text input that refuses pastes': (
        '<input id="field" size="60" onpaste="event.preventDefault()">' + FIELD_SCRIPT,
        'editor.value = args[0]', 'return editor.value', [None, '#field']),
    'contenteditable': ('<div id="field" contenteditable="true"></div>' + FIELD_SCRIPT,
                        'editor.textContent = args[0]', 'return editor.textContent', [None, '#field']),
    # The about:blank-like frame that many forums' editors write in.
    'contenteditable in a srcdoc frame': (
        '<iframe id="frame" style="width: 600px; height: 300px"'
        ' srcdoc="<body contenteditable=true style=&quot;min-height: 200px&quot;></body>"></iframe>'
        "<script>document.getElementById('frame').onload = (event) =>"
        ' window.editor = event.target.contentDocument.body;</script>',
        'editor.textContent = args[0]', 'return editor.textContent', ['#frame', 'body']),
    'Quill': ('<div id="field" data-editor="quill"></div>' + BUNDLE,
              "editor.setText(args[0], 'api')", "return editor.getText().replace(/\\n$/, '')", [None, '.ql-editor']),
    'ProseMirror': ('<div id="field" data-editor="prosemirror"></div>' + BUNDLE,
                    'editor.dispatch(editor.state.tr.insertText(args[0], 1, editor.state.doc.content.size - 1))',
                    'return editor.state.doc.textContent', [None, '.ProseMirror']),
    'Lexical': ('<div id="field" data-editor="lexical" contenteditable="true"></div>' + BUNDLE,
                'editor.update(() => { const line = api.$createParagraphNode();'
                ' line.append(api.$createTextNode(args[0])); api.$getRoot().clear().append(line); },'
                ' { discrete: true })',
                'return editor.getEditorState().read(() => api.$getRoot().getTextContent())', [None, '#field']),
    'CodeMirror 6': ('<div id="field" data-editor="codemirror"></div>' + BUNDLE,
                     'editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: args[0] } })',
                     'return editor.state.doc.toString()', [None, '.cm-content']),
    'TipTap': ('<div id="field" data-editor="tiptap"></div>' + BUNDLE,
               "editor.commands.setContent({ type: 'doc', content: [{ type: 'paragraph',"
               " content: [{ type: 'text', text: args[0] }] }] })",
               'return editor.getText()', [None, '.tiptap']),
    'Slate': ('<div id="field" data-editor="slate"></div>' + BUNDLE,
              'api.Transforms.insertText(editor, args[0], { at: [0, 0] })',
              'return api.Node.string(editor)', [None, '[data-slate-editor]']),
    'CKEditor 5': ('<div id="field" data-editor="ckeditor"></div>' + BUNDLE,
                   "editor.setData('<p>' + args[0] + '</p>')",
                   'return [...editor.model.document.getRoot().getChildren()]'
                   ".map((line) => [...line.getChildren()].map((text) => text.data).join('')).join('\\n')",
                   [None, '.ck-editor__editable']),
    'TinyMCE': ('<textarea id="field" data-editor="tinymce"></textarea>' + TINYMCE + BUNDLE,
                "editor.resetContent('<p>' + args[0] + '</p>')",
                "return editor.getContent({ format: 'text' })", ['.tox-edit-area iframe', 'body']),
    # Monaco takes its input through an EditContext where the browser has
    # one (Chromium), which holds the selection where the page has none, and
    # through a hidden textarea elsewhere (Firefox). It makes typed text one
    # step of its history for each word, and a paste one.
    'Monaco': ('<div id="field" style="width: 800px; height: 200px"></div>' + MONACO,
               'editor.setValue(args[0])', 'return editor.getValue()', [None, '.view-lines']),
}

# An editor that takes no replacement: its model ignores beforeinput and
# puts its own text back after any other edit, as CKEditor 5 did before
# 替换 sent beforeinput. The panel must say so and keep the translation.
REFUSING = 'an editor that takes no replacement'
EDITORS[REFUSING] = (
    '<div id="field" contenteditable="true"></div>'
    "<script>const field = document.getElementById('field'); let model = '';"
    "field.addEventListener('beforeinput', (event) => event.preventDefault());"
    "field.addEventListener('input', () => { field.textContent = model; });"
    "window.editor = { put(text) { model = field.textContent = text; }, get model() { return model; } };</script>",
    'editor.put(args[0])', 'return editor.model', [None, '#field'])

CARET_FILLERS = r'/[\u200b\u2060\ufeff]/g'


def page_of(name):
    return (f'<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>{name}</title></head>'
            f'<body style="margin: 40px"><h1>{name}</h1>{EDITORS[name][0]}</body></html>')


def in_document(frame, body):
    """A script whose `doc` is the document of frame (None: the page's)."""
    doc = 'document' if frame is None else f'document.querySelector({json.dumps(frame)}).contentDocument'
    return f'const doc = {doc}; {body}'


def screen_point(frame, expression):
    """A script giving the point on the screen at the middle of expression's
    element, in the document of frame."""
    offset = ('[0, 0]' if frame is None else
              f'(() => {{ const f = document.querySelector({json.dumps(frame)}); const r = f.getBoundingClientRect();'
              ' return [r.left + f.clientLeft, r.top + f.clientTop]; })()')
    return in_document(frame, f'const [x, y] = {offset}; const r = ({expression}).getBoundingClientRect();'
                       'const [left, top] = typeof mozInnerScreenX === "number" ? [mozInnerScreenX, mozInnerScreenY]'
                       ' : [screenX + (outerWidth - innerWidth) / 2, screenY + outerHeight - innerHeight];'
                       'return [Math.round(left + x + r.left + Math.min(r.width / 2, 60)),'
                       ' Math.round(top + y + r.top + Math.min(r.height / 2, 12))];')


def xdotool(*args):
    subprocess.run(['xdotool', *args], check=True)


def shown_text(frame, selector):
    return in_document(frame, f'const e = doc.querySelector({json.dumps(selector)});'
                       f"return (e.value ?? e.textContent).replace({CARET_FILLERS}, '').replace(/\\u00a0/g, ' ')")


async def replace_in(page, name, command):
    body, put, read, (frame, click) = EDITORS[name]
    ready = await page.settled('return !!window.editor', True)
    check(f'{name}: the editor is ready', ready)
    if not ready:
        return
    await page.evaluate(put, TEXT)
    check(f'{name}: the text is in the model', await page.settled(read, TEXT) == TEXT, await page.evaluate(read))
    field = await page.evaluate(screen_point(frame, f'doc.querySelector({json.dumps(click)})'))
    # The first click in a new window can come before the window has the
    # focus, and the keys after it then go nowhere: clicked again, three
    # times at most.
    for _ in range(3):
        xdotool('mousemove', *map(str, field), 'click', '1')
        if await page.settled(in_document(frame, 'return doc.hasFocus()'), True, tries=20):
            break
    # Each key after the editor has taken the one before (some follow the
    # document's selection a task later).
    for keys in [['ctrl+Home'], ['--repeat', str(SKIP), 'Right'], ['--repeat', str(LENGTH), 'shift+Right']]:
        await asyncio.sleep(0.3)
        xdotool('key', '--clearmodifiers', '--delay', '50', *keys)
    await asyncio.sleep(0.3)
    part = TEXT[SKIP:SKIP + LENGTH]
    translation = translated(command, [part])[0]
    panel = in_document(frame, "const host = doc.querySelector('lanyue-panel');"
                        "return host && host.shadowRoot.getElementById('translation').textContent")
    # As in extension_chromium.py: the first key in a new window once in a
    # few runs did not reach the extension; pressed again, three times at most.
    for presses in range(1, 4):
        xdotool('key', '--clearmodifiers', command_key[command])
        got = await page.settled(panel, translation, tries=40)
        if got == translation:
            break
    check(f'{name}: the keys select the part, the command key shows its translation ({presses} presses)',
          got == translation, [got, translation])
    if got != translation:
        return
    await page.screenshot(screenshot_dir / f'editor-{name.replace(" ", "-")}-panel.png')
    button = "doc.querySelector('lanyue-panel').shadowRoot.getElementById('replace')"
    # Which way made the edit, for the report: a text update of the focused
    # element's EditContext; the browser's insertText (whose own beforeinput
    # Firefox sends); the extension's paste, taken by the editor (a paste
    # prevented and not made comes before either); or else the extension's
    # beforeinput, taken by the editor.
    await page.evaluate(in_document(frame, "doc.activeElement.editContext?.addEventListener('textupdate',"
                                    " () => { doc.sawTextUpdate = true; });"
                                    "const seen = (event) => { doc.sawInsertText ||= event.isTrusted"
                                    " && event.inputType === 'insertText'; };"
                                    "doc.defaultView.addEventListener('input', seen, true);"
                                    "doc.defaultView.addEventListener('beforeinput', (event) => { seen(event);"
                                    " setTimeout(() => { doc.tookBeforeInput ||= event.defaultPrevented; }); }, true);"
                                    "doc.defaultView.addEventListener('paste', (event) => {"
                                    " setTimeout(() => { doc.tookPaste ||= event.defaultPrevented; }); }, true)"))
    xdotool('mousemove', *map(str, await page.evaluate(screen_point(frame, button))), 'click', '1')
    if name == REFUSING:
        message = in_document(frame, "return doc.querySelector('lanyue-panel').shadowRoot.getElementById('message')"
                              '.textContent')
        got = await page.settled(message, design['replaceRefused'])
        check(f'{name}: the panel says the editor did not take it', got == design['replaceRefused'], got)
        await page.screenshot(screenshot_dir / 'editor-refused.png')
        check(f'{name}: and keeps the translation to copy', await page.evaluate(panel) == translation)
        got = await page.evaluate(read)
        shown = await page.evaluate(shown_text(frame, click))
        check(f'{name}: the model and the page hold the original', got == shown == TEXT, [got, shown])
        return
    wanted = TEXT[:SKIP] + translation + TEXT[SKIP + LENGTH:]
    got = await page.settled(read, wanted)
    way = ('textupdate' if await page.evaluate(in_document(frame, 'return doc.sawTextUpdate')) else
           'insertText' if await page.evaluate(in_document(frame, 'return doc.sawInsertText')) else
           'paste' if await page.evaluate(in_document(frame, 'return doc.tookPaste')) else
           'beforeinput' if await page.evaluate(in_document(frame, 'return doc.tookBeforeInput')) else 'none seen')
    check(f'{name}: 替换 puts the translation in the model (by {way})', got == wanted, [got, wanted])
    shown = await page.evaluate(shown_text(frame, click))
    check(f'{name}: the page shows what the model holds', shown == got, [shown, got])
    check(f'{name}: the panel closes', await page.settled(in_document(frame, "return !doc.querySelector('lanyue-panel')"),
                                                          True))
    xdotool('key', '--clearmodifiers', 'ctrl+z')
    got = await page.settled(read, TEXT)
    check(f'{name}: one Ctrl+Z brings the original back', got == TEXT, [got, TEXT])
    shown = await page.evaluate(shown_text(frame, click))
    check(f'{name}: and the page shows it', shown == TEXT, [shown, TEXT])


command_key = {row['name']: row['commandKey'].lower() for row in design['controls'] if 'commandKey' in row}


def make_site(folder):
    folder.mkdir()
    Path(folder, 'bundle').symlink_to(Path(editors_dir, 'bundle').resolve())
    Path(folder, 'tinymce').symlink_to(Path(editors_dir, 'node_modules', 'tinymce').resolve())
    pages = {}
    for n, name in enumerate(EDITORS):
        pages[name] = f'editor-{n}.html'
        Path(folder, pages[name]).write_text(page_of(name), encoding='utf-8')
    return pages


async def chromium(folder, base, pages):
    from cdp import Browser, Session
    browser = Browser(Path(folder, 'profile'), Path(extension).resolve(), headless=False)
    try:
        await browser.target('service_worker', '/background.js')
        async with Session((await browser.target('page'))['webSocketDebuggerUrl']) as page:
            await page.call('Page.enable')
            for name in EDITORS:
                await page.call('Page.navigate', url=base + pages[name])
                await page.settled('return document.readyState', 'complete')
                await replace_in(page, name, 'cmdMT')
    finally:
        browser.stop()


async def main():
    # A browser's helper processes may still write to its profile as it
    # stops.
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as folder:
        site = Path(folder, 'site')
        pages = make_site(site)
        server, base = serve(site)
        try:
            if engine == 'chromium':
                await chromium(folder, base, pages)
            else:
                from bidi import firefox
                async with firefox(folder, extension) as page:
                    for name in EDITORS:
                        await page.open(base + pages[name])
                        await replace_in(page, name, 'cmdMT')
        finally:
            server.shutdown()
    print(f'{len(failures)} failed' if failures else 'all passed')
    sys.exit(1 if failures else 0)


asyncio.run(main())
