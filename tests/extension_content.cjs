// content.js's translations under node, in a context holding what the
// extension puts into a page before it (design.js, core.js): where making
// the core fails once (a page short of memory), the next translation in
// that document makes it again; and a page quiet for a while lets its core
// go, and translates as before with a new one.
//   node extension_content.cjs EXTENSION_DIR
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const extensionDir = process.argv[2];
const texts = ['Hello, World', 'Ärger über 天族'];

// A document's content scripts, the core failing to be made `failures` times.
function inPage(failures) {
    const context = vm.createContext({ TextDecoder, setTimeout, clearTimeout });
    for (const file of ['design.js', 'core.js'])
        vm.runInContext(fs.readFileSync(path.join(extensionDir, file), 'utf8'), context, { filename: file });
    vm.runInContext('var translateSelection;', context); // panel.js's, which this test leaves
    vm.runInContext(fs.readFileSync(path.join(extensionDir, 'content.js'), 'utf8'), context, { filename: 'content.js' });
    context.failures = failures;
    vm.runInContext('const made = createCore;'
        + "createCore = () => (failures-- > 0 ? Promise.reject(new Error('no memory')) : made());", context);
    const translateAll = (...args) => vm.runInContext('translateAll', context)(...args);
    translateAll.coreHeld = () => vm.runInContext('core !== null', context);
    return translateAll;
}

(async () => {
    const wanted = await inPage(0)(texts, 'cmdMT');
    const translateAll = inPage(1);
    const first = await translateAll(texts, 'cmdMT').then(() => 'made', (error) => error.message);
    const second = await translateAll(texts, 'cmdMT').catch((error) => error.message);
    const quiet = inPage(0);
    await quiet(texts, 'cmdMT');
    await new Promise((resolve) => setTimeout(resolve, 5500));
    const heldWhenQuiet = quiet.coreHeld();
    const afterQuiet = await quiet(texts, 'cmdMT').catch((error) => error.message);
    const failures = [];
    if (wanted.some((text, i) => text === texts[i]))
        failures.push(`the core left a text as it was: ${JSON.stringify(wanted)}`);
    if (first !== 'no memory')
        failures.push(`the first translation, whose core could not be made: ${first}`);
    if (JSON.stringify(second) !== JSON.stringify(wanted))
        failures.push(`the next translation: ${JSON.stringify(second)}, not ${JSON.stringify(wanted)}`);
    if (heldWhenQuiet)
        failures.push('a page quiet for 5.5 s still holds its core');
    if (JSON.stringify(afterQuiet) !== JSON.stringify(wanted))
        failures.push(`the translation after the quiet: ${JSON.stringify(afterQuiet)}, not ${JSON.stringify(wanted)}`);
    for (const failure of failures)
        console.log(`FAIL  ${failure}`);
    console.log(failures.length ? `${failures.length} failed` : 'all passed: a core that could not be made, or was let go, is made again');
    process.exit(failures.length ? 1 : 0);
})();
