#!/usr/bin/python3
"""make_design.py refuses a design whose rows do not hold together, naming
what is wrong, and makes every form of a design that does.

usage: design_check.py MAKE_DESIGN_PY DESIGN_JSON
"""
import json
import subprocess
import sys
import tempfile
from pathlib import Path

make_design, design_json = sys.argv[1:]
design = json.loads(Path(design_json).read_text(encoding='utf-8'))


def row(name):
    return lambda d: next(control for control in d['controls'] if control['name'] == name)


def touch(d):
    return d['touchControls'][0]


def changed(change):
    d = json.loads(json.dumps(design))
    change(d)
    return d


# name, change to the design, what the message says (None: accepted)
cases = [
    ('the design as it is', lambda d: None, None),
    ('two controls of one name', lambda d: row('cmdTM')(d).update(name='cmdMT'), 'a name of its own'),
    ('a kind no front end makes', lambda d: row('Label1')(d).update(kind='CheckBox'), "kind 'CheckBox'"),
    ('a label for no text box', lambda d: row('Label1')(d).update(labelFor='cmdMT'), "names 'cmdMT', which is no TextBox"),
    ('a button that labels', lambda d: row('cmdMT')(d).update(labelFor='txtIn'), 'only a label'),
    ('a label that acts', lambda d: row('Label1')(d).update(action='copy', **{'from': 'txtOut'}), 'only a button'),
    ('a button that does nothing', lambda d: row('cmdCopy')(d).pop('action'), 'only a button'),
    ('a translation into a button', lambda d: row('cmdMT')(d).update(to='cmdCopy'), "cmdMT's to names 'cmdCopy'"),
    ('a translation without a table', lambda d: row('cmdTM')(d).pop('table'), "names the core's table"),
    ('two controls at one Tab index', lambda d: row('Picture1')(d).update(tabIndex=2), 'Tab indexes'),
    ('an image outside a panel', lambda d: d['controls'].insert(0, d['controls'].pop(1)), 'picture panel just below'),
    ('an access key that is no letter', lambda d: row('cmdCopy')(d).update(accessKey='1'), 'one letter A to Z'),
    ('the start-up text in a button', lambda d: d.update(startupBox='cmdCopy'), "startupBox names 'cmdCopy'"),
    ('the first focus on a label', lambda d: d.update(firstFocus='Label1'), "firstFocus names 'Label1'"),
    ('a control character in a text', lambda d: d.update(title='a\tb'), 'control character'),
    ('a global key on the copy button', lambda d: row('cmdCopy')(d).update(globalKey='Ctrl+Alt+C'), 'translating button'),
    ('a global key without Ctrl+Alt', lambda d: row('cmdMT')(d).update(globalKey='Alt+Shift+M'), 'Ctrl+Alt+LETTER'),
    ('a replace key that is no letter', lambda d: d.update(replaceKey='F2'), 'replaceKey is one letter'),
    ('a touch control named as a control', lambda d: touch(d).update(name='cmdCopy'), 'a name of its own'),
    ('a touch control that is no button', lambda d: touch(d).update(kind='Label'), 'a button that does one of'),
    ('a touch control that translates', lambda d: touch(d).update(action='translate'), 'a button that does one of'),
    ('a touch control with a key', lambda d: touch(d).update(accessKey='S'), 'no access key'),
    ('a touch control without a description', lambda d: touch(d).pop('description'), 'a description'),
    ('a share from a button', lambda d: touch(d).update(**{'from': 'cmdCopy'}), "cmdShare's from names 'cmdCopy'"),
]

failures = 0
with tempfile.TemporaryDirectory() as folder:
    for name, change, message in cases:
        source = Path(folder, 'design.json')
        source.write_text(json.dumps(changed(change), ensure_ascii=False), encoding='utf-8')
        run = subprocess.run([sys.executable, make_design, str(source), str(Path(folder, 'out'))],
                             capture_output=True, text=True)
        made = sorted(path.name for path in Path(folder, 'out').glob('*')) if message is None else []
        ok = (run.returncode == 0 and made == ['design.cmake', 'design.h', 'design.js', 'design.sh']
              if message is None else run.returncode != 0 and message in run.stderr)
        print(('ok    ' if ok else 'FAIL  ') + name + ('' if ok else f': {run.returncode} {run.stderr.strip()}'))
        failures += not ok
sys.exit(1 if failures else 0)
