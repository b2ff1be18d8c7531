#!/usr/bin/python3
"""Writes the core's WebAssembly as a script, for the page opened from disk:
there the browser fetches no file, but runs the scripts a page names.

    wasm_script.py lanyue.wasm lanyue.wasm.js
"""
import base64
import sys

wasm, script = sys.argv[1:]
with open(wasm, "rb") as source:
    text = base64.b64encode(source.read()).decode("ascii")
with open(script, "w", encoding="ascii") as out:
    out.write("'use strict';\n"
              "// Made from lanyue.wasm by web/wasm_script.py: the core, for page.js where the page\n"
              "// is opened from disk and cannot fetch lanyue.wasm itself.\n"
              f"const lanyueWasm = '{text}';\n")
