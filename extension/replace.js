'use strict';
// The ways of putting a selection's translation in its place, for the
// selection panel's 替换: one small function for each way an editor takes
// input, tried in order (replaceSelection at the end). Each says whether the
// field took it; where one was taken the field is read back: the edit counts
// only when the field holds the text before the selection, the translation,
// and the text after it. A way taken that changed the field otherwise ends
// the chain, so that the page never shows two copies or a text the editor
// does not hold; one taken that left it unchanged (Slate in Firefox prevents
// the default of the beforeinput a script sends, and leaves the field as it
// was) passes to the next.

// Characters that editors put in their markup where the caret may stop,
// which are not the user's text.
const caretFillers = /[\u200b\u2060\ufeff]/g;

// An editing host's text without line breaks, which the document's
// selection puts between its lines and its ranges do not: the two compared.
const withoutLineBreaks = (text) => text.replace(/[\r\n]/g, '');

// The whole text of the field of where, as it is now.
function fieldText(where) {
    if (where.field)
        return where.field.value;
    if (where.host) {
        const all = document.createRange();
        all.selectNodeContents(where.host);
        return withoutLineBreaks(all.toString().replace(caretFillers, ''));
    }
    return where.editContext.text;
}

// The text of the field before and after the selection.
function around(where) {
    if (where.host) {
        const before = document.createRange(), after = document.createRange();
        before.selectNodeContents(where.host);
        after.selectNodeContents(where.host);
        before.setEnd(where.range.startContainer, where.range.startOffset);
        after.setStart(where.range.endContainer, where.range.endOffset);
        return [before.toString(), after.toString()].map((text) => withoutLineBreaks(text.replace(caretFillers, '')));
    }
    const text = fieldText(where);
    return [text.slice(0, where.start), text.slice(where.end)];
}

// The next frame, then a task: time for an editor to apply an edit to its
// model and draw it again (a framework draws in a task of its own).
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

// What the field holds after a way was taken: 'replaced', 'unchanged' or
// 'other'. An editor may take a few frames to draw its edit, and one may show
// the browser's edit and put its own text back in the same task: so the
// field is read from the next frame on, until it changes, for the frames
// the way is given.
async function outcome(where, original, wanted, way) {
    let text = original;
    for (let frames = 0; text === original && frames < framesGiven(way); ++frames) {
        await nextFrame();
        text = fieldText(where);
    }
    return text === wanted ? 'replaced' : text === original ? 'unchanged' : 'other';
}

// The selection made again, in the field and in the document, with the
// focus there, as the editor's own input finds it.
function reselect(where) {
    if (where.field) {
        where.field.focus();
        where.field.setSelectionRange(where.start, where.end);
    } else if (where.host) {
        where.host.focus({ preventScroll: true });
        const selection = getSelection();
        selection.removeAllRanges();
        selection.addRange(where.range);
    }
}

function textTransfer(text) {
    const transfer = new DataTransfer();
    transfer.setData('text/plain', text);
    return transfer;
}

// The editor's own input path: the event the browser sends before it inserts
// a replacement (as a spelling correction does), which editors that keep a
// model of their own take, preventing the browser's edit. The browser makes
// no edit for an event a script sends, so an editor that leaves it leaves
// the field unchanged: taken where the editor prevented the browser's edit.
function byInputEvent(where, translation) {
    reselect(where);
    const dataTransfer = textTransfer(translation);
    const range = where.range ?? null;
    return !(where.host ?? where.field).dispatchEvent(new InputEvent('beforeinput', {
        inputType: 'insertReplacementText', data: translation, dataTransfer, bubbles: true, cancelable: true,
        composed: true, targetRanges: range ? [new StaticRange(range)] : [],
    }));
}

// A paste of the translation, for editors that handle pastes themselves:
// code editors take typed text, and an input method's phrase, as one step
// of their history for each word, and a paste as one. Sent a frame after
// the focus is given, as an editor may learn of its focus only then and
// ignore a paste before. Its text is given twice, as Firefox takes it
// (dataType and data) and as Chromium does (clipboardData). The browser
// makes no edit for a paste a script sends: taken where the editor
// prevented it.
async function byPasteEvent(where, translation) {
    const target = where.field ?? where.element;
    if (where.field)
        reselect(where);
    else
        target.focus({ preventScroll: true });
    await nextFrame();
    return !target.dispatchEvent(new ClipboardEvent('paste', {
        clipboardData: textTransfer(translation), dataType: 'text/plain', data: translation,
        bubbles: true, cancelable: true, composed: true,
    }));
}

