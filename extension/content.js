'use strict';
// The extension inside a page, put there by actions.js after design.js: what
// the files after it share (translateAll, styled), and the panel that shows a
// selection's translation. Each file after it adds its functions to
// lanyueInPage, where actions.js calls them.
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
            'box-sizing': 'border-box', 'max-width': 'min(32em, calc(100vw - 16px))', 'min-width': '12em',
            padding: '8px', background: '#fff', color: '#000', border: '1px solid #767676',
            'border-radius': '4px', 'box-shadow': '0 2px 8px rgba(0, 0, 0, 0.3)',
            'font-family': face, 'font-size': '16px', 'line-height': '1.5', 'text-align': 'start',
        });
        const output = styled('div', {
            'white-space': 'pre-wrap', 'overflow-wrap': 'anywhere', 'max-height': '12em', overflow: 'auto',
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

    return { translateAll, styled, translateSelection };
})();
