#pragma once

// Internal to the translation core: the tables a direction table is turned
// into, the scalar steps every path shares, and the vector kernels. A kernel
// translates a prefix of its input and returns where it stopped; the scalar
// loop does the rest.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "simd.h"

namespace lanyue::detail {

constexpr bool isHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool isLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A set of byte values as four tables of 16 bytes, for membership tests of
// many bytes at once by nibble lookups: the low nibble selects a mask over the
// high nibbles 0-7 and one over 8-F, the high nibble selects its bit.
struct ByteSet
{
    using Table = std::array<std::uint8_t, 16>;
    Table lowToLowerHalf{}, lowToUpperHalf{};
    // High nibble 0-7 or 8-F: the bit that stands for it, zero for the other half.
    Table highLowerHalf{}, highUpperHalf{};

    ByteSet() = default;
    explicit ByteSet(const std::array<bool, 256> &members);
};

// Classes of bytes, eight at most, one a bit: a byte is in the classes that
// both its nibbles are in. Looked up for many bytes at once by nibbles, and
// byte by byte in a table of their products, made by `finish` once every
// class has been added.
struct NibbleClasses
{
    ByteSet::Table high{}, low{};
    std::array<std::uint8_t, 256> ofByte{};

    void add(unsigned char byte, std::uint8_t classes)
    {
        high[byte >> 4] |= classes;
        low[byte & 15] |= classes;
    }
    void finish()
    {
        for (std::size_t byte = 0; byte < ofByte.size(); ++byte)
            ofByte[byte] = high[byte >> 4] & low[byte & 15];
    }
    std::uint8_t of(unsigned char byte) const { return ofByte[byte]; }
};

struct Utf16Tables
{
    explicit Utf16Tables(std::string_view table);

    std::array<char, 26> letters;
    // Lower-casing and replacement for every BMP code point, in one lookup;
    // surrogate code units map to themselves.
    std::array<char16_t, 0x10000> bmp;
    // High bytes of the code units that translation may change, ASCII aside;
    // high surrogates are among them, since the pair may hold a cased letter.
    ByteSet changingBlocks;
    // The unchanged units around the full-width comma (U+FF0C), first and
    // last: the punctuation of Chinese text lies in a block with the
    // full-width letters, yet translation leaves it alone.
    char16_t punctuationFirst = 0, punctuationLast = 0;
    // For each range of 4096 units, 0xff if translation leaves every unit
    // alone and none is a high surrogate, else 0.
    std::array<std::uint8_t, 16> quietRanges{};

    char32_t translate(char32_t c) const;

