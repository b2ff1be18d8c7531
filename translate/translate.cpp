#include "translate.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace lanyue {

namespace {

// Lower-cases by Unicode's simple one-to-one mapping (UnicodeData.txt field
// 13), then replaces a letter 'a' to 'z' through the table.
char32_t lowerAndReplace(char32_t c, const std::array<char, 26> &letters)
{
    const auto lower = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    return lower >= U'a' && lower <= U'z' ? char32_t(letters[lower - U'a']) : lower;
}

} // namespace

Translator::Translator(std::string_view table)
{
    if (table.size() != m_letters.size()
        || !std::all_of(table.begin(), table.end(), [](char l) { return l >= 'a' && l <= 'z'; }))
        throw std::invalid_argument("a direction table holds exactly 26 letters a to z");
    std::copy(table.begin(), table.end(), m_letters.begin());

    // Which blocks of 256 units, ASCII aside, and which ranges of 4096 hold a
    // unit that translation changes, or a high surrogate, whose pair may hold
    // a cased letter.
    std::array<bool, 256> changingBlocks{};
    std::array<bool, 16> changingRanges{};
    for (char32_t c = 0; c < m_bmp.size(); ++c) {
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        const char32_t translated = surrogate ? c : lowerAndReplace(c, m_letters);
        // Unicode has no simple lower-case mapping between the planes, so a BMP
        // character stays a single UTF-16 unit.
        m_bmp[c] = static_cast<char16_t>(translated);
        if (translated != c || QChar::isHighSurrogate(c)) {
            changingRanges[c >> 12] = true;
            if (c >= 0x80)
                changingBlocks[c >> 8] = true;
        }
    }
    m_changingBlocks = detail::ByteSet(changingBlocks);
    for (std::size_t range = 0; range < m_quietRanges.size(); ++range)
        m_quietRanges[range] = changingRanges[range] ? 0 : 0xff;

    const auto unchanged = [this](char32_t c) { return m_bmp[c] == c && !QChar::isHighSurrogate(c); };
    char32_t first = u'，', last = u'，';
    while (first > 0 && unchanged(first - 1))
        --first;
    while (last < 0xFFFF && unchanged(last + 1))
        ++last;
    m_punctuationFirst = char16_t(first);
    m_punctuationLast = char16_t(last);
}

char32_t Translator::translate(char32_t c) const
{
    return c < m_bmp.size() ? m_bmp[c] : lowerAndReplace(c, m_letters);
}

// Translates the unit at i, or the surrogate pair that starts there; returns
// the position after it.
qsizetype Translator::translateOne(char16_t *text, qsizetype i, qsizetype length) const
{
    const char16_t unit = text[i];
    if (!QChar::isHighSurrogate(unit) || i + 1 == length || !QChar::isLowSurrogate(text[i + 1])) {
        text[i] = m_bmp[unit];
        return i + 1;
    }
    const char32_t c = translate(QChar::surrogateToUcs4(unit, text[i + 1]));
    text[i] = QChar::highSurrogate(c);
    text[i + 1] = QChar::lowSurrogate(c);
    return i + 2;
}

// The first unit of the 16 at `i` that changes other than by the ASCII table,
// or a high surrogate; -1 if there is none. Most units of the blocks that hold
// cased letters are left alone too, so only those blocks are looked at unit
// by unit. Kept out of line: the main loop needs the registers.
__attribute__((target("avx2"), noinline)) qsizetype Translator::firstChangingAvx2(const char16_t *text,
                                                                                 qsizetype i) const
{
    const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + i));
    const __m256i ascii =
        _mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16(-0x80)), _mm256_setzero_si256());
    const __m256i changingBlock = _mm256_and_si256(m_changingBlocks.vectors().contains(_mm256_srli_epi16(units, 8)),
                                                   _mm256_set1_epi16(0x00ff));
    const __m256i lookAt = _mm256_andnot_si256(ascii, _mm256_cmpgt_epi16(changingBlock, _mm256_setzero_si256()));
    for (unsigned lanes = static_cast<unsigned>(_mm256_movemask_epi8(lookAt)) & 0x55555555u; lanes;
         lanes &= lanes - 1) {
        const qsizetype at = i + std::countr_zero(lanes) / 2;
        if (m_bmp[text[at]] != text[at] || QChar::isHighSurrogate(text[at]))
            return at;
    }
    return -1;
}

