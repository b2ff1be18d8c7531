'use strict';
// The extension inside a page, put there by actions.js after design.js, the
// core (core.js) and the files of what it does there (panel.js, the
// selection's panel; replace.js, the ways of replacing a selection), which
// use what this file shares: the translation of texts, and elements styled
// for any page. It starts lanyueInPage, what the background and the popup
// call, which whole_page.js, put in after it, completes.
// Everything it shows is styled through the CSSOM, which a page's
// Content-Security-Policy leaves alone, and the panel lives in a shadow root,
// out of reach of the page's style sheets.

const utf16 = new TextDecoder('utf-16le');
const loneSurrogate = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;
const isHighSurrogate = (unit) => unit >= 0xd800 && unit <= 0xdbff;

// The text of the code units translated from source: decoded at once, or
// unit by unit where source holds a lone surrogate, which the decoder would
// turn into U+FFFD (the core makes no surrogate, nor pairs any).
function fromUnits(units, source) {
    if (!loneSurrogate.test(source))
        return utf16.decode(units);
    let text = '';
    for (let i = 0; i < units.length; i += 8192)
        text += String.fromCharCode.apply(null, units.subarray(i, i + 8192));
    return text;
}

// The core, core.js: the page's C++ compiled to JavaScript rather than to
// WebAssembly, since a page's Content-Security-Policy also governs
// WebAssembly in content scripts, and a page that forbids it would be told,
// by the reports of its policy, that the extension tried. Made on the first
// translation, with the one buffer that every slice of text goes through;
// made again at the next where making it failed (a page short of memory).
// Let go once the page has been quiet for a while, so that a page left
// translated for hours does not keep its memory (a few hundred kB), and
// made again, in some milliseconds, at the next translation.
let core = null;
const sliceUnits = 1 << 15;
const coreKeptQuiet = 5000; // ms
let coreLetGo = 0;

// The texts translated as the button named does, in slices of the core's
// buffer, which never part a surrogate pair. The texts go in one after
// another, each followed by a NUL, which passes unchanged and keeps a lone
// surrogate at the end of one text from pairing with one at the start of
// the next; the core translates in place, so each comes out at its place.
async function translateAll(texts, button) {
    core ??= createCore().then((module) => ({ module, at: module._malloc(sliceUnits * 2) }), (error) => {
        core = null;
        throw error;
    });
    const { module, at } = await core;
    const stack = design.controls.findIndex((row) => row.name === button && row.action === 'translate');
    const source = texts.join('\0');
    let translation = '';
    for (let from = 0; from < source.length;) {
        let end = Math.min(from + sliceUnits, source.length);
        if (end < source.length && isHighSurrogate(source.charCodeAt(end - 1)))
            --end;
        const units = () => new Uint16Array(module.HEAPU16.buffer, at, end - from);
        const into = units();
        for (let i = from; i < end; ++i)
            into[i - from] = source.charCodeAt(i);
        module._lanyue_translate(at, end - from, stack);
        // Read from the memory as it is now: the first translation in a
        // direction makes its tables, which may grow the memory into a new buffer.
        translation += fromUnits(units(), source.slice(from, end));
        from = end;
    }
    clearTimeout(coreLetGo);
    coreLetGo = setTimeout(() => { core = null; }, coreKeptQuiet);
    let from = 0;
    return texts.map((text) => translation.slice(from, (from += text.length + 1) - 1));
}

function styled(tag, styles, text) {
    const element = document.createElement(tag);
    for (const [property, value] of Object.entries(styles))
        element.style.setProperty(property, value, 'important');
    if (text !== undefined)
        element.textContent = text;
    return element;
}

const lanyueInPage = { translateAll, translateSelection };
