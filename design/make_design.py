#!/usr/bin/python3
"""Writes design.json in the forms its readers take: a C++ header for the
windows, a script for the page, values for CMake and for the shell tests.

    make_design.py design.json OUTPUT_DIR

makes OUTPUT_DIR/design.h, design.js, design.cmake and design.sh, and writes
a file only when its text changes, so that nothing is rebuilt for nothing.

design.json holds every fact of the window's design once:
- Positions and sizes are in twips: 1440 to the inch, twipsPerPixel (15) to
  the pixel at 96 dpi. clientWidth and clientHeight are the window's inner area.
- Every font is fontFace, regular weight, in the character set fontCharset
  (134, GB2312). The background picture is pictureWidth x pictureHeight pixels,
  shown at its natural size.
- startupText is what startupBox holds when the window opens; the focus starts
  on firstFocus.
- controls run from the bottom of the stack to the top, the order they are
  created in. An Image lies inside the PicturePanel before it; every other
  control lies in the window. A row's fields:
    name, kind          PicturePanel, Image, Label, Button or TextBox
    caption             the text a label or a button shows
    rect                left, top, width, height, from the parent's inner area
    points              the font's size; none for a control that shows no text
    tabIndex            its place in the Tab order; none for a control that
                        never takes the focus
    accessibleName      what a screen reader announces: it holds the visible
                        caption, so that a user who names what they see (by
                        voice, say) finds the control
    description         what the control does, told to screen readers and in
                        its tooltip
    accessKey           the letter that presses it with Alt
    labelFor            a label: the text box it names
    action              a button: "translate" (the text of box "from" through
                        the core's direction table "table" into box "to") or
                        "copy" (the text of box "from" to the clipboard)
    commandKey          a translating button: the browser extension's
                        keyboard command for its direction on a selection
    globalKey           a translating button: the resident window's key for
                        its direction on a selection in any program, as
                        Ctrl+Alt+LETTER
- A control with an access key shows it after its description, in the tooltip
  and to screen readers, as accessKeyHint says ({key} is the letter).
- touchControls are buttons that only the page's touch layout shows, and only
  where the browser offers what they do; the windows and the page's replica of
  the design never show them. Their rows have the fields above, with no Tab
  index and no access key: each follows the box it acts on in the Tab order,
  and its rect (in the window, as if it were there) gives its row and column
  in the touch layout. Their action:
    share               the text of box "from" to the system's share sheet
- copyFailed is what the user reads when copying fails; copyRefused, where a
  browser refuses the page the clipboard and the page selects the output text
  for the user to copy by hand; shareFailed, where the share sheet fails
  (not where the user cancels it); outputChanged, what a screen reader
  announces after a translation.
- The browser extension's own texts: extensionDescription (its description
  in the browser), commandDescription (a keyboard command's, {caption} the
  button's caption), wholePageCaption (a popup button that translates the
  whole page), originalCaption and originalDescription (the button that puts
  the page back), replaceCaption and replaceDescription (the selection
  panel's offer in an editable field), panelCopied and panelCopyRefused
  (after the panel's copy), selectionChanged (a replacement refused because
  the field changed), noSelection, and pageRefused (a page the browser keeps
  extensions out of).
- The selection panel, one design for every host that shows a selection's
  translation (the extension in a page, the resident window in any program):
  its text in panelFontPixels-pixel type, panelMinWidthEm to panelMaxWidthEm
  wide and at most panelMaxTextHeightEm tall (scrolling beyond), the copy
  button's caption and access key from the copying button's row, 替换 as
  replaceCaption with replaceKey.
- The resident window (the program started with --resident): its menu entry
  residentName with residentDescription; the notification area's menu
  trayShowWindow, trayAutostart (a check box) and trayQuit; and what its panel
  says where a key cannot translate: noSelection, selectionTooLarge (more than
  selectionLimit characters; {count} and {limit}), selectionNotText,
  selectionNoAnswer (the program in front gave no selection), clipboardBusy,
  clipboardEmpty (the panel on the clipboard's text, with none there) and, in
  the notification area, keyTaken (a global key another program holds; {key}
  the key, {caption} its button's caption).
"""
import json
import shlex
import sys
from pathlib import Path

