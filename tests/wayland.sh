#!/usr/bin/env bash
# The program as a native Wayland client: under weston, whose X11 backend runs
# inside an X server of our own and has a seat, so that clicks reach the
# program (through xdotool on that X server) and the clipboard works. What the
# program tells the compositor is read from its Wayland protocol log. The
# design's values (design.sh) say where the controls are and what the window shows.
#   wayland.sh PROGRAM ARTIFACT_DIR DESIGN_SH
set -uo pipefail
program=$1
artifacts=$2
mkdir -p "$artifacts"
source "$3"
source "$(dirname "$0")/xserver.sh"
source "$(dirname "$0")/window.sh"

# A private runtime folder, as the login manager gives each user; no panel, and
# a plain background, so that the program's window is all there is to see.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0xff202020\n' >"$work/weston.ini"
weston --backend=x11-backend.so --socket=wayland-lanyue --width=800 --height=600 \
    --config="$work/weston.ini" >"$work/weston.log" 2>&1 &
pids+=($!)
until_true 20 test -S "$XDG_RUNTIME_DIR/wayland-lanyue" || { echo "weston did not start"; cat "$work/weston.log"; exit 1; }
export WAYLAND_DISPLAY=wayland-lanyue QT_QPA_PLATFORM=wayland
# The pointer away from weston's window, so that it draws no cursor.
xdotool mousemove 1000 700

WAYLAND_DEBUG=1 "$program" 2>"$work/protocol.log" &
app=$!
pids+=("$app")

# The window's frame (drawn by Qt: weston leaves decorations to its clients) is
# all that differs from the background.
frame=
found_frame() {
    import -window root "$work/screen.png" 2>/dev/null
    frame=$(convert "$work/screen.png" -crop 800x600+0+0 +repage -bordercolor '#202020' -border 1 -trim \
                -format '%w %h %X %Y' info: 2>/dev/null)
    [[ "$frame" != "1 1 "* && -n "$frame" ]]
}
until_true 20 found_frame || { echo "the window did not appear"; exit 1; }
sleep 0.5
found_frame
read -r frame_width frame_height frame_x frame_y <<<"${frame//+/}"
# The border added for trimming shifts everything by one pixel.
((frame_x -= 1, frame_y -= 1))
convert "$work/screen.png" -crop "${frame_width}x${frame_height}+${frame_x}+${frame_y}" +repage "$artifacts/e2e-wayland.png"

# Qt's frame has a 3-pixel border and a 30-pixel title bar with the close
# button at its right end.
border=3 title_bar=30
left=$((frame_x + border)) top=$((frame_y + title_bar))
click() { xdotool mousemove $((left + $1)) $((top + $2)) click 1; }

check "title, as told to the compositor" yes \
    "$(grep -qF "set_title(\"$design_title\")" "$work/protocol.log" && echo yes)"
check "app id, the desktop entry's name" yes \
    "$(grep -qF 'set_app_id("cn.liaochuan.lanyue")' "$work/protocol.log" && echo yes)"
check "a native Wayland window, inner area with its frame" \
    "$(($(pixels "$design_clientWidth") + 2 * border))x$(($(pixels "$design_clientHeight") + title_bar + border))" \
    "${frame_width}x${frame_height}"

paste_as() { timeout 20 wl-paste --no-newline --type "$1" 2>/dev/null; }
startup_mt=$(startup_translation mt)
click $(middle cmdMT) # the start-up text, Demon to Heaven
click $(middle cmdCopy)
until_true 10 eval '[[ "$(paste_as text/plain)" == "$startup_mt" ]]'
for type in text/plain 'text/plain;charset=utf-8'; do
    check "the start-up text translated and copied, read as $type" "$startup_mt" "$(paste_as "$type")"
done

# The close button of the window's frame.
xdotool mousemove $((frame_x + frame_width - 17)) $((frame_y + 14)) click 1
until_true 10 eval '! kill -0 $app 2>/dev/null'
wait "$app"; status=$?
check "the close button ends the program with status 0" 0 "$status"
((status == 0)) || grep -v "^\[" "$work/protocol.log" | tail -40

finish
