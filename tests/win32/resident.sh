#!/usr/bin/env bash
# The Windows program's resident mode under Wine, on an X server of the test's
# own, driven as a user drives it: text selected with real keys in Wine's
# notepad and in a plain edit control, the global keys pressed with xdotool,
# the panel read and its buttons found through the Windows inspector, the
# texts and the clipboard read back. Wine delivers a global key only while
# one of its windows has the focus: the programs in front are Wine's.
#   resident.sh PROGRAM INSPECT WINE_PREFIX ARTIFACT_DIR DESIGN_SH
set -uo pipefail
program=$1 inspect=$2 WINE_PREFIX=$3 artifacts=$4
mkdir -p "$artifacts"
here=$(dirname "$0")
source "$5"
source "$here/../desktop.sh"
source "$here/wine.sh"
export LANG=C.UTF-8 # Wine opens 澜岳对译.exe through the locale

look() { "$wine" "$inspect" "$@" | tr -d '\r'; }
# The panel as the inspector reads it: its text, and where its buttons are.
panel_lines() { look - panel >"$work/panel"; }
panel_text() { until_true "${1:-10}" panel_lines && grep -v '^button ' "$work/panel" || echo "no panel"; }
panel_buttons() { sed -n 's/^button \(.*\) [0-9]* [0-9]*$/\1/p' "$work/panel" | xargs; }
click_button() { xdotool mousemove $(sed -n "s/^button $1[^ ]* \([0-9]*\) \([0-9]*\)$/\1 \2/p" "$work/panel") click 1; }
no_panel() { [[ "$(look - panel)" == "no panel" ]]; }
panel_closed() { until_true 10 no_panel && echo closed || echo open; }

windows_clipboard_is() { [[ "$(look - clipboard)" == "$1" ]]; }
# The user's clipboard: a text another program offers, which Windows programs see.
# Offered again where Wine, busy with a long text, lets the first offer pass.
user_clipboard() {
    local attempt
    for attempt in 1 2 3; do
        offer "$1"
        until_true 10 windows_clipboard_is "$1" && return
    done
    echo "the clipboard did not take the test's text"
}
# A text typed into the program in front through the clipboard, then selected whole.
put_text() { user_clipboard "$1" && key ctrl+Home ctrl+shift+End ctrl+v ctrl+Home ctrl+shift+End; }
select_all() { key ctrl+Home ctrl+shift+End; }
text_of() { look "$1" text; }
front() { look - foreground; }

caption_of() { local caption=design_$1_caption; echo "${!caption}"; }
global_key() { local key=design_$1_globalKey; echo "${!key}" | tr 'A-Z' 'a-z'; }
mt_key=$(global_key cmdMT) tm_key=$(global_key cmdTM)
copy_key=alt+$(echo "$design_cmdCopy_accessKey" | tr 'A-Z' 'a-z') replace_key=alt+$(echo "$design_replaceKey" | tr 'A-Z' 'a-z')
hint() { echo "${design_accessKeyHint/\{key\}/$1}"; }
buttons="$(caption_of cmdCopy)$(hint "$design_cmdCopy_accessKey") $design_replaceCaption$(hint "$design_replaceKey")"

sample=$design_startupText sample_mt=$(startup_translation mt) sample_tm=$(startup_translation tm)

# --- the programs in front: Wine's notepad and a plain edit control ---------------
start_fixture() { # WHAT TITLE: one of the inspector's stand-in programs
    "$wine" "$inspect" - "$1" >/dev/null 2>&1 &
    pids+=($!)
    timeout 30 xdotool search --sync --onlyvisible --name "^$2\$" | head -1
}
"$wine" notepad >"$work/notepad.log" 2>&1 &
pids+=($!)
notepad=$(timeout 30 xdotool search --sync --onlyvisible --class notepad | head -1)
[[ -n "$notepad" ]] || { echo "notepad did not start"; exit 1; }
notepad_title=$(xdotool getwindowname "$notepad")
editor=$(start_fixture editor 编辑框)

"$wine" "$program" --resident >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
until_true 30 eval '"$wine" "$inspect" - balloon >/dev/null; xdotool search --name "^$design_residentName\$" >/dev/null' ||
    { echo "the resident program did not start"; cat "$work/program.log"; exit 1; }
check "started with --resident, the window stays hidden" "" "$(xdotool search --onlyvisible --name "^$design_title\$")"

