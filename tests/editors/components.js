// Live components of the extension's whole-page test, from their npm
// packages: a Lit element whose text lives in its shadow root and changes on
// a click, a Preact component whose state changes its text on a click, and a
// Lit element the page defines only when it calls defineLate(), after the
// element is already in the page (an element upgraded late).
import { LitElement, html } from 'lit';
import { h, render } from 'preact';
import { useState } from 'preact/hooks';

const texts = ['Qwaez fwyd', 'Cbfw jbvn'];

class Toggle extends LitElement {
    static properties = { shown: { type: Number } };

    constructor() {
        super();
        this.shown = 0;
    }

    render() {
        return html`<p title="Fwyd">${texts[this.shown]}</p><button @click=${() => { this.shown ^= 1; }}>Ycz</button>`;
    }
}
customElements.define('x-lit-toggle', Toggle);

function PreactToggle() {
    const [shown, setShown] = useState(0);
    return h('div', { id: 'preact' }, h('p', null, texts[shown]),
        h('button', { 'aria-label': 'Swzyn yd', onClick: () => setShown(shown ^ 1) }, 'Ycz'));
}
render(h(PreactToggle), document.getElementById('preact-root'));

class Late extends LitElement {
    render() {
        return html`<p>Gbv ywa</p>`;
    }
}
window.defineLate = () => customElements.define('x-late', Late);
