// Fuzzes the streaming UTF-8 path: the first byte picks the table, the next
// four the sizes of the chunks the text is fed in, the rest is the text,
// possibly ill-formed. The output must not depend on the chunks; it must equal
// a reference decoder's (ICU's U8_NEXT, ill-formed bytes copied as they are);
// and on well-formed text it must agree with the UTF-16 core.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <QString>
#include <QStringDecoder>
#include <QUtf8StringView>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "translate.h"
#include "utf8.h"

namespace {

std::string translateInChunks(const lanyue::Utf8Translator &translator, std::string_view text,
                              const std::uint8_t *chunkSizes)
{
    std::string output, pending;
    std::size_t at = 0;
    for (int round = 0;; ++round) {
        const std::size_t chunk = 1 + chunkSizes[round % 4] % 64;
        pending.append(text.substr(at, chunk));
        at = std::min(text.size(), at + chunk);
        const bool final = at == text.size();
        std::string out(lanyue::Utf8Translator::capacityFor(pending.size()), '\0');
        const auto [consumed, written] = translator.translate(pending.data(), pending.size(), out.data(), final);
        if (final && consumed != pending.size())
            std::abort();
        if (pending.size() - consumed > 3)
            std::abort();
        output.append(out, 0, written);
        pending.erase(0, consumed);
        if (final)
            return output;
    }
}

std::string reference(std::string_view text, std::string_view table)
{
    std::string output;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
    const std::int32_t length = std::int32_t(text.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) { // ill-formed: its bytes pass as they are
            output.append(text.substr(start, i - start));
            continue;
        }
        c = u_tolower(c);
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
    static const lanyue::Translator mt(lanyue::tblMT), tm(lanyue::tblTM);
    static const lanyue::Utf8Translator mt8(mt), tm8(tm);
    if (size < 5)
        return 0;
    const bool demonToHeaven = data[0] & 1;
    const std::string_view text(reinterpret_cast<const char *>(data + 5), size - 5);

    const lanyue::Utf8Translator &translator = demonToHeaven ? mt8 : tm8;
    std::string whole(lanyue::Utf8Translator::capacityFor(text.size()), '\0');
    const auto [consumed, written] = translator.translate(text.data(), text.size(), whole.data(), true);
    if (consumed != text.size())
        std::abort();
    whole.resize(written);

    if (translateInChunks(translator, text, data + 1) != whole)
        std::abort();
    if (reference(text, demonToHeaven ? lanyue::tblMT : lanyue::tblTM) != whole)
        std::abort();
    if (QUtf8StringView(text.data(), qsizetype(text.size())).isValidUtf8()) {
        // QString::fromUtf8 would drop a leading byte-order mark.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString utf16 = decoder(QByteArrayView(text.data(), qsizetype(text.size())));
        const QByteArray expected = (demonToHeaven ? mt : tm).translated(utf16).toUtf8();
        if (std::string_view(expected.constData(), std::size_t(expected.size())) != whole)
            std::abort();
    }
    return 0;
}
