// make_corpus ascii|mixed|cjk BYTES: writes a benchmark corpus to standard output.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "corpus.h"

// Exits with 2 for a usage error, 1 when standard output cannot take the text, and 0 otherwise.
int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_corpus ascii|mixed|cjk BYTES\n");
        return 2;
    }
    Corpus corpus;
    if (!std::strcmp(argv[1], "ascii"))
        corpus = Corpus::AsciiProse;
    else if (!std::strcmp(argv[1], "mixed"))
        corpus = Corpus::Mixed;
    else if (!std::strcmp(argv[1], "cjk"))
        corpus = Corpus::CjkHeavy;
    else {
        std::fprintf(stderr, "make_corpus: unknown corpus %s\n", argv[1]);
        return 2;
    }
    // Parsed in base 10. Text that is not a number gives 0, and so empty output.
    const std::string text = makeCorpus(corpus, std::strtoull(argv[2], nullptr, 10));
    // The flush result is checked as well, since buffered bytes can fail only when they are
    // flushed.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::perror("make_corpus: standard output");
        return 1;
    }
    return 0;
}
