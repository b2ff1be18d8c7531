'use strict';
// The whole page translated in place and put back, put into the page by
// actions.js after content.js, whose translateAll it uses.

(() => {
    const { translateAll } = lanyueInPage;

    // Where a page's text is not prose to translate, or is the user's own.
    const untouched = new Set(['script', 'style', 'noscript', 'template', 'code', 'pre', 'textarea', 'lanyue-panel']);
    const attributes = ['title', 'alt', 'placeholder'];
    const isUntouched = (element) => untouched.has(element.localName) || element.isContentEditable;
    const hasText = /\S/;

    // What the page showed before translation and what was put in its place:
    // text node → { original, translated }; element → { attribute: { original, translated } }.
    let texts = new Map();
    let labels = new Map();
    let generation = 0; // each translation or putting back starts a new one
    let observer = null;

    // The text nodes and attributes to translate under root, which is not
    // itself under an untouched element, in document order: a walk by hand,
    // which measured several times faster than a TreeWalker with a filter.
    function collect(root, nodes, owners) {
        for (let node = root; node;) {
            if (node.nodeType === Node.TEXT_NODE) {
                if (hasText.test(node.data))
                    nodes.push(node);
            } else if (node.nodeType === Node.ELEMENT_NODE && !isUntouched(node)) {
                if (attributes.some((name) => node.hasAttribute(name)))
                    owners.push(node);
                if (node.firstChild) {
                    node = node.firstChild;
                    continue;
                }
            }
            while (node !== root && !node.nextSibling)
                node = node.parentNode;
            node = node === root ? null : node.nextSibling;
        }
    }

    const inUntouched = (node) => {
        for (let element = node.parentElement; element; element = element.parentElement)
            if (isUntouched(element))
                return true;
        return false;
    };

    const watch = () => observer.observe(document.documentElement, {
        childList: true, subtree: true, characterData: true, attributes: true, attributeFilter: attributes,
    });

    // What the page added or changed while translated: new text nodes and
    // attributes, and texts whose current value is not the one put there.
    function changedIn(records, nodes, owners) {
        for (const record of records) {
            if (record.type === 'childList') {
                for (const node of record.addedNodes)
                    if (node.isConnected && !inUntouched(node))
                        collect(node, nodes, owners);
            } else if (record.type === 'characterData') {
                const node = record.target;
                if (node.isConnected && texts.get(node)?.translated !== node.data && !inUntouched(node))
                    nodes.push(node);
            } else if (record.target.isConnected && !inUntouched(record.target)) {
                owners.push(record.target);
            }
        }
    }

    // A new task, so that the page can handle its events and paint: by a
    // message to itself, since a timer in a tab in the background waits up
    // to a second.
    const nextTask = () => new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = resolve;
        channel.port2.postMessage(null);
    });

    // How long the page is kept from its events at a time. Each stop costs a
    // layout of the page as it stands, which on a page of 1 MB measured far
    // longer than writing all its texts at once: so the slices are as long
    // as a task can be before the browser counts it as long.
    const sliceMilliseconds = 50;

    // Translates nodes and owners' attributes into the page, stopping
    // between slices so that the page keeps answering, until done or until a
    // newer generation begins. A text that is already the translation put
    // there (a node the page moved) is left.
    async function translateInto(nodes, owners, button, mine) {
        nodes = nodes.filter((node) => texts.get(node)?.translated !== node.data);
        const sources = nodes.map((node) => node.data);
        const labelSources = [];
        for (const owner of owners)
            for (const name of attributes) {
                const value = owner.getAttribute(name);
                if (value !== null && labels.get(owner)?.[name]?.translated !== value)
                    labelSources.push([owner, name, value]);
            }
        const [translations, labelTranslations] = await Promise.all([
            translateAll(sources, button), translateAll(labelSources.map(([, , value]) => value), button)]);

        let i = 0;
        for (;;) {
            if (mine !== generation)
                return;
            const start = performance.now();
            const pending = observer.takeRecords();
            observer.disconnect();
            for (; i < nodes.length; ++i) {
                const node = nodes[i];
                if (node.data === sources[i]) { // else changed since, and in pending
                    texts.set(node, { original: sources[i], translated: translations[i] });
                    node.data = translations[i];
                }
                if ((i & 255) === 255 && performance.now() - start > sliceMilliseconds) {
                    ++i;
                    break;
                }
            }
            if (i === nodes.length)
                labelSources.forEach(([owner, name, value], n) => {
                    if (owner.getAttribute(name) !== value)
                        return;
                    labels.set(owner, { ...labels.get(owner), [name]: { original: value, translated: labelTranslations[n] } });
                    owner.setAttribute(name, labelTranslations[n]);
                });
            watch();
            const moreNodes = [], moreOwners = [];
            changedIn(pending, moreNodes, moreOwners);
            if (moreNodes.length || moreOwners.length)
                translateInto(moreNodes, moreOwners, button, mine);
            if (i === nodes.length)
                return;
            await nextTask();
        }
    }

    function restorePage() {
        ++generation;
        observer?.disconnect();
        observer = null;
        for (const [node, { original, translated }] of texts)
            if (node.data === translated)
                node.data = original;
        for (const [owner, entries] of labels)
            for (const [name, { original, translated }] of Object.entries(entries))
                if (owner.getAttribute(name) === translated)
                    owner.setAttribute(name, original);
        texts = new Map();
        labels = new Map();
    }

    // The page translated as the button named does, from its original text;
    // what the page adds later is translated as it comes, until restorePage.
    async function translatePage(buttonName) {
        restorePage();
        const mine = generation;
        observer = new MutationObserver((records) => {
            const nodes = [], owners = [];
            changedIn(records, nodes, owners);
            if (nodes.length || owners.length)
                translateInto(nodes, owners, buttonName, mine);
        });
        const nodes = [], owners = [];
        if (document.body)
            collect(document.body, nodes, owners);
        watch();
        await translateInto(nodes, owners, buttonName, mine);
        return nodes.length;
    }

    Object.assign(lanyueInPage, { translatePage, restorePage });
})();
