# Sourced after desktop.sh by the tests that run Windows programs: a Wine
# prefix of the test's own (kept in the build tree, made once) and a
# wineserver for it that the test starts and stops itself.
#   WINE_PREFIX  the prefix's folder
export WINEPREFIX=$(realpath -m "$WINE_PREFIX") WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64 # where Debian's wine64 package puts it, outside PATH
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -f -p >"$work/wineserver.log" 2>&1 &
pids+=($!)
# Wine's own services (explorer, winedevice, …) belong to this server; they
# end with it, before the rest.
stop_wine() {
    /usr/lib/wine/wineserver -k 2>/dev/null
    stop_all
}
trap stop_wine EXIT
if [[ ! -e $WINEPREFIX/created ]]; then
    "$wine" wineboot -i >"$work/wineboot.log" 2>&1 || { echo "could not make the Wine prefix"; cat "$work/wineboot.log"; exit 1; }
    # Wine's own caption and dialog face has no Chinese letters; a Song face
    # stands in, as "宋体" does on a Chinese Windows.
    "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Tahoma /d 'AR PL UMing CN' /f >/dev/null
    touch "$WINEPREFIX/created"
fi

# start_windows_program EXE: starts the program and waits for its window, which
# it activates as a user's click would.
app= window=
start_windows_program() {
    "$wine" "$1" >"$work/program.log" 2>&1 &
    app=$!
    pids+=("$app")
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "$title" | head -1)
    [[ -n "$window" ]] || { echo "the window did not appear"; cat "$work/program.log"; exit 1; }
    xdotool windowactivate --sync "$window" 2>/dev/null
}

# close_windows_program: closes the window through the window manager and
# sets status to the program's exit status, or "running".
close_windows_program() {
    wmctrl -i -c "$window"
    if until_true 20 eval '! kill -0 $app 2>/dev/null'; then
        wait "$app"
        status=$?
    else
        status=running
    fi
}
