# Sourced by the end-to-end tests: an X server and a window manager of the
# test's own, and a user's hands (xdotool) and clipboard (xclip) on them.
source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"

# The window managers a frame is checked under; a test runs under openbox
# unless it changes to another.
wm=
start_wm() { # NAME
    case $1 in
    openbox) XDG_CONFIG_HOME=$work openbox --sm-disable >"$work/wm.log" 2>&1 & ;;
    xfwm4) XDG_CONFIG_HOME=$work xfwm4 --compositor=off --sm-client-disable >"$work/wm.log" 2>&1 & ;;
    metacity) GSETTINGS_BACKEND=memory metacity --sm-disable >"$work/wm.log" 2>&1 & ;;
    esac
    wm=$!
    pids+=("$wm")
    until_true 10 wm_is "$1" || { echo "$1 did not start"; cat "$work/wm.log"; exit 1; }
}
# The window manager's check window names it; the root's pointer to that
# window outlives the window manager.
wm_is() { # NAME
    local check_window
    check_window=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# //p')
    [[ -n "$check_window" ]] && xprop -id "$check_window" -notype _NET_WM_NAME 2>/dev/null | grep -qi "\"$1\""
}
stop_wm() {
    kill "$wm"; wait "$wm" 2>/dev/null
}
start_wm openbox

# Starts $program and waits for its window.
app=
start_program() {
    "$program" >"$work/program.log" 2>&1 &
    app=$!
    pids+=("$app")
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app" --name '澜岳语言互译器' | head -1)
    [[ -n "$window" ]] || { echo "the window did not appear"; cat "$work/program.log"; exit 1; }
}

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

# Checks that both windows' tests make, through the test's own
# paste_into_input, copy_output and $mt_x, and OFFER, which puts another
# program's text where the program can paste it: a 100,000-character paste
# translated and copied whole, then clicks on the picture that change nothing.
long_paste_and_picture_checks() { # OFFER
    local long_in long_out
    long_in=$(printf 'Abc天%.0s' $(seq 25000))
    long_out=$(printf 'vst天%.0s' $(seq 25000))
    "$1" "$long_in"
    paste_into_input
    click $mt_x 120
    copy_output "$long_out" >"$work/long"
    check "a 100,000-character paste is translated and copied whole" "$long_out" "$(cat "$work/long")"

    click 10 200
    click 500 340
    copy_output "$long_out" >/dev/null
    check "a picture click changes no text and the program goes on" "running, unchanged" \
        "$(kill -0 "$app" 2>/dev/null && [[ "$(clipboard)" == "$long_out" ]] && echo "running, unchanged")"
}
