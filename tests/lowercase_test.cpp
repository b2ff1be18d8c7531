// The core's own lower-case table against ICU's u_tolower, code point by code
// point, for every code point ICU's Unicode version has assigned: the table may
// be of a later version (Debian 12's ICU 72 is Unicode 15.0), whose new letters
// ICU leaves alone. The tests of the core check those against the table's own
// version's data.

#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>

#include <unicode/uchar.h>

#include "lowercase.h"

TEST_CASE("every code point ICU knows lower-cases as ICU's u_tolower does")
{
    INFO("table of Unicode " << lanyue::detail::unicodeVersion << ", ICU of Unicode " << U_UNICODE_VERSION);
    int mismatches = 0, compared = 0;
    for (char32_t c = 0; c <= 0x10FFFF && mismatches < 20; ++c) {
        UVersionInfo age;
        u_charAge(UChar32(c), age);
        if (age[0] == 0) // unassigned in ICU's version
            continue;
        ++compared;
        const auto expected = char32_t(u_tolower(UChar32(c)));
        if (lanyue::detail::simpleLowercase(c) != expected) {
            ++mismatches;
            FAIL_CHECK("U+" << std::hex << unsigned(c) << " should become U+" << unsigned(expected));
        }
    }
    CHECK(mismatches == 0);
    CHECK(compared > 100'000);
}
