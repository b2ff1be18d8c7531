'use strict';
// What the background and the popup ask of a page: the design and content.js
// are put into the page once (activeTab lets them, for the tab the
// user acted on), then one of content.js's functions is called there.

const extension = globalThis.browser ?? chrome;

// Calls lanyueInPage[method](...args) in the frame target names ({tabId,
// frameIds}) and gives its result; fails where the browser keeps extensions
// out of the page.
async function inPage(target, method, ...args) {
    const [{ result: present }] = await extension.scripting.executeScript({
        target, func: () => typeof lanyueInPage === 'object',
    });
    if (!present)
        await extension.scripting.executeScript({ target, files: ['design.js', 'content.js', 'whole_page.js'] });
    const [{ result }] = await extension.scripting.executeScript({
        target, func: (name, values) => lanyueInPage[name](...values), args: [method, args],
    });
    return result;
}
