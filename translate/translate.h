#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace lanyue {

// Direction tables: the k-th letter replaces the k-th letter of the alphabet.
// Demon (魔, Mo) to Heaven (天, Tian), and Heaven to Demon. They are used exactly
// as listed, although tblMT sends b and x to s and c and y to t, and the two
// tables do not undo each other.
inline constexpr std::string_view tblMT = "vstyzwxcdabghefklijopmnstq";
inline constexpr std::string_view tblTM = "svuxwzybadcfehgjilknmporqt";

namespace detail {
struct Utf16Tables;
}

// One direction table made ready for use: every character is lower-cased by
// Unicode's simple one-to-one mapping, then a letter 'a' to 'z' is replaced
// through the table; everything else passes through unchanged. One character
// always becomes one character, so no position moves.
class Translator
{
public:
    // table: exactly 26 lower-case letters 'a' to 'z'; anything else throws
    // std::invalid_argument.
    explicit Translator(std::string_view table);
    Translator(Translator &&) noexcept;
    Translator &operator=(Translator &&) noexcept;
    ~Translator();

    char32_t translate(char32_t c) const;

    // Translates UTF-16 text in place. A surrogate pair is translated as the
    // character it encodes; a lone surrogate passes through unchanged.
    void translate(std::span<char16_t> text) const;

    std::u16string translated(std::u16string_view text) const;

private:
    // Shares the tables, made once per direction.
    friend class Utf8Translator;
    std::unique_ptr<const detail::Utf16Tables> m_tables;
};

} // namespace lanyue
