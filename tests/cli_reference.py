"""What lanyue-translate must write, as files for cli.sh to compare bytes with.

  cli_reference.py cases CASES_JSON DIR
      For row N of the shared table, DIR/N.text, DIR/N.mt and DIR/N.tm in
      UTF-8; prints "N<TAB>name" per row.
  cli_reference.py code-points LOWERCASE_MAPPINGS TRANSLATE_H DIR
      DIR/all.text: every code point but the surrogates; DIR/all.mt and
      DIR/all.tm: what each becomes by Unicode's own simple lower-case mapping
      (LOWERCASE_MAPPINGS: CODE;LOWER a line, in hex), then the direction's
      table.
  cli_reference.py mismatches TEXT EXPECTED ACTUAL
      Prints the first characters where ACTUAL differs from EXPECTED.
"""

import json
import re
import sys
from pathlib import Path


def cases(cases_json, directory):
    for n, row in enumerate(json.loads(Path(cases_json).read_text(encoding="utf-8"))):
        for field in ("text", "mt", "tm"):
            Path(directory, f"{n}.{field}").write_bytes(row[field].encode())
        print(f"{n}\t{row['name']}")


def tables(translate_h):
    """The direction tables as the program's source defines them."""
    source = Path(translate_h).read_text(encoding="utf-8")
    found = {}
    for direction in ("mt", "tm"):
        match = re.search(r"tbl" + direction.upper() + r'\s*=\s*"([a-z]{26})"', source)
        if not match:
            sys.exit(f"no table tbl{direction.upper()} in {translate_h}")
        found[direction] = match.group(1)
    return found


def code_points(mappings, translate_h, directory):
    lower = {}
    for line in Path(mappings).read_text(encoding="utf-8").splitlines():
        if line.startswith("#"):
            continue
        fields = line.split(";")
        if len(fields) != 2:
            sys.exit(f"malformed line in {mappings}: {line!r}")
        lower[int(fields[0], 16)] = int(fields[1], 16)
    if len(lower) < 1000:
        sys.exit(f"only {len(lower)} lower-case mappings in {mappings}")

    # Surrogates are not characters; lone ones are among the ill-formed bytes.
    text = [c for c in range(0x110000) if not 0xD800 <= c <= 0xDFFF]
    Path(directory, "all.text").write_bytes("".join(map(chr, text)).encode())
    for direction, table in tables(translate_h).items():
        translated = []
        for c in text:
            c = lower.get(c, c)
            if ord("a") <= c <= ord("z"):
                c = ord(table[c - ord("a")])
            translated.append(chr(c))
        Path(directory, f"all.{direction}").write_bytes("".join(translated).encode())


def mismatches(text_file, expected_file, actual_file, shown=5):
    text = Path(text_file).read_text(encoding="utf-8")
    expected = Path(expected_file).read_text(encoding="utf-8")
    actual = Path(actual_file).read_bytes().decode("utf-8", errors="replace")
    if len(actual) != len(expected):
        print(f"   {len(actual)} characters, expected {len(expected)}")
    for source, want, got in zip(text, expected, actual):
        if want != got:
            print(f"   U+{ord(source):04X} gave U+{ord(got):04X}, expected U+{ord(want):04X}")
            shown -= 1
            if shown == 0:
                break


if __name__ == "__main__":
    commands = {"cases": cases, "code-points": code_points, "mismatches": mismatches}
    commands[sys.argv[1]](*sys.argv[2:])
