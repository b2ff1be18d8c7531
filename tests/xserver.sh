# Sourced by the tests that need an X server: one of the test's own, on a
# free display. What is started here, or added to pids, is stopped by process
# id at the end.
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

# A session bus of the test's own, as every desktop session has: window
# managers and input methods read their settings over it, and a bus left in
# the caller's environment must not be the one they find.
start_session_bus() { # DBUS-DAEMON-OPTIONS...
    dbus-daemon "$@" --nofork --print-address=3 3>"$work/bus" 2>"$work/dbus.log" &
    pids+=($!)
    until_true 10 test -s "$work/bus" || { echo "dbus-daemon did not start"; cat "$work/dbus.log"; exit 1; }
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
    rm "$work/bus"
}
start_session_bus --session
# A session bus that starts no services of its own, for the tests whose
# daemons would otherwise be started by the bus: what runs is what the test starts.
start_private_session_bus() {
    printf '<busconfig><type>session</type><listen>unix:dir=%s</listen><policy context="default">%s</policy></busconfig>' \
        "$work" '<allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/>' >"$work/session.conf"
    start_session_bus --config-file="$work/session.conf"
}
