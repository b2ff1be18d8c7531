#pragma once

#include "design.h"
#include "translate.h"

#include <cstddef>
#include <iterator>
#include <optional>

namespace lanyue::design {

// The core's translator for a button that translates, through the table its
// row names. Made on the button's first use: making one takes a moment that
// the window's start need not wait for. For one thread only.
inline const Translator &translatorOf(const Control &button)
{
    static std::optional<Translator> made[std::size(controls)];
    std::optional<Translator> &translator = made[std::size_t(button.id)];
    if (!translator)
        translator.emplace(button.table);
    return *translator;
}

} // namespace lanyue::design