// The browser's editing command, which the field's undo takes back and which
// editors that watch the page's changes take. Its input event says text was
// typed, which editors that keep a history of their own (TinyMCE) do not
// record as a step of it; so in an editing host it is followed by the input
// event of a replacement, as the browser's own spelling correction sends it
// there (the text in its dataTransfer, none in data). Taken where the
// browser made the edit.
function byEditingCommand(where, translation) {
    reselect(where);
    if (!document.execCommand('insertText', false, translation))
        return false;
    where.host?.dispatchEvent(new InputEvent('input', {
        inputType: 'insertReplacementText', data: null, dataTransfer: textTransfer(translation), bubbles: true,
        composed: true,
    }));
    return true;
}

// A text field's own value setter, where the browser's command did nothing,
// with the input event that frameworks listen for.
function byValueSetter(where, translation) {
    const { field, start, end } = where;
    const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), 'value').set;
    setter.call(field, field.value.slice(0, start) + translation + field.value.slice(end));
    field.setSelectionRange(start + translation.length, start + translation.length);
    field.dispatchEvent(new InputEvent('input', {
        bubbles: true, inputType: 'insertReplacementText', data: translation,
    }));
    return true;
}

// An EditContext's editor, told as an input method tells it: the text
// update that it applies to its model.
function byTextUpdate(where, translation) {
    const { element, editContext, start, end } = where;
    element.focus({ preventScroll: true });
    const caret = start + translation.length;
    editContext.dispatchEvent(new TextUpdateEvent('textupdate', {
        updateRangeStart: start, updateRangeEnd: end, text: translation, selectionStart: caret, selectionEnd: caret,
    }));
}

// The frames a way taken is given to make its edit before it counts as not
// made: 10; 60 for a paste, which an editor may make in a task of its own
// after some work, lest the next way make it a second time.
const framesGiven = (way) => (way === byPasteEvent ? 60 : 10);

// The ways for each kind of selection, in the order they are tried.
const replacingWays = {
    field: [byInputEvent, byPasteEvent, byEditingCommand, byValueSetter],
    host: [byInputEvent, byEditingCommand],
};

// A selection that can be replaced, as panel.js's selected() finds it:
//   { text, field, start, end }: in a text field, by its offsets;
//   { text, host, range }: in an editing host (contenteditable);
//   { text, element, editContext, start, end }: in an element that takes its
//     input through an EditContext, by the context's offsets.
//
// Where's selection replaced by translation: 'replaced'; 'changed' where the
// field no longer holds the selection as it was; 'refused' where no way was
// taken or changed it (the field as it was), or one changed it otherwise
// (the field as the editor left it).
async function replaceSelection(where, translation) {
    const [before, after] = around(where);
    const [text, replacement] = where.host ? [where.text, translation].map(withoutLineBreaks) : [where.text, translation];
    const original = before + text + after;
    if (fieldText(where) !== original || (where.host && withoutLineBreaks(where.range.toString()) !== text))
        return 'changed';
    const wanted = before + replacement + after;
    if (where.editContext)
        return replaceInEditContext(where, translation, wanted);
    for (const way of replacingWays[where.field ? 'field' : 'host']) {
        if (!await way(where, translation))
            continue;
        const result = await outcome(where, original, wanted, way);
        if (result !== 'unchanged')
            return result === 'replaced' ? 'replaced' : 'refused';
    }
    return 'refused';
}

// An editor that took the edit shows it, or tells its context the text it
// now holds (the context holds what the editor tells it, and the element
// may be one that shows nothing, the editor's view drawn beside it); where
// it shows it without telling the context, the context is told here, as
// an input method would have told it. A paste the editor handled is tried
// first, then the text update; where neither was taken the context is as
// it was.
async function replaceInEditContext(where, translation, wanted) {
    const { element, editContext, start, end, text } = where;
    const shown = () => element.textContent.replace(caretFillers, '').replace(/\u00a0/g, ' ');
    const [textBefore, shownBefore] = [editContext.text, shown()];
    const shownWanted = shownBefore.replace(text, translation);
    const took = () => editContext.text === wanted || (shownWanted !== shownBefore && shown() === shownWanted);
    const unchanged = () => editContext.text === textBefore && shown() === shownBefore;
    const settled = async (frames) => {
        while (!took() && frames--)
            await nextFrame();
        return took();
    };
    if (!(await byPasteEvent(where, translation) && await settled(framesGiven(byPasteEvent)))) {
        if (!unchanged())
            return 'refused';
        byTextUpdate(where, translation);
        if (!await settled(framesGiven(byTextUpdate)))
            return 'refused';
    }
    if (editContext.text !== wanted) {
        editContext.updateText(start, end, translation);
        editContext.updateSelection(start + translation.length, start + translation.length);
    }
    return 'replaced';
}
