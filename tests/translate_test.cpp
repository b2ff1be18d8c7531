// The translation core on every target, through whichever kernel is active:
// the test command runs it once per kernel the machine has.

#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "kernels.h"
#include "translate.h"
#include "translation_cases.h"
#include "utf8.h"

using lanyue::Translator;
using lanyue::Utf8Translator;

// Keeps a reference: built from a temporary it would dangle at once.
static_assert(!std::is_constructible_v<Utf8Translator, Translator>);
// A const temporary is refused as well, so only an lvalue reference can build a Utf8Translator,
// and the tests below must keep the Translator alive for as long as its Utf8Translator is used.
static_assert(!std::is_constructible_v<Utf8Translator, const Translator>);
static_assert(std::is_constructible_v<Utf8Translator, const Translator &>);

namespace {

// Built once on first use and shared by every test case. Its constructor checks the table, as the
// malformed-table case shows.
const Translator &demonToHeaven()
{
    static const Translator translator(lanyue::tblMT);
    return translator;
}

const Translator &heavenToDemon()
{
    static const Translator translator(lanyue::tblTM);
    return translator;
}

// Well-formed UTF-16 to UTF-8.
std::string toUtf8(std::u16string_view text)
{
    // Expects well-formed UTF-16. A high surrogate with a unit after it is joined with that unit
    // without checking it, e.g. D801 DC00 gives 0x10000 + (1 << 10) + 0 = U+10400.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (lanyue::detail::isHighSurrogate(c) && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // Two bytes for U+0080 to U+07FF, e.g. U+00C9: 0xC0 | 3 = C3, 0x80 | 0x09 = 89.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            // Four bytes for the supplementary planes, e.g. U+10400 gives F0 90 90 80, one of the
            // pieces of the long-text case.
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string fromCodePoints(const std::vector<char32_t> &codePoints)
{
    std::u16string text;
    for (const char32_t c : codePoints) {
        if (c < 0x10000) {
            text += char16_t(c);
        } else {
            // Splits a supplementary code point into a pair, e.g. U+1F600: 0xF600 >> 10 = 0x3D
            // gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
            text += char16_t(0xD800 + ((c - 0x10000) >> 10));
            text += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return text;
}

// Translates UTF-8 in chunks of `chunk` bytes, carrying a cut-off sequence
// into the next chunk as a reader of a stream does.
std::string translateInChunks(const Translator &table, std::string_view input, std::size_t chunk)
{
    const Utf8Translator translator(table);
    std::string output, pending;
    // A chunk of 0 would never reach the end, so callers pass at least 1. Example with 5 bytes in
    // chunks of 2: the rounds read [0,2), [2,4) and [4,5), and the third is final because 4 + 2 >=
    // 5.
    for (std::size_t at = 0;; at += chunk) {
        // The min keeps substr's position inside the input, since substr throws when the position
        // passes the end.
        pending += input.substr(std::min(at, input.size()), chunk);
        const bool final = at + chunk >= input.size();
        std::string out(Utf8Translator::capacityFor(pending.size()), '\0');
        // Bytes not consumed (a sequence cut off at the end of the chunk) stay in pending and go
        // in front of the next chunk.
        const auto [consumed, written] = translator.translate(pending.data(), pending.size(), out.data(), final);
        output.append(out, 0, written);
        pending.erase(0, consumed);
        // Whatever the final call leaves unconsumed is appended as it is.
        if (final)
            return output + pending;
    }
}

// Every code point but the surrogates, each with what translation must make of
// it: Unicode's simple lower-case mapping, then the table.
struct Reference
{
    // Parallel lists: expected[k] is what codePoints[k] must become.
    std::vector<char32_t> codePoints, expected;
};

Reference readReference(std::string_view table)
{
    // One mapping a line, CODE;LOWER in hex, from Unicode's data, after lines
    // of comment that begin with '#'.
    std::ifstream data(LOWERCASE_MAPPINGS);
    REQUIRE_MESSAGE(data, "cannot read " LOWERCASE_MAPPINGS);
    // Identity by default, so a code point with no line in the file maps to itself.
    std::vector<char32_t> lower(0x110000);
    for (char32_t c = 0; c < lower.size(); ++c)
        lower[c] = c;
    int mappings = 0;
    for (std::string line; std::getline(data, line);) {
        if (line.starts_with('#'))
            continue;
        const auto semicolon = line.find(';');
        REQUIRE_MESSAGE(semicolon != std::string::npos, "malformed line: " << line);
        // Each stoul reads hex digits up to the first character that is not one, so anything after
        // LOWER on the line is ignored.
        lower[std::stoul(line.substr(0, semicolon), nullptr, 16)] =
            char32_t(std::stoul(line.substr(semicolon + 1), nullptr, 16));
        ++mappings;
    }
    // Fails on an empty or truncated file, which would otherwise make almost every code point
    // expect itself.
    REQUIRE(mappings > 1000);

    Reference reference;
    for (char32_t c = 0; c < lower.size(); ++c) {
        // Skipping them keeps the text that fromCodePoints builds well-formed, so each code point
        // is one or two units.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue; // not characters; lone surrogates have their own cases
        char32_t translated = lower[c];
        // The table is applied after lower-casing, so 'A' becomes 'a' and then table[0]. For tblMT
        // that is 'v', since (0 + 21) % 26 = 21.
        if (translated >= U'a' && translated <= U'z')
            translated = char32_t(table[translated - U'a']);
        reference.codePoints.push_back(c);
        reference.expected.push_back(translated);
    }
    return reference;
}

std::string hex(char32_t c)
{
    char text[16];
    // At least four hex digits, e.g. 0x41 gives "U+0041" and 0x10400 gives "U+10400". Sixteen
    // bytes hold any char32_t.
    std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
    return text;
}

} // namespace

TEST_CASE("the kernel in use is the one LANYUE_KERNEL names, else the best one")
{
    const char *name = std::getenv("LANYUE_KERNEL");
    // An empty LANYUE_KERNEL counts as unset.
    CHECK(lanyue::detail::activeKernel().name
          == std::string_view(name && *name ? name : lanyue::detail::bestKernel().name));
    // runnableKernels is ordered from the portable kernel first to the best kernel last.
    CHECK(&lanyue::detail::bestKernel() == lanyue::detail::runnableKernels().back());
    CHECK(lanyue::detail::runnableKernels().front() == &lanyue::detail::portableKernel);
}

TEST_CASE("each table follows the rule it was made by")
{
    // Both tables were made by a rule over the letter index i; checking each
    // literal against it keeps a typo from hiding in 26 letters.
    std::string mt, tm;
    for (int i = 0; i < 26; ++i) {
        // Example: i = 3 takes the first branch, (3 + 21) % 26 = 24, giving 'y'. i = 1 takes the
        // second, 18, giving 's'.
        mt += char('a' + (i % 4 == 0 || i % 4 == 3 ? i + 21 : i + 17) % 26);
        // Example: i = 0 gives (0 + 18) % 26 = 18, 's'. i = 1 gives 21, 'v'.
        tm += char('a' + (i % 2 == 0 ? i + 18 : i + 20) % 26);
    }
    CHECK(lanyue::tblMT == mt);
    CHECK(lanyue::tblTM == tm);
}

TEST_CASE("a malformed table is refused")
{
    const struct
    {
        const char *name;
        std::string_view table;
    } rows[] = {
        {"empty", ""},
        {"25 letters", "abcdefghijklmnopqrstuvwxy"},
        {"27 letters", "abcdefghijklmnopqrstuvwxyza"},
        {"upper-case letter", "Abcdefghijklmnopqrstuvwxyz"},
        {"digit", "abcdefghijklmnopqrstuvwxy1"},
    };
    for (const auto &row : rows) {
        CAPTURE(row.name);
        // The braces build a temporary only to run the constructor's check. Every row must throw
        // invalid_argument.
        CHECK_THROWS_AS(Translator{row.table}, std::invalid_argument);
    }
}

TEST_CASE("the shared cases, as UTF-16 and as UTF-8 split at every byte")
{
    for (const TranslationCase &row : translationCases) {
        CAPTURE(row.name);
        for (const auto &[table, expected] :
             {std::pair{&demonToHeaven(), row.demonToHeaven}, std::pair{&heavenToDemon(), row.heavenToDemon}}) {
            CHECK(table->translated(row.text) == expected);
            const std::string input = toUtf8(row.text), output = toUtf8(expected);
            // A chunk at least the input's size translates it in one final call. The max keeps the
            // chunk at 1 for empty text, so the loop ends.
            CHECK(translateInChunks(*table, input, std::max<std::size_t>(input.size(), 1)) == output);
            // Every split point, so each multi-byte sequence is cut at each of its bytes.
            for (std::size_t chunk = 1; chunk < input.size(); ++chunk)
                CHECK(translateInChunks(*table, input, chunk) == output);
        }
    }
}

TEST_CASE("lone surrogates pass unchanged")
{
    const struct
    {
        const char *name;
        // The pair in the wrong order is a low surrogate and then a high one, two lone units, and
        // neither is joined.
        std::u16string_view text, demonToHeaven;
    } rows[] = {
        {"lone high surrogate",
         u"A\xD801"
         u"B",
         u"v\xD801"
         u"s"},
        {"lone low surrogate",
         u"\xDC00"
         u"A",
         u"\xDC00"
         u"v"},
        {"high surrogate at the end", u"A\xD801", u"v\xD801"},
        {"pair in the wrong order", u"\xDC00\xD801", u"\xDC00\xD801"},
    };
    for (const auto &row : rows) {
        CAPTURE(row.name);
        CHECK(demonToHeaven().translated(row.text) == row.demonToHeaven);
    }
}

TEST_CASE("Demon to Heaven and back is not the input")
{
    const std::u16string there = demonToHeaven().translated(u"xinan dianxin");
    CHECK(there == u"sdeve ydvesde");
    // The tables are not inverses of each other. 'x' goes to 's' under tblMT, but tblTM sends 's'
    // (i = 18, (18 + 18) % 26 = 10) to 'k'.
    CHECK(heavenToDemon().translated(there) != u"xinan dianxin");
}

// The vector paths sort the text a step at a time by how much work it needs:
// one character that needs more goes at every offset of two steps of the
// widest kernel. Most rows put it among characters that share its lead byte
// in UTF-8, and often the byte after, which the vector paths look past.
TEST_CASE("a character among other text, at every offset")
{
    const struct
    {
        const char *name;
        std::u16string_view around, aroundMT, text, mt;
    } rows[] = {
        {"full-width capital among Chinese", u"天族，", u"天族，", u"Ａ", u"ａ"},
        {"dotted capital I among Chinese", u"天族，", u"天族，", u"İ", u"d"},
        {"Deseret pair among Chinese", u"天族，", u"天族，", u"\U00010400", u"\U00010428"},
        {"lone high surrogate among Chinese", u"天族，", u"天族，", u"\xD801", u"\xD801"},
        {"Latin-1 capital among ASCII", u"ab ", u"vs ", u"À", u"à"},
        {"Greek capital among Hangul", u"한국", u"한국", u"Σ", u"σ"},
        {"Kelvin sign among Arabic", u"سلام", u"سلام", u"\u212A", u"b"},
        {"Kelvin sign among degrees Celsius and quotes", u"℃“”—", u"℃“”—", u"\u212A", u"b"},
        {"Roman numeral among box drawing and arrows", u"─│→…", u"─│→…", u"Ⅻ", u"ⅻ"},
        {"circled capital among circled digits", u"①⑳⑴", u"①⑳⑴", u"Ⓩ", u"ⓩ"},
        {"Glagolitic capital among Chinese punctuation", u"“天”，", u"“天”，", u"\u2C00", u"\u2C30"},
        {"Cyrillic capital among small letters", u"абвгдеж ", u"абвгдеж ", u"Я", u"я"},
        {"Latin-1 capital among small accented letters", u"éàüß", u"éàüß", u"É", u"é"},
        {"Greek capital among small letters", u"αβγως", u"αβγως", u"Ω", u"ω"},
        {"Latin Extended-A capital among small letters", u"ąęłńś", u"ąęłńś", u"Ł", u"ł"},
        {"ASCII capital among full-width forms", u"，ｂ～", u"，ｂ～", u"Z", u"q"},
    };
    // Repeats the piece and cuts it to length, possibly in the middle of the piece. The pieces
    // here hold no surrogate pairs, so no cut splits one.
    const auto repeated = [](std::u16string_view piece, std::size_t length) {
        std::u16string text;
        while (text.size() < length)
            text += piece;
        return text.substr(0, length);
    };
    for (const auto &row : rows) {
        CAPTURE(row.name);
        // Offsets 0 to 63 place the character at every unit position across the width the comment
        // above describes, with 60 units after it.
        for (std::size_t offset = 0; offset < 64; ++offset) {
            CAPTURE(offset);
            const std::u16string text =
                repeated(row.around, offset) + std::u16string(row.text) + repeated(row.around, 60);
            const std::u16string expected =
                repeated(row.aroundMT, offset) + std::u16string(row.mt) + repeated(row.aroundMT, 60);
            CHECK(demonToHeaven().translated(text) == expected);
            // A chunk of 4096 exceeds these texts, so the UTF-8 path sees each one whole.
            CHECK(translateInChunks(demonToHeaven(), toUtf8(text), 4096) == toUtf8(expected));
        }
    }
}

TEST_CASE("every code point lower-cases as Unicode " UNICODE_VERSION " does, as UTF-16 and as UTF-8")
{
    for (const auto &direction :
         {std::pair{lanyue::tblMT, &demonToHeaven()}, std::pair{lanyue::tblTM, &heavenToDemon()}}) {
        const std::string_view table = direction.first;
        const Translator *translator = direction.second;
        INFO("table " << table);
        const Reference reference = readReference(table);
        const std::u16string text = fromCodePoints(reference.codePoints);
        const std::u16string expected = fromCodePoints(reference.expected);
        // Equal sizes let one index i walk text, expected and result together, one or two units
        // per code point.
        REQUIRE(expected.size() == text.size()); // no mapping crosses the planes

        const std::u16string result = translator->translated(text);
        REQUIRE(result.size() == text.size());
        int mismatches = 0;
        for (std::size_t i = 0, k = 0; i < text.size() && mismatches < 20; ++k) {
            // k counts code points and i counts units, which differ once past U+FFFF.
            const std::size_t units = reference.codePoints[k] < 0x10000 ? 1 : 2;
            if (result.compare(i, units, expected, i, units) != 0) {
                ++mismatches;
                FAIL_CHECK(hex(reference.codePoints[k]) << " should become " << hex(reference.expected[k]));
            }
            i += units;
        }
        // Chunks of 65536 bytes, so sequences are cut at the chunk edges of a text of several
        // hundred kilobytes.
        CHECK(translateInChunks(*translator, toUtf8(text), 1 << 16) == toUtf8(expected));
    }
}

TEST_CASE("UTF-8: ill-formed bytes pass unchanged, whole and split at every byte")
{
    const struct
    {
        const char *name;
        std::string_view input, demonToHeaven;
    } rows[] = {
        {"NUL byte", {"A\0B", 3}, {"v\0s", 3}},
        {"stray continuation bytes",
         "\x80\xBF"
         "A",
         "\x80\xBF"
         "v"},
        {"cut-off sequence at the end", "A\xC3", "v\xC3"},
        {"cut-off sequence before a letter",
         "\xC3"
         "A",
         "\xC3"
         "v"},
        {"cut-off 3-byte sequence before a letter",
         "\xE2\x84"
         "A",
         "\xE2\x84"
         "v"},
        // An overlong form must never be decoded into the letter it spells.
        {"overlong 2-byte A", "\xC1\x81", "\xC1\x81"},
        {"overlong 3-byte A", "\xE0\x81\x81", "\xE0\x81\x81"},
        {"overlong 4-byte A", "\xF0\x80\x81\x81", "\xF0\x80\x81\x81"},
        {"overlong 3-byte Latin capital", "\xE0\x83\x80", "\xE0\x83\x80"},
        {"encoded surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
        {"F5 to FF lead bytes", "\xF5\x80\xFE\xFF", "\xF5\x80\xFE\xFF"},
        {"cased lead, then a new lead", "\xC3\xC3\x80", "\xC3\xC3\xA0"},
    };
    for (const auto &row : rows) {
        CAPTURE(row.name);
        // The whole input in one final call, and at least 1 byte so empty input would still end.
        CHECK(translateInChunks(demonToHeaven(), row.input, std::max<std::size_t>(row.input.size(), 1))
              == row.demonToHeaven);
        for (std::size_t split = 1; split < row.input.size(); ++split) {
            CAPTURE(split);
            const Utf8Translator translator(demonToHeaven());
            std::string first(Utf8Translator::capacityFor(split), '\0');
            // A non-final call may hold back a cut-off sequence of up to three bytes at the end,
            // so consumed can be less than split.
            const auto [consumed, written] = translator.translate(row.input.data(), split, first.data(), false);
            CHECK(split - consumed <= 3);
            // The rest starts at consumed, not at split, so the held-back bytes are fed again with
            // what follows them.
            const std::string_view rest = row.input.substr(consumed);
            std::string second(Utf8Translator::capacityFor(rest.size()), '\0');
            const auto last = translator.translate(rest.data(), rest.size(), second.data(), true);
            CHECK(last.consumed == rest.size());
            CHECK(first.substr(0, written) + second.substr(0, last.written) == row.demonToHeaven);
        }
    }
}

// A long text puts every kind of character at every offset of the vector paths.
TEST_CASE("UTF-8: a long text in chunks of any size")
{
    const struct
    {
        std::string_view bytes;
        bool wellFormed;
    } pieces[] = {
        {"abcdefghijklmnopqrstuvwxyz", true},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", true},
        {" 123,.!", true},
        {"天族魔族", true},
        {"\xC8\xBA", true},
        {"\xE2\xB1\xAF", true},
        {"\xC3\x89", true},
        {"\xE2\x84\xAA", true},
        {"\xC4\xB0", true},
        {"\xF0\x90\x90\x80", true},
        {"\xEF\xBC\xA1", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xCE\xA3", true},
        {"，。", true},
        {"\xC1\x81", false},
        {"\x80", false},
        {"\xEF\xBC", false},
        {"\xED\xA0\x80", false},
        {"\xE0\x81\x81", false},
        {"\xF4\x90\x80\x80", false},
    };
    // What each piece becomes, through the UTF-16 path where it is well-formed.
    const auto expectedOf = [](std::string_view bytes, bool wellFormed) {
        // An ill-formed piece is expected to pass byte for byte.
        if (!wellFormed)
            return std::string(bytes);
        std::string out(Utf8Translator::capacityFor(bytes.size()), '\0');
        std::u16string utf16;
        for (std::size_t i = 0; i < bytes.size();) {
            const auto lead = static_cast<unsigned char>(bytes[i]);
            // The sequence length is read from the lead byte alone. This is valid only because the
            // piece is well-formed.
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // Keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for
            // four. E.g. C3 89 gives (0x03 << 6) | 0x09 = U+00C9.
            char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
            for (int k = 1; k < length; ++k)
                c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            utf16 += fromCodePoints({c});
            i += length;
        }
        return toUtf8(demonToHeaven().translated(utf16));
    };
    std::string input, expected;
    // A fixed seed makes the same 200 000-byte text on every run, so a failure repeats.
    std::uint32_t state = 12345;
    while (input.size() < 200'000) {
        state = state * 1103515245u + 12345u;
        // Uses the higher bits of the state to pick a piece.
        const auto &piece = pieces[(state >> 16) % std::size(pieces)];
        input += piece.bytes;
        expected += expectedOf(piece.bytes, piece.wellFormed);
    }
    // Whole, one byte at a time, 7 bytes so that chunk edges fall at shifting places inside
    // sequences, and 4096.
    for (const std::size_t chunk : {input.size(), std::size_t(1), std::size_t(7), std::size_t(4096)}) {
        CAPTURE(chunk);
        CHECK(translateInChunks(demonToHeaven(), input, chunk) == expected);
    }
}

int main(int argc, char **argv)
{
    // A kernel this processor does not run is skipped, as CTest is told.
    const char *name = std::getenv("LANYUE_KERNEL");
    const auto kernels = lanyue::detail::runnableKernels();
    // Checked before doctest runs, so an unsupported kernel skips the whole program instead of
    // failing its cases.
    if (name && *name && std::none_of(kernels.begin(), kernels.end(), [name](auto *kernel) {
            return kernel->name == std::string_view(name);
        })) {
        std::printf("kernel %s: not run by this processor\n", name);
        return 77;
    }
    // Names the kernel in the output, so each per-kernel run shows which one it tested.
    std::printf("kernel: %s\n", lanyue::detail::activeKernel().name);
    return doctest::Context(argc, argv).run();
}
