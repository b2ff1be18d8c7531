/*
 * Builds deterministic UTF-8 test text from a fixed word list and a fixed seed, so a given kind
 * and size always give the same bytes. The enum names three kinds; corpusName gives the label used
 * in benchmark names. makeCorpus(Corpus, bytes) maps each kind to a share of Chinese bytes and
 * calls the generator.
 */
#pragma once

// Generated text for the benchmarks: words of ASCII prose, Chinese, or both
// mixed by bytes, deterministic for a given size.

#include <cstddef>
#include <cstdint>
#include <string>

enum class Corpus { AsciiProse, Mixed, CjkHeavy };

// The empty string is reached only for a value outside the three enumerators.
inline const char *corpusName(Corpus corpus)
{
    switch (corpus) {
    case Corpus::AsciiProse: return "ascii";
    case Corpus::Mixed: return "mixed";
    case Corpus::CjkHeavy: return "cjk";
    }
    return "";
}

// UTF-8 text of about `bytes` bytes; `chineseShare` of the bytes are Chinese.
inline std::string makeCorpus(std::size_t bytes, double chineseShare)
{
    static const char *const words[] = {"The", "heaven",     "race",  "and",    "the",  "demon", "Race", "met",
                                        "at",  "LiaoChuan,", "where", "rivers", "turn", "West.", "Zhi",  "di"};
    static const char *const chinese[] = {"天族", "魔族", "澜岳", "蓼川", "翻译", "河流", "西南", "之地"};
    std::string text;
    // Shown in benchmark names as memcpyUtf16/mixed and so on.
    text.reserve(bytes + 16);
    // A linear congruential step from a fixed seed; unsigned arithmetic wraps modulo 2^32.
    std::uint32_t state = 2026;
    std::size_t chineseBytes = 0;
    while (text.size() < bytes) {
        state = state * 1103515245u + 12345u;
        // Chinese is chosen while its bytes trail the wanted share of the text so far. With share
        // 0.2, a first 27-byte phrase stops Chinese until 27 < 0.2 × (size + 1), that is from
        // about 135 bytes. With share 0.0, 0 < 0 never holds.
        const bool wantChinese = double(chineseBytes) < chineseShare * double(text.size() + 1);
        if (wantChinese) {
            const std::size_t before = text.size();
            for (int k = 0; k < 4; ++k)
                text += chinese[(state >> (8 + 3 * k)) & 7];
            text += "，";
            chineseBytes += text.size() - before;
        } else {
            // The word comes from bits 16–19; it is followed by a newline when the low six bits
            // are all zero.
            text += words[(state >> 16) & 15];
            text += (state & 0x3f) == 0 ? '\n' : ' ';
        }
    }
    return text;
}

// Shares of Chinese bytes: none, 20% and 90%.
inline std::string makeCorpus(Corpus corpus, std::size_t bytes)
{
    switch (corpus) {
    case Corpus::AsciiProse: return makeCorpus(bytes, 0.0);
    case Corpus::Mixed: return makeCorpus(bytes, 0.2);
    case Corpus::CjkHeavy: return makeCorpus(bytes, 0.9);
    }
    return {};
}
