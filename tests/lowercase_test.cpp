// The core's own lower-case table against ICU's u_tolower, code point by code
// point.

#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>

#include <unicode/uchar.h>

#include "lowercase.h"

TEST_CASE("every code point lower-cases as ICU's u_tolower does")
{
    int mismatches = 0;
    for (char32_t c = 0; c <= 0x10FFFF && mismatches < 20; ++c) {
        const auto expected = char32_t(u_tolower(UChar32(c)));
        if (lanyue::detail::simpleLowercase(c) != expected) {
            ++mismatches;
            FAIL_CHECK("U+" << std::hex << unsigned(c) << " should become U+" << unsigned(expected));
        }
    }
    CHECK(mismatches == 0);
}
