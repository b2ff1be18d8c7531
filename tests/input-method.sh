#!/usr/bin/env bash
# Chinese typed as a user types it: pinyin keys through a real input method
# (ibus and its libpinyin engine) into txtIn, on an X server, a session bus and
# an input method bus of the test's own. What txtIn holds is read back through
# the program: cmdMT translates it, leaving Chinese as it is, and cmdCopy
# copies the translation.
#   input-method.sh PROGRAM ARTIFACT_DIR
set -uo pipefail
program=$1
artifacts=$2
mkdir -p "$artifacts"
source "$(dirname "$0")/desktop.sh"

# The input method's settings and what it learns from the user stay in the
# test's folder: each run starts from the dictionary's own order of candidates.
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
export GSETTINGS_BACKEND=memory
# A session bus that starts no services of its own: what runs is what the test starts.
printf '<busconfig><type>session</type><listen>unix:dir=%s</listen><policy context="default">%s</policy></busconfig>' \
    "$work" '<allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/>' >"$work/session.conf"
dbus-daemon --config-file="$work/session.conf" --nofork --print-address=3 3>"$work/bus" 2>"$work/dbus.log" &
pids+=($!)
until_true 10 test -s "$work/bus" || { echo "dbus-daemon did not start"; cat "$work/dbus.log"; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

# The input method's own bus, without a panel or an emoji picker; its settings
# store and the engine are started here rather than by the daemon, so that
# the test stops them itself.
export IBUS_ADDRESS=unix:path=$work/ibus
ibus-daemon --panel=disable --emoji-extension=disable --config=disable --address="$IBUS_ADDRESS" \
    >"$work/ibus.log" 2>&1 &
pids+=($!)
# on_ibus NAME: whether NAME is on the input method's bus.
on_ibus() {
    gdbus call --address "$IBUS_ADDRESS" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}
until_true 20 on_ibus org.freedesktop.IBus || { echo "ibus-daemon did not start"; cat "$work/ibus.log"; exit 1; }
/usr/libexec/ibus-memconf >"$work/memconf.log" 2>&1 &
pids+=($!)
until_true 20 on_ibus org.freedesktop.IBus.Config || { echo "ibus-memconf did not start"; cat "$work/memconf.log"; exit 1; }
/usr/libexec/ibus-engine-libpinyin --ibus >"$work/engine.log" 2>&1 &
pids+=($!)
until_true 20 on_ibus org.freedesktop.IBus.Libpinyin || { echo "the pinyin engine did not start"; cat "$work/engine.log"; exit 1; }
ibus engine libpinyin 2>"$work/engine-choice.log"
[[ "$(ibus engine 2>/dev/null)" == libpinyin ]] || { echo "the pinyin engine was not chosen"; cat "$work/engine-choice.log"; exit 1; }

export QT_IM_MODULE=ibus
start_program
until_true 10 eval '[[ "$(xdotool getactivewindow)" == "$window" ]]'

# txtIn's text, then the caret at its end.
set_input() {
    click 200 64
    key ctrl+a BackSpace
    [[ -z "$1" ]] || { offer "$1"; key ctrl+v; }
}
# txtIn as cmdMT translates it, copied by cmdCopy.
translated_input() {
    click 420 120
    click 268 120
    wait_clipboard "$1"
}
# txtIn as it shows, saved as ARTIFACT_DIR/input-method-NAME.png; its path.
shot() {
    import -window "$window" -crop 441x49+40+40 +repage "$artifacts/input-method-$1.png"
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
# Dark pixels in the strip just under the text line, below the caret, where an
# underline shows.
underline() { convert "$1" -crop 437x5+2+31 +repage -threshold 60% -format '%[fx:round(w*h*(1-mean))]' info:; }
set_input Abc
translated_input vst >/dev/null   # the paste has been made
click 200 64                      # back into txtIn, the caret after the text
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

finish
