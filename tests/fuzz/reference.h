#pragma once

// The fuzz targets' reference for lower-casing: ICU's u_tolower for every code
// point ICU's Unicode version has assigned, and the core's own table for the
// letters of later versions, which ICU does not know (Debian 12's ICU 72 is
// Unicode 15.0). The core's tests check that table against its version's data.

#include <unicode/uchar.h>

#include "lowercase.h"

inline UChar32 referenceLowercase(UChar32 c)
{
    UVersionInfo age;
    u_charAge(c, age);
    return age[0] ? u_tolower(c) : UChar32(lanyue::detail::simpleLowercase(char32_t(c)));
}