KINDS = ["PicturePanel", "Image", "Label", "Button", "TextBox"]
ACTIONS = ["none", "translate", "copy"]
TOUCH_ACTIONS = ["share"]


def fail(message):
    sys.exit(f"{sys.argv[1]}: {message}")


def read(path):
    with open(path, encoding="utf-8") as source:
        design = json.load(source)
    controls = design["controls"]
    touch_controls = design.get("touchControls", [])
    names = [row["name"] for row in controls + touch_controls]
    if len(set(names)) != len(names) or not all(name.isidentifier() for name in names):
        fail("each control needs a name of its own, a C++ identifier")
    kind_of = {row["name"]: row["kind"] for row in controls}

    def refers(what, name, kinds):
        if kind_of.get(name) not in kinds:
            fail(f"{what} names {name!r}, which is no {' or '.join(kinds)}")

    tab_indexes = [row["tabIndex"] for row in controls if "tabIndex" in row]
    if sorted(tab_indexes) != list(range(len(tab_indexes))):
        fail("the Tab indexes are each a control's own, from 0 without a gap")
    for below, row in zip([None] + controls, controls):
        name = row["name"]
        if row["kind"] not in KINDS:
            fail(f"{name}: kind {row['kind']!r} is none of {KINDS}")
        if row["kind"] == "Image" and (below or {}).get("kind") != "PicturePanel":
            fail(f"{name}: an image lies in the picture panel just below it")
        if len(row["rect"]) != 4:
            fail(f"{name}: rect is left, top, width, height")
        key = row.get("accessKey", "")
        if key and not (len(key) == 1 and "A" <= key <= "Z"):
            fail(f"{name}: the access key is one letter A to Z")
        if ("labelFor" in row) != (row["kind"] == "Label"):
            fail(f"{name}: a label, and only a label, names the text box it is for")
        if "labelFor" in row:
            refers(f"{name}'s labelFor", row["labelFor"], ["TextBox"])
        action = row.get("action", "none")
        if action not in ACTIONS or (action != "none") != (row["kind"] == "Button"):
            fail(f"{name}: a button, and only a button, does one of {ACTIONS[1:]}")
        if action != "none":
            refers(f"{name}'s from", row["from"], ["TextBox"])
        if action == "translate":
            refers(f"{name}'s to", row["to"], ["TextBox"])
            if not row.get("table", "").isidentifier():
                fail(f"{name}: a translating button names the core's table")
        global_key = row.get("globalKey")
        if global_key is not None and (action != "translate" or not (
                global_key.startswith("Ctrl+Alt+") and len(global_key) == 10 and "A" <= global_key[-1] <= "Z")):
            fail(f"{name}: a global key is a translating button's, as Ctrl+Alt+LETTER")
        tooltip = row.get("description", "") + (design["accessKeyHint"].replace("{key}", key) if key else "")
        if tooltip:
            row["tooltip"] = tooltip
    for row in touch_controls:
        name = row["name"]
        if row["kind"] != "Button" or row.get("action") not in TOUCH_ACTIONS:
            fail(f"{name}: a touch control is a button that does one of {TOUCH_ACTIONS}")
        if "tabIndex" in row or "accessKey" in row:
            fail(f"{name}: a touch control has no Tab index and no access key")
        if len(row["rect"]) != 4:
            fail(f"{name}: rect is left, top, width, height")
        if not (row.get("caption") and row.get("accessibleName") and row.get("description")):
            fail(f"{name}: a touch control has a caption, an accessible name and a description")
        refers(f"{name}'s from", row["from"], ["TextBox"])
        row["tooltip"] = row["description"]
    replace_key = design["replaceKey"]
    if not (len(replace_key) == 1 and "A" <= replace_key <= "Z"):
        fail("replaceKey is one letter A to Z")
    refers("startupBox", design["startupBox"], ["TextBox"])
    refers("firstFocus", design["firstFocus"], ["PicturePanel", "Button", "TextBox"])
    return design


