// The AVX2 kernels: 32 UTF-16 units or 32 UTF-8 bytes a step. Chosen at run
// time, so only these functions are compiled for AVX2.

#include "kernels.h"

#if LANYUE_AVX2_KERNELS

#include <immintrin.h>

#include <bit>
#include <cstring>

namespace lanyue::detail {

namespace {

LANYUE_TARGET_AVX2 __m256i broadcast(const ByteSet::Table &table)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(table.data())));
}

// The four nibble tables of a ByteSet in vectors, loaded once before a loop:
// the compiler cannot keep them in registers across stores through a vector.
struct ByteSetVectors
{
    __m256i lowToLowerHalf, lowToUpperHalf, highLowerHalf, highUpperHalf;

    LANYUE_TARGET_AVX2 explicit ByteSetVectors(const ByteSet &set)
        : lowToLowerHalf(broadcast(set.lowToLowerHalf)),
          lowToUpperHalf(broadcast(set.lowToUpperHalf)),
          highLowerHalf(broadcast(set.highLowerHalf)),
          highUpperHalf(broadcast(set.highUpperHalf))
    {}

    // Bytes of `bytes` in the set become nonzero, the others zero.
    LANYUE_TARGET_AVX2 __m256i contains(__m256i bytes) const
    {
        const __m256i nibble = _mm256_set1_epi8(0x0f);
        const __m256i low = _mm256_and_si256(bytes, nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
        const __m256i lower =
            _mm256_and_si256(_mm256_shuffle_epi8(lowToLowerHalf, low), _mm256_shuffle_epi8(highLowerHalf, high));
        const __m256i upper =
            _mm256_and_si256(_mm256_shuffle_epi8(lowToUpperHalf, low), _mm256_shuffle_epi8(highUpperHalf, high));
        return _mm256_or_si256(lower, upper);
    }
};

// A 26-letter table as two vectors for byte shuffles: its first 16 letters,
// and the other ten, each repeated in both 128-bit lanes.
struct LetterVectors
{
    __m256i letters, lettersFrom16;

    LANYUE_TARGET_AVX2 explicit LetterVectors(const std::array<char, 26> &table)
    {
        __m128i rest = _mm_setzero_si128();
        std::memcpy(&rest, table.data() + 16, 10);
        letters = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(table.data())));
        lettersFrom16 = _mm256_broadcastsi128_si256(rest);
    }

    // Translates the ASCII letters among 32 bytes; every other byte passes
    // unchanged.
    LANYUE_TARGET_AVX2 __m256i translate(__m256i bytes) const
    {
        // (byte | 0x20) - 'a' lies in 0..25 exactly for 'A'-'Z' and 'a'-'z'.
        const __m256i index = _mm256_sub_epi8(_mm256_or_si256(bytes, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
        const __m256i isLetter = _mm256_cmpeq_epi8(_mm256_min_epu8(index, _mm256_set1_epi8(25)), index);
        const __m256i fromHigh = _mm256_cmpgt_epi8(index, _mm256_set1_epi8(15));
        const __m256i replacement = _mm256_blendv_epi8(_mm256_shuffle_epi8(letters, index),
                                                       _mm256_shuffle_epi8(lettersFrom16, index), fromHigh);
        return _mm256_blendv_epi8(bytes, replacement, isLetter);
    }
};

// The first unit of the 16 at `i` that changes other than by the ASCII table,
// or a high surrogate; -1 if there is none. Most units of the blocks that hold
// cased letters are left alone too, so only those blocks are looked at unit
// by unit. Kept out of line: the main loop needs the registers.
[[gnu::noinline]] LANYUE_TARGET_AVX2 std::ptrdiff_t firstChanging(const Utf16Tables &tables, const char16_t *text,
                                                                  std::size_t i)
{
    const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + i));
    const __m256i ascii = _mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16(-0x80)), _mm256_setzero_si256());
    const __m256i changingBlock = _mm256_and_si256(
        ByteSetVectors(tables.changingBlocks).contains(_mm256_srli_epi16(units, 8)), _mm256_set1_epi16(0x00ff));
    const __m256i lookAt = _mm256_andnot_si256(ascii, _mm256_cmpgt_epi16(changingBlock, _mm256_setzero_si256()));
    for (unsigned lanes = static_cast<unsigned>(_mm256_movemask_epi8(lookAt)) & 0x55555555u; lanes;
         lanes &= lanes - 1) {
        const std::size_t at = i + std::countr_zero(lanes) / 2;
        if (tables.bmp[text[at]] != text[at] || isHighSurrogate(text[at]))
            return std::ptrdiff_t(at);
    }
    return -1;
}

