#!/usr/bin/env bash
# Draws the program's background picture and icon with ImageMagick. The files it
# writes are kept in the repository; run it again only to change the artwork.
# Deterministic: the same ImageMagick gives the same files.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The picture is drawn at twice its size, for screens of high density, and
# scaled down for the others: 1680 x 1050 on a 3360 x 2100 canvas.
s=2
w=$((1680 * s)) h=$((1050 * s)) cx=$((840 * s)) cy=$((525 * s))

# Night sky: deep purple at the centre fading into dark blue.
convert -size ${w}x${h} radial-gradient:'#4b2a8c'-'#050821' "$tmp/sky.png"

# Stars: sparse random points, a few of them larger and softly glowing.
convert -size ${w}x${h} xc:black -seed 7 +noise Random -channel G -separate +channel \
    -threshold 99.85% -morphology Dilate Disk:$s "$tmp/stars.png"
convert -size ${w}x${h} xc:black -seed 11 +noise Random -channel R -separate +channel \
    -threshold 99.985% -morphology Dilate Disk:$((3 * s / 2)) -blur 0x$((2 * s)) "$tmp/bigstars.png"

# Luminous rings around the centre, blurred into a glow and drawn again sharp.
rings=()
for r in 150 230 320 420; do
    rings+=(-draw "ellipse $cx,$cy $((r * s * 3 / 2)),$((r * s)) 0,360")
done
convert -size ${w}x${h} xc:black -fill none -stroke '#9fd8ff' -strokewidth $((6 * s)) "${rings[@]}" \
    "$tmp/rings-sharp.png"
convert "$tmp/rings-sharp.png" -blur 0x$((18 * s)) -evaluate multiply 2.5 "$tmp/rings-glow.png"

# The bright figure: a head and a tapering robe, inside a large white glow.
at() { echo "$((cx + $1 * s)),$((cy + $2 * s))"; }
convert -size ${w}x${h} xc:black -fill white \
    -draw "circle $(at 0 -120) $(at 0 -80)" \
    -draw "polygon $(at -28 -70) $(at 28 -70) $(at 90 170) $(at -90 170)" \
    -draw "polygon $(at -25 -50) $(at -200 -150) $(at -30 10)" \
    -draw "polygon $(at 25 -50) $(at 200 -150) $(at 30 10)" \
    "$tmp/figure.png"
convert "$tmp/figure.png" -blur 0x$((60 * s)) -evaluate multiply 3 "$tmp/halo.png"

convert "$tmp/sky.png" \
    "$tmp/stars.png" -compose screen -composite \
    "$tmp/bigstars.png" -compose screen -composite \
    \( "$tmp/rings-glow.png" -fill '#6f9cff' -colorize 0 \) -compose screen -composite \
    "$tmp/rings-sharp.png" -compose screen -composite \
    \( "$tmp/halo.png" -fill '#ffe9b0' -tint 60 \) -compose screen -composite \
    "$tmp/figure.png" -compose screen -composite \
    -strip "$tmp/picture.png"
convert "$tmp/picture.png" -quality 85 -sampling-factor 4:2:0 background@2x.jpg
convert "$tmp/picture.png" -resize 50% -quality 85 -sampling-factor 4:2:0 background.jpg

# Icon: a golden-orange disc with darker orange zig-zag strokes, drawn on a
# 64-unit grid. The window's own icon is 16x16 in 256 colours, as PNG for the
# window and as ICO for the Windows program file; the desktop gets it at
# larger sizes and as SVG.
zigzags=('12,22 22,14 32,22 42,14 52,22' '12,38 22,30 32,38 42,30 52,38' '16,52 24,46 32,52 40,46 48,52')
icon_drawing() { # SIZE MARGIN: the MVG that draws the icon SIZE pixels wide, MARGIN pixels in from each side
    local scale; scale=$(awk -v size="$1" -v margin="$2" 'BEGIN { print (size - 2 * margin) / 64 }')
    local mvg="translate $2,$2 scale $scale,$scale fill #f5a623 stroke #c46a00 stroke-width 3 circle 32,32 32,3"
    mvg+=" fill-opacity 0 stroke #b34700 stroke-width 6 stroke-linejoin round"
    for zigzag in "${zigzags[@]}"; do mvg+=" polyline $zigzag"; done
    echo "$mvg"
}
draw_icon() { # SIZE FILE
    convert -size "$1x$1" xc:none -draw "$(icon_drawing "$1" 0)" -strip "$2"
}
draw_icon 64 "$tmp/icon64.png"
convert "$tmp/icon64.png" -resize 16x16 -strip -colors 255 PNG8:icon.png
convert icon.png -colors 256 -define icon:format=bmp ico:lanyue.ico
mkdir -p icons
for size in 32 48 128 256; do
    draw_icon "$size" "icons/$size.png"
done
# The browser extension's store icon: 96 pixels of art inside 16 pixels of
# transparent padding on each side, as the Chromium browsers' store asks. Its
# 16-pixel icon is the window's own (icon.png).
convert -size 128x128 xc:none -draw "$(icon_drawing 128 14.5)" -strip icons/extension-128.png
{
    echo '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">'
    echo "  <circle cx=\"32\" cy=\"32\" r=\"29\" fill=\"#f5a623\" stroke=\"#c46a00\" stroke-width=\"3\"/>"
    for zigzag in "${zigzags[@]}"; do
        echo "  <polyline points=\"$zigzag\" fill=\"none\" stroke=\"#b34700\" stroke-width=\"6\"/>"
    done
    echo '</svg>'
} >icons/scalable.svg

# The page's icons for a phone's home screen, in 255 colours to keep the page's
# download small. The maskable one fills its square with the page's background
# colour and keeps the disc inside the middle 80 %, which every launcher's mask
# leaves whole.
convert -size 192x192 xc:none -draw "$(icon_drawing 192 0)" -strip -colors 255 PNG8:icons/192.png
convert -size 512x512 xc:'#15122b' -draw "$(icon_drawing 512 51.2)" -strip -colors 255 PNG8:icons/maskable-512.png
