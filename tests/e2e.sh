#!/usr/bin/env bash
# Drives the real program from outside, as a user does, on an X server of its
# own: keys and clicks through xdotool, the clipboard through xclip from another
# process, window properties through xprop, under a real window manager.
# The design's values (design.sh, made from design/design.json) say where each
# control is and what the window shows.
#   e2e.sh PROGRAM ARTIFACT_DIR DESIGN_SH
set -uo pipefail
program=$1
artifacts=$2
mkdir -p "$artifacts"
source "$3"
source "$(dirname "$0")/desktop.sh"

stop_program() {
    kill "$app" 2>/dev/null; wait "$app" 2>/dev/null
}

# Replaces txtIn's text with the clipboard's, as a user pastes.
paste_into_input() { click_on txtIn; key ctrl+a ctrl+v; }
# Copies txtOut to the clipboard and reads it back from another program.
copy_output() { click_on cmdCopy; wait_clipboard "$1"; }

startup_mt=$(startup_translation mt) startup_tm=$(startup_translation tm)

# The frame as a window manager draws it: the title, a caption bar above the
# inner area, the inner area's size; closing through the window manager
# (WM_DELETE_WINDOW) ends the program with status 0.
frame_checks() { # WM
    check "$1: window title" "_NET_WM_NAME(UTF8_STRING) = \"$design_title\"" "$(xprop -id "$window" _NET_WM_NAME)"
    local extents
    extents=$(xprop -id "$window" -notype _NET_FRAME_EXTENTS | tr -d , | cut -d' ' -f3-)
    check "$1: a caption bar above the inner area" yes \
        "$(read -r left right top bottom <<<"$extents" && ((top > bottom && top >= 16)) && echo yes)"
    check "$1: inner size" "$(pixels "$design_clientWidth")x$(pixels "$design_clientHeight")" "$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
}
close_checks() { # WM
    wmctrl -i -c "$window"
    until_true 10 eval '! kill -0 $app 2>/dev/null'
    wait "$app"; local status=$?
    check "$1: closing the window ends the program with status 0" 0 "$status"
    ((status == 0)) || cat "$work/program.log"
}

# --- start, window properties, the first focus -----------------------------------
start_program
until_true 10 eval '[[ "$(xdotool getactivewindow)" == "$window" ]]'
frame_checks openbox
import -frame -window "$window" "$artifacts/e2e-window.png"

check "window is a utility window" yes \
    "$(xprop -id "$window" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_UTILITY && echo yes)"
# Motif hints: functions and decorations the window asks its frame for.
read -r _ _ _ functions decorations _ < <(xprop -id "$window" -notype _MOTIF_WM_HINTS | tr -d ,)
check "frame: title and close button, no minimise or maximise" "title close" \
    "$( ((decorations & 0x8)) && echo -n "title"; ((functions & 0x20)) && echo -n " close";
        ((functions & 0x18 || decorations & 0x60)) && echo -n " min/max")"
check "class, as the desktop entry's StartupWMClass names it" "$(sed -n 's/^StartupWMClass=//p' \
        "$(dirname "$0")/../assets/cn.liaochuan.lanyue.desktop")" \
    "$(xprop -id "$window" WM_CLASS | sed -n 's/.*, "\(.*\)"$/\1/p')"
check "icon is 16x16" "16 16" "$(xprop -id "$window" -notype 32c _NET_WM_ICON | sed -n 's/^_NET_WM_ICON = \([0-9]*\), \([0-9]*\),.*/\1 \2/p')"

# From the first focus to cmdCopy, space presses it: the output box is empty.
key $(focus_keys "$design_firstFocus" cmdCopy) space
check "focus starts on $design_firstFocus: from there space on cmdCopy copies the empty output box" "" \
    "$(wait_clipboard "")"
check "the empty text is offered, not nothing" "UTF8_STRING" \
    "$(read_clipboard TARGETS | grep -x UTF8_STRING)"

# --- the Tab cycle, from cmdCopy round to it -------------------------------------
key $(focus_keys cmdCopy cmdMT) space
key $(focus_keys cmdMT cmdCopy) space
check "start-up text, Tab to cmdMT translates it" "$startup_mt" "$(wait_clipboard "$startup_mt")"
key $(focus_keys cmdCopy cmdTM) space
key $(focus_keys cmdTM cmdCopy) space
check "Tab reaches cmdTM" "$startup_tm" "$(wait_clipboard "$startup_tm")"
key $(focus_keys cmdCopy txtIn)      # its text selected
xdotool type --delay 20 'Abc'
key $(focus_keys txtIn txtOut)       # its text selected
xdotool type --delay 20 'by hand'
key $(focus_keys txtOut cmdCopy) space
check "Tab visits txtIn, txtOut and the rest of the cycle back to cmdCopy; hand-edited output is copied" \
    "by hand" "$(wait_clipboard "by hand")"