// Units that translation surely leaves alone but for the ASCII table become
// 0xFFFF: ASCII, those in a quiet range of 4096 and the punctuation around the
// full-width comma.
struct QuietTest
{
    __m256i quietRanges, punctuationFirst, punctuationSpan;

    LANYUE_TARGET_AVX2 explicit QuietTest(const Utf16Tables &tables)
        : quietRanges(
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(tables.quietRanges.data())))),
          punctuationFirst(_mm256_set1_epi16(std::int16_t(tables.punctuationFirst))),
          punctuationSpan(_mm256_set1_epi16(std::int16_t(tables.punctuationLast - tables.punctuationFirst)))
    {}

    LANYUE_TARGET_AVX2 __m256i operator()(__m256i units) const
    {
        const __m256i ascii =
            _mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16(-0x80)), _mm256_setzero_si256());
        // The range index, units >> 12, fits the low byte; the high byte looks
        // up range 0, which is never quiet.
        const __m256i inQuietRange = _mm256_shuffle_epi8(quietRanges, _mm256_srli_epi16(units, 12));
        const __m256i fromPunctuation = _mm256_sub_epi16(units, punctuationFirst);
        const __m256i punctuation =
            _mm256_cmpeq_epi16(_mm256_min_epu16(fromPunctuation, punctuationSpan), fromPunctuation);
        return _mm256_or_si256(_mm256_or_si256(ascii, punctuation), inQuietRange);
    }
};

// The two nibble tables of a NibbleClasses in vectors.
struct NibbleVectors
{
    __m256i high, low;

    LANYUE_TARGET_AVX2 explicit NibbleVectors(const NibbleClasses &classes)
        : high(broadcast(classes.high)),
          low(broadcast(classes.low))
    {}

    // The classes of the bytes whose high and low nibbles these are.
    LANYUE_TARGET_AVX2 __m256i of(__m256i highNibbles, __m256i lowNibbles) const
    {
        return _mm256_and_si256(_mm256_shuffle_epi8(high, highNibbles), _mm256_shuffle_epi8(low, lowNibbles));
    }

    LANYUE_TARGET_AVX2 __m256i of(__m256i bytes) const
    {
        const __m256i nibble = _mm256_set1_epi8(0x0f);
        return of(_mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble), _mm256_and_si256(bytes, nibble));
    }
};

// The entries of the two-byte leads in a table by lead - 0xC0, as two vectors
// of 16, the second picked by bit 4 of the lead.
struct PairTable
{
    __m256i leads0, leads1;

    LANYUE_TARGET_AVX2 explicit PairTable(const std::array<std::uint8_t, 64> &table)
        : leads0(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(table.data())))),
          leads1(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(table.data() + 16))))
    {}

    // Bit 4 of each lead moved up to bit 7, and the low nibbles.
    LANYUE_TARGET_AVX2 __m256i operator()(__m256i bit4, __m256i lowNibbles) const
    {
        return _mm256_blendv_epi8(_mm256_shuffle_epi8(leads0, lowNibbles), _mm256_shuffle_epi8(leads1, lowNibbles),
                                  bit4);
    }
};

} // namespace

