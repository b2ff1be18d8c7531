# Sourced, after xserver.sh, by the tests that type through ibus: a session bus
# and an input method bus of the test's own, with ibus's settings in the
# test's folder.
#   start_ibus ENGINE...  the daemon, its settings store and these engines preloaded
#   on_ibus NAME          whether NAME is on the input method's bus
#   start_engine BUS_NAME COMMAND...  an engine's program, which takes BUS_NAME
#   choose_engine NAME    makes NAME the engine, or fails the test

# The input method's settings and what it learns from the user stay in the
# test's folder: each run starts from the same state.
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
# Its settings, as its panel reads them.
export GSETTINGS_BACKEND=keyfile
start_private_session_bus
export IBUS_ADDRESS=unix:path=$work/ibus

on_ibus() {
    dbus-send --bus="$IBUS_ADDRESS" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

start_ibus() { # ENGINE...
    local engines
    engines=$(printf '"%s",' "$@")
    mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
    printf '[desktop/ibus/general]\npreload-engines=[%s]\nengines-order=[%s]\n' "${engines%,}" "${engines%,}" \
        >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
    # The daemon starts nothing of its own (panel, emoji picker, settings
    # store): the test starts what it needs, and stops it.
    ibus-daemon --panel=disable --emoji-extension=disable --config=disable --address="$IBUS_ADDRESS" \
        >"$work/ibus.log" 2>&1 &
    pids+=($!)
    until_true 20 on_ibus org.freedesktop.IBus || { echo "ibus-daemon did not start"; cat "$work/ibus.log"; exit 1; }
    /usr/libexec/ibus-memconf >"$work/memconf.log" 2>&1 &
    pids+=($!)
    until_true 20 on_ibus org.freedesktop.IBus.Config || { echo "ibus-memconf did not start"; cat "$work/memconf.log"; exit 1; }
}

start_engine() { # BUS_NAME COMMAND...
    "${@:2}" >"$work/engine.log" 2>&1 &
    pids+=($!)
    until_true 20 on_ibus "$1" || { echo "the engine $2 did not start"; cat "$work/engine.log"; exit 1; }
}

choose_engine() { # NAME
    ibus engine "$1" 2>"$work/engine-choice.log"
    [[ "$(ibus engine 2>/dev/null)" == "$1" ]] || { echo "the engine $1 was not chosen"; cat "$work/engine-choice.log"; exit 1; }
}
