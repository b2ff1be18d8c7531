#!/usr/bin/env bash
# Checks what users install: the install tree (desktop entry and AppStream data
# validated, icons at every size), the Debian package, and the Windows version
# block compiled by MinGW's resource compiler.
#   packaging.sh BUILD_DIR
set -uo pipefail
build=$1
source "$(dirname "$0")/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
id=cn.liaochuan.lanyue

# --- the install tree --------------------------------------------------------------
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
for file in usr/bin/lanyue usr/bin/lanyue-translate usr/share/applications/$id.desktop \
            usr/share/applications/$id.resident.desktop usr/share/metainfo/$id.metainfo.xml usr/share/icons/hicolor/scalable/apps/$id.svg \
            usr/share/doc/lanyue/copyright usr/share/man/man1/lanyue-translate.1.gz \
            usr/share/man/zh_CN/man1/lanyue-translate.1.gz; do
    check "installed: /$file" yes "$([[ -s "$root/$file" ]] && echo yes)"
done
for size in 16 32 48 128 256; do
    check "icon at ${size}x$size" "PNG image data, $size x $size" \
        "$(file -b "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png" | cut -d, -f1-2)"
done
check "the 16x16 icon has 256 colours at most" "colormap" \
    "$(file -b "$root/usr/share/icons/hicolor/16x16/apps/$id.png" | grep -o colormap)"
check "desktop-file-validate: no error or warning" "" \
    "$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1)"
check "desktop-file-validate, the resident window's entry: no error or warning" "" \
    "$(desktop-file-validate "$root/usr/share/applications/$id.resident.desktop" 2>&1)"
appstream=$(appstreamcli validate-tree --no-net --pedantic "$root/usr" 2>&1; echo "exit status $?")
check "appstreamcli validate-tree: no error or warning" "exit status 0" \
    "$(grep -E '^ *[EW]:|^exit status' <<<"$appstream")"
check "installed lanyue-translate runs" "vst" "$(printf abc | "$root/usr/bin/lanyue-translate" mt)"
# The input methods, where the m17n database looks, each with its icon at the
# database's size.
input_methods=(lanyue-mt lanyue-tm)
for name in "${input_methods[@]}"; do
    check "installed: the input method $name" yes \
        "$(grep -q "^(input-method zh $name)" "$root/usr/share/m17n/zh-$name.mim" 2>/dev/null && echo yes)"
    check "the input method $name's icon" "PNG image data, 48 x 48" \
        "$(file -b "$root/usr/share/m17n/icons/zh-$name.png" | cut -d, -f1-2)"
done

# Both manuals read as man shows them, without a complaint from groff.
for page in man1 zh_CN/man1; do
    shown=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$root/usr/share/man/$page/lanyue-translate.1.gz" 2>&1)
    check "manual $page: names the program and both directions, no warning" "yes" \
        "$(grep -q '^ *lanyue-translate' <<<"$shown" && grep -q '魔族语' <<<"$shown" \
            && ! grep -qi 'warning' <<<"$shown" && echo yes)"
done
check "the Chinese manual is in Chinese" yes \
    "$(zcat "$root/usr/share/man/zh_CN/man1/lanyue-translate.1.gz" | grep -q '^\.SH 退出状态' && echo yes)"
check "copyright file in the machine-readable format" yes \
    "$(head -1 "$root/usr/share/doc/lanyue/copyright" | grep -q 'copyright-format/1.0' && echo yes)"

# --- the Debian package --------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null 2>"$work/cpack.log") || cat "$work/cpack.log"
deb=$(ls "$work"/package/lanyue_*.deb 2>/dev/null | head -1)
check "cpack -G DEB builds a package" yes "$([[ -n "$deb" ]] && echo yes)"
depends=$(dpkg-deb -f "$deb" Depends 2>/dev/null)
check "depends on Qt's widgets library, found by dpkg-shlibdeps" yes \
    "$(grep -q 'libqt6widgets6' <<<"$depends" && echo yes)"
check "depends on a Song/Ming face" yes "$(grep -qF 'fonts-arphic-uming | fonts-noto-cjk' <<<"$depends" && echo yes)"
for package in qt6-translations-l10n qt6-wayland; do
    check "depends on $package" yes "$(grep -qw "$package" <<<"$depends" && echo yes)"
done
check "package version" "1.0.0.0" "$(dpkg-deb -f "$deb" Version 2>/dev/null)"
# The input methods need an m17n engine of fcitx5 or ibus, which the window does not.
check "recommends an m17n engine of ibus or fcitx5" "ibus-m17n | fcitx5-m17n" \
    "$(dpkg-deb -f "$deb" Recommends 2>/dev/null)"
