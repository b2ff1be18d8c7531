'use strict';
// The extension's background: Chromium runs this file as its service worker,
// Firefox as a background script after design.js and actions.js. It offers
// the design's two directions in the context menu of a selection and as
// keyboard commands, and shows the translation beside the selection.
if (typeof importScripts === 'function')
    importScripts('design.js', 'actions.js');

const translating = design.controls.filter((row) => row.action === 'translate');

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
