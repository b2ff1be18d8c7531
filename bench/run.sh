#!/usr/bin/env bash
# Runs every benchmark and prints a table of ratios, each against a baseline
# measured in the same run: the core against memcpy, lanyue-translate against
# tr and cat, the window's start against a minimal Qt window, a translating
# click against setting the same text. Installs what it needs when missing.
#   bench/run.sh [CORPUS_MB]     (default 200)
# Besides the generated corpora, real texts that Debian's packages carry:
# Chinese prose with the punctuation that Chinese prose uses, in documentation
# translated into Chinese, fortune cookies and classical poems; guides in
# several scripts; the manual pages in Chinese (manpages-zh) and in every other
# language here.
set -euo pipefail
cd "$(dirname "$0")/.."
corpus_mb=${1:-200}

needed=(cmake ninja-build g++ qt6-base-dev libicu-dev libfontconfig-dev fonts-arphic-uming libbenchmark-dev
        libxcb1-dev libxcb-damage0-dev pkgconf time xvfb coreutils openbox xdotool xclip manpages-zh
        debian-reference-zh-cn debian-faq-zh-cn maint-guide-zh-cn fortunes-zh
        maint-guide-ru maint-guide-de maint-guide-fr maint-guide-ja)
./dev install-missing "${needed[@]}"

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
bin=build-bench
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

