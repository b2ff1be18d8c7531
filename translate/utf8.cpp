#include "utf8.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <bit>

namespace lanyue {

namespace {

// Code points a lead byte can start, by its well-formed sequences.
struct LeadRange
{
    char32_t first, last;
};

LeadRange leadRange(unsigned lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return {(lead & 0x1F) << 6, ((lead & 0x1F) << 6) | 0x3F};
    if (lead >= 0xE0 && lead <= 0xEF)
        return {(lead & 0x0F) << 12, ((lead & 0x0F) << 12) | 0xFFF};
    if (lead >= 0xF0 && lead <= 0xF4)
        return {(lead & 0x07) << 18, std::min<char32_t>(((lead & 0x07) << 18) | 0x3FFFF, 0x10FFFF)};
    return {1, 0}; // none: ASCII, continuation bytes, C0, C1, F5-FF
}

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

Utf8Translator::Utf8Translator(const Translator &translator)
    : m_translator(translator)
{
    for (char32_t c = 0; c < m_ascii.size(); ++c)
        m_ascii[c] = static_cast<unsigned char>(translator.translate(c));

    unsigned char comma[4];
    encode(U'，', comma);
    m_punctuationLead = comma[0];
    // Marks the lead byte of every character translation changes, and where
    // the changing characters under the full-width comma's lead lie.
    // Unassigned, private-use and surrogate code points have no case mapping;
    // skipping them, most of the code space, keeps the program's start short.
    u_enumCharTypes(
        [](const void *context, UChar32 start, UChar32 limit, UCharCategory type) -> UBool {
            if (type == U_UNASSIGNED || type == U_PRIVATE_USE_CHAR || type == U_SURROGATE)
                return true;
            auto &self = *static_cast<Utf8Translator *>(const_cast<void *>(context));
            for (char32_t c = std::max<UChar32>(start, 0x80); c < char32_t(limit); ++c) {
                unsigned char bytes[4];
                encode(c, bytes);
                const unsigned char lead = bytes[0];
                if (lead != self.m_punctuationLead && self.m_changingLead[lead]) {
                    c = leadRange(lead).last; // the rest under this lead adds nothing
                    continue;
                }
                if (self.m_translator.translate(c) == c)
                    continue;
                self.m_changingLead[lead] = true;
                if (lead == self.m_punctuationLead) {
                    auto widen = [](ByteRange &range, unsigned char byte) {
                        range = {std::min(range.first, byte), std::max(range.last, byte)};
                    };
                    widen(self.m_changingSecond, bytes[1]);
                    widen(self.m_changingThird, bytes[2]);
                }
            }
            return true;
        },
        this);

    std::array<bool, 256> otherChangingLeads = m_changingLead;
    otherChangingLeads[m_punctuationLead] = false;
    m_changingLeads = detail::ByteSet(otherChangingLeads);
}

bool Utf8Translator::sequenceChanges(const unsigned char *in, std::size_t size) const
{
    const int length = sequenceLength(in, size);
    if (length <= 0)
        return length < 0;
    const char32_t c = decode(in, length);
    return m_translator.translate(c) != c;
}

std::size_t Utf8Translator::translateSequence(const unsigned char *in, std::size_t size, unsigned char *out,
                                              std::size_t &written, bool final) const
{
    const int length = sequenceLength(in, size);
    if (length < 0 && !final)
        return 0;
    if (length <= 0) { // ill-formed: the lead byte goes out as it came
        out[written++] = in[0];
        return 1;
    }
    written += encode(m_translator.translate(decode(in, length)), out + written);
    return std::size_t(length);
}

// Thirty-two bytes at a time while none of them leads a sequence that may
// change; ASCII letters go through the table, all else is copied. Any byte
// that is not ASCII may be copied so, well-formed or not, unless it leads a
// sequence that changes. Returns where it stopped: fewer than 34 bytes before
// the end, or at a sequence it could not finish.
__attribute__((target("avx2"))) std::size_t Utf8Translator::translateAvx2(const unsigned char *in, std::size_t size,
                                                                         unsigned char *out,
                                                                         std::size_t &written) const
{
    const auto [letters, lettersFrom16] = detail::letterVectors(m_translator.letters());
    const auto changingLeads = m_changingLeads.vectors();
    const __m256i punctuationLead = _mm256_set1_epi8(char(m_punctuationLead));
    const ByteRange changingSecond = m_changingSecond, changingThird = m_changingThird;

    // Kept apart from `written`, which the compiler would otherwise reread
    // after every store through `out`.
    std::size_t outAt = written;
    std::size_t i = 0;
    // The two bytes after the 32 are looked at too.
    while (i + 34 <= size) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        // All 32 are written; when a changing lead stops the run, only those
        // before it count, and the rest is written again.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + outAt),
                            detail::translateAsciiLetters(bytes, letters, lettersFrom16));
        if (!_mm256_movemask_epi8(bytes)) {
            i += 32;
            outAt += 32;
            continue;
        }
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i + 1));
        const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i + 2));
        const __m256i changingPunctuation = _mm256_and_si256(
            _mm256_cmpeq_epi8(bytes, punctuationLead),
            _mm256_and_si256(detail::bytesWithin(second, changingSecond.first, changingSecond.last),
                             detail::bytesWithin(third, changingThird.first, changingThird.last)));
        const unsigned changing = ~static_cast<unsigned>(_mm256_movemask_epi8(
                                      _mm256_cmpeq_epi8(changingLeads.contains(bytes), _mm256_setzero_si256())))
            | static_cast<unsigned>(_mm256_movemask_epi8(changingPunctuation));
        // Most sequences behind those leads are left alone too; the run stops
        // at one that changes.
        std::size_t run = 32;
        for (unsigned leads = changing; leads; leads &= leads - 1) {
            const std::size_t at = std::countr_zero(leads);
            if (sequenceChanges(in + i + at, size - i - at)) {
                run = at;
                break;
            }
        }
        i += run;
        outAt += run;
        if (run == 32)
            continue;
        std::size_t sequenceEnd = outAt;
        const std::size_t length = translateSequence(in + i, size - i, out, sequenceEnd, false);
        if (!length)
            break;
        i += length;
        outAt = sequenceEnd;
    }
    written = outAt;
    return i;
}

Utf8Translator::Result Utf8Translator::translate(const char *input, std::size_t size, char *output,
                                                 bool final) const
{
    const auto *in = reinterpret_cast<const unsigned char *>(input);
    auto *out = reinterpret_cast<unsigned char *>(output);
    std::size_t written = 0;
    std::size_t i = detail::haveAvx2() ? translateAvx2(in, size, out, written) : 0;
    while (i < size) {
        const unsigned char byte = in[i];
        if (byte < 0x80) {
            out[written++] = m_ascii[byte];
            ++i;
        } else if (!m_changingLead[byte]) {
            out[written++] = byte;
            ++i;
        } else {
            const std::size_t length = translateSequence(in + i, size - i, out, written, final);
            if (!length)
                break;
            i += length;
        }
    }
    return {i, written};
}

} // namespace lanyue
