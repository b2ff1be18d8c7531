#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <string_view>

#include "byteset.h"

namespace lanyue {

// Direction tables: the k-th letter replaces the k-th letter of the alphabet.
// Demon (魔, Mo) to Heaven (天, Tian), and Heaven to Demon. They are used exactly
// as listed, although tblMT sends b and x to s and c and y to t, and the two
// tables do not undo each other.
inline constexpr std::string_view tblMT = "vstyzwxcdabghefklijopmnstq";
inline constexpr std::string_view tblTM = "svuxwzybadcfehgjilknmporqt";

// One direction table made ready for use: every character is lower-cased by
// the simple mapping, then a letter 'a' to 'z' is replaced through the table;
// everything else passes through unchanged. One character always becomes one
// character, so no position moves.
class Translator
{
public:
    // table: exactly 26 lower-case letters 'a' to 'z'.
    explicit Translator(std::string_view table);

    const std::array<char, 26> &letters() const { return m_letters; }

    char32_t translate(char32_t c) const;

    // Translates UTF-16 text in place. A surrogate pair is translated as the
    // character it encodes; a lone surrogate passes through unchanged.
    void translate(char16_t *text, qsizetype length) const;

    QString translated(QStringView text) const;

private:
    qsizetype translateOne(char16_t *text, qsizetype i, qsizetype length) const;
    qsizetype translateAvx2(char16_t *text, qsizetype length) const;
    qsizetype firstChangingAvx2(const char16_t *text, qsizetype i) const;

    std::array<char, 26> m_letters;
    // Lower-casing and replacement for every BMP code point, in one lookup;
    // surrogate code units map to themselves.
    std::array<char16_t, 0x10000> m_bmp;
    // High bytes of the code units that translation may change, ASCII aside;
    // high surrogates are among them, since the pair may hold a cased letter.
    detail::ByteSet m_changingBlocks;
    // The unchanged units around the full-width comma (U+FF0C), first and
    // last: the punctuation of Chinese text lies in a block with the
    // full-width letters, yet translation leaves it alone.
    char16_t m_punctuationFirst = 0, m_punctuationLast = 0;
    // For each range of 4096 units, 0xff if translation leaves every unit
    // alone and none is a high surrogate, else 0.
    std::array<std::uint8_t, 16> m_quietRanges{};
};

} // namespace lanyue
