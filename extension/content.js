'use strict';
// The extension inside a page, put there by actions.js after design.js and
// the files of what it does there (panel.js, the selection's panel;
// replace.js, the ways of replacing a selection), which use what this file
// shares: the translation of texts, and elements styled for any page. It
// starts lanyueInPage, what the background and the popup call, which
// whole_page.js, put in after it, completes.
// Everything it shows is styled through the CSSOM, which a page's
// Content-Security-Policy leaves alone, and the panel lives in a shadow root,
// out of reach of the page's style sheets.

// The texts translated as the button named does, by the core in the
// extension's background. Not here: a page's Content-Security-Policy also
// governs WebAssembly in content scripts, and a page that forbids it
// would be told, by the reports of its policy, that the extension tried.
// The texts cross as one string and their lengths, and the translation
// comes back as one string of the same lengths, since the core
// translates in place.
async function translateAll(texts, button) {
    const translation = await (globalThis.browser ?? chrome).runtime.sendMessage({
        text: texts.join(''), lengths: texts.map((one) => one.length), button,
    });
    let from = 0;
    return texts.map((one) => translation.slice(from, from += one.length));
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