contents=$(dpkg-deb -c "$deb" 2>/dev/null | awk '{ print $6 }')
for file in ./usr/bin/lanyue ./usr/bin/lanyue-translate ./usr/share/applications/$id.desktop \
            ./usr/share/applications/$id.resident.desktop ./usr/share/metainfo/$id.metainfo.xml ./usr/share/icons/hicolor/16x16/apps/$id.png; do
    check "the package holds $file" yes "$(grep -qx -- "$file" <<<"$contents" && echo yes)"
done
for file in ./usr/share/doc/lanyue/copyright ./usr/share/man/man1/lanyue-translate.1.gz \
            ./usr/share/man/zh_CN/man1/lanyue-translate.1.gz; do
    check "the package holds $file" yes "$(grep -qx -- "$file" <<<"$contents" && echo yes)"
done
for name in "${input_methods[@]}"; do
    for file in ./usr/share/m17n/zh-$name.mim ./usr/share/m17n/icons/zh-$name.png; do
        check "the package holds $file" yes "$(grep -qx -- "$file" <<<"$contents" && echo yes)"
    done
done
check "a description of more than its summary line" yes \
    "$( (($(dpkg-deb -f "$deb" Description 2>/dev/null | wc -l) > 3)) && echo yes)"
mkdir "$work/unpacked" && dpkg-deb -x "$deb" "$work/unpacked"
# The programs stripped, their debugging data in lanyue-dbgsym under their build ids.
ddeb=$(ls "$work"/package/lanyue-dbgsym_*.ddeb 2>/dev/null | head -1)
check "cpack builds the debug package" yes "$([[ -n "$ddeb" ]] && echo yes)"
check "the debug package depends on this version" "lanyue (= 1.0.0.0)" "$(dpkg-deb -f "$ddeb" Depends 2>/dev/null)"
debug_files=$(dpkg-deb -c "$ddeb" 2>/dev/null | awk '{ print $6 }')
for program in lanyue lanyue-translate; do
    binary=$work/unpacked/usr/bin/$program
    check "$program is stripped" "stripped" "$(file -b "$binary" | grep -o 'not stripped\|stripped' | head -1)"
    build_id=$(readelf -n "$binary" | sed -n 's/.*Build ID: //p')
    check "$program's debugging data in the debug package" yes \
        "$(grep -qx "./usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" <<<"$debug_files" && echo yes)"
done
check "the packaged program translates" "czggf" "$(printf Hello | "$work/unpacked/usr/bin/lanyue-translate" mt)"
# The packaged input methods, read by libm17n from the package's tree, type
# as the build's do (the test of the build's, run on these).
check "the packaged input methods type through libm17n" "0 failed" \
    "$(M17NDIR=$work/unpacked/usr/share/m17n HOME=$work "$build/tests/input_method_test" \
        lanyue-mt cmdMT lanyue-tm cmdTM | sed -n 's/.*, \([0-9]*\) failed$/\1 failed/p')"

# --- the Windows version block ---------------------------------------------------------
if x86_64-w64-mingw32-windres --preprocessor=cpp --preprocessor-arg=-P -O res \
        "$build/assets/lanyue.rc" "$work/lanyue.res" 2>"$work/windres.log"; then
    check "windres compiles the resource file" "" ""
else
    check "windres compiles the resource file" "" "$(cat "$work/windres.log")"
fi
# Resource strings are UTF-16; each value follows its key.
strings_in_block=$(iconv -f UTF-16LE -t UTF-8 "$work/lanyue.res" 2>/dev/null | tr -s '\0' '\n')
check "version block: one string table, 080404B0" 1 "$(grep -c -- '080404B0$' <<<"$strings_in_block")"
for pair in "Comments 澜岳翻译" "CompanyName 蓼川" "ProductName 澜岳对译" "FileVersion 1.00" \
            "ProductVersion 1.00" "InternalName 澜岳" "OriginalFilename 澜岳.exe"; do
    check "version block: $pair" yes \
        "$(grep -A1 -- "${pair%% *}\$" <<<"$strings_in_block" | tail -1 | grep -qx -- "${pair#* }" && echo yes)"
done
hex=$(od -An -tx1 -v "$work/lanyue.res" | tr -d ' \n')
# VS_FIXEDFILEINFO, little-endian: signature, structure version 1.0, then the
# file and the product version, each 1.0 in the high word and 0.0 in the low.
one_zero=00000100 zero_zero=00000000
check "version block: file and product version 1.0.0.0" yes \
    "$(grep -q "bd04effe$one_zero$one_zero$zero_zero$one_zero$zero_zero" <<<"$hex" && echo yes)"
# Its value is two UTF-16 units: language 0x0804 and code page 1200 (0x04B0).
check "version block: Chinese (PRC), Unicode" yes \
    "$(grep -A1 -- 'Translation$' <<<"$strings_in_block" | tail -1 | grep -qx $'\u0804\u04b0' && echo yes)"
# A resource header names its type and its id as 0xFFFF and the number:
# RT_GROUP_ICON (14), id 1.
check "icon group 1" yes "$(grep -q 'ffff0e00ffff0100' <<<"$hex" && echo yes)"

finish
