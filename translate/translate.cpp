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

    std::array<bool, 256> changingBlocks{};
    for (char32_t c = 0; c < m_bmp.size(); ++c) {
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        const char32_t translated = surrogate ? c : lowerAndReplace(c, m_letters);
        // Unicode has no simple lower-case mapping between the planes, so a BMP
        // character stays a single UTF-16 unit.
        m_bmp[c] = static_cast<char16_t>(translated);
        if (c >= 0x80 && (translated != c || (c >= 0xD800 && c <= 0xDBFF)))
            changingBlocks[c >> 8] = true;
    }
    m_changingBlocks = detail::ByteSet(changingBlocks);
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

// Sixteen units at a time while none of them needs more than the ASCII table:
// ASCII, or a unit from a block that translation leaves alone (CJK, kana,
// Hangul, most scripts). Returns where it stopped, fewer than 16 units before
// the end.
__attribute__((target("avx2"))) qsizetype Translator::translateAvx2(char16_t *text, qsizetype length) const
{
    const auto [letters, lettersFrom16] = detail::letterVectors(m_letters);
    const __m256i lowByte = _mm256_set1_epi16(0x00ff);

    qsizetype i = 0;
    while (i + 16 <= length) {
        auto *at = reinterpret_cast<__m256i *>(text + i);
        const __m256i units = _mm256_loadu_si256(at);
        const __m256i nonAscii = _mm256_andnot_si256(
            _mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16(-0x80)), _mm256_setzero_si256()),
            _mm256_set1_epi16(-1));
        const __m256i changingBlock = _mm256_and_si256(m_changingBlocks.contains(_mm256_srli_epi16(units, 8)), lowByte);
        const __m256i slow = _mm256_and_si256(nonAscii, _mm256_cmpgt_epi16(changingBlock, _mm256_setzero_si256()));
        // Most units of those blocks are left alone too (a full-width comma
        // among the full-width letters): only a unit that changes, or a high
        // surrogate, needs the per-character path.
        qsizetype changing = -1;
        for (unsigned lanes = static_cast<unsigned>(_mm256_movemask_epi8(slow)) & 0x55555555u; lanes;
             lanes &= lanes - 1) {
            const qsizetype at = i + std::countr_zero(lanes) / 2;
            if (m_bmp[text[at]] != text[at] || QChar::isHighSurrogate(text[at])) {
                changing = at;
                break;
            }
        }
        if (changing >= 0) {
            while (i <= changing)
                i = translateOne(text, i, length);
            continue;
        }
        // Letters by 16-bit lanes, so that a CJK unit whose low byte looks like
        // a letter is left alone. A vector without letters stays as it is.
        const __m256i index = _mm256_sub_epi16(_mm256_or_si256(units, _mm256_set1_epi16(0x20)), _mm256_set1_epi16('a'));
        const __m256i isLetter = _mm256_cmpeq_epi16(_mm256_min_epu16(index, _mm256_set1_epi16(25)), index);
        if (!_mm256_testz_si256(isLetter, isLetter)) {
            const __m256i fromHigh = _mm256_cmpgt_epi16(index, _mm256_set1_epi16(15));
            const __m256i replacement = _mm256_and_si256(
                _mm256_blendv_epi8(_mm256_shuffle_epi8(letters, index), _mm256_shuffle_epi8(lettersFrom16, index),
                                   fromHigh),
                lowByte);
            _mm256_storeu_si256(at, _mm256_blendv_epi8(units, replacement, isLetter));
        }
        i += 16;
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
