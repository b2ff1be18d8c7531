// The page's side of the core: translation in place in the module's memory,
// and the window's design as JSON, from which the page builds its controls.

#include "design.h"
#include "translate.h"

#include <emscripten/emscripten.h>

#include <charconv>
#include <iterator>
#include <span>
#include <string>

namespace {

using namespace lanyue;

// The order of the directions the page asks for: 0 for cmdMT, 1 for cmdTM.
const Translator directions[] = {Translator(tblMT), Translator(tblTM)};

void appendString(std::string &json, std::string_view text)
{
    json += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            json += "\\u00";
            json += "0123456789abcdef"[c >> 4];
            json += "0123456789abcdef"[c & 0xf];
        } else {
            json += c;
        }
    }
    json += '"';
}

std::string_view kindName(design::Kind kind)
{
    switch (kind) {
    case design::Kind::PicturePanel: return "PicturePanel";
    case design::Kind::Image: return "Image";
    case design::Kind::Label: return "Label";
    case design::Kind::Button: return "Button";
    case design::Kind::TextBox: return "TextBox";
    }
    return "";
}

std::string designJson()
{
    std::string json;
    const auto field = [&json](std::string_view name, std::string_view text) {
        appendString(json, name);
        json += ':';
        appendString(json, text);
        json += ',';
    };
    const auto number = [&json](std::string_view name, int value) {
        appendString(json, name);
        char digits[12];
        json += ':';
        json.append(digits, std::to_chars(digits, std::end(digits), value).ptr);
        json += ',';
    };
    json += '{';
    number("twipsPerPixel", design::twipsPerPixel);
    number("clientWidth", design::clientWidth);
    number("clientHeight", design::clientHeight);
    field("title", design::title);
    field("startupText", design::startupText);
    field("fontFace", design::fontFace);
    field("copyRefused", design::copyRefused);
    field("outputChanged", design::outputChanged);
    json += "\"controls\":[";
    for (const design::Control &row : design::controls) {
        json += '{';
        field("name", row.name);
        field("kind", kindName(row.kind));
        field("caption", row.caption);
        number("left", row.left);
        number("top", row.top);
        number("width", row.width);
        number("height", row.height);
        number("points", row.points);
        number("tabIndex", row.tabIndex);
        field("accessibleName", row.accessibleName);
        field("description", row.description);
        field("accessKey", row.accessKey ? std::string_view(&row.accessKey, 1) : "");
        json.back() = '}';
        json += ',';
    }
    json.back() = ']';
    json += '}';
    return json;
}

} // namespace

extern "C" {

// Translates length UTF-16 code units at text in place, in the direction the
// page names.
EMSCRIPTEN_KEEPALIVE void lanyue_translate(char16_t *text, std::size_t length, int direction)
{
    directions[direction].translate(std::span(text, length));
}

// The design, as a JSON object in UTF-8, alive as long as the module.
EMSCRIPTEN_KEEPALIVE const char *lanyue_design()
{
    static const std::string json = designJson();
    return json.c_str();
}
}
