'use strict';
// The extension's background: Chromium runs this file as its service worker,
// Firefox as a background script after the files it imports here. It offers
// the design's two directions in the context menu of a selection and as
// keyboard commands; the translation is made in the page, by core.js.
if (typeof importScripts === 'function')
    importScripts('design.js', 'actions.js');

const translating = design.controls.filter((row) => row.action === 'translate');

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
