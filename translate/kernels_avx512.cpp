// The AVX-512 kernel for UTF-8: 64 bytes a step, with byte permutes that look
// up 64 or 128 entries at once. Chosen at run time where the processor has
// AVX-512BW and VBMI, so only this function is compiled for them.

#include "kernels.h"

#if LANYUE_AVX512_KERNELS

#include <immintrin.h>

namespace lanyue::detail {

namespace {

LANYUE_TARGET_AVX512 __m512i load(const std::uint8_t *table)
{
    return _mm512_loadu_si512(table);
}

// table[indices & 63] where `mask` has a bit, zero elsewhere.
LANYUE_TARGET_AVX512 __m512i lookUp(__mmask64 mask, __m512i indices, __m512i table)
{
    return _mm512_maskz_permutexvar_epi8(mask, indices, table);
}

} // namespace

// Every step takes the same way: ASCII goes through the table, all else is
// copied; then the sequences that may change (by the rules on pairs and
// classes of Utf8Tables, each looked up by whole bytes: a lead by its low six
// bits, a continuation byte likewise) are translated one by one where they
// stand. Returns where it stopped: at a sequence that cannot be translated
// where it stands, or fewer than 66 bytes before the end.
LANYUE_TARGET_AVX512 std::size_t translateUtf8Avx512(const Utf8Tables &tables, const unsigned char *in,
                                                     std::size_t size, unsigned char *out)
{
    // What each ASCII byte becomes, in two halves for a permute of 128.
    const __m512i asciiLow = load(tables.asciiImage.data()), asciiHigh = load(tables.asciiImage.data() + 64);
    // By lead - 0xC0, or by continuation byte - 0x80.
    const __m512i pairFirst = load(tables.pairFirst.data()), pairSpan = load(tables.pairSpan.data());
    const __m512i exactPairLeads = load(tables.exactPairLeads.data()),
                  exactPairSeconds = load(tables.exactPairSeconds.data());
    const __m512i leads = load(tables.leads.ofByte.data() + 0xC0), seconds = load(tables.seconds.ofByte.data() + 0x80),
                  thirds = load(tables.thirds.ofByte.data() + 0x80);
    const __m512i leadFrom = _mm512_set1_epi8(char(0xC0));

    std::size_t i = 0;
    while (i + 66 <= size) {
        const __m512i bytes = _mm512_loadu_si512(in + i);
        const __mmask64 ascii = ~_mm512_movepi8_mask(bytes);
        _mm512_storeu_si512(out + i, _mm512_mask2_permutex2var_epi8(asciiLow, bytes, ascii, asciiHigh));
        const __m512i second = _mm512_loadu_si512(in + i + 1), third = _mm512_loadu_si512(in + i + 2);
        // Lookups at leads only, the other bytes becoming zero.
        const __mmask64 lead = _mm512_cmpge_epu8_mask(bytes, leadFrom);
        const __m512i exactLead = lookUp(lead, bytes, exactPairLeads);
        const __mmask64 exact = _mm512_test_epi8_mask(exactLead, exactLead);
        const __m512i fromFirst = _mm512_sub_epi8(second, lookUp(lead, bytes, pairFirst));
        const __mmask64 pairs = _mm512_mask_cmple_epu8_mask(lead & ~exact, fromFirst, lookUp(lead, bytes, pairSpan))
            | _mm512_test_epi8_mask(exactLead, lookUp(lead, second, exactPairSeconds));
        const __m512i shared = _mm512_and_si512(
            lookUp(lead, bytes, leads), _mm512_and_si512(lookUp(lead, second, seconds), lookUp(lead, third, thirds)));
        const __mmask64 candidates = pairs | _mm512_test_epi8_mask(shared, shared);
        // A sequence that ends past the step starts the next one.
        const std::size_t done = candidates ? tables.translateInStep(in + i, size - i, out + i, candidates, 64) : 64;
        if (done == 0)
            break;
        i += done;
    }
    return i;
}

} // namespace lanyue::detail

#endif
