/*
 * Chooses the translation kernel once per process, builds the per-direction tables, and translates
 * UTF-16 text in place. runnableKernels lists the portable kernel first, then those this processor
 * supports from weakest to strongest. activeKernel takes the one LANYUE_KERNEL names, or else the
 * last. Utf16Tables maps every BMP unit ahead of time and records where changes can occur;
 * characters above the BMP fall back to simpleLowercase. translateUtf16 lets the kernel go as far
 * as it can, then finishes one character at a time.
 */
#include "translate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "kernels.h"
#include "lowercase.h"

namespace lanyue {

namespace detail {

// Null functions make translateUtf16 start its unit-by-unit loop at 0, so the portable kernel does
// all the work there.
const Kernel portableKernel{"portable", nullptr, nullptr};

std::span<const Kernel *const> runnableKernels()
{
    // Built once, on first call; bestKernel depends on this order of portable, then avx2, then
    // avx512.
    static const std::vector<const Kernel *> kernels = [] {
        std::vector<const Kernel *> runnable{&portableKernel};
#if LANYUE_AVX2_KERNELS
        static const Kernel avx2{"avx2", translateUtf16Avx2, translateUtf8Avx2};
        // The UTF-16 kernel of AVX2 beside the UTF-8 one of AVX-512.
        static const Kernel avx512{"avx512", translateUtf16Avx2, translateUtf8Avx512};
        if (__builtin_cpu_supports("avx2")) {
            runnable.push_back(&avx2);
            if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi"))
                runnable.push_back(&avx512);
        }
#elif LANYUE_NEON_KERNELS
        static const Kernel neon{"neon", translateUtf16Neon, translateUtf8Neon};
        runnable.push_back(&neon);
#endif
        return runnable;
    }();
    return kernels;
}

const Kernel &bestKernel()
{
    // Never empty: the portable kernel is always first.
    return *runnableKernels().back();
}

const Kernel &activeKernel()
{
    // The variable is read once; an unset or unknown name, or one this processor cannot run, falls
    // to the best kernel.
    static const Kernel &kernel = []() -> const Kernel & {
        const char *name = std::getenv("LANYUE_KERNEL");
        for (const Kernel *kernel : runnableKernels())
            if (name && std::strcmp(name, kernel->name) == 0)
                return *kernel;
        return bestKernel();
    }();
    return kernel;
}

ByteSet::ByteSet(const std::array<bool, 256> &members)
{
    for (int byte = 0; byte < 256; ++byte) {
        if (!members[byte])
            continue;
        // For example, byte 0x4A gives high 4 and low 10, so lowToLowerHalf[10] gets bit 4; byte
        // 0xD8 sets bit 5 of lowToUpperHalf[8].
        const int high = byte >> 4, low = byte & 15;
        (high < 8 ? lowToLowerHalf : lowToUpperHalf)[low] |= std::uint8_t(1u << (high & 7));
    }
    for (int high = 0; high < 16; ++high)
        (high < 8 ? highLowerHalf : highUpperHalf)[high] = std::uint8_t(1u << (high & 7));
}

Utf16Tables::Utf16Tables(std::string_view table)
{
    if (table.size() != letters.size()
        || !std::all_of(table.begin(), table.end(), [](char l) { return l >= 'a' && l <= 'z'; }))
        throw std::invalid_argument("a direction table holds exactly 26 letters a to z");
    std::copy(table.begin(), table.end(), letters.begin());

    // Which blocks of 256 units, ASCII aside, and which ranges of 4096 hold a
    // unit that translation may change, or a high surrogate, whose pair may
    // hold a cased letter. Only the letters and the code points with a
    // lower-case mapping can change, so they are all that is looked at: the
    // program starts sooner than it would going through every unit.
    std::array<bool, 256> changing{};
    std::array<bool, 16> changingRanges{};
    const auto mayChange = [&](char32_t c) {
        changingRanges[c >> 12] = true;
        if (c >= 0x80)
            changing[c >> 8] = true;
    };
    const auto replaced = [this](char32_t lower) {
        return lower >= U'a' && lower <= U'z' ? char16_t(letters[lower - U'a']) : char16_t(lower);
    };

    // Starts as the identity, so any unit not set below passes through.
    char16_t next = 0;
    for (char16_t &unit : bmp)
        unit = next++;
    for (char32_t c = U'a'; c <= U'z'; ++c) {
        bmp[c] = replaced(c);
        mayChange(c);
    }
    // Unicode has no simple lower-case mapping between the planes, so a BMP
    // character stays a single UTF-16 unit; surrogates have no mapping.
    for (const LowercaseRun &run : lowercaseTable) {
        if (run.first >= bmp.size())
            break;
        for (char32_t c = run.first; c <= run.last(); c += run.everyOther ? 2 : 1) {
            // The lower case goes through the letter table too, so with tblMT 'A' becomes 'a',
            // then letters[0], 'v'.
            bmp[c] = replaced(char32_t(std::int32_t(c) + run.delta));
            mayChange(c);
        }
    }
    // Marks the four blocks 0xD8 to 0xDB and range 0xD, where a pair may hold a cased letter above
    // the BMP.
    for (char32_t c = 0xD800; c <= 0xDBFF; c += 0x100)
        mayChange(c);
    changingBlocks = ByteSet(changing);
    for (std::size_t range = 0; range < quietRanges.size(); ++range)
        quietRanges[range] = changingRanges[range] ? 0 : 0xff;

    const auto unchanged = [this](char32_t c) { return bmp[c] == c && !isHighSurrogate(c); };
    // Widens outward from U+FF0C the run of units that neither change nor start a surrogate pair.
    char32_t first = u'，', last = u'，';
    while (first > 0 && unchanged(first - 1))
        --first;
    while (last < 0xFFFF && unchanged(last + 1))
        ++last;
    punctuationFirst = char16_t(first);
    punctuationLast = char16_t(last);
}

char32_t Utf16Tables::translate(char32_t c) const
{
    if (c < bmp.size())
        return bmp[c];
    const char32_t lower = simpleLowercase(c);
    return lower >= U'a' && lower <= U'z' ? char32_t(letters[lower - U'a']) : lower;
}

void translateUtf16(const Utf16Tables &tables, char16_t *text, std::size_t length, const Kernel &kernel)
{
    // The kernel returns the index where it stopped; translateOne returns the index after what it
    // handled.
    std::size_t i = kernel.utf16 ? kernel.utf16(tables, text, length) : 0;
    while (i < length)
        i = tables.translateOne(text, i, length);
}

} // namespace detail

Translator::Translator(std::string_view table)
    : m_tables(std::make_unique<detail::Utf16Tables>(table))
{}

// Defaulted here, where Utf16Tables is complete, as unique_ptr's destructor needs.
Translator::Translator(Translator &&) noexcept = default;
Translator &Translator::operator=(Translator &&) noexcept = default;
Translator::~Translator() = default;

char32_t Translator::translate(char32_t c) const
{
    return m_tables->translate(c);
}

void Translator::translate(std::span<char16_t> text) const
{
    detail::translateUtf16(*m_tables, text.data(), text.size(), detail::activeKernel());
}

std::u16string Translator::translated(std::u16string_view text) const
{
    std::u16string result(text);
    translate(std::span(result));
    return result;
}

} // namespace lanyue
