'use strict';
// The extension's background: Chromium runs this file as its service worker,
// Firefox as a background script after lanyue.js, design.js and actions.js.
// It offers the design's two directions in the context menu of a selection
// and as keyboard commands, and translates for content.js with the core:
// here WebAssembly runs whatever a page's Content-Security-Policy says.
if (typeof importScripts === 'function')
    importScripts('lanyue.js', 'design.js', 'actions.js');

const core = createLanyue();
const translating = design.controls.filter((row) => row.action === 'translate');

// Code unit by code unit, so that a lone surrogate comes back as it went in
// rather than as U+FFFD.
function fromUnits(units) {
    let text = '';
    for (let i = 0; i < units.length; i += 8192)
        text += String.fromCharCode.apply(null, units.subarray(i, i + 8192));
    return text;
}

// The texts translated as the button in row stack of the design does, in one
// call into the core: each text followed by a NUL, which passes unchanged and
// keeps a lone surrogate at the end of one text from pairing with one at the
// start of the next.
function translateAll(module, texts, stack) {
    let length = texts.length;
    for (const text of texts)
        length += text.length;
    const at = module._malloc(Math.max(length, 1) * 2);
    if (!at)
        throw new RangeError(`no memory for ${length} characters`);
    try {
        const units = new Uint16Array(module.HEAPU16.buffer, at, length);
        let i = 0;
        for (const text of texts) {
            for (let k = 0; k < text.length; ++k)
                units[i++] = text.charCodeAt(k);
            units[i++] = 0;
        }
        module._lanyue_translate(at, length, stack);
        let from = 0;
        return texts.map((text) => {
            const translation = fromUnits(units.subarray(from, from + text.length));
            from += text.length + 1;
            return translation;
        });
    } finally {
        module._free(at);
    }
}

// content.js's texts, { texts, button }, translated as a translating button does.
extension.runtime.onMessage.addListener(({ texts, button }, sender, sendResponse) => {
    const stack = design.controls.findIndex((row) => row.name === button && row.action === 'translate');
    if (stack < 0 || !Array.isArray(texts) || !texts.every((text) => typeof text === 'string'))
        return false;
    core.then((module) => sendResponse(translateAll(module, texts, stack)));
    return true;
});

extension.runtime.onInstalled.addListener(() => {
    for (const row of translating)
        extension.contextMenus.create({ id: row.name, title: row.caption, contexts: ['selection'] });
});

// The selection in the frame where it was made, translated as the button
// named does; a page the browser keeps extensions out of is marked on the
// toolbar button, the one place left to say why nothing happened.
async function translateSelection(tab, frameId, buttonName) {
    try {
        return await inPage({ tabId: tab.id, frameIds: [frameId] }, 'translateSelection', buttonName);
    } catch (error) {
        console.warn('no translation in this page:', error);
        await extension.action.setBadgeText({ tabId: tab.id, text: '!' });
        await extension.action.setTitle({ tabId: tab.id, title: design.pageRefused });
        return null;
    }
}

function menuClicked(info, tab) {
    return translateSelection(tab, info.frameId ?? 0, info.menuItemId);
}

async function commandPressed(command, tab) {
    tab ??= (await extension.tabs.query({ active: true, currentWindow: true }))[0];
    return translateSelection(tab, 0, command);
}

extension.contextMenus.onClicked.addListener(menuClicked);
extension.commands.onCommand.addListener(commandPressed);
