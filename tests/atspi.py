#!/usr/bin/python3
"""The window as a screen reader meets it, over AT-SPI: the tree of controls
with their roles, names, descriptions, states and label relation; the text of
a box at every offset with every boundary, which a screen reader asks for as
the caret moves; each button pressed through its action; the output box's
change announced; the picture panel's focus shown. What each control is
called and says comes from the design.
    atspi.py PROGRAM_PID ARTIFACT_DIR DESIGN_JSON    (run by atspi.sh)"""

import json
import subprocess
import sys
import time
from pathlib import Path

import pyatspi
from gi.repository import GLib

pid, artifacts = int(sys.argv[1]), sys.argv[2]
design = json.loads(Path(sys.argv[3]).read_text(encoding="utf-8"))
cases = json.loads((Path(__file__).parent / "data/translation-cases.json").read_text(encoding="utf-8"))
passed = failed = 0


def check(name, expected, actual):
    global passed, failed
    if expected == actual:
        passed += 1
        print(f"PASS   : {name}")
    else:
        failed += 1
        print(f"FAIL!  : {name}\n   expected: {str(expected)[:300]}\n   actual  : {str(actual)[:300]}")


def program():
    """The program's application object, once it has registered."""
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid and app.childCount:
                return app
        time.sleep(0.1)
    sys.exit("FAIL!  : the program did not appear on the accessibility bus")


window = program()[0]
controls = {}  # (role, name): object


def walk(parent):
    for child in parent:
        controls[(child.getRoleName(), child.name)] = child
        walk(child)


walk(window)


# The design's rows by name, and what a screen reader makes of each: its role,
# its name, its description (with the access key, as the tooltip says it).
rows = {row["name"]: row for row in design["controls"]}
roles = {"PicturePanel": "panel", "Image": "image", "Label": "label", "Button": "push button", "TextBox": "text"}


def described(row):
    key = row.get("accessKey")
    return row.get("description", "") + (design["accessKeyHint"].replace("{key}", key) if key else "")


def spoken(name):
    """The role and name a screen reader finds control NAME by."""
    return roles[rows[name]["kind"]], rows[name].get("accessibleName", "")


def control(name):
    return controls[spoken(name)]


def states(accessible):
    return sorted(pyatspi.stateToString(state) for state in accessible.getState().getStates())


def related(accessible, relation):
    return sorted(r.getTarget(i).name for r in accessible.getRelationSet() if r.getRelationType() == relation
                  for i in range(r.getNTargets()))


# --- the tree -------------------------------------------------------------------------
common = ["enabled", "sensitive", "showing", "visible"]
states_of_kind = {  # beyond the common ones
    "PicturePanel": ["focusable"], "Image": ["read only"], "Label": ["read only"],
    "Button": ["focusable"], "TextBox": ["editable", "focusable"],
}
tree = [("frame", design["title"], "", ["active", "resizable"])] + [  # role, name, description, states
    (*spoken(row["name"]), described(row),
     states_of_kind[row["kind"]] + (["focused"] if row["name"] == design["firstFocus"] else []))
    for row in design["controls"]]
check("the window is the program's only top-level object", [design["title"]],
      [w.name for w in window.parent])
check("every control is in the tree, and nothing else", sorted((r, n) for r, n, _, _ in tree[1:]),
      sorted(controls))
for role, name, description, extra in tree:
    accessible = window if role == "frame" else controls.get((role, name))
    if accessible is None:
        continue
    check(f"{role} {name!r}: description", description, accessible.description)
    check(f"{role} {name!r}: states", sorted(common + extra), states(accessible))
for row in design["controls"]:
    if "labelFor" in row:
        name, box = row["name"], row["labelFor"]
        label = control(name)
        check(f"{name} labels {box}", [spoken(box)[1]], related(label, pyatspi.RELATION_LABEL_FOR))
        check(f"{box} is labelled by {name}", [spoken(name)[1]], related(control(box), pyatspi.RELATION_LABELLED_BY))
        check(f"{box} is the label's target, not another control", spoken(box)[0],
              label.getRelationSet()[0].getTarget(0).getRoleName())

# --- the text at every offset, with every boundary -----------------------------------------
# A screen reader asks these as the caret moves by character, word, sentence
# and line; the word or sentence at the end of the text once hung the window.
boundaries = {
    "character": pyatspi.TEXT_BOUNDARY_CHAR,
    "word start": pyatspi.TEXT_BOUNDARY_WORD_START, "word end": pyatspi.TEXT_BOUNDARY_WORD_END,
    "sentence start": pyatspi.TEXT_BOUNDARY_SENTENCE_START, "sentence end": pyatspi.TEXT_BOUNDARY_SENTENCE_END,
    "line start": pyatspi.TEXT_BOUNDARY_LINE_START, "line end": pyatspi.TEXT_BOUNDARY_LINE_END,
}
questions = ["getTextAtOffset", "getTextBeforeOffset", "getTextAfterOffset"]


