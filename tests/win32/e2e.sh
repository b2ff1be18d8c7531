#!/usr/bin/env bash
# Drives the Windows program under Wine from outside, as a user does, on an X
# server of its own under a window manager: keys and clicks through xdotool,
# the clipboard through xclip, the window's frame and focus through a Windows
# inspector run beside it.
# The design's values (design.sh, made from design/design.json) say where each
# control is and what it is called.
#   e2e.sh PROGRAM INSPECT WINE_PREFIX ARTIFACT_DIR DESIGN_SH
set -uo pipefail
program=$1 inspect=$2 WINE_PREFIX=$3 artifacts=$4
mkdir -p "$artifacts"
here=$(dirname "$0")
source "$5"
source "$here/../desktop.sh"
source "$here/wine.sh"

# What Windows calls a control: a button or a label by its caption, any other
# control by its accessible name.
spoken() { # NAME
    local caption=design_$1_caption name=design_$1_accessibleName
    echo "${!caption:-${!name:-}}"
}
# The inner area's size at a density, and the window's frame as inspect prints it.
frame() { # DPI
    echo "$(pixels "$design_clientWidth" "$1")x$(pixels "$design_clientHeight" "$1") tool caption close resizable"
}
title=$design_title
look() { "$wine" "$inspect" "$title" "$1" | tr -d '\r'; }
# Replaces the input box's text with the clipboard's, as a user pastes.
paste_into_input() { click_on txtIn; key ctrl+Home ctrl+shift+End ctrl+v; }
# Copies the output box to the clipboard and reads it back from another
# program; Wine under load may take a while to hand it on.
copy_output() { click_on cmdCopy; until_true 20 clipboard_is "$1"; clipboard; }
# Offers a text on the clipboard, and waits until Windows programs see it.
windows_clipboard_is() { [[ "$("$wine" "$inspect" - clipboard | tr -d '\r')" == "$1" ]]; }
offer_to_windows() { offer "$1"; until_true 20 windows_clipboard_is "$1"; }

# The screen's density, as Windows' display settings set it.
set_dpi() { "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null; }

# --- start: frame, title, size, focus, start-up text, Tab cycle -------------------
set_dpi 96
start_windows_program "$program"
# Wine draws a tool window's frame itself, around the inner area.
read -r width height < <(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\)/\1 \2/p')
inner_width=$(pixels "$design_clientWidth") inner_height=$(pixels "$design_clientHeight")
inner_x=$(((width - inner_width) / 2)) inner_y=$((height - inner_height - (width - inner_width) / 2))
import -window "$window" "$artifacts/e2e-wine-window.png"

check "window title" "_NET_WM_NAME(UTF8_STRING) = \"$title\"" "$(xprop -id "$window" _NET_WM_NAME)"
check "frame: a tool window with caption and close, resizable, no minimise, maximise or task-bar entry" \
    "$(frame 96)" "$(look frame)"
check "focus starts on $design_firstFocus" "$(spoken "$design_firstFocus")" "$(look focus)"

key space
check "space on cmdCopy copies the empty output box: an empty text" "" "$(wait_clipboard "")"
check "the empty text is offered, not nothing" "UTF8_STRING" "$(read_clipboard TARGETS | grep -x UTF8_STRING)"

mapfile -t cycle < <(tab_cycle_names)
visited=() expected=()
for name in "${cycle[@]}"; do
    key Tab
    visited+=("$(look focus)")
    expected+=("$(spoken "$name")")
    # The box that starts with a text takes the focus with it selected: copy it.
    [[ $name == "$design_startupBox" ]] && key ctrl+c
done
check "Tab visits $(echo ${cycle[*]}) (by accessible name)" \
    "$(IFS='|'; echo "${expected[*]}")" "$(IFS='|'; echo "${visited[*]}")"
check "$design_startupBox starts with the start-up text" "$design_startupText" "$(clipboard)"

# --- translation cases, pasted, in both directions -----------------------------
# Every shared case that the clipboard can carry: not the empty text (nothing
# to paste), not a NUL.
while IFS= read -r -d '' name && IFS= read -r -d '' text && IFS= read -r -d '' mt && IFS= read -r -d '' tm; do
    offer_to_windows "$text"
    paste_into_input
    click_on cmdMT
    check "$name, Demon to Heaven" "$mt" "$(copy_output "$mt")"
    click_on cmdTM
    check "$name, Heaven to Demon" "$tm" "$(copy_output "$tm")"
done < <(/usr/bin/python3 -c '
import json, sys
for row in json.load(open(sys.argv[1])):
    if row["text"] and "\0" not in row["text"]:
        sys.stdout.write("\0".join([row["name"], row["text"], row["mt"], row["tm"]]) + "\0")
' "$here/../data/translation-cases.json")

# More lines than the input box shows: none is cut.
offer_to_windows "$(printf 'Line %d\n' $(seq 12))"
paste_into_input
click_on cmdMT
check "a twelve-line paste is kept whole" "$(printf 'gdez %d\n' $(seq 12))" "$(copy_output "$(printf 'gdez %d\n' $(seq 12))")"

# --- Alt keys ----------------------------------------------------------------------
offer_to_windows 'abc'
paste_into_input
key alt+m alt+c
check "Alt+M translates Demon to Heaven, Alt+C copies" "vst" "$(wait_clipboard "vst")"
key alt+t alt+c
check "Alt+T translates Heaven to Demon" "svu" "$(wait_clipboard "svu")"

tooltip() { # NAME: the tooltip of the control, once the pointer rests on it
    move_to $(middle "$1")
    until_true 10 eval 'look tooltip >"$work/tooltip"'
    cat "$work/tooltip"
    move_to $(picture_points | tail -1) # away, onto the picture
}
for name in "${design_controls[@]}"; do
    access_key=design_${name}_accessKey tip=design_${name}_tooltip
    [[ -n "${!access_key:-}" ]] || continue
    check "$name's tooltip tells what it does and its key, Alt+${!access_key}" "${!tip}" "$(tooltip "$name")"
done

# --- a hand-edited output box is copied as it stands -------------------------------
click_on txtOut
key ctrl+Home ctrl+shift+End
xdotool type --delay 20 'by hand'
check "a hand-edited output box is copied" "by hand" "$(copy_output "by hand")"

# --- a clipboard that another program holds open ------------------------------------
coproc holder { "$wine" "$inspect" - hold; }
pids+=("$holder_PID")
read -r _ <&"${holder[0]}"
click_on cmdCopy
until_true 20 eval 'look message >"$work/message"'
check "copying while another program holds the clipboard tells the user so, in Chinese" "$design_copyFailed" \
    "$(cat "$work/message")"
key Return
echo >&"${holder[1]}"
check "after the failure the program goes on, both texts stay, and the copy works again" "by hand" \
    "$(copy_output "by hand")"

# --- a 100,000-character paste, a picture click --------------------------------
long_paste_and_picture_checks offer_to_windows

# --- closing -----------------------------------------------------------------------
close_windows_program
check "closing the window through the window manager ends the program with status 0" 0 "$status"

# --- a denser screen: 144 dpi, one and a half times ----------------------------------
set_dpi 144
start_windows_program "$program"
check "at 144 dpi the inner area is 1.5 times as large" "$(frame 144)" "$(look frame)"
import -window "$window" "$artifacts/e2e-wine-window-144dpi.png"
close_windows_program
set_dpi 96

finish
