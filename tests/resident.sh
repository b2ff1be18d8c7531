#!/usr/bin/env bash
# The resident window (lanyue --resident) as a user meets it, on an X server
# of its own under openbox, with a notification area (trayer) and the
# accessibility bus, from which the panel is read: a global key over a GTK
# text box, a Qt line edit and an xterm. The checks are in resident.py.
#   resident.sh PROGRAM QT_LINE_EDIT ARTIFACT_DIR DESIGN_JSON
set -uo pipefail
mkdir -p "$3"
source "$(dirname "$0")/xserver.sh"
XDG_CONFIG_HOME=$work openbox --sm-disable >"$work/wm.log" 2>&1 &
pids+=($!)
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 2>"$work/a11y.log" &
pids+=($!)
# The notification area, where the resident window's icon and messages are.
trayer --edge bottom --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
pids+=($!)
# The menu item 开机启动 writes into the test's own configuration folder.
export XDG_CONFIG_HOME=$work/config
timeout 240 /usr/bin/python3 "$(dirname "$0")/resident.py" "$1" "$2" "$3" "$4" "$work"
status=$?
((status == 124)) && echo "FAIL!  : the checks did not end within 240 s"
exit "$status"