def every_answer(text):
    """The first answer that is wrong or missing, or None. Offsets count
    UTF-16 units, as Qt 6.4 gives them: an emoji takes two."""
    length = text.characterCount
    whole = text.getText(0, -1)
    for offset in [-1] + list(range(length + 1)):
        for boundary_name, boundary in boundaries.items():
            for question in questions:
                what = f"{question}({offset}, {boundary_name})"
                try:
                    answer, start, end = getattr(text, question)(offset, boundary)
                except Exception as error:  # the window did not answer in time
                    return f"{what}: {error}"
                if start == end == -1 and answer == "":
                    continue  # nothing there, as at the end by character
                if not (0 <= start <= end <= length) or answer not in whole or text.getText(start, end) != answer:
                    return f"{what} = {answer!r}, {start}, {end}"
    return None


startup, startup_box = design["startupText"], control(design["startupBox"])
text = startup_box.queryText()
check("start-up text: every offset, every boundary, answered", None, every_answer(text))
length = text.characterCount
last_word = startup.split()[-1]
for boundary_name in ["word start", "word end"]:
    check(f"start-up text: the word at the end, {boundary_name}", (last_word, length - len(last_word), length),
          tuple(text.getTextAtOffset(length, boundaries[boundary_name])))
for boundary_name in ["sentence start", "sentence end"]:
    check(f"start-up text: the sentence at the end, {boundary_name}", (startup, 0, length),
          tuple(text.getTextAtOffset(length, boundaries[boundary_name])))

editable = startup_box.queryEditableText()
emoji = "Hi 😀 天族。Ok? 魔族!"
check(f"{design['startupBox']} takes a text through the editable text interface", True,
      editable.setTextContents(emoji))
check("a text with an emoji: every offset, every boundary, answered", None, every_answer(text))
check("a text with an emoji comes back whole", emoji, text.getText(0, -1))

# --- each button pressed through its action, the output's change announced -------------------
# Each button's box and what it makes of the start-up text, by the shared cases.
editable.setTextContents(startup)
startup_case = next(case for case in cases if case["text"] == startup)
column = {"tblMT": "mt", "tblTM": "tm"}
heard = []


def press(button):
    """Presses a button through its action and gathers what the window says
    about the output box meanwhile."""
    heard.clear()
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        return names
    GLib.idle_add(lambda: action.doAction(names.index("Press")) and False)
    GLib.timeout_add(1500, lambda: pyatspi.Registry.stop() and False)
    pyatspi.Registry.start()
    return "pressed"


def on_change(event):
    if event.source.name == listened_to:
        heard.append(event.any_data)


pyatspi.Registry.registerEventListener(on_change, "object:text-changed:insert")
for row in design["controls"]:
    if row.get("action") == "translate":
        name, translation = row["name"], startup_case[column[row["table"]]]
        listened_to = spoken(row["to"])[1]
        check(f"{name}: pressed through its action", "pressed", press(control(name)))
        check(f"{name}: {row['to']} holds the translation", translation,
              control(row["to"]).queryText().getText(0, -1))
        check(f"{name}: {row['to']}'s new text is announced", [translation], heard)

for row in design["controls"]:
    if row.get("action") == "copy":
        name, copied = row["name"], control(row["from"]).queryText().getText(0, -1)
        check(f"{name}: pressed through its action", "pressed", press(control(name)))
        clipboard = subprocess.run(["timeout", "20", "xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"],
                                   capture_output=True, text=True).stdout
        check(f"{name}: the clipboard holds {row['from']}'s text", copied, clipboard)

# --- the caret followed as the user types and deletes ---------------------------------------
# A screen reader keeps the caret's place from the caret-moved events.
caret_moves = []


def on_caret_move(event):
    if event.source.name == spoken(design["startupBox"])[1]:
        caret_moves.append(event.detail1)


pyatspi.Registry.registerEventListener(on_caret_move, "object:text-caret-moved")
editable.setTextContents("ab")
check(f"{design['startupBox']} takes the focus", True, startup_box.queryComponent().grabFocus())
check("the caret is put between a and b", True, text.setCaretOffset(1))
caret_moves.clear()
GLib.idle_add(lambda: subprocess.run(["xdotool", "key", "--clearmodifiers", "x", "y", "BackSpace"]) and False)
GLib.timeout_add(1500, lambda: pyatspi.Registry.stop() and False)
pyatspi.Registry.start()
check("two letters typed, one taken back: the caret's moves are announced", [2, 3, 2], caret_moves)
check("two letters typed, one taken back: the text", "axb", text.getText(0, -1))

# --- the picture panel's focus shows -------------------------------------------------------
x, y, width, height = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def mark_row():
    """The window's pixels along the top of its picture, where the panel's
    focus mark is drawn."""
    time.sleep(0.3)  # the repaint after the change of focus
    return subprocess.run(["import", "-window", "root", "-crop", f"{width - 20}x6+{x + 10}+{y + 2}", "rgb:-"],
                          capture_output=True).stdout


panel = control(next(row["name"] for row in design["controls"] if row["kind"] == "PicturePanel"))
unfocused = mark_row()
check("the panel takes the focus", True, panel.queryComponent().grabFocus())
check("the panel is focused", True, "focused" in states(panel))
focused = mark_row()
subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", f"{artifacts}/atspi-panel-focus.png"])
check("the panel's focus is drawn", True, len(unfocused) > 0 and focused != unfocused)
control(design["firstFocus"]).queryComponent().grabFocus()
check("the mark goes when the focus leaves the panel", unfocused, mark_row())

print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
