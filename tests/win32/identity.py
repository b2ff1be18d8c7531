"""Reads the identity data back from the built Windows program file: its name,
version block, icon group and manifest, and that it needs no library beyond
Windows' own.
    identity.py PROGRAM"""
import os
import struct
import sys

import pefile

passed = failed = 0


def check(name, expected, actual):
    global passed, failed
    if expected == actual:
        passed += 1
        print("PASS   :", name)
    else:
        failed += 1
        print("FAIL!  :", name)
        print("   expected:", expected)
        print("   actual  :", actual)


program = sys.argv[1]
pe = pefile.PE(program)

check("the program file's name", "澜岳对译.exe", os.path.basename(program))

tables = {}
translations = []
for info in pe.FileInfo[0]:
    for table in getattr(info, "StringTable", []):
        tables[table.LangID.decode()] = {k.decode(): v.decode() for k, v in table.entries.items()}
    for var in getattr(info, "Var", []):
        translations.append(var.entry.get(b"Translation"))
check("one string table, for Chinese (PRC) in Unicode", ["080404B0"], list(tables))
check("its seven strings", {
    "Comments": "澜岳翻译",
    "CompanyName": "蓼川",
    "ProductName": "澜岳对译",
    "FileVersion": "1.00",
    "ProductVersion": "1.00",
    "InternalName": "澜岳",
    "OriginalFilename": "澜岳.exe",
}, tables.get("080404B0"))
check("the translation entry: language 0x0804, code page 1200", ["0x0804 0x04b0"], translations)
fixed = pe.VS_FIXEDFILEINFO[0]
check("file and product version 1.0.0.0",
      [(1, 0), (0, 0), (1, 0), (0, 0)],
      [divmod(v, 0x10000) for v in (fixed.FileVersionMS, fixed.FileVersionLS,
                                    fixed.ProductVersionMS, fixed.ProductVersionLS)])

resources = {t.id: [e.id for e in t.directory.entries] for t in pe.DIRECTORY_ENTRY_RESOURCE.entries}
check("icon group 1", [1], resources.get(pefile.RESOURCE_TYPE["RT_GROUP_ICON"]))
check("its image, icon 30001", [30001], resources.get(pefile.RESOURCE_TYPE["RT_ICON"]))
group = next(e for e in pe.DIRECTORY_ENTRY_RESOURCE.entries if e.id == pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
entry = group.directory.entries[0].directory.entries[0].data.struct
width, height, colours, _, planes, bits, _, image = struct.unpack_from(
    "<BBBBHHIH", pe.get_data(entry.OffsetToData, entry.Size), 6)
check("group 1 lists icon 30001, 16 x 16 with 256 colours", (16, 16, 8, 30001), (width, height, bits, image))

manifest = next(e for e in pe.DIRECTORY_ENTRY_RESOURCE.entries if e.id == pefile.RESOURCE_TYPE["RT_MANIFEST"])
entry = manifest.directory.entries[0].directory.entries[0].data.struct
text = pe.get_data(entry.OffsetToData, entry.Size).decode()
check("the manifest asks for common controls 6 and per-monitor DPI awareness", [True, True],
      ['name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' in " ".join(text.split()),
       ">PerMonitorV2<" in text])

# Statically linked: no C++ runtime, GCC or thread library beside the program.
# The resident mode's notification-area icon (shell32) and Run value (advapi32)
# are Windows' own too.
windows_own = {"advapi32.dll", "comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
               "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll"}
imported = {i.dll.decode().lower() for i in pe.DIRECTORY_ENTRY_IMPORT}
check("only Windows' own libraries are imported", set(), imported - windows_own)

print(f"{passed} passed, {failed} failed")
sys.exit(failed != 0)