    // Translates the unit at i, or the surrogate pair that starts there;
    // returns the position after it.
    std::size_t translateOne(char16_t *text, std::size_t i, std::size_t length) const
    {
        const char16_t unit = text[i];
        if (!isHighSurrogate(unit) || i + 1 == length || !isLowSurrogate(text[i + 1])) {
            text[i] = bmp[unit];
            return i + 1;
        }
        const char32_t c = translate(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
        text[i] = char16_t(0xD800 + ((c - 0x10000) >> 10));
        text[i + 1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        return i + 2;
    }
};

struct Utf8Tables
{
    explicit Utf8Tables(const Utf16Tables &characters);

    const Utf16Tables &characters;
    // What the portable loop writes for each byte: the translation of an ASCII
    // character, else the byte itself, with the classes of the portable rule
    // (below) in the high byte if it leads a sequence that may hold a
    // character translation changes. Every other byte of 0x80 and above is
    // copied.
    std::array<std::uint16_t, 256> byteImage;
    // The same for the ASCII bytes alone, as bytes.
    std::array<std::uint8_t, 128> asciiImage;

    // Most sequences behind a changing lead are left alone all the same: the
    // small letters of the cased scripts, and the punctuation of Chinese text,
    // which shares its lead byte with the few cased ranges of U+2000-U+2FFF
    // (“”—…) or with the full-width letters (，：（）). The bytes after the
    // lead tell most of them apart, by two rules that the vector kernels apply
    // before they look at a sequence one by one:
    // - A two-byte sequence may change only if its second byte lies in the
    //   range of those of its lead's changing characters: most scripts keep
    //   their capitals apart from their small letters (À-Þ, Α-Ϋ, А-Я). By
    //   lead - 0xC0 for every lead; the range of a lead without changing
    //   characters of two bytes holds no continuation byte. `pairLeads` are
    //   the leads that have some: class 1 for 0xC_, 2 for 0xD_.
    NibbleClasses pairLeads;
    std::array<std::uint8_t, 64> pairFirst{}, pairSpan{};
    //   Where capitals and small letters alternate (Latin Extended-A and -B,
    //   Cyrillic's supplement), that range says little. A kernel that looks
    //   up whole bytes tells exactly for the eight leads whose ranges hold the
    //   most second bytes that do not change: each such lead has a bit, by
    //   lead - 0xC0, and its changing second bytes have it, by byte - 0x80.
    std::array<std::uint8_t, 64> exactPairLeads{}, exactPairSeconds{};
    // - A longer one may change only if its lead, second and third bytes have
    //   a class in common. A class stands for a lead and the high nibble of
    //   the second byte after it (U+2100-U+21BF, U+2480-U+24FF and
    //   U+2C00-U+2FFF under 0xE2), with the second and third bytes that it
    //   holds; there are eight at most, the last shared by all from the eighth
    //   on.
    NibbleClasses leads, seconds, thirds;

    // The portable loop's rule, one byte at a time and without a branch: a
    // sequence may change only if its lead's classes (in byteImage), its
    // second byte's (secondClasses) and its third byte's (thirdClasses) have
    // one in common. The leads of the text most often met have a class of
    // their own: those of Latin-1, Greek and Cyrillic, whose capitals and
    // small letters the second byte tells apart, and the two that Chinese
    // punctuation shares with cased letters; every other changing lead is in
    // the last class. A class that holds a two-byte lead takes any third
    // byte. Kept in the high byte, as in byteImage.
    static constexpr std::array<unsigned char, 7> leadsWithClass{0xC3, 0xCE, 0xCF, 0xD0, 0xD1, 0xE2, 0xEF};
    std::array<std::uint16_t, 256> secondClasses{}, thirdClasses{};

    // The classes that the sequence led by in[0], any byte, has in common by
    // that rule; reads three bytes.
    std::uint16_t sharedClasses(const unsigned char *in) const
    {
        return byteImage[in[0]] & secondClasses[in[1]] & thirdClasses[in[2]];
    }

    // Whether the sequence at in[0] is one that translation changes, or one
    // the end cuts off; an ill-formed one is left alone.
    bool sequenceChanges(const unsigned char *in, std::size_t size) const;
    // Translates, over what a vector step wrote to out[0, step), the
    // sequences that change among those that bit k of `candidates` marks as
    // leading at in[k]; in[0, size) is the text left. Returns the bytes of the
    // step done: all of them, or up to the first sequence that cannot be done
    // where it stands, because it ends past the step, the end of the text
    // cuts it off, or its translation is of another length.
    std::size_t translateInStep(const unsigned char *in, std::size_t size, unsigned char *out, std::uint64_t candidates,
                                std::size_t step) const;
    // Translates the sequence at in[0] whose lead byte is a changing lead;
    // returns its length, or 0 when it is cut off by the end and not final.
    std::size_t translateSequence(const unsigned char *in, std::size_t size, unsigned char *out, std::size_t &written,
                                  bool final) const;
};

// A set of vector kernels. Each translates a prefix of its input and returns
// where it stopped; the portable loop goes on from there. The UTF-8 kernel
// translates the sequences that keep their length itself, and stops at one
// that does not; the portable loop gives it back the text 32 bytes on. Its
// output is as long as its input.
struct Kernel
{
    const char *name;
    std::size_t (*utf16)(const Utf16Tables &, char16_t *text, std::size_t length);
    std::size_t (*utf8)(const Utf8Tables &, const unsigned char *in, std::size_t size, unsigned char *out);
};

// The portable loop alone: no vector kernel.
extern const Kernel portableKernel;

// The kernels this processor runs, from the portable loop to the best.
std::span<const Kernel *const> runnableKernels();

// The best kernels this processor runs; the portable loop where none is known.
const Kernel &bestKernel();

// The kernels named by the environment variable LANYUE_KERNEL (portable,
// avx2, avx512, neon) where this processor runs them, else the best ones.
// Read once.
const Kernel &activeKernel();

// Translates text[0, length) with the given kernel, then the portable loop.
void translateUtf16(const Utf16Tables &tables, char16_t *text, std::size_t length, const Kernel &kernel);
// Translates in[0, size) into out with the given kernel, then the portable
// loop; returns the bytes consumed and sets `written`.
std::size_t translateUtf8(const Utf8Tables &tables, const unsigned char *in, std::size_t size, unsigned char *out,
                          std::size_t &written, bool final, const Kernel &kernel);

#if LANYUE_AVX2_KERNELS
std::size_t translateUtf16Avx2(const Utf16Tables &tables, char16_t *text, std::size_t length);
std::size_t translateUtf8Avx2(const Utf8Tables &tables, const unsigned char *in, std::size_t size, unsigned char *out);
#endif
#if LANYUE_AVX512_KERNELS
std::size_t translateUtf8Avx512(const Utf8Tables &tables, const unsigned char *in, std::size_t size,
                                unsigned char *out);
#endif
#if LANYUE_NEON_KERNELS
std::size_t translateUtf16Neon(const Utf16Tables &tables, char16_t *text, std::size_t length);
std::size_t translateUtf8Neon(const Utf8Tables &tables, const unsigned char *in, std::size_t size, unsigned char *out);
#endif

} // namespace lanyue::detail
