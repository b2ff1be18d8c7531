// Fuzzes the streaming UTF-8 path: the first byte picks the table, the next
// four the sizes of the chunks the text is fed in, the rest is the text,
// possibly ill-formed. Through every kernel the machine has, the output must
// not depend on the chunks; it must equal a reference decoder's (ICU's
// U8_NEXT, ill-formed bytes copied as they are); and on well-formed text it
// must agree with the UTF-16 core.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "kernels.h"
#include "reference.h"
#include "translate.h"
#include "utf8.h"

namespace {

using lanyue::detail::Kernel;
using lanyue::detail::Utf16Tables;
using lanyue::detail::Utf8Tables;

std::string translate(const Utf8Tables &tables, std::string_view text, bool final, const Kernel &kernel,
                      std::size_t &consumed)
{
    std::string out(lanyue::Utf8Translator::capacityFor(text.size()), '\0');
    std::size_t written = 0;
    consumed = lanyue::detail::translateUtf8(tables, reinterpret_cast<const unsigned char *>(text.data()), text.size(),
                                             reinterpret_cast<unsigned char *>(out.data()), written, final, kernel);
    out.resize(written);
    return out;
}

std::string translateInChunks(const Utf8Tables &tables, std::string_view text, const std::uint8_t *chunkSizes,
                              const Kernel &kernel)
{
    std::string output, pending;
    std::size_t at = 0;
    for (int round = 0;; ++round) {
        const std::size_t chunk = 1 + chunkSizes[round % 4] % 64;
        pending.append(text.substr(at, chunk));
        at = std::min(text.size(), at + chunk);
        const bool final = at == text.size();
        std::size_t consumed;
        output += translate(tables, pending, final, kernel, consumed);
        if (final && consumed != pending.size())
            std::abort();
        if (pending.size() - consumed > 3)
            std::abort();
        pending.erase(0, consumed);
        if (final)
            return output;
    }
}

// The reference: ICU decodes and encodes, lower-casing as reference.h says;
// ill-formed bytes pass.
// Also gives the text as UTF-16 when it is well-formed.
std::string reference(std::string_view text, std::string_view table, std::u16string &utf16, bool &wellFormed)
{
    std::string output;
    wellFormed = true;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
    const std::int32_t length = std::int32_t(text.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            wellFormed = false;
            output.append(text.substr(start, i - start));
            continue;
        }
        char16_t units[2];
        std::int32_t unitCount = 0;
        U16_APPEND_UNSAFE(units, unitCount, c);
        utf16.append(units, unitCount);
        c = referenceLowercase(c);
        if (c >= 'a' && c <= 'z')
            c = table[c - 'a'];
        std::uint8_t encoded[4];
        std::int32_t written = 0;
        U8_APPEND_UNSAFE(encoded, written, c);
        output.append(reinterpret_cast<const char *>(encoded), written);
    }
    return output;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const Utf16Tables mt(lanyue::tblMT), tm(lanyue::tblTM);
    static const Utf8Tables mt8(mt), tm8(tm);
    if (size < 5)
        return 0;
    const bool demonToHeaven = data[0] & 1;
    const std::string_view text(reinterpret_cast<const char *>(data + 5), size - 5);
    const Utf8Tables &tables = demonToHeaven ? mt8 : tm8;

    std::u16string utf16;
    bool wellFormed;
    const std::string expected = reference(text, demonToHeaven ? lanyue::tblMT : lanyue::tblTM, utf16, wellFormed);
    for (const Kernel *kernel : lanyue::detail::runnableKernels()) {
        std::size_t consumed;
        if (translate(tables, text, true, *kernel, consumed) != expected || consumed != text.size())
            std::abort();
        if (translateInChunks(tables, text, data + 1, *kernel) != expected)
            std::abort();
    }
    if (wellFormed) {
        std::u16string translated = utf16;
        lanyue::detail::translateUtf16(demonToHeaven ? mt : tm, translated.data(), translated.size(),
                                       lanyue::detail::portableKernel);
        std::string asUtf8;
        for (std::int32_t i = 0; i < std::int32_t(translated.size());) {
            UChar32 c;
            U16_NEXT(translated.data(), i, std::int32_t(translated.size()), c);
            std::uint8_t encoded[4];
            std::int32_t written = 0;
            U8_APPEND_UNSAFE(encoded, written, c);
            asUtf8.append(reinterpret_cast<const char *>(encoded), written);
        }
        if (asUtf8 != expected)
            std::abort();
    }
    return 0;
}
