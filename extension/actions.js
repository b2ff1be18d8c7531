'use strict';
// What the background and the popup ask of a page: the design and the
// in-page scripts are put into the page once (activeTab lets them, for the
// tab the user acted on), then one of their functions is called there.

const extension = globalThis.browser ?? chrome;

// The in-page scripts, in the order they go in.
const inPageFiles = ['design.js', 'core.js', 'panel.js', 'replace.js', 'content.js', 'whole_page.js'];

// Calls lanyueInPage[method](...args) in each frame target names ({tabId,
// frameIds} or {tabId, allFrames}) and gives their results, the top frame's
// first; fails where the browser keeps extensions out of the page. With
// allFrames, the frames the extension may not enter (of other origins) are
// left out.
async function inFrames(target, method, ...args) {
    const present = await extension.scripting.executeScript({
        target, func: () => typeof lanyueInPage === 'object',
    });
    const frameIds = present.filter(({ result }) => !result).map(({ frameId }) => frameId);
    if (frameIds.length)
        await extension.scripting.executeScript({
            target: { tabId: target.tabId, frameIds },
            files: inPageFiles,
        });
    const results = await extension.scripting.executeScript({
        target, func: (name, values) => lanyueInPage[name](...values), args: [method, args],
    });
    // Firefox reports a frame's failure in its result rather than rejecting.
    const failed = results.find(({ error }) => error);
    if (failed)
        throw failed.error;
    return results.sort((a, b) => a.frameId - b.frameId).map(({ result }) => result);
}

// As inFrames, in the one frame target names: its result.
async function inPage(target, method, ...args) {
    return (await inFrames(target, method, ...args))[0];
}
