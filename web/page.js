'use strict';
// Builds the window of the design (design.js) into the page, in one pass over
// the design, as the design's replica or laid out for touch, and
// runs the core's translation in WebAssembly. Over http(s) it makes the page
// installable and usable offline; where the page cannot work, it says why.
// A text shared to the installed page, or given in a link (?text=…), lands in
// the input box; on phones the output goes on to the system's share sheet.

const message = document.getElementById('message');

// What the user reads when the page cannot translate. The page's own text
// covers the rest: a browser that runs no script, or none of this one.
const noCore = (files) => `本页的文件 ${files} 没有载入，本页无法翻译。请检查网络后刷新本页；`
    + '如果浏览器或它的插件拦截了脚本，请允许本页的脚本。';
const noWebAssembly = '浏览器不让本页运行 WebAssembly，本页无法翻译。'
    + '请在浏览器的设置中为本页打开 WebAssembly（例如 iPhone 的锁定模式会关闭它），或换用其他浏览器。';

// Installable, and usable with no network, where the page came over http(s).
// From disk the browser would refuse the manifest and the worker with an
// error; over plain http to another machine it offers no service worker.
if (location.protocol === 'http:' || location.protocol === 'https:') {
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.append(manifest);
    // Once the page has loaded: the worker's install downloads every file
    // again, which would otherwise compete with the page's first load.
    if ('serviceWorker' in navigator)
        addEventListener('load', () => navigator.serviceWorker.register('service-worker.js').catch((error) => {
            console.warn('no service worker, so no use offline:', error);
        }));
}

if (typeof createLanyue === 'function' && typeof design === 'object')
    startCore().then(buildWindow, failed);
else
    failed(noCore('lanyue.js 或 design.js'));

function failed(text) {
    document.getElementById('loading').remove();
    message.textContent = text;
}

// The core, compiled while lanyue.wasm downloads, off the page's main thread
// (the service worker keeps the file with the others); from disk, where
// browsers fetch no file, from the same bytes in the script lanyue.wasm.js.
// Fails with what the user reads: the file did not come, or the browser
// refused to compile it.
async function startCore() {
    const fromDisk = location.protocol === 'file:';
    let source;
    try {
        source = fromDisk ? await readFromDisk() : await fetchCore();
    } catch (error) {
        console.warn('no core:', error);
        throw noCore(fromDisk ? 'lanyue.wasm.js' : 'lanyue.wasm');
    }
    try {
        const module = await (fromDisk ? WebAssembly.compile(source) : compileStreaming(source));
        return await new Promise((resolve, reject) => {
            const instantiateWasm = (imports, receive) => {
                WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), reject);
                return {};
            };
            createLanyue({ instantiateWasm }).then(resolve, reject);
        });
    } catch (error) {
        console.warn('no WebAssembly:', error);
        throw noWebAssembly;
    }
}

async function fetchCore() {
    const response = await fetch('lanyue.wasm');
    if (!response.ok)
        throw new Error(`lanyue.wasm: ${response.status}`);
    return response;
}

// A server that gives the file another type than application/wasm gets no
// streaming: the file is compiled once it is whole.
async function compileStreaming(response) {
    if (response.headers.get('Content-Type') === 'application/wasm')
        return WebAssembly.compileStreaming(response);
    return WebAssembly.compile(await response.arrayBuffer());
}

// The bytes of lanyue.wasm, from the script that carries them.
function readFromDisk() {
    return new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'lanyue.wasm.js';
        script.onload = () => resolve(Uint8Array.from(atob(lanyueWasm), (c) => c.charCodeAt(0)));
        script.onerror = () => reject(new Error('lanyue.wasm.js did not load'));
        document.head.append(script);
    });
}

