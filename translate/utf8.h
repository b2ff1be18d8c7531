#pragma once

#include <array>
#include <cstddef>

#include "translate.h"

namespace lanyue {

// Translates UTF-8 text by the same rule as Translator, in chunks of a stream.
// Bytes that are not well-formed UTF-8 (stray continuation bytes, truncated or
// overlong sequences, surrogates, values above U+10FFFF) pass unchanged, byte
// for byte; they are never decoded.
class Utf8Translator
{
public:
    explicit Utf8Translator(const Translator &translator);

    // Room the output needs for `size` input bytes: lower-casing can make a
    // character half as long again (Ⱥ, 2 bytes, becomes ⱥ, 3 bytes).
    static constexpr std::size_t capacityFor(std::size_t size) { return size + size / 2 + 32; }

    struct Result
    {
        std::size_t consumed;
        std::size_t written;
    };

    // Translates in[0, size) into out, which has room for capacityFor(size)
    // bytes. Unless `final`, a sequence cut off by the end of the chunk that may
    // hold a changing character is left unconsumed, for the caller to put in
    // front of the next chunk; at most 3 bytes are left.
    Result translate(const char *in, std::size_t size, char *out, bool final) const;

private:
    std::size_t translateAvx2(const unsigned char *in, std::size_t size, unsigned char *out,
                              std::size_t &written) const;
    // Whether the sequence at in[0] is one that translation changes, or one
    // the end cuts off; an ill-formed one is left alone.
    bool sequenceChanges(const unsigned char *in, std::size_t size) const;
    // Translates the sequence at in[0] whose lead byte is in m_changingLeads;
    // returns its length, or 0 when it is cut off by the end and not final.
    std::size_t translateSequence(const unsigned char *in, std::size_t size, unsigned char *out,
                                  std::size_t &written, bool final) const;

    const Translator &m_translator;
    std::array<unsigned char, 128> m_ascii;
    // Lead bytes of sequences that may hold a character translation changes;
    // every other byte of 0x80 and above is copied.
    std::array<bool, 256> m_changingLead{};
    // The lead byte of the full-width comma (U+FF0C), whose block holds the
    // full-width letters too: the vector path looks past it at the next two
    // bytes, and only sequences within these ranges may change.
    struct ByteRange
    {
        unsigned char first = 0xFF, last = 0;
    };
    unsigned char m_punctuationLead;
    ByteRange m_changingSecond, m_changingThird;
    // The changing leads but that one.
    detail::ByteSet m_changingLeads;
};

} // namespace lanyue
