/*
 * Maps a code point to its simple lower case by binary search over lowercaseTable's runs, which
 * are ordered by first.
 */
#include "lowercase.h"

#include <algorithm>

namespace lanyue::detail {

char32_t simpleLowercase(char32_t c)
{
    const auto after = std::upper_bound(lowercaseTable.begin(), lowercaseTable.end(), c,
                                        [](char32_t c, const LowercaseRun &run) { return c < run.first; });
    if (after == lowercaseTable.begin())
        return c;
    // Only the last run starting at or before c can hold it, since runs never overlap.
    const LowercaseRun &run = *(after - 1);
    if (c > run.last() || (run.everyOther && (c - run.first) % 2))
        return c;
    return char32_t(std::int32_t(c) + run.delta);
}

} // namespace lanyue::detail