def cpp_string(text):
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    if any(ord(ch) < 0x20 for ch in escaped):
        fail(f"a text holds a control character other than a line break: {text!r}")
    return f'"{escaped}"'


def cpp_id(name):
    return f"Id::{name}" if name else "std::nullopt"


def header(design):
    controls = design["controls"]
    rows = []
    for row in controls:
        left, top, width, height = row["rect"]
        table = f"lanyue::{row['table']}" if "table" in row else '""'
        key = f"'{row['accessKey']}'" if row.get("accessKey") else "0"
        rows.append(
            f"    {{Id::{row['name']}, {cpp_string(row['name'])}, Kind::{row['kind']}, {cpp_string(row.get('caption', ''))},"
            f" {left}, {top}, {width}, {height}, {row.get('points', 0)}, {row.get('tabIndex', -1)},\n"
            f"     {cpp_string(row.get('accessibleName', ''))}, {key}, {cpp_string(row.get('tooltip', ''))},\n"
            f"     {cpp_id(row.get('labelFor'))}, Action::{row.get('action', 'none')}, {table},"
            f" {cpp_id(row.get('from'))}, {cpp_id(row.get('to'))}}},")
    text = f"""\
// Generated by make_design.py from design.json; do not edit.
#pragma once

// The window's design, for every front end written in C++: the controls with
// their places, captions, fonts, order and actions, the title and the texts
// the user reads. Plain data in UTF-8; make_design.py says what each field is.

#include "translate.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace lanyue::design {{

inline constexpr int twipsPerPixel = {design['twipsPerPixel']};
inline constexpr int clientWidth = {design['clientWidth']}, clientHeight = {design['clientHeight']};

inline constexpr std::string_view title = {cpp_string(design['title'])};

inline constexpr std::string_view fontFace = {cpp_string(design['fontFace'])};
inline constexpr int fontCharset = {design['fontCharset']};

inline constexpr int pictureWidth = {design['pictureWidth']}, pictureHeight = {design['pictureHeight']};

enum class Kind {{ {', '.join(KINDS)} }};

// A control, by its row: controls[std::size_t(id)] is the row of id.
enum class Id {{ {', '.join(row['name'] for row in controls)} }};

enum class Action {{ {', '.join(ACTIONS)} }};

struct Control
{{
    Id id;
    std::string_view name;
    Kind kind;
    std::string_view caption;
    int left, top, width, height; // from the parent's inner area
    int points;                   // font size, 0 for none
    int tabIndex;                 // -1 for none: the control never takes the focus
    std::string_view accessibleName;
    char accessKey; // with Alt, 0 for none
    std::string_view tooltip; // the description, then the access key
    std::optional<Id> labelFor; // the text box a label names
    Action action;
    std::string_view table; // translate: the core's direction table
    std::optional<Id> from, to;
}};

inline constexpr Control controls[] = {{
{chr(10).join(rows)}
}};

inline constexpr Id startupBox = Id::{design['startupBox']};
inline constexpr std::string_view startupText = {cpp_string(design['startupText'])};
inline constexpr Id firstFocus = Id::{design['firstFocus']};

inline constexpr std::string_view copyFailed = {cpp_string(design['copyFailed'])};
inline constexpr std::string_view copyRefused = {cpp_string(design['copyRefused'])};
inline constexpr std::string_view outputChanged = {cpp_string(design['outputChanged'])};

// The selection panel, as the browser extension shows it too.
inline constexpr int panelFontPixels = {design['panelFontPixels']};
inline constexpr int panelMinWidthEm = {design['panelMinWidthEm']}, panelMaxWidthEm = {design['panelMaxWidthEm']};
inline constexpr int panelMaxTextHeightEm = {design['panelMaxTextHeightEm']};
inline constexpr std::string_view replaceCaption = {cpp_string(design['replaceCaption'])};
inline constexpr std::string_view replaceDescription = {cpp_string(design['replaceDescription'])};
inline constexpr char replaceKey = '{design['replaceKey']}';
inline constexpr std::string_view accessKeyHint = {cpp_string(design['accessKeyHint'])}; // {{key}}: the letter
inline constexpr std::string_view panelCopied = {cpp_string(design['panelCopied'])};
inline constexpr std::string_view noSelection = {cpp_string(design['noSelection'])};

// The resident window: its menu entry, the notification area's menu, its
// global keys and what its panel says where a key cannot translate.
inline constexpr std::string_view residentName = {cpp_string(design['residentName'])};
inline constexpr std::string_view residentDescription = {cpp_string(design['residentDescription'])};
inline constexpr std::string_view trayShowWindow = {cpp_string(design['trayShowWindow'])};
inline constexpr std::string_view trayAutostart = {cpp_string(design['trayAutostart'])};
inline constexpr std::string_view trayQuit = {cpp_string(design['trayQuit'])};

struct GlobalKey
{{
    Id button;          // the translating button whose direction it takes
    char letter;        // with Ctrl+Alt
    std::string_view name; // as the user reads it: Ctrl+Alt+M
}};

inline constexpr GlobalKey globalKeys[] = {{
{chr(10).join(f"    {{Id::{row['name']}, '{row['globalKey'][-1]}', {cpp_string(row['globalKey'])}}}," for row in controls if 'globalKey' in row)}
}};

inline constexpr int selectionLimit = {design['selectionLimit']}; // characters
inline constexpr std::string_view selectionTooLarge = {cpp_string(design['selectionTooLarge'])};
inline constexpr std::string_view selectionNotText = {cpp_string(design['selectionNotText'])};
inline constexpr std::string_view selectionNoAnswer = {cpp_string(design['selectionNoAnswer'])};
inline constexpr std::string_view clipboardBusy = {cpp_string(design['clipboardBusy'])};
inline constexpr std::string_view clipboardEmpty = {cpp_string(design['clipboardEmpty'])};
inline constexpr std::string_view keyTaken = {cpp_string(design['keyTaken'])};

}} // namespace lanyue::design
"""
    return text


