#!/usr/bin/env bash
# Reads and works the window as a screen reader does: over AT-SPI, on a
# private session bus with its own accessibility bus, under a window manager
# on an X server of its own. The checks themselves are in atspi.py.
#   atspi.sh PROGRAM ARTIFACT_DIR
set -uo pipefail
program=$1
artifacts=$2
mkdir -p "$artifacts"
source "$(dirname "$0")/desktop.sh"

# The accessibility bus's launcher answers on the test's session bus; it
# starts that bus, and the bus the registry, as a desktop session does.
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 2>"$work/a11y.log" &
pids+=($!)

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
