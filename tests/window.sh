# Sourced, after the design's values (design.sh, made from design/design.json),
# by the tests that drive a window from outside: where its controls are, and
# what the start-up text becomes.

# Twips as pixels at a density, rounded as Windows' MulDiv rounds. The Qt
# window divides by twipsPerPixel, which differs by less than a pixel.
pixels() { echo $((($1 * ${2:-96} + 720) / 1440)); }
# The middle of a control, in pixels of the inner area at 96 dpi.
middle() { # NAME
    local -n rect=design_$1_rect
    echo "$(pixels $((rect[0] + rect[2] / 2))) $(pixels $((rect[1] + rect[3] / 2)))"
}

# The start-up text as the shared translation cases translate it: COLUMN is
# mt (Demon to Heaven) or tm.
startup_translation() { # COLUMN
    /usr/bin/python3 -c '
import json, sys
cases, column, text = sys.argv[1:]
sys.stdout.write(next(row[column] for row in json.load(open(cases, encoding="utf-8")) if row["text"] == text))
' "$(dirname "${BASH_SOURCE[0]}")/data/translation-cases.json" "$1" "$design_startupText"
}
