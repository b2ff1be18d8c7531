// The NEON kernels: 16 UTF-16 units or 16 UTF-8 bytes a step. Every ARM64
// processor has NEON, so they are always chosen there.

#include "kernels.h"

#if LANYUE_NEON_KERNELS

#include <arm_neon.h>

namespace lanyue::detail {

namespace {

// A 26-letter table as one lookup of 32 bytes; indices past it give zero.
struct LetterVectors
{
    uint8x16x2_t letters;

    explicit LetterVectors(const std::array<char, 26> &table)
    {
        std::uint8_t padded[32] = {};
        for (std::size_t k = 0; k < table.size(); ++k)
            padded[k] = std::uint8_t(table[k]);
        letters = {vld1q_u8(padded), vld1q_u8(padded + 16)};
    }

    // Translates the ASCII letters among 16 bytes; every other byte passes
    // unchanged.
    uint8x16_t translate(uint8x16_t bytes) const
    {
        // (byte | 0x20) - 'a' lies in 0..25 exactly for 'A'-'Z' and 'a'-'z'.
        const uint8x16_t index = vsubq_u8(vorrq_u8(bytes, vdupq_n_u8(0x20)), vdupq_n_u8('a'));
        return vbslq_u8(vcltq_u8(index, vdupq_n_u8(26)), vqtbl2q_u8(letters, index), bytes);
    }
};

// Units that translation surely leaves alone but for the ASCII table become
// 0xFFFF: ASCII, those in a quiet range of 4096 and the punctuation around the
// full-width comma.
struct QuietTest
{
    uint8x16_t quietRanges;
    uint16x8_t punctuationFirst, punctuationSpan;

    explicit QuietTest(const Utf16Tables &tables)
        : quietRanges(vld1q_u8(tables.quietRanges.data())),
          punctuationFirst(vdupq_n_u16(tables.punctuationFirst)),
          punctuationSpan(vdupq_n_u16(std::uint16_t(tables.punctuationLast - tables.punctuationFirst)))
    {}

    uint16x8_t operator()(uint16x8_t units) const
    {
        const uint16x8_t ascii = vcltq_u16(units, vdupq_n_u16(0x80));
        const uint16x8_t punctuation = vcleq_u16(vsubq_u16(units, punctuationFirst), punctuationSpan);
        const uint8x8_t range = vmovn_u16(vshrq_n_u16(units, 12));
        const uint16x8_t inQuietRange =
            vreinterpretq_u16_s16(vmovl_s8(vreinterpret_s8_u8(vqtbl1_u8(quietRanges, range))));
        return vorrq_u16(vorrq_u16(ascii, punctuation), inQuietRange);
    }
};

} // namespace

// Sixteen units at a time while none of them needs more than the ASCII table;
// a step that fails the quiet test is looked at unit by unit. Returns where it
// stopped, fewer than 16 units before the end.
std::size_t translateUtf16Neon(const Utf16Tables &tables, char16_t *text, std::size_t length)
{
    const LetterVectors letters(tables.letters);
    const QuietTest quiet(tables);

    std::size_t i = 0;
    while (i + 16 <= length) {
        auto *at = reinterpret_cast<std::uint16_t *>(text + i);
        const uint16x8_t first = vld1q_u16(at), second = vld1q_u16(at + 8);
        if (vminvq_u16(vandq_u16(quiet(first), quiet(second))) != 0xFFFF) {
            std::size_t changing = 16;
            for (std::size_t k = 0; k < 16; ++k) {
                const char16_t unit = text[i + k];
                if (unit >= 0x80 && (tables.bmp[unit] != unit || isHighSurrogate(unit))) {
                    changing = k;
                    break;
                }
            }
            if (changing < 16) {
                const std::size_t end = i + changing;
                while (i <= end)
                    i = tables.translateOne(text, i, length);
                continue;
            }
        }
        // The letters are translated as bytes: narrowing saturates every unit
        // above 0xFF to 0xFF, which is no letter, and each unit's low byte then
        // takes the change its narrowed byte took.
        const uint8x16_t bytes = vcombine_u8(vqmovn_u16(first), vqmovn_u16(second));
        const uint8x16_t change = vsubq_u8(letters.translate(bytes), bytes);
        const uint8x16_t zero = vdupq_n_u8(0);
        vst1q_u16(at, vreinterpretq_u16_u8(vaddq_u8(vreinterpretq_u8_u16(first), vzip1q_u8(change, zero))));
        vst1q_u16(at + 8, vreinterpretq_u16_u8(vaddq_u8(vreinterpretq_u8_u16(second), vzip2q_u8(change, zero))));
        i += 16;
    }
    return i;
}

// The two nibble tables of a NibbleClasses in vectors, loaded once before a
// loop: stores through a byte pointer would have them loaded again.
struct NibbleVectors
{
    uint8x16_t high, low;

