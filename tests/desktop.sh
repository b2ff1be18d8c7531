# Sourced by the end-to-end tests: an X server and a window manager of the
# test's own, and a user's hands (xdotool) and clipboard (xclip) on them.
# What is started here, or added to pids, is stopped by process id at the end.
work=$(mktemp -d)

pids=()
stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap stop_all EXIT
# Stopped from outside (a time-out), the test still stops what it started.
trap 'exit 1' TERM INT

source "$(dirname "${BASH_SOURCE[0]}")/check.sh"

# until SECONDS COMMAND...: polls a command until it succeeds.
until_true() {
    local deadline=$((SECONDS + $1)); shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

# An X server on a free display, which it picks and reports itself.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
until_true 10 test -s "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work

XDG_CONFIG_HOME=$work openbox --sm-disable >"$work/wm.log" 2>&1 &
pids+=($!)
until_true 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' \
    || { echo "the window manager did not start"; exit 1; }

# Clicks at a pixel of the inner area of $window, whose X window begins
# $inner_x, $inner_y pixels left of and above it where the program draws its
# own frame.
inner_x=0 inner_y=0
click() { xdotool mousemove --window "$window" $(($1 + inner_x)) $(($2 + inner_y)) click 1; }
key() { xdotool key --clearmodifiers "$@"; }

# The clipboard as another program reads it, after the program has had time to
# answer; prints a marker when nobody offers a text.
# A reader gives up after a while: a transfer cut off by a change of owner
# would otherwise leave it waiting for ever.
read_clipboard() { timeout 20 xclip -selection clipboard -o -t "${1:-UTF8_STRING}" 2>/dev/null; }
clipboard() { read_clipboard || printf '<no text offered>'; }
clipboard_is() { [[ "$(read_clipboard)" == "$1" ]]; }
wait_clipboard() { until_true 5 clipboard_is "$1"; clipboard; }
# Puts a text on the clipboard from another program, which holds it until the
# clipboard is taken over.
offer() {
    printf %s "$1" | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
    pids+=($!)
    until_true 5 clipboard_is "$1"
}
