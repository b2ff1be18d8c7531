#!/usr/bin/env bash
# Reads and works the window as a screen reader does: over AT-SPI, on a
# private session bus with its own accessibility bus, under a window manager
# on an X server of its own. The checks themselves are in atspi.py.
#   atspi.sh PROGRAM ARTIFACT_DIR
set -uo pipefail
program=$1
artifacts=$2
mkdir -p "$artifacts"
work=$(mktemp -d)

pids=()
stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap stop_all EXIT

until_true() { # SECONDS COMMAND...
    local deadline=$((SECONDS + $1)); shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
until_true 10 test -s "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work

# The session bus, on which the accessibility bus's launcher answers; the
# launcher starts that bus, and the bus the registry, as a desktop session does.
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/dbus.log" &
pids+=($!)
until_true 10 test -s "$work/bus" || { echo "dbus-daemon did not start"; cat "$work/dbus.log"; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 2>"$work/a11y.log" &
pids+=($!)

XDG_CONFIG_HOME=$work openbox --sm-disable >"$work/wm.log" 2>&1 &
pids+=($!)
until_true 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' \
    || { echo "the window manager did not start"; exit 1; }

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app" --name '澜岳语言互译器' | head -1)
[[ -n "$window" ]] || { echo "the window did not appear"; cat "$work/program.log"; exit 1; }
# The tree's states include the window's activation and the focus.
until_true 10 eval '[[ "$(xdotool getactivewindow)" == "$window" ]]'

# A hung window leaves each question unanswered until libatspi gives up; the
# script stops at the first one, and this bounds the rest.
timeout 120 /usr/bin/python3 "$(dirname "$0")/atspi.py" "$app" "$artifacts"
status=$?
((status == 124)) && echo "FAIL!  : the checks did not end within 120 s"
kill -0 "$app" 2>/dev/null || { echo "FAIL!  : the program ended"; cat "$work/program.log"; status=1; }
exit "$status"
