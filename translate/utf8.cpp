#include "utf8.h"

#include <algorithm>
#include <bit>

#include "kernels.h"
#include "lowercase.h"

namespace lanyue {

namespace detail {

namespace {

bool continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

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
        if (lead == 0xE0)
            low = 0xA0; // overlong below
        else if (lead == 0xED)
            high = 0x9F; // surrogates above
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong below
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF above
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

int encodedLength(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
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

// Where the portable loop goes when a block of bytes may hold a changing
// sequence: the one place that decodes. The block in[0, block) has been
// written at out[outAt] as the ASCII table and copying make it; bit k of
// `candidates` marks in[k] as the lead of a sequence that may change.
// Translates, over what was written, the first of those sequences that does
// change, and returns the bytes done: the block when none changes, else up to
// the end of that sequence; `outAt` moves as far. Returns 0 only when in[0]
// leads a sequence cut off by the end, `size` bytes on, and not final.
std::size_t translateFirstChanging(const Utf8Tables &tables, const unsigned char *in, std::size_t size,
                                   unsigned char *out, std::size_t &outAt, std::uint32_t candidates, std::size_t block,
                                   bool final)
{
    for (; candidates; candidates &= candidates - 1) {
        const std::size_t at = std::countr_zero(candidates);
        if (!tables.sequenceChanges(in + at, size - at))
            continue;
        outAt += at;
        return at + tables.translateSequence(in + at, size - at, out, outAt, final);
    }
    outAt += block;
    return block;
}

} // namespace

Utf8Tables::Utf8Tables(const Utf16Tables &characters)
    : characters(characters)
{
    // Beyond ASCII, translation changes exactly the characters that have a
    // lower-case mapping: their bytes make the rules.
    std::array<std::uint16_t, 256> leadClasses{};
    std::uint16_t anyThird = 0;
    decltype(pairFirst) pairLast{};
    pairFirst.fill(0xC0);
    std::array<std::uint8_t, 64 * 4> classOf{};         // by (lead - 0xC0) * 4 + high nibble of the second byte - 8
    std::array<std::array<bool, 64>, 32> pairChanges{}; // by lead - 0xC0 and second byte - 0x80
    int classes = 0;
    for (const LowercaseRun &run : lowercaseTable) {
        for (char32_t c = run.first; c <= run.last(); c += run.everyOther ? 2 : 1) {
            if (c < 0x80)
                continue;
            unsigned char bytes[4]{};
            const std::size_t length = encode(c, bytes);
            const unsigned char lead = bytes[0], second = bytes[1], third = bytes[2];
            const auto own = std::find(leadsWithClass.begin(), leadsWithClass.end(), lead);
            const auto leadClass = std::uint16_t(0x100u << (own - leadsWithClass.begin()));
            leadClasses[lead] |= leadClass;
            secondClasses[second] |= leadClass;
            (length == 2 ? anyThird : thirdClasses[third]) |= leadClass;
            if (length == 2) {
                pairChanges[lead - 0xC0][second - 0x80] = true;
                pairLeads.add(lead, lead < 0xD0 ? 1 : 2);
                std::uint8_t &first = pairFirst[lead - 0xC0], &last = pairLast[lead - 0xC0];
                first = last ? std::min(first, second) : second;
                last = std::max(last, second);
                continue;
            }
            std::uint8_t &classBit = classOf[(lead - 0xC0) * 4 + (second >> 4) - 8];
            if (!classBit)
                classBit = std::uint8_t(1u << std::min(classes++, 7));
            leads.add(lead, classBit);
            seconds.add(second, classBit);
            thirds.add(third, classBit);
        }
    }
    for (NibbleClasses *classes : {&pairLeads, &leads, &seconds, &thirds})
        classes->finish();
    for (std::size_t lead = 0; lead < pairSpan.size(); ++lead)
        pairSpan[lead] = pairLast[lead] ? std::uint8_t(pairLast[lead] - pairFirst[lead]) : 0;
    // The eight leads whose ranges hold the most second bytes that do not change.
    std::array<std::pair<int, std::size_t>, 32> unchangedInRange; // and lead - 0xC0
    for (std::size_t lead = 0; lead < unchangedInRange.size(); ++lead) {
        const auto changing = std::count(pairChanges[lead].begin(), pairChanges[lead].end(), true);
        unchangedInRange[lead] = {pairLast[lead] ? pairSpan[lead] + 1 - int(changing) : 0, lead};
    }
    std::sort(unchangedInRange.rbegin(), unchangedInRange.rend());
    for (std::size_t k = 0; k < 8 && unchangedInRange[k].first > 0; ++k) {
        const std::size_t lead = unchangedInRange[k].second;
        exactPairLeads[lead] = std::uint8_t(1u << k);
        for (std::size_t second = 0; second < 64; ++second)
            if (pairChanges[lead][second])
                exactPairSeconds[second] |= exactPairLeads[lead];
    }
    for (unsigned byte = 0; byte < byteImage.size(); ++byte) {
        byteImage[byte] =
            byte < 0x80 ? std::uint16_t(characters.translate(byte)) : std::uint16_t(leadClasses[byte] | byte);
        if (byte < asciiImage.size())
            asciiImage[byte] = static_cast<std::uint8_t>(byteImage[byte]);
        thirdClasses[byte] |= anyThird;
    }
}

bool Utf8Tables::sequenceChanges(const unsigned char *in, std::size_t size) const
{
    const int length = sequenceLength(in, size);
    if (length <= 0)
        return length < 0;
    const char32_t c = decode(in, length);
    return characters.translate(c) != c;
}

std::size_t Utf8Tables::translateInStep(const unsigned char *in, std::size_t size, unsigned char *out,
                                        std::uint64_t candidates, std::size_t step) const
{
    for (; candidates; candidates &= candidates - 1) {
        const std::size_t at = std::countr_zero(candidates);
        const int length = sequenceLength(in + at, size - at);
        if (length == 0) // ill-formed: copied as it came
            continue;
        if (length < 0 || at + std::size_t(length) > step)
            return at;
        const char32_t c = decode(in + at, length);
        const char32_t translated = characters.translate(c);
        if (translated == c)
            continue;
        if (encodedLength(translated) != length)
            return at;
        encode(translated, out + at);
    }
    return step;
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

std::size_t translateUtf8(const Utf8Tables &tables, const unsigned char *in, std::size_t size, unsigned char *out,
                          std::size_t &written, bool final, const Kernel &kernel)
{
    // Counted apart from `written`, which the compiler would otherwise reread
    // after every byte stored through `out`, since the two may alias.
    std::size_t i = 0, outAt = 0;
    const auto &image = tables.byteImage;
    // Eight bytes a step, with one test for the eight. A step that holds a
    // changing lead applies the portable rule to all its bytes at once,
    // without a branch, and only when some sequence may change finds which
    // and goes on to translateFirstChanging. The rule reads two bytes past
    // the step.
    const auto step = [&tables, &image](const unsigned char *in, unsigned char *out) {
        std::uint16_t any = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            const std::uint16_t byte = image[in[k]];
            out[k] = static_cast<unsigned char>(byte);
            any |= byte;
        }
        std::uint32_t candidates = 0;
        if (any > 0xFF) {
            std::uint16_t shared = 0;
            for (std::size_t k = 0; k < 8; ++k)
                shared |= tables.sharedClasses(in + k);
            // Rare: most steps with a changing lead hold small letters or
            // punctuation only.
            if (shared)
                for (std::size_t k = 0; k < 8; ++k)
                    candidates |= std::uint32_t(tables.sharedClasses(in + k) != 0) << k;
        }
        return candidates;
    };
    // The last bytes, where the rule would read past the end: every changing
    // lead is a candidate.
    const auto lastBytes = [&](std::size_t length) {
        std::uint32_t candidates = 0;
        for (std::size_t k = 0; k < length; ++k) {
            const std::uint16_t byte = image[in[i + k]];
            out[outAt + k] = static_cast<unsigned char>(byte);
            candidates |= std::uint32_t(byte > 0xFF) << k;
        }
        return candidates;
    };
    while (i < size) {
        // A vector kernel goes as far as it can; the portable loop takes the
        // 32 bytes from the sequence it stopped at, then gives it the rest.
        std::size_t until = size;
        if (kernel.utf8) {
            const std::size_t run = kernel.utf8(tables, in + i, size - i, out + outAt);
            i += run;
            outAt += run;
            until = std::min(size, i + 32);
        }
        // Steps go on, without leaving the innermost loop, until one holds a
        // sequence that may change.
        const std::size_t stepsUntil = size >= 10 ? std::min(until, size - 9) : 0;
        while (i < until) {
            std::size_t length = 8;
            std::uint32_t candidates = 0;
            if (i < stepsUntil) {
                // By pointers, which are all the loop needs to keep. When
                // it ends without candidates, `from` has passed the last step
                // and `to` has not.
                const unsigned char *from = in + i, *const fromUntil = in + stepsUntil;
                unsigned char *to = out + outAt;
                while (!(candidates = step(from, to)) && (from += 8) < fromUntil)
                    to += 8;
                i = std::size_t(from - in);
                outAt = std::size_t(to - out);
                if (!candidates) {
                    outAt += 8;
                    continue;
                }
            } else {
                length = std::min<std::size_t>(8, size - i);
                if (!(candidates = lastBytes(length))) {
                    i += length;
                    outAt += length;
                    continue;
                }
            }
            const std::size_t done =
                translateFirstChanging(tables, in + i, size - i, out, outAt, candidates, length, final);
            if (!done) {
                written = outAt;
                return i;
            }
            i += done;
        }
    }
    written = outAt;
    return i;
}

} // namespace detail

Utf8Translator::Utf8Translator(const Translator &translator)
    : m_tables(std::make_unique<detail::Utf8Tables>(*translator.m_tables))
{}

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