def script(design):
    return ("'use strict';\n// Generated by make_design.py from design.json; do not edit.\n"
            "// The window's design, from which page.js builds the page.\n"
            f"const design = {json.dumps(design, ensure_ascii=False, separators=(',', ':'))};\n")


def cmake_string(value):
    if isinstance(value, int):
        return str(value)
    escaped = value.replace("\\", "\\\\").replace('"', '\\"').replace("$", "\\$").replace(";", "\\;")
    return '"' + escaped.replace("\n", "\\n") + '"'


def flattened(design):
    """Every scalar of the design as design_NAME, each control's field as
    design_CONTROL_FIELD, and the controls' names as design_controls; the
    touch controls are the page's alone."""
    values = {f"design_{key}": value for key, value in design.items() if key not in ("controls", "touchControls")}
    values["design_controls"] = [row["name"] for row in design["controls"]]
    for row in design["controls"]:
        for field, value in row.items():
            if field != "name":
                values[f"design_{row['name']}_{field}"] = value
    return values


def cmake(design):
    lines = ["# Generated by make_design.py from design.json; do not edit."]
    for name, value in flattened(design).items():
        items = value if isinstance(value, list) else [value]
        lines.append(f"set({name} {' '.join(cmake_string(item) for item in items)})")
    return "\n".join(lines) + "\n"


def shell(design):
    lines = ["# Generated by make_design.py from design.json; do not edit. Sourced by bash."]
    for name, value in flattened(design).items():
        if isinstance(value, list):
            lines.append(f"{name}=({' '.join(shlex.quote(str(item)) for item in value)})")
        else:
            lines.append(f"{name}={shlex.quote(str(value))}")
    return "\n".join(lines) + "\n"


def main():
    design = read(sys.argv[1])
    folder = Path(sys.argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    for name, make in [("design.h", header), ("design.js", script), ("design.cmake", cmake), ("design.sh", shell)]:
        path, text = folder / name, make(design)
        if not path.exists() or path.read_text(encoding="utf-8") != text:
            path.write_text(text, encoding="utf-8")


main()
