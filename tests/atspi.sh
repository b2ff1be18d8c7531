#!/usr/bin/env bash
# Reads and works the window as a screen reader does: over AT-SPI, on a
# private session bus with its own accessibility bus, under a window manager
# on an X server of its own. The checks themselves are in atspi.py, which reads
# what the window should be from the design.
#   atspi.sh PROGRAM ARTIFACT_DIR DESIGN_SH DESIGN_JSON
set -uo pipefail
program=$1
artifacts=$2
mkdir -p "$artifacts"
source "$3"
source "$(dirname "$0")/desktop.sh"

# The accessibility bus's launcher answers on the test's session bus; it
# starts that bus, and the bus the registry, as a desktop session does.
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 2>"$work/a11y.log" &
pids+=($!)

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_program
# The tree's states include the window's activation and the focus.
until_true 10 eval '[[ "$(xdotool getactivewindow)" == "$window" ]]'

# A hung window leaves each question unanswered until libatspi gives up; the
# script stops at the first one, and this bounds the rest.
timeout 120 /usr/bin/python3 "$(dirname "$0")/atspi.py" "$app" "$artifacts" "$4"
status=$?
((status == 124)) && echo "FAIL!  : the checks did not end within 120 s"
kill -0 "$app" 2>/dev/null || { echo "FAIL!  : the program ended"; cat "$work/program.log"; status=1; }
exit "$status"
