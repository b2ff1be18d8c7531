#!/bin/bash
# Runs a program on an X server of its own, with a session bus of its own:
# on-x-server.sh PROGRAM [ARGUMENTS...]. Qt picks its X11 platform there,
# with the key bindings of X11 desktops.
source "$(dirname "$0")/xserver.sh"
"$@"
