#!/usr/bin/env bash
# Makes two releases of the commit checked out in SOURCE_DIR, each with
# ./dev release in a clone of its own, in folders of different names and at
# different times, and checks that they are the same, file for file and byte
# for byte; where they differ, diffoscope shows where. Then checks the Debian
# packages with lintian, Debian's own checker: no error and no warning.
#   release.sh SOURCE_DIR
set -uo pipefail
source=$1
source "$(dirname "$0")/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
commit=$(git -C "$source" rev-parse HEAD)
echo "Releases of $commit"

# One clone is at a short path, the other at a longer one under another name.
clones=("$work/a/lanyue" "$work/second-machine/home/builder/lanyue-from-git")
for clone in "${clones[@]}"; do
    git clone --quiet --no-checkout "$source" "$clone" && git -C "$clone" checkout --quiet "$commit"
    start=$SECONDS
    if (cd "$clone" && ./dev release) >"$clone.log" 2>&1; then
        echo "./dev release in $clone: $((SECONDS - start)) s"
    else
        tail -40 "$clone.log"
    fi
done
first=${clones[0]}/dist second=${clones[1]}/dist

for artifact in 'lanyue_*_amd64.deb' 'lanyue-dbgsym_*_amd64.ddeb' '澜岳对译.exe' 'lanyue-*-setup.exe'\
                'lanyue-*-page/index.html' 'lanyue-*-page.zip' 'lanyue-*-chromium.zip' 'lanyue-*-firefox.xpi'\
                'lanyue-[0-9]*[0-9].tar.gz' SHA256SUMS; do
    check "the release holds $artifact" yes "$(compgen -G "$first/$artifact" >/dev/null && echo yes)"
done
check "SHA256SUMS lists every file, and each matches" "" \
    "$(cd "$first" && sha256sum --quiet --strict -c SHA256SUMS 2>&1
       diff <(find . -type f ! -name SHA256SUMS -printf '%P\n' | sort) <(sed 's/^[0-9a-f]*  //' SHA256SUMS | sort))"
check "both releases hold the same files" "" \
    "$(diff <(cd "$first" && find . | sort) <(cd "$second" && find . | sort))"
differing=$(cd "$first" && find . -type f -printf '%P\n' | sort | while read -r file; do
    cmp -s "$file" "$second/$file" || echo "$file"
done)
check "both releases are the same, byte for byte" "" "$differing"
while read -r file; do
    [[ -n "$file" && -f "$second/$file" ]] || continue
    echo "---- diffoscope $file"
    diffoscope --no-progress --text - "$first/$file" "$second/$file" | head -200
done <<<"$differing"

# lintian, as Debian's archive runs it, on both packages: no E: and no W:.
for package in "$first"/lanyue_*_amd64.deb "$first"/lanyue-dbgsym_*_amd64.ddeb; do
    report=$(lintian --display-info --display-experimental --pedantic "$package" 2>&1 | grep -v 'running with root privileges')
    [[ -n "$report" ]] && echo "lintian ${package##*/}:" && echo "$report"
    check "lintian ${package##*/}: no error and no warning" "" "$(grep -E '^[EW]: ' <<<"$report")"
done

finish