click_on cmdMT                # the typed input
copy_output "vst" >/dev/null
check "the text typed into txtIn is translated" "vst" "$(clipboard)"

# --- the primary selection ----------------------------------------------------------------
# What is selected, with the keys as with the mouse, is what a middle click
# pastes elsewhere; a middle click pastes what another program selected.
primary() { timeout 20 xclip -selection primary -o 2>/dev/null; }
click_on txtIn
key End shift+Home
until_true 5 eval '[[ "$(primary)" == Abc ]]'
check "a text selected with the keys is the primary selection" "Abc" "$(primary)"
printf %s old | xclip -selection primary -i -quiet >/dev/null 2>&1 &
pids+=($!)
until_true 5 eval '[[ "$(primary)" == old ]]'
click_on txtIn 2
click_on cmdMT
check "a middle click pastes the primary selection where it is clicked" "vstfgy" "$(copy_output vstfgy)"

# --- pasted texts in both directions ---------------------------------------------
translate_pasted() { # NAME TEXT BUTTON EXPECTED
    offer "$2"
    paste_into_input
    click_on "$3"
    check "$1" "$4" "$(copy_output "$4")"
}
translate_pasted "pasted greeting, Demon to Heaven" 'Hello, World! 123' cmdMT 'czggf, nfigy! 123'
translate_pasted "pasted greeting, Heaven to Demon" 'Hello, World! 123' cmdTM 'bwffg, oglfx! 123'
translate_pasted "Chinese passes, upper case is not kept" 'ABC 天族 xyz' cmdMT 'vst 天族 stq'
translate_pasted "letters beyond a-z: İ, Kelvin sign, Σ, Ａ, 𐐀" 'İ K ΣΑΣ Ａ 𐐀' cmdTM 'a c σασ ａ 𐐨'
translate_pasted "a multi-line paste keeps its line breaks" $'Line One\nline two' cmdMT $'gdez fez\ngdez onf'

# --- the copy as other programs read it -------------------------------------------------
# Under each name a text is offered by, and by a GTK program, byte for byte.
translate_pasted "a text with Chinese and an emoji" 'Hi 天族 😀 ok' cmdMT 'cd 天族 😀 fb'
for target in UTF8_STRING 'text/plain;charset=utf-8' text/plain; do
    check "the copy read as $target" 'cd 天族 😀 fb' "$(read_clipboard "$target")"
done
check "a form not offered is refused, not answered with nothing" "refused" \
    "$(timeout 20 xclip -selection clipboard -o -t image/png >/dev/null 2>&1 || echo refused)"
check "a GTK program reads the copy as it is" 'cd 天族 😀 fb' "$(timeout 20 /usr/bin/python3 -c '
import sys, gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
sys.stdout.write(Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text() or "<no text>")' 2>&1)"

# --- a 100,000-character paste, a picture click --------------------------------
long_paste_and_picture_checks offer

# --- a 10 MB paste ---------------------------------------------------------------------
# Nothing is cut, and the window stays responsive enough to go on and to close.
yes 'Abc天' | head -n 1750000 | tr -d '\n' >"$work/huge-in"
yes 'vst天' | head -n 1750000 | tr -d '\n' >"$work/huge-out"
xclip -selection clipboard -i -quiet <"$work/huge-in" >/dev/null 2>&1 &
pids+=($!)
until_true 10 eval 'read_clipboard | cmp -s - "$work/huge-in"'
paste_into_input
click_on cmdMT
click_on cmdCopy
until_true 120 eval 'read_clipboard | cmp -s - "$work/huge-out"'
check "a 10 MB paste is translated and copied whole" "$(wc -c <"$work/huge-out")" \
    "$(read_clipboard | cmp -s - "$work/huge-out" && wc -c <"$work/huge-out")"
# Typed at the end of the long line, as at the end of a short one.
click_on txtIn
xdotool key End type Z
click_on cmdMT
click_on cmdCopy
until_true 20 eval '[[ "$(read_clipboard | tail -c 4)" == 天q ]]'
check "a letter typed at the end of the long text is translated with it" "$(($(wc -c <"$work/huge-out") + 1)) 天q" \
    "$(read_clipboard | wc -c) $(read_clipboard | tail -c 4)"
import -window "$window" "$artifacts/e2e-window-long-text.png"

# --- closing, and the frame under other window managers ----------------------------
close_checks openbox
stop_wm
for other in xfwm4 metacity; do
    start_wm "$other"
    start_program
    import -frame -window "$window" "$artifacts/e2e-window-$other.png"
    frame_checks "$other"
    close_checks "$other"
    stop_wm
done

finish
