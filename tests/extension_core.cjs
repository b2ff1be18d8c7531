// The core's translation of texts, for the extension's tests: the page's
// WebAssembly module under node, each text on its own, as the page's
// translateText does.
//   node extension_core.cjs LANYUE_JS < {"stack": ROW, "texts": [...]}  > [...]
// The module is lanyue.wasm beside LANYUE_JS, read from disk.
const fs = require('fs');
const path = require('path');
const createLanyue = require(process.argv[2]);
const wasmBinary = fs.readFileSync(path.join(path.dirname(process.argv[2]), 'lanyue.wasm'));
const chunks = [];
process.stdin.on('data', (chunk) => chunks.push(chunk));
process.stdin.on('end', async () => {
    const { stack, texts } = JSON.parse(Buffer.concat(chunks).toString('utf8'));
    const core = await createLanyue({ wasmBinary });
    const translations = texts.map((text) => {
        const at = core._malloc(Math.max(text.length, 1) * 2);
        const units = new Uint16Array(core.HEAPU16.buffer, at, text.length);
        for (let i = 0; i < text.length; ++i)
            units[i] = text.charCodeAt(i);
        core._lanyue_translate(at, text.length, stack);
        let result = '';
        for (let i = 0; i < units.length; i += 8192)
            result += String.fromCharCode.apply(null, units.subarray(i, i + 8192));
        core._free(at);
        return result;
    });
    process.stdout.write(JSON.stringify(translations));
});
