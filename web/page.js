'use strict';
// Builds the window of the design (design.js) into the page, in one pass over
// the design, and runs the core's translation in WebAssembly.

createLanyue().then((core) => {
    const fore = document.getElementById('fore');
    const client = document.getElementById('client');
    const message = document.getElementById('message');
    const announcement = document.getElementById('announcement');

    const twips = (n) => `calc(var(--twip) * ${n})`;
    fore.style.setProperty('--twip', `min(${1 / design.twipsPerPixel}px, 100cqw / ${design.clientWidth})`);
    fore.style.setProperty('--design-face', `"${design.fontFace}"`);
    document.title = design.title;
    document.getElementById('caption').textContent = design.title;
    client.style.width = twips(design.clientWidth);
    client.style.height = twips(design.clientHeight);

    // Bottom to top, as the design lists them; each control keeps its place in
    // the stack, and the page's order is the focus order.
    const controls = {};
    let panel = null;
    for (const [stack, row] of design.controls.entries()) {
        let element;
        let rect = row.rect; // left, top, width, height
        switch (row.kind) {
        case 'PicturePanel':
            element = document.createElement('div');
            element.tabIndex = 0;
            element.setAttribute('role', 'img');
            panel = row;
            break;
        case 'Image':
            // The picture file holds only the part of the picture the panel
            // shows, so it starts at the panel's inner corner.
            element = document.createElement('img');
            element.src = 'background.webp';
            element.alt = '';
            rect = [0, 0, ...panel.rect.slice(2)];
            break;
        case 'Label':
            element = document.createElement('label');
            element.textContent = row.caption;
            element.htmlFor = row.labelFor;
            break;
        case 'Button':
            element = document.createElement('button');
            element.type = 'button';
            element.textContent = row.caption;
            if (row.accessKey)
                element.setAttribute('aria-keyshortcuts', `Alt+${row.accessKey}`);
            break;
        case 'TextBox':
            // A textarea, not an input: an input turns the line breaks of a
            // pasted text into spaces. wrap=off: lines scroll sideways, as in
            // the design's one-line box, and never wrap.
            element = document.createElement('textarea');
            element.wrap = 'off';
            element.rows = 1;
            element.spellcheck = false;
            element.autocomplete = 'off';
            break;
        }
        element.id = row.name;
        if (row.tooltip)
            element.title = row.tooltip;
        if (row.accessibleName && row.kind !== 'Label')
            element.setAttribute('aria-label', row.accessibleName);
        const [left, top, width, height] = rect.map(twips);
        Object.assign(element.style, { left, top, width, height });
        if (row.kind !== 'Image') // alone in the panel
            element.style.zIndex = stack;
        if (row.points)
            element.style.fontSize = twips(row.points * 20); // 20 twips to the point
        controls[row.name] = { row, stack, element };
        (row.kind === 'Image' ? controls[panel.name].element : client).append(element);
    }
    client.append(...Object.values(controls)
        .filter(({ row }) => row.kind !== 'Image')
        .sort((a, b) => a.row.tabIndex - b.row.tabIndex)
        .map(({ element }) => element));

    // Into the module's memory, translated there in place as the button in
    // row stack of the design does, and back: the two copies a string needs
    // to cross into WebAssembly and out.
    function translateText(source, destination, stack) {
        const text = source.value;
        const at = core._malloc(Math.max(text.length, 1) * 2);
        if (!at)
            throw new RangeError(`no memory for ${text.length} characters`);
        try {
            const units = new Uint16Array(core.HEAPU16.buffer, at, text.length);
            for (let i = 0; i < text.length; ++i)
                units[i] = text.charCodeAt(i);
            core._lanyue_translate(at, text.length, stack);
            // Code unit by code unit, so that a lone surrogate comes back as
            // it went in rather than as U+FFFD.
            let result = '';
            for (let i = 0; i < units.length; i += 8192)
                result += String.fromCharCode.apply(null, units.subarray(i, i + 8192));
            destination.value = result;
        } finally {
            core._free(at);
        }
        message.textContent = '';
        announcement.textContent = design.outputChanged;
    }

    async function copyText(source) {
        try {
            await navigator.clipboard.writeText(source.value);
            message.textContent = '';
        } catch {
            // Refused (no permission, or no clipboard for a page opened from
            // disk): the user copies the selected text by hand.
            message.textContent = design.copyRefused;
            source.focus();
            source.select();
        }
    }

    // What each button does, as its row says.
    for (const { row, stack, element } of Object.values(controls)) {
        if (row.action === 'translate')
            element.addEventListener('click', () => translateText(controls[row.from].element, controls[row.to].element, stack));
        else if (row.action === 'copy')
            element.addEventListener('click', () => copyText(controls[row.from].element));
    }

    // Alt and a button's key clicks it, in every browser and on every system.
    const byKey = Object.fromEntries(Object.values(controls)
        .filter(({ row }) => row.accessKey)
        .map(({ row, element }) => [`Key${row.accessKey}`, element]));
    document.addEventListener('keydown', (event) => {
        const button = byKey[event.code];
        if (button && event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey) {
            event.preventDefault();
            button.click();
        }
    });

    controls[design.startupBox].element.value = design.startupText;
    controls[design.firstFocus].element.focus();
});
