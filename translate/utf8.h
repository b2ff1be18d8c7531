#pragma once

#include <cstddef>
#include <memory>

#include "translate.h"

namespace lanyue {

namespace detail {
struct Utf8Tables;
}

// Translates UTF-8 text by the same rule as Translator, in chunks of a stream.
// Bytes that are not well-formed UTF-8 (stray continuation bytes, truncated or
// overlong sequences, surrogates, values above U+10FFFF) pass unchanged, byte
// for byte; they are never decoded.
class Utf8Translator
{
public:
    // Keeps a reference to `translator`, which must outlive it.
    explicit Utf8Translator(const Translator &translator);
    // A temporary Translator would be gone before the first use.
    Utf8Translator(const Translator &&) = delete;
    Utf8Translator(Utf8Translator &&) noexcept;
    Utf8Translator &operator=(Utf8Translator &&) noexcept;
    ~Utf8Translator();

    // Room the output needs for `size` input bytes: lower-casing can make a
    // character half as long again (Ⱥ, 2 bytes, becomes ⱥ, 3 bytes).
    static constexpr std::size_t capacityFor(std::size_t size) { return size + size / 2 + 32; }

    struct Result
    {
        std::size_t consumed;
        std::size_t written;
    };

    // Translates in[0, size) into out, which has room for capacityFor(size)
    // bytes. Unless `final`, a sequence cut off by the end of the chunk that may
    // hold a changing character is left unconsumed, for the caller to put in
    // front of the next chunk; at most 3 bytes are left.
    Result translate(const char *in, std::size_t size, char *out, bool final) const;

private:
    std::unique_ptr<const detail::Utf8Tables> m_tables;
};

} // namespace lanyue
