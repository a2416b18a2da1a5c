// The ceiling on the pixels one full pass over an animation composes, as the
// commands that make such passes (frames, optimize) take it: the library's
// GIFMaximumPassPixels, raised or lowered with --max-pass-pixels N.
#pragma once

#include <cstdint>
#include <string>

#include "gif/format/document.h"
#include "tools/subcommand.h"

namespace tool {

inline constexpr TOptionRule kPassLimitOption{"--max-pass-pixels", true};

// Sets GIFMaximumPassPixels from --max-pass-pixels when Args has it.
void ApplyPassLimit(const TArguments& Args);

// Why a pass over Image at Width x Height is refused: "one pass composes
// 5100273664 pixels (76 frames of 8192 x 8192), more than the limit of
// 4294967296 (--max-pass-pixels N raises it)".
std::string PassLimitText(const gif::TGIFImage& Image, int32_t Width, int32_t Height);

}  // namespace tool