// Thirty-two units at a time while none of them needs more than the ASCII
// table. A first test passes ASCII, the ranges of 4096 units that translation
// leaves alone (CJK, kana, most of Hangul) and the punctuation of Chinese text;
// only a vector that fails it is looked at block by block. Returns where it
// stopped, fewer than 32 units before the end.
LANYUE_TARGET_AVX2 std::size_t translateUtf16Avx2(const Utf16Tables &tables, char16_t *text, std::size_t length)
{
    const LetterVectors letters(tables.letters);
    const QuietTest quiet(tables);

    std::size_t i = 0;
    while (i + 32 <= length) {
        auto *at = reinterpret_cast<__m256i *>(text + i);
        const __m256i first = _mm256_loadu_si256(at), second = _mm256_loadu_si256(at + 1);
        const __m256i bothQuiet = _mm256_and_si256(quiet(first), quiet(second));
        if ((_mm256_movemask_epi8(bothQuiet) & 0x55555555) != 0x55555555) {
            std::ptrdiff_t changing = firstChanging(tables, text, i);
            if (changing < 0)
                changing = firstChanging(tables, text, i + 16);
            if (changing >= 0) {
                while (i <= std::size_t(changing))
                    i = tables.translateOne(text, i, length);
                continue;
            }
        }
        // The letters are translated as bytes: packing saturates every unit
        // above 0xFF to 0xFF, which is no letter, and each unit's low byte then
        // takes the change its packed byte took.
        const __m256i bytes = _mm256_packus_epi16(first, second);
        const __m256i change = _mm256_sub_epi8(letters.translate(bytes), bytes);
        // Text without letters, as most of Chinese text is, is not written back.
        if (!_mm256_testz_si256(change, change)) {
            _mm256_storeu_si256(at, _mm256_add_epi8(first, _mm256_unpacklo_epi8(change, _mm256_setzero_si256())));
            _mm256_storeu_si256(at + 1, _mm256_add_epi8(second, _mm256_unpackhi_epi8(change, _mm256_setzero_si256())));
        }
        i += 32;
    }
    return i;
}

// Thirty-two bytes a step: ASCII letters go through the table, all else is
// copied; then the sequences that may change (by their lead, then by the two
// bytes after it, by the rules on pairs and classes of Utf8Tables) are
// translated one by one where they stand. Returns where it stopped: at a
// sequence that cannot be translated where it stands, or fewer than 34 bytes
// before the end.
LANYUE_TARGET_AVX2 std::size_t translateUtf8Avx2(const Utf8Tables &tables, const unsigned char *in, std::size_t size,
                                                 unsigned char *out)
{
    const LetterVectors letters(tables.characters.letters);
    const NibbleVectors pairLeads(tables.pairLeads), leads(tables.leads), seconds(tables.seconds),
        thirds(tables.thirds);
    const PairTable pairFirst(tables.pairFirst), pairSpan(tables.pairSpan);
    const __m256i nibble = _mm256_set1_epi8(0x0f);

    std::size_t i = 0;
    while (i + 34 <= size) {
        // Runs of ASCII, 64 bytes a step.
        for (; i + 64 <= size; i += 64) {
            const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
            const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i + 32));
            if (_mm256_movemask_epi8(_mm256_or_si256(first, second)))
                break;
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), letters.translate(first));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i + 32), letters.translate(second));
        }
        if (i + 34 > size)
            break;
        // Other text, 32 bytes and the two after them: every step takes the
        // same way up to its one test, since text in several scripts goes
        // from ASCII to other bytes and back at random.
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), letters.translate(bytes));
        const __m256i zero = _mm256_setzero_si256();
        const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
        const __m256i lowNibbles = _mm256_and_si256(bytes, nibble);
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i + 1));
        const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i + 2));
        const __m256i shared =
            _mm256_and_si256(leads.of(highNibbles, lowNibbles), _mm256_and_si256(seconds.of(second), thirds.of(third)));
        const __m256i bit4 = _mm256_slli_epi16(bytes, 3);
        const __m256i fromFirst = _mm256_sub_epi8(second, pairFirst(bit4, lowNibbles));
        const __m256i inRange = _mm256_cmpeq_epi8(_mm256_min_epu8(fromFirst, pairSpan(bit4, lowNibbles)), fromFirst);
        // Nonzero where either rule holds.
        const __m256i mayChange =
            _mm256_or_si256(shared, _mm256_and_si256(pairLeads.of(highNibbles, lowNibbles), inRange));
        const auto candidates = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(mayChange, zero)));
        // A sequence that ends past the step starts the next one.
        const std::size_t done = candidates ? tables.translateInStep(in + i, size - i, out + i, candidates, 32) : 32;
        if (done == 0)
            break;
        i += done;
    }
    return i;
}

} // namespace lanyue::detail

#endif
