// Fuzzes the UTF-16 core: the first byte picks the table, the rest is UTF-16
// text, possibly ill-formed. Through every kernel the machine has, every
// character must come out as Unicode's simple lower-case mapping (reference.h),
// then the table; a lone surrogate comes out unchanged.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "kernels.h"
#include "reference.h"
#include "translate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const lanyue::detail::Utf16Tables mt(lanyue::tblMT), tm(lanyue::tblTM);
    if (size < 1)
        return 0;
    const bool demonToHeaven = data[0] & 1;
    const std::string_view table = demonToHeaven ? lanyue::tblMT : lanyue::tblTM;
    std::vector<char16_t> text((size - 1) / 2);
    if (!text.empty())
        std::memcpy(text.data(), data + 1, text.size() * sizeof(char16_t));

    std::vector<char16_t> expected;
    const std::int32_t length = std::int32_t(text.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c;
        U16_NEXT(text.data(), i, length, c);
        UChar32 lower = c;
        if (!U_IS_SURROGATE(c)) {
            lower = referenceLowercase(c);
            if (lower >= 'a' && lower <= 'z')
                lower = table[lower - 'a'];
        }
        UChar units[2];
        std::int32_t written = 0;
        UBool failed = false;
        U16_APPEND(units, written, 2, lower, failed);
        // The length never changes: a character stays as many units as it was.
        if (failed || written != i - start)
            std::abort();
        expected.insert(expected.end(), units, units + written);
    }

    for (const lanyue::detail::Kernel *kernel : lanyue::detail::runnableKernels()) {
        std::vector<char16_t> translated = text;
        lanyue::detail::translateUtf16(demonToHeaven ? mt : tm, translated.data(), translated.size(), *kernel);
        if (translated != expected)
            std::abort();
    }
    return 0;
}
