// The translation core against memcpy of the same bytes, on three corpora.

#include <benchmark/benchmark.h>

#include <QString>

#include <cstring>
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

QString utf16Corpus(Corpus corpus)
{
    const std::string text = makeCorpus(corpus, corpusBytes);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void memcpyUtf16(benchmark::State &state)
{
    const QString text = utf16Corpus(Corpus(state.range(0)));
    std::vector<char16_t> copy(text.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), text.utf16(), copy.size() * sizeof(char16_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * qint64(copy.size() * sizeof(char16_t)));
    state.SetLabel(corpusName(Corpus(state.range(0))));
}

void translateUtf16(benchmark::State &state)
{
    const QString text = utf16Corpus(Corpus(state.range(0)));
    std::vector<char16_t> copy(text.size());
    std::memcpy(copy.data(), text.utf16(), copy.size() * sizeof(char16_t));
    for (auto _ : state) {
        demonToHeaven().translate(copy.data(), qsizetype(copy.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * qint64(copy.size() * sizeof(char16_t)));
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
    state.SetBytesProcessed(state.iterations() * qint64(text.size()));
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
    state.SetBytesProcessed(state.iterations() * qint64(text.size()));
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
