// The editors of the extension's editor tests, each made as its own
// documentation makes it, with its own history (undo) and nothing more: the
// page's #field names one in its data-editor and holds it. The
// editor is window.editor; window.api holds the package's functions that
// the tests call to put text in and read the model back.
// Bundled by esbuild (install.sh); TinyMCE is loaded from its own package
// folder, as a self-hosted TinyMCE is.
import Quill from 'quill';
import 'quill/dist/quill.core.css';
import { EditorState } from 'prosemirror-state';
import { EditorView } from 'prosemirror-view';
import { schema } from 'prosemirror-schema-basic';
import { history, undo, redo } from 'prosemirror-history';
import { keymap } from 'prosemirror-keymap';
import { baseKeymap } from 'prosemirror-commands';
import { createEditor, $getRoot, $createParagraphNode, $createTextNode } from 'lexical';
import { registerRichText } from '@lexical/rich-text';
import { registerHistory, createEmptyHistoryState } from '@lexical/history';
import * as codemirrorView from '@codemirror/view';
import { history as codemirrorHistory, defaultKeymap, historyKeymap } from '@codemirror/commands';
import { Editor as TiptapEditor } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';
import { createEditor as createSlateEditor, Transforms, Node as SlateNode } from 'slate';
import { withHistory } from 'slate-history';
import { Slate, Editable, withReact } from 'slate-react';
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { ClassicEditor, Essentials, Paragraph } from 'ckeditor5';
import 'ckeditor5/ckeditor5.css';

const makers = {
    quill: (element) => new Quill(element),
    prosemirror: (element) => new EditorView(element, {
        state: EditorState.create({
            schema, plugins: [history(), keymap({ 'Mod-z': undo, 'Mod-y': redo, 'Mod-Shift-z': redo }), keymap(baseKeymap)],
        }),
    }),
    lexical: (element) => {
        const editor = createEditor({ namespace: 'test', onError: (error) => { throw error; } });
        editor.setRootElement(element);
        registerRichText(editor);
        registerHistory(editor, createEmptyHistoryState(), 300);
        window.api = { $getRoot, $createParagraphNode, $createTextNode };
        return editor;
    },
    codemirror: (element, editContext) => {
        codemirrorView.EditorView.EDIT_CONTEXT = editContext;
        return new codemirrorView.EditorView({
            parent: element,
            extensions: [codemirrorHistory(), codemirrorView.keymap.of([...defaultKeymap, ...historyKeymap])],
        });
    },
    tiptap: (element) => new TiptapEditor({ element, extensions: [StarterKit] }),
    slate: (element) => {
        const editor = withHistory(withReact(createSlateEditor()));
        const initialValue = [{ type: 'paragraph', children: [{ text: '' }] }];
        createRoot(element).render(createElement(Slate, { editor, initialValue },
            createElement(Editable, { style: { minHeight: '2em' } })));
        window.api = { Transforms, Node: SlateNode };
        return editor;
    },
    ckeditor: (element) => ClassicEditor.create(element, { licenseKey: 'GPL', plugins: [Essentials, Paragraph] }),
    tinymce: async (element) => {
        const [editor] = await window.tinymce.init({
            target: element, license_key: 'gpl', base_url: '/tinymce', suffix: '.min',
            menubar: false, toolbar: false, statusbar: false, height: 300,
        });
        return editor;
    },
};

const element = document.getElementById('field');
const name = element.dataset.editor;
window.editor = await makers[name.replace(/-.*/, '')](element, name.endsWith('-editcontext'));
