// The translation core against memcpy of the same bytes, on three corpora.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "corpus.h"
#include "translate.h"
#include "utf8.h"

namespace {

constexpr std::size_t corpusBytes = 8 << 20;

const lanyue::Translator &demonToHeaven()
{
    static const lanyue::Translator translator(lanyue::tblMT);
    return translator;
}

// The corpus is well-formed UTF-8 of at most three bytes a character.
std::u16string utf16Corpus(Corpus corpus)
{
    const std::string text = makeCorpus(corpus, corpusBytes);
    std::u16string utf16;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        utf16 += char16_t(c);
        i += length;
    }
    return utf16;
}

void memcpyUtf16(benchmark::State &state)
{
    const std::u16string text = utf16Corpus(Corpus(state.range(0)));
    std::vector<char16_t> copy(text.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), copy.size() * sizeof(char16_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size() * sizeof(char16_t)));
    state.SetLabel(corpusName(Corpus(state.range(0))));
}

void translateUtf16(benchmark::State &state)
{
    std::u16string text = utf16Corpus(Corpus(state.range(0)));
    for (auto _ : state) {
        demonToHeaven().translate(std::span(text));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size() * sizeof(char16_t)));
    state.SetLabel(corpusName(Corpus(state.range(0))));
}

void memcpyUtf8(benchmark::State &state)
{
    const std::string text = makeCorpus(Corpus(state.range(0)), corpusBytes);
    std::vector<char> copy(text.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
    state.SetLabel(corpusName(Corpus(state.range(0))));
}

void translateUtf8(benchmark::State &state)
{
    const std::string text = makeCorpus(Corpus(state.range(0)), corpusBytes);
    const lanyue::Utf8Translator translator(demonToHeaven());
    std::vector<char> out(lanyue::Utf8Translator::capacityFor(text.size()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(translator.translate(text.data(), text.size(), out.data(), true));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
    state.SetLabel(corpusName(Corpus(state.range(0))));
}

void corpora(benchmark::internal::Benchmark *benchmark)
{
    for (Corpus corpus : {Corpus::AsciiProse, Corpus::Mixed, Corpus::CjkHeavy})
        benchmark->Arg(int(corpus));
}

} // namespace

BENCHMARK(memcpyUtf16)->Apply(corpora);
BENCHMARK(translateUtf16)->Apply(corpora);
BENCHMARK(memcpyUtf8)->Apply(corpora);
BENCHMARK(translateUtf8)->Apply(corpora);

BENCHMARK_MAIN();
