#!/usr/bin/env bash
# The translating input methods as a user types with them, through an input
# method framework on an X server, session bus, daemon and settings of the
# test's own: fcitx5 with its m17n engine into the window's txtIn, through
# Qt's fcitx5 module; or ibus with its m17n engine into txtIn and into a GTK
# text box. The keys are pressed with xdotool, the Chinese is pasted, and the
# text typed is read back through the clipboard (Ctrl+A, Ctrl+C, which pass
# the input method) and compared with what the window's own button makes of
# the same text.
#   translating-input-methods.sh fcitx5|ibus PROGRAM ARTIFACT_DIR DESIGN_SH M17N_DIR NAME BUTTON [NAME BUTTON]...
# M17N_DIR is the build's m17n folder: the input methods read are the build's,
# not those installed. Each NAME is an input method there, BUTTON the button
# whose translation it types.
set -uo pipefail
framework=$1 program=$2 artifacts=$3
mkdir -p "$artifacts"
source "$4"
export M17NDIR=$5
shift 5
input_methods=("$@")
source "$(dirname "$0")/desktop.sh"

# What is typed: letters small and capital, a mistake taken back with
# Backspace, digits, punctuation and spaces; then the Chinese, pasted.
keys=(type "XiNan DianXinq" key BackSpace type " 123, ")
chinese="天族!"
typed_text="XiNan DianXin 123, $chinese"

case $framework in
ibus)
    source "$(dirname "$0")/ibus.sh"
    engines=()
    for ((i = 0; i < ${#input_methods[@]}; i += 2)); do engines+=("m17n:zh:${input_methods[i]}"); done
    start_ibus "${engines[@]}"
    start_engine org.freedesktop.IBus.M17N /usr/libexec/ibus-engine-m17n --ibus
    choose() { choose_engine "m17n:zh:$1"; }
    export QT_IM_MODULE=ibus GTK_IM_MODULE=ibus
    ;;
fcitx5)
    export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
    start_private_session_bus
    # Its settings: the keyboard, then the input methods, in one group.
    mkdir -p "$XDG_CONFIG_HOME/fcitx5"
    {
        printf '[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=keyboard-us\n\n'
        printf '[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n'
        for ((i = 0; i < ${#input_methods[@]}; i += 2)); do
            printf '[Groups/0/Items/%d]\nName=m17n_zh_%s\nLayout=\n\n' $((i / 2 + 1)) "${input_methods[i]}"
        done
        printf '[GroupOrder]\n0=Default\n'
    } >"$XDG_CONFIG_HOME/fcitx5/profile"
    # The daemon with only what the test needs: its bus, the frontend Qt's
    # module speaks to, the X server, the keyboard, the m17n engine and the panel.
    fcitx5 --disable=all --enable=dbus,dbusfrontend,xcb,keyboard,m17n,classicui >"$work/fcitx5.log" 2>&1 &
    pids+=($!)
    on_session_bus() {
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
    }
    until_true 20 on_session_bus org.fcitx.Fcitx5 || { echo "fcitx5 did not start"; cat "$work/fcitx5.log"; exit 1; }
    # The input method of the box that has the focus.
    current_is() { [[ "$(fcitx5-remote -n)" == "$1" ]]; }
    choose() {
        fcitx5-remote -s "m17n_zh_$1"
        until_true 5 current_is "m17n_zh_$1" \
            || { echo "fcitx5 did not choose m17n_zh_$1 (current: $(fcitx5-remote -n))"; cat "$work/fcitx5.log"; exit 1; }
    }
    export QT_IM_MODULE=fcitx
    ;;
esac

start_program
until_true 10 eval '[[ "$(xdotool getactivewindow)" == "$window" ]]'

# The clipboard's text once the program focused has copied all of its box.
copied() { # EXPECTED
    key ctrl+a ctrl+c
    wait_clipboard "$1"
}
# The window's translation of TEXT through BUTTON, as cmdCopy copies it.
window_translation() { # TEXT BUTTON
    offer "$1"
    click_on txtIn
    key ctrl+a ctrl+v
    click_on "$2"
    click_on cmdCopy
    until_true 5 eval '! clipboard_is "$1"'
    clipboard
}
# Types into the box that has the focus, emptied first.
type_text() {
    key ctrl+a BackSpace
    local i
    for ((i = 0; i < ${#keys[@]}; i += 2)); do xdotool "${keys[i]}" --delay 80 "${keys[i + 1]}"; done
    offer "$chinese"
    key ctrl+v
}

if [[ $framework == ibus ]]; then
    /usr/bin/python3 "$(dirname "$0")/gtk-text-box.py" "GTK 文本框" >"$work/gtk.log" 2>&1 &
    pids+=($!)
    gtk_window=$(timeout 20 xdotool search --sync --onlyvisible --pid $! --name "GTK 文本框" | head -1)
    [[ -n "$gtk_window" ]] || { echo "the GTK window did not appear"; cat "$work/gtk.log"; exit 1; }
fi

for ((i = 0; i < ${#input_methods[@]}; i += 2)); do
    name=${input_methods[i]} button=${input_methods[i + 1]}
    xdotool windowactivate --sync "$window"
    expected=$(window_translation "$typed_text" "$button")
    click_on txtIn
    choose "$name"
    type_text
    check "$framework, $name: typed into txtIn, as $button translates it" "$expected" "$(copied "$expected")"
    import -window "$window" "$artifacts/translating-input-method-$framework-$name.png"
    if [[ $framework == ibus ]]; then
        xdotool windowactivate --sync "$gtk_window"
        xdotool mousemove --window "$gtk_window" 100 30 click 1
        choose "$name"
        type_text
        check "$framework, $name: typed into a GTK text box, as $button translates it" "$expected" "$(copied "$expected")"
    fi
done

finish
