// The page's side of the core: translation in place in the module's memory,
// through the table of the button the page names by its row in the design.

#include "design.h"
#include "translator_of.h"

#include <emscripten/emscripten.h>

#include <span>

extern "C" {

// Translates length UTF-16 code units at text in place, as the button in row
// button of the design's controls does.
EMSCRIPTEN_KEEPALIVE void lanyue_translate(char16_t *text, std::size_t length, std::size_t button)
{
    lanyue::design::translatorOf(lanyue::design::controls[button]).translate(std::span(text, length));
}
}