    explicit NibbleVectors(const NibbleClasses &classes)
        : high(vld1q_u8(classes.high.data())),
          low(vld1q_u8(classes.low.data()))
    {}

    uint8x16_t of(uint8x16_t bytes) const
    {
        return vandq_u8(vqtbl1q_u8(high, vshrq_n_u8(bytes, 4)), vqtbl1q_u8(low, vandq_u8(bytes, vdupq_n_u8(0x0f))));
    }
};

// Sixteen bytes a step: ASCII letters go through the table, all else is
// copied; then the sequences that may change (by their lead, then by the two
// bytes after it, by the rules on pairs and classes of Utf8Tables) are
// translated one by one where they stand. Returns where it stopped: at a
// sequence that cannot be translated where it stands, or fewer than 18 bytes
// before the end.
std::size_t translateUtf8Neon(const Utf8Tables &tables, const unsigned char *in, std::size_t size, unsigned char *out)
{
    const LetterVectors letters(tables.characters.letters);
    const NibbleVectors leads(tables.leads), seconds(tables.seconds), thirds(tables.thirds);
    const uint8x16x2_t pairFirst = {vld1q_u8(tables.pairFirst.data()), vld1q_u8(tables.pairFirst.data() + 16)};
    const uint8x16x2_t pairSpan = {vld1q_u8(tables.pairSpan.data()), vld1q_u8(tables.pairSpan.data() + 16)};

    std::size_t i = 0;
    // The two bytes after the 16 are looked at too.
    while (i + 18 <= size) {
        const uint8x16_t bytes = vld1q_u8(in + i);
        vst1q_u8(out + i, letters.translate(bytes));
        if (vmaxvq_u8(bytes) < 0x80) {
            i += 16;
            continue;
        }
        const uint8x16_t second = vld1q_u8(in + i + 1), third = vld1q_u8(in + i + 2);
        // Leads of longer sequences whose bytes share a class.
        const uint8x16_t shared = vandq_u8(leads.of(bytes), vandq_u8(seconds.of(second), thirds.of(third)));
        // Leads of two bytes whose second byte is in the lead's range; a table
        // lookup past the end gives 0, and every other byte is no such lead.
        const uint8x16_t pairLead = vsubq_u8(bytes, vdupq_n_u8(0xc0));
        const uint8x16_t inRange =
            vandq_u8(vcltq_u8(pairLead, vdupq_n_u8(32)),
                     vcleq_u8(vsubq_u8(second, vqtbl2q_u8(pairFirst, pairLead)), vqtbl2q_u8(pairSpan, pairLead)));
        const uint8x16_t mayChange = vorrq_u8(inRange, shared);
        if (!vmaxvq_u8(mayChange)) {
            i += 16;
            continue;
        }
        std::array<std::uint8_t, 16> lanes;
        vst1q_u8(lanes.data(), mayChange);
        std::uint64_t candidates = 0;
        for (std::size_t k = 0; k < lanes.size(); ++k)
            candidates |= std::uint64_t(lanes[k] != 0) << k;
        // A sequence that ends past the step starts the next one.
        const std::size_t done = tables.translateInStep(in + i, size - i, out + i, candidates, 16);
        if (done == 0)
            break;
        i += done;
    }
    return i;
}

} // namespace lanyue::detail

#endif
