'use strict';
// The panel that shows a selection's translation, in the frame that holds
// the selection, with 复制 and, in an editable field, 替换 (replace.js's
// replaceSelection). It uses content.js's translateAll and styled, and
// content.js's lanyueInPage offers its translateSelection.

const rowOf = (name) => design.controls.find((row) => row.name === name);

const textFieldTypes = new Set(['text', 'search', 'url', 'tel']);
const isTextField = (element) => element instanceof HTMLTextAreaElement
    || (element instanceof HTMLInputElement && textFieldTypes.has(element.type));

// The editing host that element lies in: its outermost editable ancestor.
function editingHost(element) {
    while (element.parentElement?.isContentEditable)
        element = element.parentElement;
    return element;
}

// What is selected, in one of replace.js's forms, with rect, where it is
// shown: in a text field, by its offsets (the document's selection does not
// see inside it); in an element that takes its input through an
// EditContext, by the context's offsets (the document holds no selection
// there); elsewhere, the selection's range, with the editing host it lies
// in, if any.
function selected() {
    const field = document.activeElement;
    if (isTextField(field) && field.selectionStart !== field.selectionEnd) {
        const { selectionStart: start, selectionEnd: end } = field;
        return { text: field.value.slice(start, end), field, start, end, rect: field.getBoundingClientRect() };
    }
    const editContext = field?.editContext;
    if (editContext && editContext.selectionStart !== editContext.selectionEnd) {
        const start = Math.min(editContext.selectionStart, editContext.selectionEnd);
        const end = Math.max(editContext.selectionStart, editContext.selectionEnd);
        return { text: editContext.text.slice(start, end), element: field, editContext, start, end,
                 rect: field.getBoundingClientRect() };
    }
    const selection = getSelection();
    if (!selection.rangeCount || selection.isCollapsed)
        return null;
    const range = selection.getRangeAt(0).cloneRange();
    const container = range.commonAncestorContainer;
    const element = container.nodeType === Node.ELEMENT_NODE ? container : container.parentElement;
    return {
        text: selection.toString(), range, host: element?.isContentEditable ? editingHost(element) : null,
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
        'white-space': 'pre-wrap', 'overflow-wrap': 'anywhere', 'max-height': `${design.panelMaxTextHeightEm}em`,
        overflow: 'auto',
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
        // A press leaves the focus and the selection where they are, in
        // the field that 替换 edits.
        button.addEventListener('mousedown', (event) => event.preventDefault());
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

// What the panel says after 替换: nothing where it replaced (it closes).
const replaceMessages = { changed: 'selectionChanged', refused: 'replaceRefused' };

async function replace(where, translation, message) {
    const result = await replaceSelection(where, translation);
    if (result === 'replaced')
        closePanel();
    else
        message.textContent = design[replaceMessages[result]];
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
    if (where.field || where.host || where.editContext)
        buttons.push({
            id: 'replace', caption: design.replaceCaption, title: design.replaceDescription,
            action: (message) => replace(where, translation, message),
        });
    showPanel(where.rect, row.caption, translation, buttons);
    return translation;
}