# --- a key, the panel, 替换: in notepad, then in a plain edit control ----------------
for target in notepad editor; do
    window=${!target} title=$notepad_title
    [[ $target == editor ]] && title=编辑框
    xdotool windowactivate --sync "$window"
    put_text "$sample"
    user_clipboard "the user's own text"
    focus=$(xdotool getwindowfocus)
    key "$mt_key"
    check "$target: $mt_key shows the selection's translation, Demon to Heaven" "$sample_mt" "$(panel_text)"
    check "$target: ... with 复制 and 替换 and their keys" "$buttons" "$(panel_buttons)"
    check "$target: ... keeps the focus in the program (Windows)" "$title" "$(front)"
    check "$target: ... keeps the focus in the program (X)" "$focus" "$(xdotool getwindowfocus)"
    check "$target: ... and the user's clipboard" "the user's own text" "$(look - clipboard)"
    import -window root "$artifacts/resident-panel-$target.png" 2>/dev/null
    click_button "$design_replaceCaption"
    check "$target: 替换 closes the panel" closed "$(panel_closed)"
    until_true 10 eval '[[ "$(text_of "$title")" == "$sample_mt" ]]'
    check "$target: ... and replaces the selection with the translation" "$sample_mt" "$(text_of "$title")"
    check "$target: ... and puts the user's clipboard back" "the user's own text" "$(look - clipboard)"
    check "$target: ... which other programs read too" "the user's own text" "$(clipboard)"
    check "$target: ... and the focus stays in the program" "$title" "$(front)"

    # The other direction, and the buttons' keys.
    put_text "$sample"
    user_clipboard "the user's own text"
    key "$tm_key"
    check "$target: $tm_key translates Heaven to Demon" "$sample_tm" "$(panel_text)"
    key "$replace_key"
    check "$target: $replace_key closes the panel" closed "$(panel_closed)"
    until_true 10 eval '[[ "$(text_of "$title")" == "$sample_tm" ]]'
    check "$target: ... and replaces, as 替换 does" "$sample_tm" "$(text_of "$title")"
    check "$target: ... and puts the user's clipboard back" "the user's own text" "$(look - clipboard)"
done

# --- closing, 复制, and a picture on the clipboard -----------------------------------
window=$notepad title=$notepad_title
xdotool windowactivate --sync "$window"
put_text "$sample"
user_clipboard "the user's own text"
key "$mt_key"
panel_text >/dev/null
key Escape
check "Esc closes the panel" closed "$(panel_closed)"
check "... and changes nothing in the program" "$sample" "$(text_of "$title")"
key "$mt_key"
panel_text >/dev/null
xdotool mousemove --window "$window" 400 400 click 1
check "a click elsewhere closes the panel" closed "$(panel_closed)"
select_all
key "$mt_key"
panel_text >/dev/null
click_button "$(caption_of cmdCopy)"
check "复制 closes the panel" closed "$(panel_closed)"
check "... and leaves the translation on the clipboard" "$sample_mt" "$(look - clipboard)"
check "... and changes nothing in the program" "$sample" "$(text_of "$title")"
key "$mt_key"
panel_text >/dev/null
key "$copy_key"
check "$copy_key copies, as 复制 does" "$sample_mt" "$(until_true 10 windows_clipboard_is "$sample_mt"; look - clipboard)"

look - put-image
picture=$(look - image)
key "$mt_key"
check "with a picture on the clipboard, the key still translates" "$sample_mt" "$(panel_text)"
check "... and the picture is on the clipboard again" "$picture" "$(look - image)"
click_button "$design_replaceCaption"
until_true 10 eval '[[ "$(text_of "$title")" == "$sample_mt" ]]'
check "... 替换 replaces" "$sample_mt" "$(text_of "$title")"
check "... and puts the picture back too" "$picture" "$(look - image)"

# --- what cannot be translated: a message in the panel, the clipboard unchanged ------
refused() { # NAME MESSAGE: after the key, in the program in front
    key "$mt_key"
    check "$1: the panel says so" "$2" "$(panel_text 60)"
    check "$1: ... with no button" "" "$(panel_buttons)"
    check "$1: ... and the user's clipboard is unchanged" "the user's own text" "$(look - clipboard)"
    key Escape
    until_true 5 no_panel
}
user_clipboard "the user's own text"
key ctrl+End
refused "nothing selected" "$design_noSelection"

painter=$(start_fixture painter 图片)
xdotool windowactivate --sync "$painter"
refused "a program that copies a picture" "$design_selectionNotText"
deaf=$(start_fixture deaf 不应答)
xdotool windowactivate --sync "$deaf"
refused "a program that never answers Ctrl+C" "$design_selectionNoAnswer"
# It would go on not answering, Esc included, and hold up what Windows
# sends every program: it ends here.
kill "$(xdotool getwindowpid "$deaf")"
xdotool windowactivate --sync "$notepad"
key Escape
until_true 10 no_panel

coproc holder { "$wine" "$inspect" - hold; }
pids+=("$holder_PID")
read -r _ <&"${holder[0]}"
xdotool windowactivate --sync "$notepad"
select_all
key "$mt_key"
check "a clipboard another program holds open: the panel says so" "$design_clipboardBusy" "$(panel_text)"
echo >&"${holder[1]}"
key Escape
until_true 10 no_panel
check "... and the program is unchanged" "$sample_mt" "$(text_of "$notepad_title")"
check "... and the user's clipboard too" "the user's own text" "$(look - clipboard)"

