# Sourced, after the design's values (design.sh), by the end-to-end tests: an
# X server and a window manager of the test's own, and a user's hands
# (xdotool) and clipboard (xclip) on them.
source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"
source "$(dirname "${BASH_SOURCE[0]}")/window.sh"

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
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app" --name "$design_title" | head -1)
    [[ -n "$window" ]] || { echo "the window did not appear"; cat "$work/program.log"; exit 1; }
}

# Moves the pointer to a pixel of the inner area of $window, whose X window
# begins $inner_x, $inner_y pixels left of and above it where the program
# draws its own frame, and runs the xdotool commands that follow there; clicks
# there, with the left button unless told another.
inner_x=0 inner_y=0
move_to() { xdotool mousemove --window "$window" $(($1 + inner_x)) $(($2 + inner_y)) "${@:3}"; } # X Y [COMMAND...]
click() { move_to "$1" "$2" click "${3:-1}"; } # X Y [BUTTON]
click_on() { click $(middle "$1") "${2:-1}"; } # NAME [BUTTON]: at the control's middle
key() { xdotool key --clearmodifiers "$@"; }
# Two points of the picture that no other control covers: halfway into the
# margin left of every control, and into the corner right of and below them.
picture_points() {
    local name kind place rect left=$design_clientWidth right=0 bottom=0
    for name in "${design_controls[@]}"; do
        kind=design_${name}_kind place=design_${name}_rect[@]
        [[ ${!kind} == PicturePanel || ${!kind} == Image ]] && continue
        rect=(${!place})
        left=$((rect[0] < left ? rect[0] : left))
        right=$((rect[0] + rect[2] > right ? rect[0] + rect[2] : right))
        bottom=$((rect[1] + rect[3] > bottom ? rect[1] + rect[3] : bottom))
    done
    echo "$(pixels $((left / 2))) $(pixels $((design_clientHeight / 2)))"
    echo "$(pixels $(((right + design_clientWidth) / 2))) $(pixels $(((bottom + design_clientHeight) / 2)))"
}

# The controls' names by their Tab order, from the first focus round to it.
tab_cycle_names() {
    local name names=() ordered
    for name in "${design_controls[@]}"; do
        local index=design_${name}_tabIndex kind=design_${name}_kind
        [[ -n "${!index:-}" && ${!kind} != Label ]] && names+=("${!index} $name")
    done
    ordered=$(printf '%s\n' "${names[@]}" | sort -n | cut -d' ' -f2)
    # After the first focus, then from the start up to and with it.
    { sed -n "/^$design_firstFocus\$/,\$p" <<<"$ordered" | tail -n +2; sed -n "0,/^$design_firstFocus\$/p" <<<"$ordered"; }
}
# The keys that move the focus from control FROM to control TO the shorter way
# round the Tab cycle: Tab forwards, shift+Tab back.
focus_keys() { # FROM TO
    local cycle i from to forward
    mapfile -t cycle < <(tab_cycle_names)
    for i in "${!cycle[@]}"; do
        [[ ${cycle[i]} == "$1" ]] && from=$i
        [[ ${cycle[i]} == "$2" ]] && to=$i
    done
    forward=$(((to - from + ${#cycle[@]}) % ${#cycle[@]}))
    if ((forward <= ${#cycle[@]} - forward)); then
        for ((i = 0; i < forward; i++)); do echo -n "Tab "; done
    else
        for ((i = forward; i < ${#cycle[@]}; i++)); do echo -n "shift+Tab "; done
    fi
}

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
# paste_into_input and copy_output, and OFFER, which puts another
# program's text where the program can paste it: a 100,000-character paste
# translated and copied whole, then clicks on the picture that change nothing.
long_paste_and_picture_checks() { # OFFER
    local long_in long_out
    long_in=$(printf 'Abc天%.0s' $(seq 25000))
    long_out=$(printf 'vst天%.0s' $(seq 25000))
    "$1" "$long_in"
    paste_into_input
    click_on cmdMT
    copy_output "$long_out" >"$work/long"
    check "a 100,000-character paste is translated and copied whole" "$long_out" "$(cat "$work/long")"

    local x y
    while read -r x y; do click "$x" "$y"; done < <(picture_points)
    copy_output "$long_out" >/dev/null
    check "a picture click changes no text and the program goes on" "running, unchanged" \
        "$(kill -0 "$app" 2>/dev/null && [[ "$(clipboard)" == "$long_out" ]] && echo "running, unchanged")"
}
