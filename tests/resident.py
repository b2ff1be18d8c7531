#!/usr/bin/python3
"""The resident window from outside, as a user meets it: text selected with
real keys (a drag of the mouse in the xterm), the global key pressed with
xdotool, the panel read over AT-SPI, 替换 clicked with the real mouse, the
program's text read back, the clipboard it held before (a text, an image)
checked, and the keyboard focus left where it was throughout. Then what a
key meets where it cannot translate, a key another program holds, and the
notification area's menu.
    resident.py PROGRAM QT_LINE_EDIT ARTIFACT_DIR DESIGN_JSON WORK_DIR    (run by resident.sh)"""

import json
import os
import re
import signal
import subprocess
import sys
import time
from pathlib import Path

import pyatspi

program, qt_line_edit, artifacts, design_json, work = sys.argv[1:]
design = json.loads(Path(design_json).read_text(encoding="utf-8"))
cases = {row["name"]: row for row in
         json.loads((Path(__file__).parent / "data/translation-cases.json").read_text(encoding="utf-8"))}
row = {control["name"]: control for control in design["controls"]}
passed = failed = 0
started = []  # every process this script starts, stopped by its own id at the end


def check(name, expected, actual):
    global passed, failed
    if expected == actual:
        passed += 1
        print(f"PASS   : {name}")
    else:
        failed += 1
        print(f"FAIL!  : {name}\n   expected: {str(expected)[:300]!r}\n   actual  : {str(actual)[:300]!r}")


def start(*command, **options):
    process = subprocess.Popen(command, **options)
    started.append(process)
    return process


def run(*command, data=None):
    # A selection whose owner never answers fails the check, not the run.
    try:
        return subprocess.run(command, input=data, capture_output=True, check=False, timeout=10).stdout
    except subprocess.TimeoutExpired:
        return b""


def xdotool(*arguments):
    return run("xdotool", *map(str, arguments)).decode().strip()


def until(what, seconds=10):
    deadline = time.monotonic() + seconds
    while True:
        value = what()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.05)


def clipboard(target="UTF8_STRING", selection="clipboard"):
    return run("xclip", "-o", "-selection", selection, "-t", target)


