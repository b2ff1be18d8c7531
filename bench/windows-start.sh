#!/usr/bin/env bash
# The Windows window under Wine: its program file's size, and its start to the
# window mapped and first drawn against a minimal Windows-API window's, both
# started alternately by one wineserver on one X server.
#   bench/windows-start.sh [ROUNDS]   (default 9)
# Installs what it needs when missing, and builds the mingw preset.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-9}
build=build-mingw
program=$build/win32/shipped/lanyue.exe # stripped, as the installer ships it

./dev install-missing cmake ninja-build g++ g++-mingw-w64-x86-64-posix nsis imagemagick python3 \
    doctest-dev libxcb1-dev libxcb-damage0-dev wine64 xvfb openbox xdotool xclip x11-utils dbus fonts-arphic-uming
cmake --preset mingw >/dev/null
cmake --build --preset mingw >/dev/null

bin=$build/bench-windows
mkdir -p "$bin"
g++ -O2 -std=c++20 -o "$bin/window_start" bench/window_start.cpp -lxcb -lxcb-damage
x86_64-w64-mingw32-g++-posix -O2 -std=c++20 -static -municode -mwindows -s \
    -o "$bin/minimal.exe" bench/minimal_windows_window.cpp

WINE_PREFIX=$bin/wine-prefix
source tests/desktop.sh
source tests/win32/wine.sh

for _ in $(seq "$rounds"); do
    "$bin/window_start" "$wine" "$bin/minimal.exe" >>"$work/minimal.runs"
    "$bin/window_start" "$wine" "$program" >>"$work/lanyue.runs"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for runs in minimal lanyue; do
    read -r "mapped_$runs" < <(cut -d' ' -f1 "$work/$runs.runs" | median)
    read -r "painted_$runs" < <(cut -d' ' -f2 "$work/$runs.runs" | median)
done
printf '| %-52s | %9s | %s |\n' \
    "program file, stripped, picture included" "$(stat -c %s "$program") B" "at most 1 MB" \
    "start to mapped ÷ minimal Windows-API window's" \
    "$(awk -v a="$mapped_lanyue" -v b="$mapped_minimal" 'BEGIN { printf "%.2f", a / b }')" \
    "ours $mapped_lanyue ms, minimal $mapped_minimal ms (medians of $rounds)" \
    "start to first paint ÷ minimal Windows-API window's" \
    "$(awk -v a="$painted_lanyue" -v b="$painted_minimal" 'BEGIN { printf "%.2f", a / b }')" \
    "ours $painted_lanyue ms, minimal $painted_minimal ms"
