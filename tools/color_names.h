// Colors on the command line: #rrggbb, or one of the named colors of CSS
// (the 148 of "aliceblue" to "yellowgreen", in any case).
#pragma once

#include <optional>
#include <string_view>

#include "platform/handles.h"
#include "tools/subcommand.h"

namespace tool {

// The color Text writes: #rrggbb (hex digits in any case) or a CSS color
// name in any case ("Teal", "rebeccapurple"); none for anything else,
// "transparent" among them, which names no color.
std::optional<host::TColor> ColorOfText(std::string_view Text);

// The value of a canvas option such as --background: a color as
// ColorOfText reads it, or "transparent" (in any case), which gives none as
// an absent option does. Any other value throws TUsageError.
std::optional<host::TColor> ParseBackground(const TArguments& Args, std::string_view Option);

}  // namespace tool
