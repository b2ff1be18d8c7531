// Fuzzes the UTF-16 core: the first byte picks the table, the rest is UTF-16
// text, possibly ill-formed. Every character must come out as Unicode's simple
// lower-case mapping, then the table; a lone surrogate comes out unchanged.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "translate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const lanyue::Translator mt(lanyue::tblMT), tm(lanyue::tblTM);
    if (size < 1)
        return 0;
    const bool demonToHeaven = data[0] & 1;
    const std::string_view table = demonToHeaven ? lanyue::tblMT : lanyue::tblTM;
    std::vector<char16_t> text((size - 1) / 2);
    if (!text.empty())
        std::memcpy(text.data(), data + 1, text.size() * sizeof(char16_t));

    std::vector<char16_t> translated = text;
    (demonToHeaven ? mt : tm).translate(translated.data(), qsizetype(translated.size()));

    const std::int32_t length = std::int32_t(text.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c;
        U16_NEXT(text.data(), i, length, c);
        UChar32 expected = c;
        if (!U_IS_SURROGATE(c)) {
            expected = u_tolower(c);
            if (expected >= 'a' && expected <= 'z')
                expected = table[expected - 'a'];
        }
        UChar units[2];
        std::int32_t written = 0;
        UBool failed = false;
        U16_APPEND(units, written, 2, expected, failed);
        // The length never changes: a character stays as many units as it was.
        if (failed || written != i - start || std::memcmp(units, translated.data() + start, written * 2) != 0)
            std::abort();
    }
    return 0;
}