# --- the notification area: its menu, a second start, a key another program holds ---
tray=$(xdotool search --onlyvisible --name 'Wine System Tray' | head -1)
# Wine's tray opens at the top left, where notepad covers it: moved clear
# of the programs' windows, below and right of them.
xdotool windowmove --sync "$tray" 800 700
menu_is() { [[ "$(look - menu)" == "$1" ]]; }
menu_open() { [[ "$(look - menu)" != "no menu" ]]; }
# The icon's menu is clicked, not driven by keys: Wine gives no keyboard
# focus to a program whose only windows are hidden. Its items are rows of
# equal height in a 3-pixel frame, with a 9-pixel separator before the last.
choose() { # N: the icon's menu's Nth item, of 3
    local left top width height row try
    # The tray may hold more icons than ours: each place is tried in turn.
    local width x
    width=$(xdotool getwindowgeometry "$tray" | sed -n 's/ *Geometry: \([0-9]*\)x.*/\1/p')
    for try in 1 2; do
        for ((x = 8; x < ${width:-16}; x += 20)); do
            xdotool windowraise "$tray" mousemove --window "$tray" "$x" 8 click 3 # above notepad
            until_true 4 menu_open && break 2
        done
    done
    if ! menu_open; then
        check "the notification area's icon opens its menu" "a menu" "no menu"
        echo "   the tray: $(xdotool getwindowgeometry "$tray" | xargs); at the pointer: $(xdotool getmouselocation)"
        import -window root "$artifacts/resident-no-menu.png" 2>/dev/null
        return 1
    fi
    read -r left top width height < <(look - menu)
    row=$(((height - 6 - 9) / 3))
    if (($1 < 3)); then
        xdotool mousemove $((left + width / 2)) $((top + 3 + row * ($1 - 1) + row / 2)) click 1
    else
        xdotool mousemove $((left + width / 2)) $((top + height - 3 - row / 2)) click 1
    fi
    until_true 10 menu_is "no menu"
}
shown_window() { xdotool search --onlyvisible --name "^$design_title\$" | head -1; }
choose 1 # 显示窗口
until_true 10 eval '[[ -n "$(shown_window)" ]]'
window=$(shown_window)
check "$design_trayShowWindow shows the window" "_NET_WM_NAME(UTF8_STRING) = \"$design_title\"" \
    "$(xprop -id "$window" _NET_WM_NAME 2>&1)"
wmctrl -i -c "$window"
until_true 10 eval '[[ -z "$(shown_window)" ]]'
check "closing the window hides it, and the program runs on" "hidden, running" \
    "$([[ -z "$(shown_window)" ]] && kill -0 "$app" 2>/dev/null && echo "hidden, running")"
"$wine" "$program" --resident
check "a second start ends at once, with status 0" 0 "$?"
check "... and shows the first one's window" yes "$(until_true 10 eval '[[ -n "$(shown_window)" ]]' && echo yes)"
wmctrl -i -c "$(shown_window)"

command="\"$("$wine" winepath -w "$(realpath "$program")" | tr -d '\r')\" --resident"
choose 2 # 开机启动
check "$design_trayAutostart starts the resident mode at login" "$command" "$(look lanyue run)"
choose 2
check "... and, chosen again, no longer" "" "$(look lanyue run)"

choose 3 # 退出
until_true 20 eval '! kill -0 $app 2>/dev/null'
wait "$app"
check "$design_trayQuit ends the program with status 0" 0 "$?"

coproc key_holder { "$wine" "$inspect" "${design_cmdTM_globalKey: -1}" hold-key; }
pids+=("$key_holder_PID")
read -r _ <&"${key_holder[0]}"
"$wine" "$program" --resident >"$work/program.log" 2>&1 &
pids+=($!)
taken=${design_keyTaken//\{key\}/$design_cmdTM_globalKey}
check "a global key another program holds: the notification area says which, once" \
    "${taken//\{caption\}/$design_cmdTM_caption}" "$(until_true 30 eval 'look - balloon >"$work/balloon"'; cat "$work/balloon")"

# A selection of twice as many characters as the panel translates, in one
# line. (Wine's edit control takes longer than the key waits, half a second,
# to copy a megabyte.) Last, since Wine, redrawing the line, is slow to
# answer anything else for a while, the notification area's menu included.
large=$(head -c $((2 * design_selectionLimit)) /dev/zero | tr '\0' a)
xdotool windowactivate --sync "$editor"
put_text "$large"
user_clipboard "the user's own text"
message=${design_selectionTooLarge//\{count\}/${#large}}
refused "twice the characters the panel translates" "${message//\{limit\}/$design_selectionLimit}"

finish
