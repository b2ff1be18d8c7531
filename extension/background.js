'use strict';
// The extension's background: Chromium runs this file as its service worker,
// Firefox as a background script after the files it imports here. It offers
// the design's two directions in the context menu of a selection and as
// keyboard commands, and translates for content.js where the page's
// Content-Security-Policy forbids WebAssembly in the page: here the core
// runs whatever the page says.
if (typeof importScripts === 'function')
    importScripts('lanyue.js', 'design.js', 'translate-texts.js', 'actions.js');

const core = createLanyue();
const translating = design.controls.filter((row) => row.action === 'translate');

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
