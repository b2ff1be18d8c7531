'use strict';
// The core's translation of many texts at once, for background.js and
// content.js: one copy into the module's memory and one out, whatever the
// number of texts.

const utf16 = new TextDecoder('utf-16le');
const loneSurrogate = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;

// The text of the code units translated from source: decoded at once, or
// code unit by code unit where source holds a lone surrogate, which the
// decoder would turn into U+FFFD. (The core makes no surrogate of a code
// unit that was none, nor pairs any that were not.)
function fromUnits(units, source) {
    if (!loneSurrogate.test(source))
        return utf16.decode(units);
    let text = '';
    for (let i = 0; i < units.length; i += 8192)
        text += String.fromCharCode.apply(null, units.subarray(i, i + 8192));
    return text;
}

// text, made of texts of the given lengths, translated as the button in row
// stack of the design does, in one call into the core: each text followed by
// a NUL, which passes unchanged and keeps a lone surrogate at the end of one
// text from pairing with one at the start of the next.
function translateTexts(module, text, lengths, stack) {
    const length = text.length + lengths.length;
    const at = module._malloc(Math.max(length, 1) * 2);
    if (!at)
        throw new RangeError(`no memory for ${length} characters`);
    try {
        const units = new Uint16Array(module.HEAPU16.buffer, at, length);
        let from = 0, to = 0;
        for (const textLength of lengths) {
            for (const end = from + textLength; from < end; ++from)
                units[to++] = text.charCodeAt(from);
            units[to++] = 0;
        }
        module._lanyue_translate(at, length, stack);
        // The NULs taken out again, the texts side by side.
        from = to = 0;
        for (const textLength of lengths) {
            units.copyWithin(to, from, from + textLength);
            to += textLength;
            from += textLength + 1;
        }
        return fromUnits(units.subarray(0, text.length), text);
    } finally {
        module._free(at);
    }
}
