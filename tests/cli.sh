#!/usr/bin/env bash
# Drives lanyue-translate from outside, as files and pipes use it, on every
# target: natively, or through a runner such as qemu-aarch64 -L … or wine64.
#   cli.sh PROGRAM LOWERCASE_MAPPINGS [RUNNER...]
# LOWERCASE_MAPPINGS: Unicode's simple lower-case mappings, CODE;LOWER a line.
# Output is compared byte for byte, through files: $(...) would drop trailing
# line breaks and NULs.
# shellcheck disable=SC1111 # “” are the quotation marks the messages use
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
mappings=$(realpath "$2")
shift 2
runner=("$@")
python=/usr/bin/python3 # Debian's, whatever comes first on PATH
source "$here/check.sh"

wine=false windows=false
[[ ${runner[0]:-} == *wine* ]] && wine=true
[[ $program == *.exe ]] || $wine && windows=true
# Wine hands the arguments to the program by way of the locale's encoding.
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir cases

# translate ARGS...: runs the program, standard input from ./in; leaves ./out,
# ./err and $status.
translate() {
    "${runner[@]}" "$program" "$@" <in >out 2>err
    status=$?
    # Standard error is text on Windows, with CR-LF line ends.
    if $windows; then tr -d '\r' <err >err.lf && mv err.lf err; fi
}

# described FILE: the bytes of a file, in short: equal files, equal text.
described() {
    printf '%s bytes, sha256 %.16s, starting %s' "$(wc -c <"$1")" "$(sha256sum <"$1")" \
        "$(od -An -tx1 -N 40 "$1" | tr -s ' \n' ' ')"
}

# messages: standard error in a line, or that there is none.
messages() {
    if [[ -s err ]]; then printf 'says %s' "$(tr '\n' ' ' <err | head -c 400)"; else echo silent; fi
}

# check_clean NAME EXPECTED_FILE: the last run succeeded silently and wrote
# exactly the bytes of EXPECTED_FILE.
check_clean() {
    check "$1" "status 0, silent, $(described "$2")" "status $status, $(messages), $(described out)"
}

# The outputs that the directions' tables and Unicode's data make.
rows=()
while IFS=$'\t' read -r n name; do rows+=("$n:$name"); done \
    < <("$python" "$here/cli_reference.py" cases "$here/data/translation-cases.json" cases)