def offer(selection, data, target="UTF8_STRING"):
    """Puts data on a selection, held by an xclip of this script's own."""
    process = start("xclip", "-quiet", "-i", "-selection", selection, "-t", target,
                    stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    process.stdin.write(data)
    process.stdin.close()
    until(lambda: clipboard(target, selection) == data, 5)
    return process


def application(pid):
    def find():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        return None
    return until(find, 20)


def panel(app, caption):
    """The panel's texts (the translation or message, then the status) and
    its buttons, while it is on screen."""
    for window in app:
        if window is None or window.name != caption:
            continue
        if not window.getState().contains(pyatspi.STATE_SHOWING):
            continue
        labels, buttons = [], {}

        def walk(parent):
            for child in parent:
                if child.getRole() == pyatspi.ROLE_LABEL and child.getState().contains(pyatspi.STATE_SHOWING):
                    labels.append(child.name)
                elif child.getRole() == pyatspi.ROLE_PUSH_BUTTON and child.getState().contains(pyatspi.STATE_SHOWING):
                    buttons[child.name] = child
                walk(child)
        walk(window)
        return labels, buttons
    return None


def shown(app, caption, text=None):
    return until(lambda: (lambda seen: seen if seen and (text is None or seen[0][:1] == [text]) else None)(
        panel(app, caption)), 5)


def click(button):
    x, y, width, height = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", x + width // 2, y + height // 2, "click", "1")


def screenshot(name):
    run("import", "-window", "root", str(Path(artifacts, name)))


def window_of(process, title):
    found = until(lambda: xdotool("search", "--all", "--onlyvisible", "--pid", process.pid, "--name", title), 20)
    return found.split()[0] if found else ""


def caption(name):
    return row[name]["caption"]


def with_key(text, key):
    return text + design["accessKeyHint"].replace("{key}", key)


copy_caption = with_key(caption("cmdCopy"), row["cmdCopy"]["accessKey"])
replace_caption = with_key(design["replaceCaption"], design["replaceKey"])
sample = cases["start-up text"]
red_png = Path(work, "red.png")
run("convert", "-size", "24x16", "xc:red", f"png:{red_png}")

env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
resident_log = open(Path(work, "resident.log"), "wb")
resident = start(program, "--resident", env=env, stderr=resident_log)
app = application(resident.pid)
check("the resident window is on the accessibility bus", True, app is not None)
if app is None:
    sys.exit(1)
# The keys are grabbed once the program runs its loop; the window stays hidden.
time.sleep(1)
shown_at_start = xdotool("search", "--all", "--onlyvisible", "--pid", resident.pid, "--name", design["title"])
check("no window shows at start", "", " ".join(f"{w}:{xdotool('getwindowname', w)}" for w in shown_at_start.split()))

# ---- where a key cannot translate: the panel says why, the clipboard stays ----
gtk = start("/usr/bin/python3", str(Path(__file__).parent / "gtk-text-box.py"), "GTK box")
gtk_window = window_of(gtk, "GTK box")
xdotool("windowactivate", "--sync", gtk_window)
xdotool("type", sample["text"])
earlier = "剪贴板里原来的文字 earlier".encode()
keeper = offer("clipboard", earlier)
focus = xdotool("getwindowfocus")
xdotool("mousemove", 200, 150)


def refused(name, expected, key="ctrl+alt+m", direction="cmdMT"):
    xdotool("key", "--clearmodifiers", key)
    seen = shown(app, caption(direction), expected)
    check(f"{name}: the panel says so", expected, seen[0][0] if seen else None)
    check(f"{name}: no button", [], sorted(seen[1]) if seen else None)
    check(f"{name}: the focus stays", focus, xdotool("getwindowfocus"))
    check(f"{name}: the clipboard is unchanged", earlier, clipboard())
    xdotool("key", "Escape")
    check(f"{name}: Esc closes the panel", True, until(lambda: not panel(app, caption(direction)), 3))


# A fresh X server: nobody holds the selection yet.
refused("nothing selected", design["noSelection"])
huge = b"a" * (design["selectionLimit"] * 3)
holder = offer("primary", huge)
refused("a selection of 300,000 characters", design["selectionTooLarge"].replace("{count}", str(len(huge)))
        .replace("{limit}", str(design["selectionLimit"])))
holder.kill()
holder = offer("primary", red_png.read_bytes(), "image/png")
refused("an image selected", design["selectionNotText"])
holder.kill()
holder = offer("primary", b"XiNan")
holder.send_signal(signal.SIGSTOP)  # holds the selection, answers nothing
begun = time.monotonic()
refused("a program that never answers", design["selectionNoAnswer"])
print(f"       (the panel came {time.monotonic() - begun:.2f} s after the key)")
holder.kill()

# ---- a GTK text box: selected with keys, replaced with the mouse; a text was on the clipboard ----


def replace_in(name, window, case, before, target):
    xdotool("windowactivate", "--sync", window)
    xdotool("key", "End", "shift+Home")
    focus = xdotool("getwindowfocus")
    xdotool("mousemove", 300, 120)
    xdotool("key", "--clearmodifiers", "ctrl+alt+m")
    seen = shown(app, caption("cmdMT"), case["mt"])
    check(f"{name}: the panel shows the translation", case["mt"], seen[0][0] if seen else None)
    check(f"{name}: with 复制 and 替换 and their keys", [copy_caption, replace_caption], sorted(seen[1]) if seen else None)
    check(f"{name}: the focus stays in the program while the panel shows", focus, xdotool("getwindowfocus"))
    screenshot(f"panel-over-{name}.png")
    if not seen:
        return
    click(seen[1][replace_caption])
    check(f"{name}: 替换 closes the panel", True, until(lambda: not panel(app, caption("cmdMT")), 3))
    check(f"{name}: the clipboard it held is back", before, until(lambda: clipboard(target) == before and before, 5)
          or clipboard(target))
    xdotool("key", "ctrl+a")
    check(f"{name}: the selection is replaced by its translation", case["mt"],
          until(lambda: clipboard(selection="primary").decode() == case["mt"] and case["mt"], 5)
          or clipboard(selection="primary").decode())
    check(f"{name}: the focus stays in the program throughout", focus, xdotool("getwindowfocus"))


replace_in("GTK text box", gtk_window, sample, earlier, "UTF8_STRING")
keeper.kill()

# ---- a Qt line edit; an image was on the clipboard ----
qt = start(qt_line_edit, "Qt line edit", env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
qt_window = window_of(qt, "Qt line edit")
xdotool("windowactivate", "--sync", qt_window)
greeting = cases["greeting with punctuation and digits"]
xdotool("type", greeting["text"])
keeper = offer("clipboard", red_png.read_bytes(), "image/png")
replace_in("Qt line edit", qt_window, greeting, red_png.read_bytes(), "image/png")
keeper.kill()

# ---- an xterm, for reading: its selection is only in PRIMARY; 复制 by its key ----
xterm = start("xterm", "-T", "xterm box", "-geometry", "60x5+100+300", "-e", "sh", "-c",
              f"printf '%s' '{sample['text']}'; sleep 600")
xterm_window = window_of(xterm, "xterm box")
xdotool("windowactivate", "--sync", xterm_window)
time.sleep(0.3)
# Dragged across the line with the mouse's button held.
xdotool("mousemove", "--window", xterm_window, 1, 8, "mousedown", "1")
xdotool("mousemove", "--window", xterm_window, 500, 8)
xdotool("mouseup", "1")
check("xterm: the drag selects the line", sample["text"] + "\n",
      until(lambda: clipboard(selection="primary").decode() == sample["text"] + "\n" and sample["text"] + "\n", 3)
      or clipboard(selection="primary").decode())
focus = xdotool("getwindowfocus")
xdotool("key", "--clearmodifiers", "ctrl+alt+k")
# A drag past the line's end takes its line break too.
seen = shown(app, caption("cmdTM"), sample["tm"] + "\n")
check("xterm: the panel shows the translation", sample["tm"] + "\n", seen[0][0] if seen else None)
check("xterm: the focus stays in the xterm", focus, xdotool("getwindowfocus"))
screenshot("panel-over-xterm.png")
xdotool("key", "alt+" + row["cmdCopy"]["accessKey"].lower())
check("xterm: 复制's key leaves the translation on the clipboard", sample["tm"] + "\n",
      until(lambda: clipboard() == (sample["tm"] + "\n").encode() and clipboard(), 5).decode() or clipboard())
seen = shown(app, caption("cmdTM"))
check("xterm: the panel says it is copied", design["panelCopied"], seen[0][1] if seen and len(seen[0]) > 1 else None)
xdotool("key", "Escape")
check("xterm: Esc closes the panel", True, until(lambda: not panel(app, caption("cmdTM")), 3))
check("xterm: the focus stays in the xterm throughout", focus, xdotool("getwindowfocus"))

# ---- a click elsewhere closes the panel, and the click goes nowhere else ----
xdotool("key", "--clearmodifiers", "ctrl+alt+k")
check("a click elsewhere: the panel shows", True, bool(shown(app, caption("cmdTM"), sample["tm"] + "\n")))
xdotool("mousemove", 900, 700, "click", "1")
check("a click elsewhere closes the panel", True, until(lambda: not panel(app, caption("cmdTM")), 3))
check("a click elsewhere: the focus stays", focus, xdotool("getwindowfocus"))

# ---- a key another program holds is named once, in the notification area ----
second_log = Path(work, "second.log")
with open(second_log, "wb") as log:
    second = start(program, "--resident", env=env, stderr=log)
    second_app = application(second.pid)
    time.sleep(1.5)
said = second_log.read_text(encoding="utf-8")
for name in ("cmdMT", "cmdTM"):
    message = design["keyTaken"].replace("{key}", row[name]["globalKey"]).replace("{caption}", caption(name))
    check(f"a second instance names {row[name]['globalKey']} as taken, once", 1, said.count(message))


def notification():
    """The texts of the notification area's message, where the second
    instance shows it."""
    texts = []

    def walk(parent):
        for child in parent:
            if child is not None:
                texts.append(child.name)
                walk(child)
    walk(second_app)
    return "\n".join(text for text in texts if design["keyTaken"].split("{key}")[0] in text)


shown_message = until(notification, 5)
for name in ("cmdMT", "cmdTM"):
    message = design["keyTaken"].replace("{key}", row[name]["globalKey"]).replace("{caption}", caption(name))
    check(f"the notification area names {row[name]['globalKey']} as taken", True, message in shown_message)
screenshot("key-taken.png")
second.terminate()
second.wait()

# ---- the notification area's menu: 开机启动, 显示窗口, 退出 ----
autostart = Path(os.environ["XDG_CONFIG_HOME"], "autostart/cn.liaochuan.lanyue.resident.desktop")


def menu_item(text):
    """Opens the icon's menu with the mouse's right button and chooses the item."""
    # The icon is the program's window inside the notification area's.
    tree = run("xwininfo", "-root", "-tree").decode()
    icon = re.search(r'"trayer"\)(?:.|\n)*?"lanyue": \("lanyue" "lanyue"\)\s+(\d+)x(\d+)\S*\s+\+(-?\d+)\+(-?\d+)', tree)
    if not icon:
        return False
    width, height, x, y = map(int, icon.groups())
    xdotool("mousemove", x + width // 2, y + height // 2, "click", "3")
    # Chosen with the keys, as the menu takes them once open: Down to the
    # item (the separator is skipped), then Return.
    time.sleep(0.5)
    order = [design["trayShowWindow"], design["trayAutostart"], design["trayQuit"]]
    xdotool("key", *["Down"] * (order.index(text) + 1), "Return")
    return True


check("the icon is in the notification area", True, menu_item(design["trayAutostart"]))
check("开机启动 checked: the autostart entry starts the resident window", True,
      bool(until(lambda: autostart.exists() and "--resident" in autostart.read_text(encoding="utf-8"), 5)))
check("the autostart entry is named as the menu entry", True,
      f"Name={design['residentName']}" in (autostart.read_text(encoding="utf-8") if autostart.exists() else ""))
menu_item(design["trayAutostart"])
check("开机启动 unchecked: the autostart entry is gone", True, until(lambda: not autostart.exists(), 5))
menu_item(design["trayShowWindow"])
window = until(lambda: xdotool("search", "--all", "--onlyvisible", "--pid", resident.pid, "--name", design["title"]), 5)
check("显示窗口 shows the window", True, bool(window))
screenshot("window-shown.png")
if window:
    run("wmctrl", "-i", "-c", window.split()[0])
    check("closing the window hides it", True,
          until(lambda: not xdotool("search", "--all", "--onlyvisible", "--pid", resident.pid, "--name", design["title"]), 5))
    check("closing the window leaves the resident window running", None, resident.poll())
menu_item(design["trayQuit"])
try:
    check("退出 ends the program", 0, resident.wait(5))
except subprocess.TimeoutExpired:
    check("退出 ends the program", 0, None)

# ---- lanyue --panel mt|tm: the panel on the clipboard's text, as a key of the desktop's own settings starts it ----
# (the way on Wayland; here on X11, with the same panel and clipboard code)
check("--panel: nobody holds the clipboard before", b"", clipboard("TARGETS"))


def panel_on_clipboard(name, argument, direction, expected):
    """Starts lanyue --panel, waits for the panel to say expected, and
    returns the program, the panel's texts and buttons."""
    process = start(program, "--panel", argument, env=env, stderr=resident_log)
    seen = shown(application(process.pid), caption(direction), expected)
    check(f"{name}: the panel shows", expected, seen[0][0] if seen else None)
    return process, seen


def ends_on_escape(name, process):
    xdotool("key", "Escape")
    try:
        status = process.wait(5)
    except subprocess.TimeoutExpired:
        status = None
    check(f"{name}: Esc closes the panel and the program ends with status 0", 0, status)


for name, argument, direction, case in (("--panel mt", "mt", "cmdMT", sample),
                                        ("--panel tm", "tm", "cmdTM", greeting)):
    keeper = offer("clipboard", case["text"].encode())
    process, seen = panel_on_clipboard(f"{name}: the clipboard's translation", argument, direction, case[argument])
    check(f"{name}: with 复制 and its key, no 替换", [copy_caption], sorted(seen[1]) if seen else None)
    screenshot(f"panel-{argument}.png")
    if seen:
        click(seen[1][copy_caption])
    check(f"{name}: 复制 clicked leaves the translation on the clipboard", case[argument],
          until(lambda: clipboard().decode() == case[argument] and case[argument], 5) or clipboard().decode())
    seen = shown(application(process.pid), caption(direction))
    check(f"{name}: the panel says it is copied", design["panelCopied"],
          seen[0][1] if seen and len(seen[0]) > 1 else None)
    ends_on_escape(name, process)
    keeper.kill()
    keeper.wait()

# Nobody holds the clipboard now: the copy's owner has ended.
for name, data, target, message in (("--panel on an empty clipboard", None, None, design["clipboardEmpty"]),
                                    ("--panel on an image", red_png.read_bytes(), "image/png",
                                     design["selectionNotText"])):
    keeper = offer("clipboard", data, target) if data else None
    process, seen = panel_on_clipboard(name, "mt", "cmdMT", message)
    check(f"{name}: no button", [], sorted(seen[1]) if seen else None)
    ends_on_escape(name, process)
    check(f"{name}: the clipboard is unchanged", data or b"", clipboard(target) if target else clipboard("TARGETS"))
    if keeper:
        keeper.kill()

# A command bound to a key with a mistake in it must say so, not open the window.
for name, arguments, named in (("--panel xx", ["--panel", "xx"], "“xx”"),
                               ("--panel without a direction", ["--panel"], "--panel mt|tm"),
                               ("--panel mt with one argument too many", ["--panel", "mt", "tm"], "--panel mt|tm")):
    try:
        ended = subprocess.run([program, *arguments], env=env, capture_output=True, timeout=10, check=False)
        status, said = ended.returncode, ended.stderr.decode()
    except subprocess.TimeoutExpired:
        status, said = None, ""
    check(f"{name}: ends with status 2", 2, status)
    check(f"{name}: says what is wrong", True, named in said and "用法" in said)

print(f"{passed} passed, {failed} failed")
for process in reversed(started):
    if process.poll() is None:
        if process is not None:
            process.send_signal(signal.SIGCONT)
            process.kill()
        process.wait()
sys.exit(1 if failed else 0)
