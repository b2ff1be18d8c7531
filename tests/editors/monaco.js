// Monaco, the code editor, on its own page: in Chromium it takes its input
// through an EditContext, which keeps no selection in the page. Bundled by
// esbuild (install.sh) apart from editors.js; it runs its language services
// in the page, with no worker.
import * as monaco from 'monaco-editor/editor/editor.api.js';

window.editor = monaco.editor.create(document.getElementById('field'), {
    language: 'plaintext', minimap: { enabled: false }, fontSize: 16, automaticLayout: true,
});
