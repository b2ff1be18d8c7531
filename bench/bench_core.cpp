// The translation core against memcpy of the same bytes, on the generated
// corpora and on real texts named on the command line:
//   bench_core [BENCHMARK OPTIONS] [NAME=FILE …]

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "corpus.h"
#include "translate.h"
#include "utf8.h"

namespace {

// 8 << 20 is 8,388,608 bytes per generated corpus. makeCorpus stops only once this is reached, so
// the text can run a word or phrase past it.
constexpr std::size_t corpusBytes = 8 << 20;

// Each input is kept in both encodings. The UTF-16 form is built once at registration, so no
// benchmark times the conversion.
struct Text
{
    std::string utf8;
    std::u16string utf16;
};

// A function-local static, built on the first call and shared by every translation benchmark, so
// building the table is never timed.
const lanyue::Translator &demonToHeaven()
{
    static const lanyue::Translator translator(lanyue::tblMT);
    return translator;
}

// Well-formed UTF-8 as UTF-16; anything else becomes U+FFFD, a byte at a time.
std::u16string toUtf16(const std::string &text)
{
    std::u16string utf16;
    utf16.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Byte count from the lead byte. For example 0xE5 gives 3. Continuation bytes and the
        // overlong leads 0xC0 and 0xC1 give 0, as does anything from 0xF5 up.
        const int length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
        // Keeps only the lead's payload bits: for length 3 the mask is 0xFF >> 4 = 0x0F, so 0xE5
        // starts c at 0x05.
        char32_t c = length ? lead & (0xFF >> (length + 1)) : 0;
        // A sequence cut off by the end of the text counts as ill-formed.
        bool wellFormed = length && i + length <= text.size();
        for (int k = 1; wellFormed && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            wellFormed = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Rejects surrogates, values past U+10FFFF and overlong three- and four-byte forms.
        // Two-byte overlongs never get here because of the 0xC2 cut-off. Advancing one byte lets
        // the next byte start afresh.
        if (!wellFormed || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF || (length == 3 && c < 0x800)
            || (length == 4 && c < 0x10000)) {
            utf16 += u'\uFFFD';
            ++i;
            continue;
        }
        // For example U+1F600: c - 0x10000 = 0xF600, which gives the pair 0xD800 + 0x3D = 0xD83D
        // and 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            utf16 += char16_t(0xD800 + ((c - 0x10000) >> 10));
            utf16 += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            utf16 += char16_t(c);
        }
        i += length;
    }
    return utf16;
}

void memcpyUtf16(benchmark::State &state, const Text *text)
{
    // The destination is allocated before the loop, so only the copy itself is timed.
    std::vector<char16_t> copy(text->utf16.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), text->utf16.data(), copy.size() * sizeof(char16_t));
        // The copy is never read, so these two calls keep the compiler from dropping it.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(copy.size() * sizeof(char16_t)));
}

void translateUtf16(benchmark::State &state, const Text *text)
{
    // translate gets a span over this local copy rather than text->utf16, so the shared Text stays
    // as the other benchmarks expect.
    std::u16string copy = text->utf16;
    for (auto _ : state) {
        demonToHeaven().translate(std::span(copy));
        benchmark::ClobberMemory();
    }
    // Counted as UTF-16 bytes, two per code unit, so the rate compares directly with memcpyUtf16.
    state.SetBytesProcessed(state.iterations() * std::int64_t(copy.size() * sizeof(char16_t)));
}

void memcpyUtf8(benchmark::State &state, const Text *text)
{
    std::vector<char> copy(text->utf8.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), text->utf8.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(copy.size()));
}

void translateUtf8(benchmark::State &state, const Text *text)
{
    const lanyue::Utf8Translator translator(demonToHeaven());
    // The output buffer is sized by capacityFor for the whole input and allocated once, outside
    // the timed loop.
    std::vector<char> out(lanyue::Utf8Translator::capacityFor(text->utf8.size()));
    for (auto _ : state) {
        // The whole text is one call with final set to true, so no tail is held back for a later
        // call.
        benchmark::DoNotOptimize(translator.translate(text->utf8.data(), text->utf8.size(), out.data(), true));
        benchmark::ClobberMemory();
    }
    // Throughput counts input bytes, not output bytes.
    state.SetBytesProcessed(state.iterations() * std::int64_t(text->utf8.size()));
}

void registerBenchmarks(const std::string &name, std::string utf8)
{
    // The benchmarks keep raw Text pointers, so ownership stays here until the program exits.
    // Growing the vector moves only the unique_ptrs, never the Text objects.
    static std::vector<std::unique_ptr<Text>> texts; // alive while the benchmarks run
    auto text = std::make_unique<Text>();
    // Converted before utf8 is moved from.
    text->utf16 = toUtf16(utf8);
    text->utf8 = std::move(utf8);
    benchmark::RegisterBenchmark(("memcpyUtf16/" + name).c_str(), memcpyUtf16, text.get());
    benchmark::RegisterBenchmark(("translateUtf16/" + name).c_str(), translateUtf16, text.get());
    benchmark::RegisterBenchmark(("memcpyUtf8/" + name).c_str(), memcpyUtf8, text.get());
    benchmark::RegisterBenchmark(("translateUtf8/" + name).c_str(), translateUtf8, text.get());
    texts.push_back(std::move(text));
}

} // namespace

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the benchmark's own flags from argv, so the loop below sees
    // only NAME=FILE arguments.
    for (Corpus corpus : {Corpus::AsciiProse, Corpus::Mixed, Corpus::CjkHeavy})
        registerBenchmarks(corpusName(corpus), makeCorpus(corpus, corpusBytes));
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto equals = argument.find('=');
        // An argument with no '=' opens the empty path, which fails, so it is reported and the
        // program exits with 2.
        std::ifstream file(equals == std::string::npos ? "" : argument.substr(equals + 1), std::ios::binary);
        if (!file) {
            std::cerr << "bench_core: expected NAME=FILE of a readable file, got " << argument << '\n';
            return 2;
        }
        // The file is read whole, byte for byte; the name is everything before the first '='.
        registerBenchmarks(argument.substr(0, equals), {std::istreambuf_iterator<char>(file), {}});
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
