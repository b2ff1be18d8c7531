'use strict';
// The whole page translated in place and put back, put by actions.js into
// every frame of the tab that the extension may enter, after content.js,
// whose translateAll it uses. Each frame's copy does its own document, with
// the shadow roots in it, open or closed.

(() => {
    // Put in again by a second request that found none there before the
    // first had put them in (原文 pressed while a frame loaded later is
    // translated): the copy there keeps the page, whose originals only it
    // holds. (The other files declare names, and fail a second time.)
    if (lanyueInPage.translatePage)
        return;
    const { translateAll } = lanyueInPage;

    // Elements left with all they hold: not prose, or the extension's own.
    const left = new Set(['script', 'style', 'noscript', 'template', 'lanyue-panel']);
    // Elements whose content is code or the user's own: their own labels are
    // translated, what they hold is not.
    const holdsLeft = (element) => element.localName === 'code' || element.localName === 'pre'
        || element.localName === 'textarea' || element.isContentEditable;
    // What people read or hear besides text nodes; the value of an input is
    // its label only on a button.
    const labelNames = ['title', 'alt', 'placeholder', 'aria-label', 'aria-placeholder', 'aria-roledescription',
        'aria-valuetext'];
    const buttonTypes = new Set(['button', 'submit', 'reset']);
    const watched = {
        childList: true, subtree: true, characterData: true, attributes: true,
        attributeFilter: [...labelNames, 'value'],
    };
    const hasText = /\S/;

    function labelsOf(element) {
        const names = labelNames.filter((name) => element.hasAttribute(name));
        if (element.localName === 'input' && buttonTypes.has(element.type) && element.hasAttribute('value'))
            names.push('value');
        return names;
    }

    // The shadow root of element, open or closed: the browsers hand closed
    // ones to extensions (Chromium through chrome.dom; Firefox as the
    // element's openOrClosedShadowRoot, a property there, not a method).
    // Only custom elements and these can have one made by a page.
    const hosts = new Set(['article', 'aside', 'blockquote', 'body', 'div', 'footer', 'h1', 'h2', 'h3', 'h4', 'h5',
        'h6', 'header', 'main', 'nav', 'p', 'section', 'span']);
    const dom = globalThis.chrome?.dom;
    const closedShadowRootOf = dom?.openOrClosedShadowRoot ? (element) => dom.openOrClosedShadowRoot(element)
        : (element) => element.openOrClosedShadowRoot;
    const shadowRootOf = (element) => {
        if (!hosts.has(element.localName) && !element.localName.includes('-'))
            return null;
        return element.shadowRoot ?? closedShadowRootOf(element) ?? null;
    };
    const parentOf = (node) => {
        const parent = node.parentNode;
        return parent instanceof ShadowRoot ? parent.host : parent;
    };

    // What the page showed before translation and what was put in its place,
    // held weakly, so that a node the page drops can be collected:
    // text node → { original, translated }; element → { attribute: { original, translated } }.
    let texts = new WeakMap();
    let labels = new WeakMap();
    let generation = 0; // each translation or putting back starts a new one
    let observer = null;
    let buttonTranslating = null;

    // Custom elements not yet defined, by name: a definition that comes
    // while the page is translated attaches their shadow roots with no
    // record. Firefox hands the content script the page's registry, whose
    // whenDefined tells when; in Chromium the content script's customElements
    // is null, and the elements are looked at again, less often as time goes
    // on, up to once a second, until one is defined. The elements are held
    // weakly: a page may use a name it never defines.
    const registry = globalThis.customElements;
    let undefinedElements = new Map();

    const definition = (name, elements, mine) => registry ? registry.whenDefined(name) : new Promise((resolve) => {
        let wait = 50;
        const look = () => {
            const held = elements.map((element) => element.deref()).filter(Boolean);
            if (mine !== generation || !held.length)
                return;
            if (held.some((element) => element.matches(':defined')))
                resolve();
            else
                setTimeout(look, wait = Math.min(2 * wait, 1000));
        };
        setTimeout(look, wait);
    });

    function awaitDefinition(element) {
        const name = element.localName;
        let elements = undefinedElements.get(name);
        if (elements) {
            elements.push(new WeakRef(element));
            return;
        }
        undefinedElements.set(name, elements = [new WeakRef(element)]);
        const mine = generation;
        definition(name, elements, mine).then(() => {
            if (mine !== generation)
                return;
            undefinedElements.delete(name);
            const more = found();
            for (const element of elements.map((held) => held.deref())) {
                const shadowRoot = element?.isConnected && !insideLeft(element) && shadowRootOf(element);
                if (shadowRoot) {
                    more.roots.push(shadowRoot);
                    collect(shadowRoot, more);
                }
            }
            if (more.roots.length)
                translateInto(more, buttonTranslating, mine);
        });
    }

    const found = () => ({ nodes: [], owners: [], roots: [], blankFrames: [], framesLeft: 0 });

    // A frame whose document comes while the page is translated (an iframe
    // the page adds, or one it gives another address) has no copy of this
    // script: the background is asked to put one in each such frame and
    // translate it there, as 整页 does in every frame it reaches. Asked at
    // each load of a frame found, and for a frame the page adds with no
    // address, whose about:blank document the page may have written already
    // (one added with an address is asked for when that loads: in Firefox, a
    // frame translated before its address loaded was then left as it came).
    const askForFrames = () => {
        if (observer)
            (globalThis.browser ?? chrome).runtime.sendMessage({ framesLoaded: buttonTranslating }).catch(() => {});
    };
    const frameLoaded = (event) => {
        if (event.target.contentDocument)
            askForFrames();
    };

    // The first screen, where the page flows from top to bottom: the child
    // of element from which what it holds may meet the window, by bisection
    // over its child elements (the last one wholly above the window); and
    // where an element lies: wholly 'above' or 'below' the window, or in it.
    const firstChildInWindow = (element) => {
        const children = element.children;
        let low = 0, high = children.length;
        while (low < high) {
            const middle = (low + high) >> 1;
            if (children[middle].getBoundingClientRect().bottom < 0)
                low = middle + 1;
            else
                high = middle;
        }
        return low === 0 ? element.firstChild : children[low - 1];
    };
    const placeToWindow = (element) => {
        const box = element.getBoundingClientRect();
        return box.bottom < 0 ? 'above' : box.top > innerHeight ? 'below' : 'in';
    };

    // The text nodes, label owners and shadow roots under root, which is not
    // itself inside a left element, in document order, the frames that the
    // extension cannot enter (of other origins) and those with no address; each
    // frame heard for its loads. A walk by hand, which measured several times
    // faster than a TreeWalker with a filter. With inWindow, only what the
    // elements that meet the window hold: the first screen's texts, found
    // without the walk of the whole page, which on a page of 1 MB took tens of
    // milliseconds.
    function collect(root, into, inWindow = false) {
        if (root instanceof ShadowRoot) {
            for (let child = root.firstChild; child; child = child.nextSibling)
                collect(child, into, inWindow);
            return;
        }
        let place;
        for (let node = root; node;) {
            if (node.nodeType === Node.TEXT_NODE) {
                if (hasText.test(node.data))
                    into.nodes.push(node);
            } else if (inWindow && node.nodeType === Node.ELEMENT_NODE && (place = placeToWindow(node)) !== 'in') {
                if (node !== root && place === 'below')
                    node = node.parentNode.lastChild; // the elements after it are below too
            } else if (node.nodeType === Node.ELEMENT_NODE && !left.has(node.localName)) {
                if (node.hasAttributes() && labelsOf(node).length)
                    into.owners.push(node);
                if (node.localName === 'iframe' || node.localName === 'frame') {
                    node.addEventListener('load', frameLoaded);
                    if (!node.contentDocument)
                        ++into.framesLeft;
                    else if (!node.hasAttribute('src') && !node.hasAttribute('srcdoc'))
                        into.blankFrames.push(node);
                }
                const shadowRoot = shadowRootOf(node);
                if (shadowRoot) {
                    into.roots.push(shadowRoot);
                    collect(shadowRoot, into, inWindow);
                } else if (node.localName.includes('-') && !node.matches(':defined')) {
                    awaitDefinition(node);
                }
                if (node.firstChild && !holdsLeft(node)) {
                    node = inWindow ? firstChildInWindow(node) : node.firstChild;
                    continue;
                }
            }
            while (node !== root && !node.nextSibling)
                node = node.parentNode;
            node = node === root ? null : node.nextSibling;
        }
    }

    const insideLeft = (node) => {
        for (let element = parentOf(node); element && element.nodeType === Node.ELEMENT_NODE; element = parentOf(element))
            if (left.has(element.localName) || holdsLeft(element))
                return true;
        return false;
    };

    // What the page added or changed while translated: new text nodes, label
    // owners and shadow roots, and texts whose current value is not the one
    // put there.
    function changedIn(records, into) {
        for (const record of records) {
            const target = record.target;
            if (record.type === 'childList') {
                for (const node of record.removedNodes)
                    if (!node.isConnected)
                        putBack(node);
                for (const node of record.addedNodes)
                    if (node.isConnected && !insideLeft(node))
                        collect(node, into);
            } else if (record.type === 'characterData') {
                if (target.isConnected && texts.get(target)?.translated !== target.data && !insideLeft(target))
                    into.nodes.push(target);
            } else if (target.isConnected && !left.has(target.localName) && !insideLeft(target)) {
                into.owners.push(target);
            }
        }
        if (into.blankFrames.length)
            askForFrames();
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

    // Translates what was found into the page, stopping between slices so
    // that the page keeps answering, until done or until a newer generation
    // begins. A text that is already the translation put there (a node the
    // page moved) is left. The observer watches the shadow roots found from
    // now on; its records of the extension's own writes are dropped.
    async function translateInto({ nodes, owners, roots }, button, mine) {
        for (const root of roots)
            observer.observe(root, watched);
        nodes = nodes.filter((node) => texts.get(node)?.translated !== node.data);
        const sources = nodes.map((node) => node.data);
        const labelSources = [];
        for (const owner of owners)
            for (const name of labelsOf(owner)) {
                const value = owner.getAttribute(name);
                if (labels.get(owner)?.[name]?.translated !== value)
                    labelSources.push([owner, name, value]);
            }
        // The core not asked for nothing (nor made, in a page with no text): a
        // page that adds texts often adds no label.
        const translated = async (texts) => (texts.length ? translateAll(texts, button) : []);
        const [translations, labelTranslations] = await Promise.all([
            translated(sources), translated(labelSources.map(([, , value]) => value))]);

        let i = 0;
        for (;;) {
            if (mine !== generation)
                return;
            const start = performance.now();
            const more = found();
            changedIn(observer.takeRecords(), more);
            for (; i < nodes.length; ++i) {
                const node = nodes[i];
                // Else changed or removed since: a change is among the records,
                // and so is the node if the page puts it back.
                if (node.data === sources[i] && node.isConnected) {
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
            observer.takeRecords();
            if (more.nodes.length || more.owners.length || more.roots.length)
                translateInto(more, button, mine);
            if (i === nodes.length)
                return;
            await nextTask();
        }
    }

    // The text or the labels of node, where they still show the translation
    // put there, back to the original, and forgotten.
    function putBackOwn(node) {
        if (node.nodeType === Node.TEXT_NODE) {
            const entry = texts.get(node);
            if (entry && node.data === entry.translated)
                node.data = entry.original;
            texts.delete(node);
        } else if (node.nodeType === Node.ELEMENT_NODE) {
            for (const [name, { original, translated }] of Object.entries(labels.get(node) ?? {}))
                if (node.getAttribute(name) === translated)
                    node.setAttribute(name, original);
            labels.delete(node);
        }
    }

    // The same for everything under root, shadow roots included, since the
    // originals are held by node only.
    function putBackUnder(root) {
        for (let node = root.firstChild; node;) {
            putBackOwn(node);
            if (node.nodeType === Node.ELEMENT_NODE) {
                const shadowRoot = shadowRootOf(node);
                if (shadowRoot)
                    putBackUnder(shadowRoot);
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

    // A node the page took out of the document, with all it holds, put back
    // as the page wrote it and forgotten at once: if the page puts it in
    // again, it is translated as new, once. Left to the collector, the
    // entries of removed nodes went, but not the room they took: V8 shrinks
    // a WeakMap's table when an entry is deleted, never when a collection
    // drops one, so a chat left translated held tables as large as all the
    // messages it had shown between two collections.
    function putBack(node) {
        putBackOwn(node);
        putBackUnder(node);
    }

    // Every text and label still showing the translation put there, back
    // to its original: the document walked.
    function restorePage() {
        ++generation;
        // Nothing written since the last time, or ever: no walk.
        if (!observer)
            return;
        observer.disconnect();
        observer = null;
        putBackUnder(document);
        texts = new WeakMap();
        labels = new WeakMap();
        undefinedElements = new Map();
    }

    // The first of nodes, in document order, whose box reaches below the
    // window's top edge, by bisection, and those after it up to the first
    // that starts below its bottom edge: the texts on the screen, where the
    // page flows from top to bottom.
    function onScreen(nodes) {
        const range = document.createRange();
        const box = (node) => {
            range.selectNodeContents(node);
            return range.getBoundingClientRect();
        };
        let low = 0, high = nodes.length;
        while (low < high) {
            const middle = (low + high) >> 1;
            if (box(nodes[middle]).bottom < 0)
                low = middle + 1;
            else
                high = middle;
        }
        let end = low;
        while (end < nodes.length && box(nodes[end]).top <= innerHeight)
            ++end;
        return nodes.slice(low, end);
    }

    // The page translated as the button named does, from its original text,
    // the texts on the screen first; what the page adds later is translated
    // as it comes, until restorePage. Gives the number of frames in the
    // page that the extension cannot enter, which are left.
    async function translatePage(buttonName) {
        restorePage();
        const mine = generation;
        buttonTranslating = buttonName;
        observer = new MutationObserver((records) => {
            const more = found();
            changedIn(records, more);
            if (more.nodes.length || more.owners.length || more.roots.length)
                translateInto(more, buttonName, mine);
        });
        observer.observe(document, watched);
        const screen = found();
        if (document.body)
            collect(document.body, screen, true);
        await translateInto({ nodes: onScreen(screen.nodes), owners: [], roots: screen.roots }, buttonName, mine);
        const all = found();
        const title = document.querySelector('title');
        if (title && !document.body?.contains(title))
            collect(title, all);
        if (document.body)
            collect(document.body, all);
        await translateInto(all, buttonName, mine);
        return all.framesLeft;
    }

    // This frame translated as the button named does where its copy has
    // neither translated nor put back anything yet: the background's answer
    // to askForFrames, which reaches every frame.
    const translateFrame = (buttonName) => (generation === 0 ? translatePage(buttonName) : 0);

    Object.assign(lanyueInPage, { translatePage, restorePage, translateFrame });
})();
