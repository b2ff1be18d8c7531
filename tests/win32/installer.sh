#!/usr/bin/env bash
# Installs the program with its installer, silently, into a Wine prefix of the
# test's own, starts the installed program, and uninstalls it again.
#   installer.sh INSTALLER INSPECT WINE_PREFIX DESIGN_SH
set -uo pipefail
installer=$1 inspect=$2 WINE_PREFIX=$3
source "$4" # the design's values: the window's title
here=$(dirname "$0")
source "$here/../desktop.sh"
source "$here/wine.sh"

title=$design_title
# A Windows folder as the shell names it, for this prefix's user, as a Unix path.
folder() { "$wine" winepath -u "$("$wine" cmd /c "echo $1" | tr -d '\r')" | tr -d '\r'; }
installed=$(folder '%LOCALAPPDATA%')/Programs/澜岳对译
menu=$(folder '%APPDATA%')'/Microsoft/Windows/Start Menu/Programs'
shortcut=$menu/澜岳对译.lnk resident_shortcut=$menu/$design_residentName.lnk
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\lanyue'
registered() { "$wine" reg query "$uninstall_key" /v QuietUninstallString >/dev/null 2>&1 && echo registered; }
# The command that starts the program at login, if any.
autostart() { "$wine" "$inspect" lanyue run | tr -d '\r'; }
# Those of the texts that a shortcut holds (its arguments, its description).
shortcut_holds() { # SHORTCUT TEXT...
    /usr/bin/python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
print(" ".join(text for text in sys.argv[2:] if text.encode("utf-16-le") in data))' "$@" 2>/dev/null
}
# A leftover of an earlier run would make the checks below meaningless.
[[ -e $installed ]] && { echo "$installed is there before installing"; exit 1; }

"$wine" "$installer" /S
check "the silent install ends with status 0" 0 "$?"
check "the program, the command-line translator and the uninstaller are installed" \
    "lanyue-translate.exe uninstall.exe 澜岳对译.exe" "$(cd "$installed" 2>/dev/null && ls | LC_ALL=C sort | xargs)"
check "the Start menu holds 澜岳对译" yes "$([[ -f $shortcut ]] && echo yes)"
check "... and $design_residentName, which starts the program with --resident" \
    "--resident $design_residentDescription" \
    "$(shortcut_holds "$resident_shortcut" --resident "$design_residentDescription")"
check "a silent install leaves the start at login unchosen" "" "$(autostart)"
check "the uninstaller is registered for this user" registered "$(registered)"

check "the installed lanyue-translate translates" "vst" \
    "$(printf abc | "$wine" "$installed/lanyue-translate.exe" mt | tr -d '\r')"
start_windows_program "$installed/澜岳对译.exe"
check "the installed program starts into its window" "_NET_WM_NAME(UTF8_STRING) = \"$title\"" \
    "$(xprop -id "$window" _NET_WM_NAME)"
close_windows_program
check "... and ends with status 0 when closed" 0 "$status"

# The uninstaller runs on from a copy of itself in the temporary folder.
"$wine" "$installed/uninstall.exe" /S
until_true 30 test ! -e "$installed"
check "the silent uninstall removes the program's folder" removed "$([[ -e $installed ]] || echo removed)"
check "... the Start menu entries" removed "$([[ -e $shortcut || -e $resident_shortcut ]] || echo removed)"
check "... and the registration" "" "$(registered)"

# The start at login, chosen: the resident mode at every login, until uninstalled.
"$wine" "$installer" /S /AUTOSTART
check "a silent install with /AUTOSTART starts the resident mode at login" \
    "\"$("$wine" winepath -w "$installed" | tr -d '\r')\\澜岳对译.exe\" --resident" "$(autostart)"
"$wine" "$installed/uninstall.exe" /S
until_true 30 test ! -e "$installed"
check "... and the uninstaller removes it" "" "$(autostart)"

finish
