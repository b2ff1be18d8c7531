#include "utf8.h"

#include <algorithm>

#include "kernels.h"
#include "lowercase.h"

namespace lanyue {

namespace detail {

namespace {

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed sequence at in[0] (Unicode's table of well-formed
// byte sequences), 0 if it is ill-formed, or -1 if it is well-formed as far as
// it goes but cut off by the end.
int sequenceLength(const unsigned char *in, std::size_t size)
{
    const unsigned lead = in[0];
    int length;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;      // overlong below
        else if (lead == 0xED) high = 0x9F; // surrogates above
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;       // overlong below
        else if (lead == 0xF4) high = 0x8F; // beyond U+10FFFF above
    } else
        return 0;

    for (int k = 1; k < length; ++k) {
        if (std::size_t(k) == size)
            return -1;
        const unsigned char byte = in[k];
        if (k == 1 ? byte < low || byte > high : !continuation(byte))
            return 0;
    }
    return length;
}

char32_t decode(const unsigned char *in, int length)
{
    char32_t c = in[0] & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k)
        c = (c << 6) | (in[k] & 0x3F);
    return c;
}

std::size_t encode(char32_t c, unsigned char *out)
{
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

} // namespace

Utf8Tables::Utf8Tables(const Utf16Tables &characters)
    : characters(characters)
{

    unsigned char comma[4];
    encode(U'，', comma);
    punctuationLead = comma[0];
    // Beyond ASCII, translation changes exactly the characters that have a
    // lower-case mapping: marks their lead bytes, and where the changing
    // characters under the full-width comma's lead lie.
    for (const LowercaseRun &run : lowercaseTable) {
        for (char32_t c = run.first; c <= run.last(); c += run.everyOther ? 2 : 1) {
            if (c < 0x80)
                continue;
            unsigned char bytes[4] = {};
            encode(c, bytes);
            changingLead[bytes[0]] = true;
            if (bytes[0] == punctuationLead) {
                changingSecond = {std::min(changingSecond.first, bytes[1]), std::max(changingSecond.last, bytes[1])};
                changingThird = {std::min(changingThird.first, bytes[2]), std::max(changingThird.last, bytes[2])};
            }
        }
    }
    for (unsigned byte = 0; byte < byteImage.size(); ++byte)
        byteImage[byte] = byte < 0x80 ? std::uint16_t(characters.translate(byte))
                          : changingLead[byte] ? changingByte : std::uint16_t(byte);

    std::array<bool, 256> otherChangingLeads = changingLead;
    otherChangingLeads[punctuationLead] = false;
    changingLeads = ByteSet(otherChangingLeads);
}

bool Utf8Tables::sequenceChanges(const unsigned char *in, std::size_t size) const
{
    const int length = sequenceLength(in, size);
    if (length <= 0)
        return length < 0;
    const char32_t c = decode(in, length);
    return characters.translate(c) != c;
}

std::size_t Utf8Tables::translateSequence(const unsigned char *in, std::size_t size, unsigned char *out,
                                          std::size_t &written, bool final) const
{
    const int length = sequenceLength(in, size);
    if (length < 0 && !final)
        return 0;
    if (length <= 0) { // ill-formed: the lead byte goes out as it came
        out[written++] = in[0];
        return 1;
    }
    written += encode(characters.translate(decode(in, length)), out + written);
    return std::size_t(length);
}

std::size_t translateUtf8(const Utf8Tables &tables, const unsigned char *in, std::size_t size,
                          unsigned char *out, std::size_t &written, bool final, const Kernel &kernel)
{
    written = 0;
    std::size_t i = kernel.utf8 ? kernel.utf8(tables, in, size, out, written) : 0;
    // Counted apart from `written`, which the compiler would otherwise reread
    // after every byte stored through `out`, since the two may alias.
    std::size_t outAt = written;
    const auto &image = tables.byteImage;
    while (i < size) {
        // Eight bytes at a time while none leads a sequence that may change,
        // with one test for the eight. When one does, the bytes from it on
        // were written in vain and are written again below.
        while (size - i >= 8) {
            std::uint16_t any = 0;
            for (int k = 0; k < 8; ++k) {
                const std::uint16_t byte = image[in[i + k]];
                out[outAt + k] = static_cast<unsigned char>(byte);
                any |= byte;
            }
            if (any & Utf8Tables::changingByte)
                break;
            i += 8;
            outAt += 8;
        }
        if (i == size)
            break;
        if (const std::uint16_t byte = image[in[i]]; byte != Utf8Tables::changingByte) {
            out[outAt++] = static_cast<unsigned char>(byte);
            ++i;
        } else if (in[i] == tables.punctuationLead && size - i >= 3 && continuation(in[i + 1]) &&
                   continuation(in[i + 2]) &&
                   !(tables.changingSecond.holds(in[i + 1]) && tables.changingThird.holds(in[i + 2]))) {
            // Chinese punctuation, which shares its lead byte with the
            // full-width letters: as common in Chinese text as spaces.
            std::copy_n(in + i, 3, out + outAt);
            i += 3;
            outAt += 3;
        } else {
            std::size_t sequenceEnd = outAt;
            const std::size_t length = tables.translateSequence(in + i, size - i, out, sequenceEnd, final);
            if (!length)
                break;
            outAt = sequenceEnd;
            i += length;
        }
    }
    written = outAt;
    return i;
}

} // namespace detail

Utf8Translator::Utf8Translator(const Translator &translator)
    : m_tables(std::make_unique<detail::Utf8Tables>(*translator.m_tables))
{
}

Utf8Translator::Utf8Translator(Utf8Translator &&) noexcept = default;
Utf8Translator &Utf8Translator::operator=(Utf8Translator &&) noexcept = default;
Utf8Translator::~Utf8Translator() = default;

Utf8Translator::Result Utf8Translator::translate(const char *in, std::size_t size, char *out, bool final) const
{
    std::size_t written = 0;
    const std::size_t consumed =
        detail::translateUtf8(*m_tables, reinterpret_cast<const unsigned char *>(in), size,
                              reinterpret_cast<unsigned char *>(out), written, final, detail::activeKernel());
    return {consumed, written};
}

} // namespace lanyue
