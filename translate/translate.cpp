#include "translate.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <stdexcept>

namespace lanyue {

char32_t simpleLowercase(char32_t c)
{
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

Translator::Translator(std::string_view table)
{
    if (table.size() != m_letters.size()
        || !std::all_of(table.begin(), table.end(), [](char l) { return l >= 'a' && l <= 'z'; }))
        throw std::invalid_argument("a direction table holds exactly 26 letters a to z");
    std::copy(table.begin(), table.end(), m_letters.begin());

    for (char32_t c = 0; c < m_bmp.size(); ++c) {
        // Unicode has no simple lower-case mapping between the planes, so a BMP
        // character stays a single UTF-16 unit.
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        m_bmp[c] = static_cast<char16_t>(surrogate ? c : translate(c));
    }
}

char32_t Translator::translate(char32_t c) const
{
    const char32_t lower = simpleLowercase(c);
    if (lower >= U'a' && lower <= U'z')
        return static_cast<unsigned char>(m_letters[lower - U'a']);
    return lower;
}

void Translator::translate(char16_t *text, qsizetype length) const
{
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (!QChar::isHighSurrogate(unit) || i + 1 == length || !QChar::isLowSurrogate(text[i + 1])) {
            text[i] = m_bmp[unit];
            continue;
        }
        const char32_t c = translate(QChar::surrogateToUcs4(unit, text[i + 1]));
        text[i] = QChar::highSurrogate(c);
        text[i + 1] = QChar::lowSurrogate(c);
        ++i;
    }
}

QString Translator::translated(QStringView text) const
{
    QString result = text.toString();
    translate(reinterpret_cast<char16_t *>(result.data()), result.size());
    return result;
}

} // namespace lanyue
