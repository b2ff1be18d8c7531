#!/usr/bin/python3
"""Writes the extension's manifest.json for one engine, from the design.

    make_manifest.py DESIGN_JSON chromium|firefox NAME VERSION OUTPUT

Both engines read Manifest V3; they differ in how the background runs
(Chromium: a service worker; Firefox: background scripts, after the design
they read) and in Firefox's own settings: the add-on's id, its statement that
it collects no data, and the versions that read that statement.
"""
import json
import sys

design_json, engine, name, version, output = sys.argv[1:]
with open(design_json, encoding="utf-8") as source:
    design = json.load(source)
translating = [row for row in design["controls"] if row.get("action") == "translate"]
icons = {size: f"icon-{size}.png" for size in ["16", "32", "48", "128"]}

manifest = {
    "manifest_version": 3,
    "name": name,
    "version": version,
    "description": design["extensionDescription"],
    "icons": icons,
    # activeTab: the page the user acts on, for that act only; no host
    # permissions, so the extension reads no page by itself.
    "permissions": ["contextMenus", "activeTab", "scripting"],
    "action": {"default_title": name, "default_popup": "popup.html", "default_icon": icons},
    # Each direction's keyboard command is named for its button in the design.
    "commands": {
        row["name"]: {
            "suggested_key": {"default": row["commandKey"]},
            "description": design["commandDescription"].replace("{caption}", row["caption"]),
        }
        for row in translating
    },
    # WebAssembly, and nothing else that is not the extension's own files.
    "content_security_policy": {"extension_pages": "script-src 'self' 'wasm-unsafe-eval'; object-src 'self'"},
}
if engine == "chromium":
    manifest["background"] = {"service_worker": "background.js"}
elif engine == "firefox":
    manifest["background"] = {"scripts": ["design.js", "actions.js", "background.js"]}
    manifest["browser_specific_settings"] = {
        "gecko": {
            "id": "lanyue@liaochuan.cn",
            "strict_min_version": "140.0",
            "data_collection_permissions": {"required": ["none"]},
        },
        # Firefox for Android reads data_collection_permissions from 142 on.
        "gecko_android": {"strict_min_version": "142.0"},
    }
else:
    sys.exit(f"{engine}: the engines are chromium and firefox")

text = json.dumps(manifest, ensure_ascii=False, indent=2) + "\n"
try:
    with open(output, encoding="utf-8") as existing:
        if existing.read() == text:
            sys.exit(0)
except FileNotFoundError:
    pass
with open(output, "w", encoding="utf-8") as out:
    out.write(text)