rows=()
row() { rows+=("$(printf '| %-64s | %9s | %s |' "$1" "$2" "$3")"); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# --- real texts -------------------------------------------------------------------
# repeat_to BYTES FILE…: the files' text, decompressed, repeated up to BYTES.
repeat_to() {
    local bytes=$1; shift
    zcat -f "$@" >"$work/once"
    [[ -s "$work/once" ]] || return 1
    # The loop ends when head has read enough and the next write fails.
    { while cat "$work/once"; do :; done; } 2>/dev/null | head -c "$bytes" || true
}
shopt -s nullglob extglob
# Each real corpus, by name: its files, as patterns.
declare -A real_files=(
    [zh-reference]=/usr/share/debian-reference/debian-reference.zh-cn.txt.gz
    [zh-faq]=/usr/share/doc/debian/FAQ/debian-faq.zh-cn.txt.gz
    [zh-maint-guide]=/usr/share/doc/maint-guide-zh-cn/maint-guide.zh-cn.txt.gz
    [zh-fortunes]=/usr/share/games/fortunes/chinese
    [zh-poems]="/usr/share/games/fortunes/tang300 /usr/share/games/fortunes/song100"
    [guides-ru-de-fr-ja]="/usr/share/doc/maint-guide-@(ru|de|fr|ja)/maint-guide.*.txt.gz"
    [man-zh]="/usr/share/man/zh_CN/man*/*"
    [man-other]="/usr/share/man/!(zh_*|man[0-9]*)/man*/*"
)
real_corpora=() core_texts=() counts=()
for corpus in zh-reference zh-faq zh-maint-guide zh-fortunes zh-poems guides-ru-de-fr-ja man-zh man-other; do
    files=(${real_files[$corpus]})
    counts+=("$corpus ${#files[@]}")
    ((${#files[@]})) || continue
    real_corpora+=("$corpus")
    repeat_to $((8 << 20)) "${files[@]}" >"$work/$corpus.core" # as large as the generated ones
    core_texts+=("$corpus=$work/$corpus.core")
done
row "real texts: files each" "${#real_corpora[@]}" "$(IFS=,; echo "${counts[*]}" | sed 's/,/, /g'); decompressed and repeated"

# --- the core, in memory -----------------------------------------------------------
# Repetitions of the benchmarks are interleaved, so that a slow spell of the
# machine does not fall on one side of a ratio only.
"$bin/bench/bench_core" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_format=csv "${core_texts[@]}" 2>/dev/null | grep '_median' >"$work/core.csv"
speed() { # BENCHMARK/CORPUS: median bytes per second
    awk -F, -v name="\"$1_median\"" '$1 == name { print $6 }' "$work/core.csv"
}
for corpus in ascii mixed cjk "${real_corpora[@]}"; do
    utf16=$(speed "translateUtf16/$corpus"); copy16=$(speed "memcpyUtf16/$corpus")
    utf8=$(speed "translateUtf8/$corpus"); copy8=$(speed "memcpyUtf8/$corpus")
    row "core, UTF-16 in memory, $corpus: translate ÷ memcpy" "$(ratio "$utf16" "$copy16")" \
        "$(awk -v s="$utf16" 'BEGIN { printf "%.2f GB/s", s / 1e9 }')"
    row "core, UTF-8 in memory, $corpus: translate ÷ memcpy" "$(ratio "$utf8" "$copy8")" \
        "$(awk -v s="$utf8" 'BEGIN { printf "%.2f GB/s", s / 1e9 }')"
done

# --- lanyue-translate against tr and cat ---------------------------------------------
now() { date +%s%N; }
# BEST COMMAND...: the shorter of BEST (none if empty) and one run of the
# command, reading $input, writing nowhere.
best_of() {
    local best=$1 start took; shift
    start=$(now)
    "$@" <"$input" >/dev/null
    took=$(($(now) - start))
    [[ -z "$best" || $took -lt $best ]] && best=$took
    echo "$best"
}
best_seconds() { # COMMAND...: best of five runs
    local best=
    for _ in 1 2 3 4 5; do best=$(best_of "$best" "$@"); done
    echo "$best"
}
table=vstyzwxcdabghefklijopmnstq
# Where the program takes the AVX-512 kernel, the AVX2 one is measured too:
# what most x86-64 processors get.
avx2_too=$(grep -qw avx512vbmi /proc/cpuinfo && grep -qw avx512bw /proc/cpuinfo && echo yes || true)
for corpus in mixed ascii cjk "${real_corpora[@]}"; do
    input="$work/$corpus.txt"
    if [[ -v "real_files[$corpus]" ]]; then
        repeat_to $((corpus_mb * 1000000)) ${real_files[$corpus]} >"$input"
    else
        "$bin/bench/make_corpus" "$corpus" $((corpus_mb * 1000000)) >"$input"
    fi
    bytes=$(stat -c %s "$input")
    cat "$input" >/dev/null # into the page cache
    # Taken in turns, so that a slow spell of the machine weighs on all alike.
    t_cat= t_tr= t_ours= t_portable= t_avx2=
    for _ in 1 2 3 4 5; do
        t_cat=$(best_of "$t_cat" cat)
        t_tr=$(best_of "$t_tr" tr 'A-Za-z' "$table$table")
        t_ours=$(best_of "$t_ours" "$bin/cli/lanyue-translate" mt)
        # What a processor without a vector kernel gets.
        t_portable=$(best_of "$t_portable" env LANYUE_KERNEL=portable "$bin/cli/lanyue-translate" mt)
        [[ -z "$avx2_too" ]] || t_avx2=$(best_of "$t_avx2" env LANYUE_KERNEL=avx2 "$bin/cli/lanyue-translate" mt)
    done
    gbps() { awk -v b="$bytes" -v ns="$1" 'BEGIN { printf "%.2f GB/s", b / ns }'; }
    row "lanyue-translate, $corpus ${corpus_mb} MB: speed ÷ tr's" "$(ratio "$t_tr" "$t_ours")" \
        "ours $(gbps "$t_ours"), tr $(gbps "$t_tr")"
    row "lanyue-translate, $corpus ${corpus_mb} MB: speed ÷ cat's" "$(ratio "$t_cat" "$t_ours")" "cat $(gbps "$t_cat")"
    row "lanyue-translate, portable loop, $corpus ${corpus_mb} MB: speed ÷ tr's" "$(ratio "$t_tr" "$t_portable")" \
        "ours $(gbps "$t_portable")"
    [[ -z "$avx2_too" ]] || row "lanyue-translate, AVX2 kernel, $corpus ${corpus_mb} MB: speed ÷ tr's" \
        "$(ratio "$t_tr" "$t_avx2")" "ours $(gbps "$t_avx2")"
    rm -f "$input"
done

# One line, as a script that calls it once per line would: the start dominates.
input="$work/line.txt"
echo "XiNan DianXin RanShao Zhi Di LiaoChuan 天族，魔族" >"$input"
t_tr=$(best_seconds tr 'A-Za-z' "$table$table")
t_ours=$(best_seconds "$bin/cli/lanyue-translate" mt)
row "lanyue-translate, one line: time ÷ tr's" "$(ratio "$t_ours" "$t_tr")" \
    "ours $((t_ours / 1000)) µs, tr $((t_tr / 1000)) µs"

kib=$( { "$bin/bench/make_corpus" mixed 1000000000 | /usr/bin/time -f %M "$bin/cli/lanyue-translate" mt >/dev/null; } 2>&1 )
row "lanyue-translate, 1 GB stream: peak resident memory" "$((kib / 1024)) MiB" "goal: under 16 MiB"

# --- the window --------------------------------------------------------------------
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
pids+=($!)
until [[ -s "$work/display" ]]; do sleep 0.05; done
export DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR=$work
unset QT_QPA_PLATFORM

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Taken in turns, so that a noisy neighbour weighs on all three alike.
for _ in $(seq 11); do
    "$bin/bench/window_start" "$bin/bench/minimal_window" >>"$work/minimal.runs"
    "$bin/bench/window_start" "$bin/bench/minimal_window" text >>"$work/text.runs"
    "$bin/bench/window_start" "$bin/qt/lanyue" >>"$work/lanyue.runs"
done
for runs in minimal text lanyue; do
    declare "mapped_$runs=$(cut -d' ' -f1 "$work/$runs.runs" | median)"
    declare "painted_$runs=$(cut -d' ' -f2 "$work/$runs.runs" | median)"
    declare "kib_$runs=$(cut -d' ' -f3 "$work/$runs.runs" | median)"
done
row "window: start to mapped ÷ minimal Qt window's" "$(ratio "$mapped_lanyue" "$mapped_minimal")" \
    "ours $mapped_lanyue ms, minimal $mapped_minimal ms, minimal with Chinese text $mapped_text ms"
row "window: start to mapped ÷ minimal window with Chinese text" "$(ratio "$mapped_lanyue" "$mapped_text")" ""
row "window: start to first paint ÷ minimal Qt window's" "$(ratio "$painted_lanyue" "$painted_minimal")" \
    "ours $painted_lanyue ms, minimal $painted_minimal ms, minimal with Chinese text $painted_text ms"
row "window: start to first paint ÷ minimal window with Chinese text" "$(ratio "$painted_lanyue" "$painted_text")" ""
row "window: peak memory ÷ minimal Qt window's" "$(ratio "$kib_lanyue" "$kib_minimal")" \
    "ours $((kib_lanyue / 1024)) MiB, minimal $((kib_minimal / 1024)) MiB, with Chinese text $((kib_text / 1024)) MiB"
row "window: peak memory ÷ minimal window with Chinese text" "$(ratio "$kib_lanyue" "$kib_text")" ""

QT_QPA_PLATFORM=offscreen "$bin/bench/bench_window" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null | grep '_median' >"$work/window.csv"
click=$(awk -F, '$1 == "\"clickTranslating_median\"" { print $3 }' "$work/window.csv")
set_text=$(awk -F, '$1 == "\"setTextAlone_median\"" { print $3 }' "$work/window.csv")
row "window: click translating 1,000,000 characters ÷ setText alone" "$(ratio "$click" "$set_text")" \
    "click $click ms, setText $set_text ms"

# A 5 MB single-line paste, as a user makes it: translated and copied, then
# the window left idle with the cursor in the input box, then both boxes
# emptied. The program's answer to a clipboard request from another program is
# a round trip through its event loop.
XDG_CONFIG_HOME=$work openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; do sleep 0.05; done
"$bin/qt/lanyue" &
app=$!
pids+=("$app")
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app" --name '澜岳语言互译器' | head -1)
resident_kib() { awk '/VmRSS/ { print $2 }' "/proc/$app/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
# Waits until the program has used no processor time for a second.
settle() {
    local before=-1 after
    while after=$(cpu_ticks) && ((after != before)); do before=$after; sleep 1; done
}
round_trip_ms() {
    local start; start=$(now)
    timeout 120 xclip -selection clipboard -o -t TARGETS >/dev/null 2>&1
    echo $((($(now) - start) / 1000000))
}
sleep 1
kib_start=$(resident_kib)
awk 'BEGIN { for (i = 0; i < 1250000; i++) printf "Abc天" }' >"$work/paste"
xclip -selection clipboard -i -quiet <"$work/paste" >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
click 200 64; xdotool key ctrl+a ctrl+v; click 420 120; click 268 120
until [[ "$(timeout 120 xclip -selection clipboard -o 2>/dev/null | head -c 3)" == vst ]]; do sleep 0.2; done
kib_pasted=$(resident_kib)
click 200 64
settle
ticks=$(cpu_ticks); sleep 5; idle_percent=$((($(cpu_ticks) - ticks) * 100 / (5 * $(getconf CLK_TCK))))
xdotool key Left
key_ms=$(round_trip_ms)
click 200 64; xdotool key ctrl+a BackSpace; click 200 200; xdotool key ctrl+a BackSpace
settle
kib_cleared=$(resident_kib)
row "window, 5 MB paste: idle CPU with the cursor in the box" "${idle_percent} %" "goal: about 0 %"
row "window, 5 MB paste: resident memory ÷ at start" "$(ratio "$kib_pasted" "$kib_start")" \
    "$((kib_pasted / 1024)) MiB after translating and copying, $((kib_start / 1024)) MiB at start"
row "window, 5 MB paste: a key press answered after" "$key_ms ms" "goal: 100 ms"
row "window, 5 MB paste, both boxes emptied: resident memory ÷ at start" "$(ratio "$kib_cleared" "$kib_start")" \
    "$((kib_cleared / 1024)) MiB; goal: 1.5"

echo "Benchmarks of $(git rev-parse --short HEAD) on $(date -u +%F), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo
printf '| %-64s | %9s | %s |\n' "measure" "ratio" "figures"
printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..66})" "$(printf -- '-%.0s' {1..11})" "---"
printf '%s\n' "${rows[@]}"
