#!/usr/bin/env bash
# Chinese typed as a user types it: pinyin keys through a real input method
# (ibus and its libpinyin engine) into txtIn, on an X server, a session bus and
# an input method bus of the test's own. What txtIn holds is read back through
# the program: cmdMT translates it, leaving Chinese as it is, and cmdCopy
# copies the translation. The design's values (design.sh) say where they are.
#   input-method.sh PROGRAM ARTIFACT_DIR DESIGN_SH
set -uo pipefail
program=$1
artifacts=$2
mkdir -p "$artifacts"
source "$3"
source "$(dirname "$0")/desktop.sh"

source "$(dirname "$0")/ibus.sh"
# The pinyin engine is the only engine: each run starts from the dictionary's
# own order of candidates.
start_ibus libpinyin
start_engine org.freedesktop.IBus.Libpinyin /usr/libexec/ibus-engine-libpinyin --ibus
choose_engine libpinyin

export QT_IM_MODULE=ibus
start_program
until_true 10 eval '[[ "$(xdotool getactivewindow)" == "$window" ]]'

# txtIn's text, then the caret at its end.
set_input() {
    click_on txtIn
    key ctrl+a BackSpace
    [[ -z "$1" ]] || { offer "$1"; key ctrl+v; }
}
# txtIn as cmdMT translates it, copied by cmdCopy.
translated_input() {
    click_on cmdMT
    click_on cmdCopy
    wait_clipboard "$1"
}
# txtIn's place in the window, in pixels.
read -r box_left box_top box_width box_height < <(for twips in "${design_txtIn_rect[@]}"; do pixels "$twips"; done | xargs)
# txtIn as it shows, saved as ARTIFACT_DIR/input-method-NAME.png; its path.
shot() {
    import -window "$window" -crop "${box_width}x$box_height+$box_left+$box_top" +repage "$artifacts/input-method-$1.png"
    echo "$artifacts/input-method-$1.png"
}
# Pixels that differ between two pictures.
differ() { compare -metric AE "$1" "$2" null: 2>&1; }
# Keys pressed one by one, as a person types.
press() { xdotool key --delay 80 "$@"; }

# name | txtIn before | keys | txtIn after, as cmdMT translates it
cases=(
    "pinyin and space commit the first candidate||n i h a o space|你好"
    "a number picks a candidate|Abc|m o z u 1|vst魔族"
    "typed inside a text, the characters go in at the caret|Abc|Left Left z h o n g w e n space|v中文st"
    "Backspace edits the composition, not the text|Abc|f a n y i o BackSpace space|vst翻译"
    "Escape cancels the composition and leaves the text|Abc|n i h a o Escape|vst"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name before keys after <<<"$row"
    set_input "$before"
    press $keys
    check "$name" "$after" "$(translated_input "$after")"
done

# --- what the user sees while composing ------------------------------------------
# Dark pixels in the strip just under the text line, within the box's frame,
# where an underline shows.
underline() { convert "$1" -crop "$((box_width - 4))x5+2+31" +repage -threshold 60% -format '%[fx:round(w*h*(1-mean))]' info:; }
set_input Abc
translated_input vst >/dev/null   # the paste has been made
click_on txtIn                    # back into txtIn, the caret after the text
shot before >/dev/null
press n i h a o
# The caret blinks: the box is looked at until it shows what is checked or 5 s pass.
shows_composition() { (($(differ "$artifacts/input-method-before.png" "$(shot composing)") > 100)); }
check "the composition shows in txtIn while typing" shown "$(until_true 5 shows_composition && echo shown)"
check "it is underlined, as the input method marks it" underlined \
    "$( (($(underline "$artifacts/input-method-composing.png") >= 20)) && echo underlined)"
press Escape
box_as_before() { (($(differ "$artifacts/input-method-before.png" "$(shot after-escape)") == 0)); }
check "Escape takes the composition off the screen" "as before" "$(until_true 5 box_as_before && echo "as before")"
press n i h a o space
translated_input vst你好 >/dev/null
check "committed, the characters are not underlined" 0 "$(underline "$(shot committed)")"

# --- the candidate list -------------------------------------------------------------
# ibus's own panel shows the candidates where the box says its caret is. It
# starts last, as it covers part of the box.
/usr/libexec/ibus-ui-gtk3 >"$work/panel.log" 2>&1 &
pids+=($!)
until_true 20 on_ibus org.freedesktop.IBus.Panel || { echo "the panel did not start"; cat "$work/panel.log"; exit 1; }
choose_engine libpinyin
# position WINDOW: its place on the screen, as "X Y".
position() { xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }'; }
# candidates_at NAME KEYS...: where the candidate list opens after KEYS in
# txtIn holding "Abc", as "X Y" in $NAME.
candidates_at() {
    local name=$1; shift
    set_input Abc
    press "$@" n i h a o
    local list
    list=$(timeout 10 xdotool search --sync --onlyvisible --class ibus-ui-gtk3 | tail -1)
    printf -v "$name" '%s' "$(position "$list")"
    import -window root "$artifacts/input-method-candidates-$name.png"
    press Escape
}
candidates_at after
candidates_at before Home
read -r end_x end_y <<<"$after"
read -r start_x start_y <<<"$before"
read -r box_x box_y < <(position "$window")
box_x=$((box_x + box_left)) box_y=$((box_y + box_top))   # txtIn on the screen
check "the candidate list opens under the caret's line, inside txtIn's height" "inside, below the middle" \
    "$( ((end_y > box_y + box_height / 2 && end_y < box_y + box_height && start_y == end_y)) && echo "inside, below the middle")"
check "it opens at the caret: after the text further right than before it" "further right" \
    "$( ((box_x < start_x && start_x < end_x && end_x < box_x + box_width)) && echo "further right")"
echo "candidate list: at ($start_x, $start_y) with the caret before the text, ($end_x, $end_y) after it; txtIn at ($box_x, $box_y)"

finish
