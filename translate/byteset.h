#pragma once

// Internal to the translation core: membership of bytes in a fixed set, 32
// bytes at a time, for the vector fast paths.

#include <array>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

namespace lanyue::detail {

// A set of byte values, tested by two pairs of nibble lookups: the low nibble
// selects a mask over the high nibbles 0-7 and one over 8-F, the high nibble
// selects its bit.
class ByteSet
{
public:
    ByteSet() = default;
    explicit ByteSet(const std::array<bool, 256> &members)
    {
        for (int byte = 0; byte < 256; ++byte) {
            if (!members[byte])
                continue;
            const int high = byte >> 4, low = byte & 15;
            (high < 8 ? m_lowToLowerHalf : m_lowToUpperHalf)[low] |= std::uint8_t(1u << (high & 7));
        }
        for (int high = 0; high < 16; ++high)
            (high < 8 ? m_highLowerHalf : m_highUpperHalf)[high] = std::uint8_t(1u << (high & 7));
    }

    // The four nibble tables in vectors, loaded once before a loop: the
    // compiler cannot keep them in registers across stores through a vector.
    struct Vectors
    {
        __m256i lowToLowerHalf, lowToUpperHalf, highLowerHalf, highUpperHalf;

        // Bytes of `bytes` in the set become nonzero, the others zero.
        __attribute__((target("avx2"))) __m256i contains(__m256i bytes) const
        {
            const __m256i nibble = _mm256_set1_epi8(0x0f);
            const __m256i low = _mm256_and_si256(bytes, nibble);
            const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
            const __m256i lower = _mm256_and_si256(_mm256_shuffle_epi8(lowToLowerHalf, low),
                                                   _mm256_shuffle_epi8(highLowerHalf, high));
            const __m256i upper = _mm256_and_si256(_mm256_shuffle_epi8(lowToUpperHalf, low),
                                                   _mm256_shuffle_epi8(highUpperHalf, high));
            return _mm256_or_si256(lower, upper);
        }
    };

    __attribute__((target("avx2"))) Vectors vectors() const
    {
        return {broadcast(m_lowToLowerHalf), broadcast(m_lowToUpperHalf), broadcast(m_highLowerHalf),
                broadcast(m_highUpperHalf)};
    }

private:
    using Table = std::array<std::uint8_t, 16>;
    __attribute__((target("avx2"))) static __m256i broadcast(const Table &table)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(table.data())));
    }

    // High nibble 0-7 or 8-F: the bit that stands for it, zero for the other half.
    Table m_highLowerHalf{}, m_highUpperHalf{};
    Table m_lowToLowerHalf{}, m_lowToUpperHalf{};
};

// A 26-letter table as two vectors for byte shuffles: its first 16 letters,
// and the other ten, each repeated in both 128-bit lanes.
struct LetterVectors
{
    __m256i letters, lettersFrom16;
};

__attribute__((target("avx2"))) inline LetterVectors letterVectors(const std::array<char, 26> &table)
{
    __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(table.data()));
    __m128i rest = _mm_setzero_si128();
    std::memcpy(&rest, table.data() + 16, 10);
    return {_mm256_broadcastsi128_si256(first), _mm256_broadcastsi128_si256(rest)};
}

// Translates the ASCII letters among 32 bytes through a 26-letter table;
// every other byte passes unchanged. `letters` holds the table's first 16
// letters, `lettersFrom16` the other ten.
__attribute__((target("avx2"))) inline __m256i translateAsciiLetters(__m256i bytes, __m256i letters,
                                                                     __m256i lettersFrom16)
{
    // (byte | 0x20) - 'a' lies in 0..25 exactly for 'A'-'Z' and 'a'-'z'.
    const __m256i index = _mm256_sub_epi8(_mm256_or_si256(bytes, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    const __m256i isLetter = _mm256_cmpeq_epi8(_mm256_min_epu8(index, _mm256_set1_epi8(25)), index);
    const __m256i fromHigh = _mm256_cmpgt_epi8(index, _mm256_set1_epi8(15));
    const __m256i replacement = _mm256_blendv_epi8(_mm256_shuffle_epi8(letters, index),
                                                   _mm256_shuffle_epi8(lettersFrom16, index), fromHigh);
    return _mm256_blendv_epi8(bytes, replacement, isLetter);
}

// Bytes from `first` to `last` become 0xFF, the others zero.
__attribute__((target("avx2"))) inline __m256i bytesWithin(__m256i bytes, unsigned char first, unsigned char last)
{
    const __m256i above = _mm256_sub_epi8(bytes, _mm256_set1_epi8(char(first)));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(above, _mm256_set1_epi8(char(last - first))), above);
}

inline bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

} // namespace lanyue::detail