((${#rows[@]} > 0)) || { echo "no rows in translation-cases.json"; exit 1; }
"$python" "$here/cli_reference.py" code-points "$mappings" \
    "$here/../translate/translate.h" cases || exit 1

# --- Translation: the shared table, both ways, and every code point.
for row in "${rows[@]}"; do
    for direction in mt tm; do
        cp "cases/${row%%:*}.text" in
        translate "$direction"
        check_clean "$direction: ${row#*:}" "cases/${row%%:*}.$direction"
    done
done

for direction in mt tm; do
    cp cases/all.text in
    translate "$direction"
    check_clean "$direction: every code point as Unicode's data lower-cases it" "cases/all.$direction"
    cmp -s out "cases/all.$direction" ||
        "$python" "$here/cli_reference.py" mismatches cases/all.text "cases/all.$direction" out
done

# --- Bytes: a table of inputs and what mt makes of them (printf escapes).
bytes_row() { # NAME INPUT EXPECTED
    printf "$2" >in
    printf "$3" >expected
    translate mt
    check_clean "$1" expected
    translate mt in # the same from a file, opened by the program
    check_clean "$1, from a file" expected
}
bytes_row "ill-formed UTF-8, every class, between letters" \
    'A\x80A\xbfA\xc1\x81A\xe0\x81\x81A\xf0\x80\x81\x81A\xed\xa0\x80A\xf4\x90\x80\x80A\xf5\xfe\xffA\xe2\x84A\xc3' \
    'v\x80v\xbfv\xc1\x81v\xe0\x81\x81v\xf0\x80\x81\x81v\xed\xa0\x80v\xf4\x90\x80\x80v\xf5\xfe\xffv\xe2\x84v\xc3'
# Windows would make "\n" of CR-LF and end a text stream at 0x1A.
bytes_row "CR-LF and 0x1A unchanged" 'A\r\nB\x1aC\r\n\x1a' 'v\r\ns\x1at\r\n\x1a'
bytes_row "NUL at the end" 'Ab\0' 'vs\0'

# Far more than one read, so that sequences fall across the reads' edges:
# 2, 3, 1, 4, 2 and 1 bytes, so every offset comes round.
repeated() { "$python" -c 'import sys; sys.stdout.buffer.write(sys.argv[1].encode() * int(sys.argv[2]))' "$@"; }
repeated 'Ⱥ天A𐐀É ' 300000 >in
repeated 'ⱥ天v𐐨é ' 300000 >expected
translate mt
check_clean "long stream across many reads" expected

# --- Files in turn, standard input among them.
printf 'Abc\n' >first.txt
printf 'Xyz\n' >second.txt
: >empty.txt
printf 'Hello\n' >in
printf 'vst\nczggf\nstq\n' >expected
translate mt first.txt empty.txt - second.txt
check_clean "files in turn, with - and an empty file" expected

# --- Arguments: options anywhere before --, -- ends them, - is standard input.
printf 'Abc' >-dash.txt
printf 'Abc' >天族语.txt
printf 'Abc' >--help
arguments_row() { # NAME EXPECTED ARGUMENTS...: with "Hello" on standard input
    printf Hello >in
    printf %s "$2" >expected
    local name=$1
    shift 2
    translate "$@"
    check_clean "$name" expected
}
arguments_row "-- ends the options" vst mt -- -dash.txt
arguments_row "-- before the direction" vst -- mt -dash.txt
arguments_row "--help after -- is a file" vst mt -- --help
arguments_row "- is standard input, before --" czggfvst mt - -- -dash.txt
arguments_row "a name in Chinese characters" vst mt 天族语.txt
arguments_row "version" $'lanyue-translate（澜岳对译）1.0.0.0\n' --version

# Help, wherever it stands: the first line is the usage.
for arguments in "--help" "mt --help" "--help mt" "mt --help -x"; do
    translate $arguments
    check "help: $arguments" "status 0, silent, 用法：lanyue-translate mt|tm [文件]…" \
        "status $status, $(messages), $(head -n 1 out)"
done

# --- Errors: with "Hello" on standard input and standard output appended to
# $target (a fresh file unless given), the program ends with STATUS, leaves
# OUTPUT there and says MESSAGE after its name; a usage error closes with the
# hint to --help. No message carries a raw control byte to the terminal.
error_row() { # NAME STATUS OUTPUT MESSAGE ARGUMENTS...
    local name=$1 expected_status=$2 expected_output=$3 message=$4 output=${target:-new-output}
    shift 4
    [[ $output == new-output ]] && : >new-output
    printf Hello >in
    # A size limit ends a program that keeps reading what it appends.
    (ulimit -f 1000 && exec "${runner[@]}" "$program" "$@") <in >>"$output" 2>err
    status=$?
    if $windows; then tr -d '\r' <err >err.lf && mv err.lf err; fi

    local said verdict="says $message"
    said=$(<err)
    if [[ $said != "lanyue-translate："*"$message"* ]]; then
        verdict="says $said"
    elif ((expected_status == 2)) && [[ $(tail -n 1 err) != *--help* ]]; then
        verdict="ends without the hint: $said"
    elif LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' err; then
        verdict="has raw control bytes: $(od -An -c err | tr -s ' \n' ' ')"
    fi
    local written="(not a file)"
    [[ -f $output ]] && written=$(head -c 200 "$output")
    [[ -f $output ]] || expected_output="(not a file)"
    check "error: $name" "status $expected_status, output $expected_output, says $message" \
        "status $status, output $written, $verdict"
}
missing=$work/nonexistent/lanyue-test
long_name=$(printf 'a%.0s' {1..300})
printf 'Abc' >self.txt
#          name                                  status output   message                                   arguments
error_row "no direction"                         2      ""       "缺少翻译方向"
error_row "unknown direction"                    2      ""       "未知的翻译方向 “xx”"                      xx
error_row "unknown option"                       2      ""       "未知的选项 “-x”"                          mt -x
error_row "unknown long option, before all"      2      ""       "未知的选项 “--frob”"                      --frob mt
error_row "missing file, the others still done"  1      czggf    "“$missing”：文件不存在"                    mt "$missing" -
error_row "directory"                            1      czggf    "“/”：这是一个目录"                         mt / -
# A name is shown with escapes, not raw: a line break or ESC in it once
# reached the terminal as it was.
error_row "name with a line break and ESC"       1      czggf    '"bad\nname\033[31m"：'                   mt $'bad\nname\033[31m' -
target=/dev/full \
error_row "full disk"                            1      ""       "无法写入标准输出：设备上没有空间"           mt
# Wine cannot tell the volume of a standard output it inherits from Unix.
if ! $wine; then
    target=self.txt \
    error_row "input file is output file"        1      Abcczggf "“self.txt”：输入文件就是输出文件"          mt self.txt -
fi
# Windows calls both of these a missing file, and passes arguments as UTF-16,
# where there are no bytes that are not UTF-8.
if ! $windows; then
    # Each message once came in English.
    error_row "a file on the way to a name"      1      czggf    "“first.txt/x”：路径中有一部分不是目录"     mt first.txt/x -
    error_row "name too long"                    1      czggf    "：文件名太长"                              mt "$long_name" -
    error_row "name that is not UTF-8"           1      czggf    '"\377.txt"：文件不存在'                  mt $'\xff.txt' -
fi

# --- A file removed while standard input, before it, is still read.
printf 'Abc' >soon-gone.txt
mkfifo feed
"${runner[@]}" "$program" mt - soon-gone.txt <feed >out 2>err &
translator=$!
exec 3>feed
printf Hello >&3
for ((tries = 0; tries < 600 && $(wc -c <out) < 5; ++tries)); do sleep 0.1; done
rm soon-gone.txt
exec 3>&-
wait "$translator"
status=$?
if $windows; then tr -d '\r' <err >err.lf && mv err.lf err; fi
check "file removed before its turn" "status 1, output czggf, says “soon-gone.txt”：文件不存在" \
    "status $status, output $(<out), says $(grep -o '“soon-gone.txt”：文件不存在' err || cat err)"

# --- A reader that closes early ends the program by SIGPIPE, as it does any
# writer of a pipeline (128 + 13); Windows has no such signal, and the program
# ends there without a word, short of success.
gone_status=141
$windows && gone_status=1
yes Hello | head -c 50000000 | "${runner[@]}" "$program" mt 2>err | head -c 5 >out
status=${PIPESTATUS[2]}
check "reader closing early" "status $gone_status, silent, czggf" "status $status, $(messages), $(<out)"

finish
