'use strict';
// The extension inside a page, put there by actions.js after design.js: the
// panel that shows a selection's translation, and the whole page translated
// in place and put back.
// Everything it shows is styled through the CSSOM, which a page's
// Content-Security-Policy leaves alone, and the panel lives in a shadow root,
// out of reach of the page's style sheets.

const lanyueInPage = (() => {
    const rowOf = (name) => design.controls.find((row) => row.name === name);

    // The texts translated as the button named does, by the core in the
    // extension's background. Not here: a page's Content-Security-Policy also
    // governs WebAssembly in content scripts, and a page that forbids it
    // would be told, by the reports of its policy, that the extension tried.
    // The texts cross as one string and their lengths, and the translation
    // comes back as one string of the same lengths, since the core
    // translates in place.
    async function translateAll(texts, button) {
        const translation = await (globalThis.browser ?? chrome).runtime.sendMessage({
            text: texts.join(''), lengths: texts.map((one) => one.length), button,
        });
        let from = 0;
        return texts.map((one) => translation.slice(from, from += one.length));
    }

    function styled(tag, styles, text) {
        const element = document.createElement(tag);
        for (const [property, value] of Object.entries(styles))
            element.style.setProperty(property, value, 'important');
        if (text !== undefined)
            element.textContent = text;
        return element;
    }

    // ---- The selection panel ----

    const textFieldTypes = new Set(['text', 'search', 'url', 'tel']);
    const isTextField = (element) => element instanceof HTMLTextAreaElement
        || (element instanceof HTMLInputElement && textFieldTypes.has(element.type));

    // What is selected: in a text field, by its offsets (the document's
    // selection does not see inside it); elsewhere, the selection's range,
    // with the editing host it lies in, if any.
    function selected() {
        const field = document.activeElement;
        if (isTextField(field) && field.selectionStart !== field.selectionEnd) {
            const { selectionStart: start, selectionEnd: end } = field;
            return { text: field.value.slice(start, end), field, start, end, rect: field.getBoundingClientRect() };
        }
        const selection = getSelection();
        if (!selection.rangeCount || selection.isCollapsed)
            return null;
        const range = selection.getRangeAt(0).cloneRange();
        const container = range.commonAncestorContainer;
        const element = container.nodeType === Node.ELEMENT_NODE ? container : container.parentElement;
        return {
            text: selection.toString(), range, editable: element?.isContentEditable ? element : null,
            rect: range.getBoundingClientRect(),
        };
    }

    let closePanel = () => {};

    // The panel beside rect (below it, or above where the window has no room
    // below), holding text, with buttons; message is its status line.
    function showPanel(rect, label, text, buttons) {
        closePanel();
        const host = styled('lanyue-panel', {
            all: 'initial', position: 'fixed', 'z-index': '2147483647', display: 'block',
            left: '0', top: '0', visibility: 'hidden',
        });
        host.setAttribute('role', 'dialog');
        host.setAttribute('aria-label', label);
        const root = host.attachShadow({ mode: 'open' });
        const face = `"${design.fontFace}", SimSun, "Songti SC", "AR PL UMing CN", "Noto Serif CJK SC", serif`;
        const box = styled('div', {
            'box-sizing': 'border-box', 'max-width': `min(${design.panelMaxWidthEm}em, calc(100vw - 16px))`,
            'min-width': `${design.panelMinWidthEm}em`,
            padding: '8px', background: '#fff', color: '#000', border: '1px solid #767676',
            'border-radius': '4px', 'box-shadow': '0 2px 8px rgba(0, 0, 0, 0.3)',
            'font-family': face, 'font-size': `${design.panelFontPixels}px`, 'line-height': '1.5', 'text-align': 'start',
        });
        const output = styled('div', {
            'white-space': 'pre-wrap', 'overflow-wrap': 'anywhere', 'max-height': `${design.panelMaxTextHeightEm}em`, overflow: 'auto',
            'user-select': 'text', margin: '0 0 8px',
        }, text);
        output.id = 'translation';
        const row = styled('div', { display: 'flex', gap: '8px', 'align-items': 'center', 'flex-wrap': 'wrap' });
        const message = styled('div', { 'font-size': '14px', color: '#333', 'margin-top': '4px' });
        message.id = 'message';
        message.setAttribute('role', 'status');
        for (const { id, caption, title, action } of buttons) {
            const button = styled('button', {
                'font-family': face, 'font-size': '16px', padding: '4px 12px', 'min-height': '32px',
                background: '#f0f0f0', color: '#000', border: '1px solid #767676', 'border-radius': '3px',
                cursor: 'pointer',
            }, caption);
            button.id = id;
            button.type = 'button';
            if (title)
                button.title = title;
            button.addEventListener('click', () => action(message, output));
            row.append(button);
        }
        box.append(output, row, message);
        root.append(box);
        document.documentElement.append(host);

        const size = host.getBoundingClientRect();
        const below = rect.bottom + 6;
        const top = below + size.height <= innerHeight ? below : Math.max(8, rect.top - 6 - size.height);
        const left = Math.min(Math.max(8, rect.left), Math.max(8, innerWidth - size.width - 8));
        host.style.setProperty('left', `${left}px`, 'important');
        host.style.setProperty('top', `${top}px`, 'important');
        host.style.setProperty('visibility', 'visible', 'important');

        const onKey = (event) => {
            if (event.key === 'Escape')
                closePanel();
        };
        const onPointer = (event) => {
            if (!event.composedPath().includes(host))
                closePanel();
        };
        document.addEventListener('keydown', onKey, true);
        document.addEventListener('mousedown', onPointer, true);
        closePanel = () => {
            document.removeEventListener('keydown', onKey, true);
            document.removeEventListener('mousedown', onPointer, true);
            host.remove();
            closePanel = () => {};
        };
    }

    async function copy(text, message, output) {
        try {
            await navigator.clipboard.writeText(text);
            message.textContent = design.panelCopied;
        } catch {
            // Refused: the user copies the selected translation by hand.
            getSelection().selectAllChildren(output);
            message.textContent = design.panelCopyRefused;
        }
    }

    // The selection replaced by its translation, through the editing command
    // that the field's own undo takes back; where the browser has none for
    // this field, directly.
    function replace(where, translation, message) {
        if (where.field) {
            const { field, start, end, text } = where;
            if (field.value.slice(start, end) !== text) {
                message.textContent = design.selectionChanged;
                return;
            }
            field.focus();
            field.setSelectionRange(start, end);
            if (!document.execCommand('insertText', false, translation)) {
                field.setRangeText(translation, start, end, 'end');
                field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertReplacementText' }));
            }
        } else {
            const { editable, range, text } = where;
            if (range.toString() !== text) {
                message.textContent = design.selectionChanged;
                return;
            }
            editable.focus();
            const selection = getSelection();
            selection.removeAllRanges();
            selection.addRange(range);
            if (!document.execCommand('insertText', false, translation)) {
                range.deleteContents();
                range.insertNode(document.createTextNode(translation));
            }
        }
        closePanel();
    }

    async function translateSelection(buttonName) {
        const where = selected();
        const row = rowOf(buttonName);
        if (!where) {
            const middle = { left: innerWidth / 2 - 100, top: 8, bottom: 8 };
            showPanel(middle, row.caption, design.noSelection, []);
            return null;
        }
        const [translation] = await translateAll([where.text], buttonName);
        const copyRow = design.controls.find((control) => control.action === 'copy');
        const buttons = [{ id: 'copy', caption: copyRow.caption, action: (message, output) => copy(translation, message, output) }];
        if (where.field || where.editable)
            buttons.push({
                id: 'replace', caption: design.replaceCaption, title: design.replaceDescription,
                action: (message) => replace(where, translation, message),
            });
        showPanel(where.rect, row.caption, translation, buttons);
        return translation;
    }

    // ---- The whole page ----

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

    return { translateSelection, translatePage, restorePage };
})();