function buildWindow(core) {
    const fore = document.getElementById('fore');
    const client = document.getElementById('client');
    const announcement = document.getElementById('announcement');

    // Every place and size is a custom property for page.css, which uses them
    // in the replica and not in the touch layout.
    const twips = (n) => `calc(var(--twip) * ${n})`;
    const place = (element, sizes) => {
        for (const [name, twipCount] of Object.entries(sizes))
            element.style.setProperty(`--${name}`, twips(twipCount));
    };
    fore.style.setProperty('--twip', `min(${1 / design.twipsPerPixel}px, 100cqw / ${design.clientWidth})`);
    fore.style.setProperty('--design-face', `"${design.fontFace}"`);
    place(client, { width: design.clientWidth, height: design.clientHeight });

    // Bottom to top, as the design lists them; each control keeps its place in
    // the stack, and the page's order is the focus order. Then, on top, the
    // touch layout's own buttons, where the browser offers what they do.
    const offered = { share: typeof navigator.share === 'function' };
    const touchOnly = design.touchControls.filter((row) => offered[row.action]);
    const controls = {};
    let panel = null;
    for (const [stack, row] of [...design.controls, ...touchOnly].entries()) {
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
        const [left, top, width, height] = rect;
        place(element, { left, top, width, height });
        if (row.kind !== 'Image') // alone in the panel
            element.style.zIndex = stack;
        if (row.points)
            place(element, { font: row.points * 20 }); // 20 twips to the point
        controls[row.name] = { row, stack, element };
        (row.kind === 'Image' ? controls[panel.name].element : client).append(element);
    }
    client.append(...Object.values(controls)
        .filter(({ row }) => row.kind !== 'Image' && !touchOnly.includes(row))
        .sort((a, b) => a.row.tabIndex - b.row.tabIndex)
        .map(({ element }) => element));
    // A touch layout's button follows the box it acts on; page.css hides it
    // in the replica.
    for (const row of touchOnly) {
        controls[row.name].element.classList.add('touch-only');
        controls[row.from].element.after(controls[row.name].element);
    }

    // The touch layout: the controls in rows as the design places them, top
    // to bottom and left to right, as wide as the screen allows, the picture
    // behind them; the row of the design's tallest control (the output box)
    // takes the height that is left.
    const inLines = Object.values(controls).map(({ row }) => row)
        .filter((row) => row.kind !== 'PicturePanel' && row.kind !== 'Image');
    const [left, top, height] = [0, 1, 3]; // in a row's rect: left, top, width, height
    const lines = [...new Set(inLines.map((row) => row.rect[top]))].sort((a, b) => a - b)
        .map((y) => inLines.filter((row) => row.rect[top] === y).sort((a, b) => a.rect[left] - b.rect[left]));
    lines.forEach((line, lineIndex) => line.forEach((row, column) => {
        const { style } = controls[row.name].element;
        style.gridRow = lineIndex + 1;
        style.gridColumn = line.length === 1 ? '1 / -1' : column + 1;
    }));
    client.style.gridTemplateColumns = `repeat(${Math.max(...lines.map((line) => line.length))}, minmax(0, 1fr))`;
    const tallest = Math.max(...inLines.map((row) => row.rect[height]));
    client.style.gridTemplateRows = lines
        .map((line) => (line.some((row) => row.rect[height] === tallest) ? '1fr' : 'auto')).join(' ');
    // The replica where the window fits at its design size; the touch layout
    // where it does not, or where a finger is the pointer.
    const touch = matchMedia(`not all and (min-width: ${design.clientWidth / design.twipsPerPixel}px), (pointer: coarse)`);
    const layOut = () => fore.classList.toggle('touch', touch.matches);
    touch.addEventListener('change', layOut);
    layOut();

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

    // To the system's share sheet, as it is in the box, edits and all.
    async function shareText(source) {
        try {
            await navigator.share({ text: source.value });
            message.textContent = '';
        } catch (error) {
            // Cancelled by the user, who knows it: nothing to say.
            if (error.name !== 'AbortError')
                message.textContent = design.shareFailed;
        }
    }

    // What each button does, as its row says.
    for (const { row, stack, element } of Object.values(controls)) {
        if (row.action === 'translate')
            element.addEventListener('click', () => translateText(controls[row.from].element, controls[row.to].element, stack));
        else if (row.action === 'copy')
            element.addEventListener('click', () => copyText(controls[row.from].element));
        else if (row.action === 'share')
            element.addEventListener('click', () => shareText(controls[row.from].element));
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

    // A shared text, or a link's, in place of the start-up text, ready for a
    // direction to be tapped; then gone from the address, so that a reload
    // does not bring it back.
    const address = new URL(location.href);
    const shared = sharedText(address.searchParams);
    controls[design.startupBox].element.value = shared || design.startupText;
    if (shareParameters.some((name) => address.searchParams.has(name))) {
        for (const name of shareParameters)
            address.searchParams.delete(name);
        history.replaceState(history.state, '', address);
    }
    document.getElementById('loading').remove();
    controls[design.firstFocus].element.focus();
}

// The parameters that the manifest's share_target declares, and that a link
// may give too.
const shareParameters = ['title', 'text', 'url'];

// What a share or a link hands the page, as one text: its title, its text and
// its link, in that order, each on a line of its own, without the spaces and
// line breaks around it (those within stay). Apps fill the three as they
// like: some put the link into the text, or the title at its head, some send
// only the link; a part that another part already holds is left out, so
// nothing comes twice. Empty where nothing came.
function sharedText(query) {
    const parts = shareParameters.map((name) => (query.get(name) ?? '').trim());
    return parts.filter((part, i) => part && !parts.some((other, j) =>
        j !== i && other.includes(part) && (other.length > part.length || j < i))).join('\n');
}
