'use strict';
// The popup's own part beside page.js, which builds the translator: the
// buttons that translate the page in the active tab, in either direction, and
// put it back. Opening the popup is what lets the extension into that tab.

const wholePage = document.getElementById('wholePage');

// Calls method in every frame of the active tab that the extension may
// enter; after a translation, says how many frames it could not.
async function inActiveTab(method, ...args) {
    const message = document.getElementById('message');
    try {
        const [tab] = await extension.tabs.query({ active: true, currentWindow: true });
        const results = await inFrames({ tabId: tab.id, allFrames: true }, method, ...args);
        const framesLeft = results.reduce((sum, count) => sum + (count || 0), 0);
        message.textContent = framesLeft ? design.framesLeft.replace('{count}', framesLeft) : '';
    } catch (error) {
        console.warn('no translation in this page:', error);
        message.textContent = design.pageRefused;
    }
}

for (const row of design.controls.filter((control) => control.action === 'translate')) {
    const button = document.createElement('button');
    button.type = 'button';
    button.id = `page-${row.name}`;
    button.textContent = design.wholePageCaption.replace('{caption}', row.caption);
    button.addEventListener('click', () => inActiveTab('translatePage', row.name));
    wholePage.append(button);
}
const original = document.createElement('button');
original.type = 'button';
original.id = 'page-original';
original.textContent = design.originalCaption;
original.title = design.originalDescription;
original.addEventListener('click', () => inActiveTab('restorePage'));
wholePage.append(original);