// Thirty-two units at a time while none of them needs more than the ASCII
// table. A first test passes ASCII, the ranges of 4096 units that translation
// leaves alone (CJK, kana, most of Hangul) and the punctuation of Chinese text;
// only a vector that fails it is looked at block by block. Returns where it
// stopped, fewer than 32 units before the end.
__attribute__((target("avx2"))) qsizetype Translator::translateAvx2(char16_t *text, qsizetype length) const
{
    const auto [letters, lettersFrom16] = detail::letterVectors(m_letters);
    const __m256i quietRanges =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(m_quietRanges.data())));
    const __m256i punctuationFirst = _mm256_set1_epi16(qint16(m_punctuationFirst));
    const __m256i punctuationSpan = _mm256_set1_epi16(qint16(m_punctuationLast - m_punctuationFirst));
    const auto quiet = [&](__m256i units) __attribute__((target("avx2"))) {
        const __m256i ascii =
            _mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16(-0x80)), _mm256_setzero_si256());
        // The range index, units >> 12, fits the low byte; the high byte looks
        // up range 0, which is never quiet.
        const __m256i inQuietRange = _mm256_shuffle_epi8(quietRanges, _mm256_srli_epi16(units, 12));
        const __m256i fromPunctuation = _mm256_sub_epi16(units, punctuationFirst);
        const __m256i punctuation =
            _mm256_cmpeq_epi16(_mm256_min_epu16(fromPunctuation, punctuationSpan), fromPunctuation);
        return _mm256_or_si256(_mm256_or_si256(ascii, punctuation), inQuietRange);
    };

    qsizetype i = 0;
    while (i + 32 <= length) {
        auto *at = reinterpret_cast<__m256i *>(text + i);
        const __m256i first = _mm256_loadu_si256(at), second = _mm256_loadu_si256(at + 1);
        const __m256i bothQuiet = _mm256_and_si256(quiet(first), quiet(second));
        if ((_mm256_movemask_epi8(bothQuiet) & 0x55555555) != 0x55555555) {
            qsizetype changing = firstChangingAvx2(text, i);
            if (changing < 0)
                changing = firstChangingAvx2(text, i + 16);
            if (changing >= 0) {
                while (i <= changing)
                    i = translateOne(text, i, length);
                continue;
            }
        }
        // The letters are translated as bytes: packing saturates every unit
        // above 0xFF to 0xFF, which is no letter, and each unit's low byte then
        // takes the change its packed byte took.
        const __m256i bytes = _mm256_packus_epi16(first, second);
        const __m256i change = _mm256_sub_epi8(detail::translateAsciiLetters(bytes, letters, lettersFrom16), bytes);
        _mm256_storeu_si256(at, _mm256_add_epi8(first, _mm256_unpacklo_epi8(change, _mm256_setzero_si256())));
        _mm256_storeu_si256(at + 1, _mm256_add_epi8(second, _mm256_unpackhi_epi8(change, _mm256_setzero_si256())));
        i += 32;
    }
    return i;
}

void Translator::translate(char16_t *text, qsizetype length) const
{
    qsizetype i = detail::haveAvx2() ? translateAvx2(text, length) : 0;
    while (i < length)
        i = translateOne(text, i, length);
}

QString Translator::translated(QStringView text) const
{
    QString result = text.toString();
    translate(reinterpret_cast<char16_t *>(result.data()), result.size());
    return result;
}

} // namespace lanyue
