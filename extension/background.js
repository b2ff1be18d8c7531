'use strict';
// The extension's background: Chromium runs this file as its service worker,
// Firefox as a background script after the files it imports here. It offers
// the design's two directions in the context menu of a selection and as
// keyboard commands, and translates for content.js: here the core runs under
// the extension's own Content-Security-Policy, whatever the page's says.
if (typeof importScripts === 'function')
    importScripts('lanyue.js', 'design.js', 'actions.js');

const core = createLanyue();
const translating = design.controls.filter((row) => row.action === 'translate');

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

// content.js's texts, { text, lengths, button }, translated as a translating
// button does.
extension.runtime.onMessage.addListener(({ text, lengths, button }, sender, sendResponse) => {
    const stack = design.controls.findIndex((row) => row.name === button && row.action === 'translate');
    if (stack < 0 || typeof text !== 'string' || !Array.isArray(lengths)
        || lengths.reduce((sum, length) => sum + length, 0) !== text.length)
        return false;
    core.then((module) => sendResponse(translateTexts(module, text, lengths, stack)));
    return true;
});

// A frame of a tab loaded while the page was translated as the button named
// does (whole_page.js's askForFrames): every frame that has no translation
// yet translated. One request at a time, so that no frame is given the
// in-page scripts twice.
let framesTranslated = Promise.resolve();
extension.runtime.onMessage.addListener(({ framesLoaded }, sender) => {
    if (sender.tab && translating.some((row) => row.name === framesLoaded))
        framesTranslated = framesTranslated
            .then(() => inFrames({ tabId: sender.tab.id, allFrames: true }, 'translateFrame', framesLoaded))
            .catch((error) => console.warn('a frame loaded later left untranslated:', error));
    return false;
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

// The frame of tab where the keys go: the one whose document has the focus
// and gives it to none of its frames (an editor that edits in a frame, a
// forum's reply box). Asked of every frame that activeTab reaches: the top
// frame, frames of its origin and the about:blank and srcdoc frames editors
// make; the top frame where none answers.
async function focusedFrame(tab) {
    try {
        const answers = await extension.scripting.executeScript({
            target: { tabId: tab.id, allFrames: true },
            func: () => document.hasFocus()
                && !(document.activeElement instanceof HTMLIFrameElement || document.activeElement instanceof HTMLFrameElement),
        });
        return answers.find(({ result }) => result)?.frameId ?? 0;
    } catch {
        return 0; // the page refuses extensions: translateSelection says so
    }
}

async function commandPressed(command, tab) {
    tab ??= (await extension.tabs.query({ active: true, currentWindow: true }))[0];
    return translateSelection(tab, await focusedFrame(tab), command);
}

extension.contextMenus.onClicked.addListener(menuClicked);
extension.commands.onCommand.addListener(commandPressed);
