#!/usr/bin/env bash
# The resident window's global key: milliseconds from the key press to its
# panel on screen (mapped, then drawn), the median of 20 presses, on an X
# server of its own under openbox. The baseline, measured in the same run, is
# the panel with nothing selected (no selection read, nothing translated);
# the other rows read a selection held by another program (xclip) and
# translate it. Installs what it needs when missing.
#   bench/resident.sh [BUILD_DIR]     (default build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
./dev install-missing cmake ninja-build g++ qt6-base-dev libxcb1-dev libxcb-xtest0-dev libxcb-damage0-dev pkgconf \
    xvfb openbox xclip
if [[ $build == build-bench ]]; then
    cmake --preset bench >/dev/null
    cmake --build --preset bench --target lanyue panel_latency >/dev/null
fi
source tests/xserver.sh
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
"$build/qt/lanyue" --resident 2>"$work/resident.log" &
pids+=($!)
sleep 2

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
measure() { # NAME: the median of 20 presses, mapped and drawn
    "$build/bench/panel_latency" m 20 >"$work/runs"
    printf '%s %s %s\n' "$1" "$(cut -d' ' -f1 <"$work/runs" | median)" "$(cut -d' ' -f2 <"$work/runs" | median)"
}
rows=()
rows+=("$(measure "nothing selected (baseline)")")
for size in 40 10000 100000; do
    head -c "$size" /dev/zero | tr '\0' x | xclip -quiet -selection primary >/dev/null 2>&1 &
    holder=$!
    pids+=("$holder")
    sleep 0.3
    rows+=("$(measure "a selection of $size characters")")
    kill "$holder"
done

base=$(cut -d' ' -f3- <<<"${rows[0]}" | awk '{ print $NF }')
printf '| %-40s | %10s | %10s | %8s |\n' "key press to the panel, median of 20" "mapped ms" "drawn ms" "ratio"
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..42})" "------------" "------------" "----------"
for row in "${rows[@]}"; do
    drawn=${row##* }
    rest=${row% *}
    mapped=${rest##* }
    name=${rest% *}
    printf '| %-40s | %10s | %10s | %8s |\n' "$name" "$mapped" "$drawn" "$(awk -v a="$drawn" -v b="$base" 'BEGIN { printf "%.2f", a / b }')"
done
