// Emscripten's getenv sees a fixed environment of its own; a program under node
// sees node's instead, as a native program sees its own.
Module.preRun = [() => Object.assign(ENV, process.env)];
