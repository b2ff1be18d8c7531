#pragma once

// Internal to the translation core: Unicode's simple lower-case mapping,
// from the table that make_lowercase_table.mjs generates.

#include <cstdint>
#include <span>

namespace lanyue::detail {

// Code points first, first + step, … (count of them, step 1 or 2) whose lower
// case is the code point plus delta.
struct LowercaseRun
{
    std::uint32_t first : 21, count : 10, everyOther : 1;
    std::int32_t delta;

    char32_t last() const { return first + (count - 1) * (everyOther ? 2 : 1); }
};

// The Unicode version the table was made from.
extern const char unicodeVersion[];
// Ordered by code point; no two runs overlap.
extern const std::span<const LowercaseRun> lowercaseTable;

// Unicode's simple lower-case mapping (Simple_Lowercase_Mapping, UnicodeData.txt's
// field 13); a code point without one maps to itself.
char32_t simpleLowercase(char32_t c);

} // namespace lanyue::detail
