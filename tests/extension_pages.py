"""The pages the extension's tests open: real documentation from Debian's
packages with its text put into the Heaven language, and pages made for a
case each.

make_site(FOLDER, to_heaven) writes them; to_heaven(texts) gives the texts in
the Heaven language, through the core.
"""

import html
import re
from pathlib import Path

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
    'strict.js': "document.addEventListener('DOMContentLoaded', () => document.body.append('Gbv ywa.'));\n",
    # Every kind of editable field, what the extension leaves, and a style
    # sheet that would hide and restyle any panel it could reach.
    'fields.html': '''<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Hwczyx kwwyx</title>
<link rel="stylesheet" href="fields.css"></head>
<body><h1 title="Hwczyx">Hwczyx kwwyx</h1>
<p id="prose">Bmfwy ÀÉ İstanbul, sbcd 天族 123: <a href="#x" title="Cvu hbcz">Swzyn yd</a>.</p>
<img alt="Sdfwa ywc" src="data:image/gif;base64,R0lGODlhAQABAAAAACw=">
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
    # No text at all.
    'empty.html': '<!DOCTYPE html><html><head><meta charset="utf-8"></head><body></body></html>',
}


def in_heaven_language(page, to_heaven):
    parts = MARKUP.split(page)
    texts = [html.unescape(part) for part in parts[0::2]]
    for n, text in enumerate(to_heaven(texts)):
        parts[2 * n] = html.escape(text, quote=False)
    return ''.join(parts)


def make_site(folder, to_heaven):
    folder.mkdir(parents=True)
    for name, path in DOCUMENTS.items():
        page = Path(path).read_text(encoding='utf-8')
        Path(folder, f'{name}.html').write_text(in_heaven_language(page, to_heaven), encoding='utf-8')
    for name, text in PAGES.items():
        Path(folder, name).write_text(text, encoding='utf-8')
