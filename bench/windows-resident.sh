#!/usr/bin/env bash
# The resident mode's global key under Wine: the time from the key press in
# Wine's notepad, with a line selected, to the panel with its translation on
# the screen, against a minimal program's that only shows a window on the same
# key; both by one wineserver on one X server, the median of ROUNDS presses.
#   bench/windows-resident.sh [ROUNDS]   (default 20)
# Installs what it needs when missing, and builds the mingw preset.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}
build=build-mingw
export LANG=C.UTF-8

./dev install-missing cmake ninja-build g++ g++-mingw-w64-x86-64-posix nsis imagemagick python3 \
    doctest-dev wine64 xvfb openbox xdotool xclip x11-utils dbus fonts-arphic-uming
cmake --preset mingw >/dev/null
cmake --build --preset mingw --target lanyue-windows >/dev/null
program=$build/win32/澜岳对译.exe

bin=$build/bench-windows
mkdir -p "$bin"
x86_64-w64-mingw32-g++-posix -O2 -std=c++20 -static -municode -mwindows -s \
    -o "$bin/minimal-panel.exe" bench/minimal_windows_panel.cpp

WINE_PREFIX=$bin/wine-prefix
source build-mingw/design/design.sh
source tests/desktop.sh
source tests/win32/wine.sh
set +e

"$wine" notepad >/dev/null 2>&1 &
pids+=($!)
notepad=$(timeout 30 xdotool search --sync --onlyvisible --class notepad | head -1)
xdotool windowactivate --sync "$notepad"
printf 'XiNan DianXin RanShao Zhi Di LiaoChuan' | xclip -selection clipboard -i
key ctrl+v

now() { date +%s%N; }
shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# press NAME: milliseconds from the key to the window NAME on the screen.
press() {
    local start
    key ctrl+Home shift+End
    start=$(now)
    key ctrl+alt+m
    until shown "$1"; do :; done
    echo $((($(now) - start) / 1000000))
}
measure() { # WINDOW CLOSE-KEY PROGRAM [ARGUMENT...]: ROUNDS presses, one time a line
    local window=$1 close=$2
    shift 2
    "$wine" "$@" >/dev/null 2>&1 &
    local started=$!
    sleep 3 # its start is not what is measured
    xdotool windowactivate --sync "$notepad"
    for _ in $(seq "$rounds"); do
        press "$window"
        key "$close"
        until ! shown "$window"; do :; done
    done
    kill "$started"
    wait "$started" 2>/dev/null
}
measure "minimal panel" ctrl+alt+m "$bin/minimal-panel.exe" >"$work/minimal.runs"
measure "$design_residentName" Escape "$program" --resident >"$work/lanyue.runs"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ours=$(median <"$work/lanyue.runs") minimal=$(median <"$work/minimal.runs")
printf '| %-52s | %9s | %s |\n' "key to panel on screen ÷ minimal key-to-window program's" \
    "$(awk -v a="$ours" -v b="$minimal" 'BEGIN { printf "%.2f", a / b }')" \
    "ours $ours ms, minimal $minimal ms (medians of $rounds)"
