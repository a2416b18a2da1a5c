// The timing options that encode and edit share: --delay as hundredths of a
// second and --loop as a repeat count.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tools/subcommand.h"

namespace tool {

// --loop none: the loop extension goes and the animation plays once.
inline constexpr int32_t kNoLoop = -1;

// "--delay 10" or "--delay 10,20,5": hundredths of a second, one a frame.
// None given: empty.
std::vector<int32_t> ParseDelays(const TArguments& Args);

// "--delay 10" for every frame, or "--delay 0=10,3=50": the delay of the
// frames named by their index.
struct TDelayEdit {
  std::optional<int32_t> every;                       // --delay CS
  std::vector<std::pair<int32_t, int32_t>> by_frame;  // --delay INDEX=CS,...: frame and delay
};
// None when the option is absent; any other form throws TUsageError.
std::optional<TDelayEdit> ParseDelayEdit(const TArguments& Args);

// --loop N (0 to 65535, 0 forever) or --loop forever (0); with AcceptNone
// also --loop none (kNoLoop). None when the option is absent.
std::optional<int32_t> ParseLoop(const TArguments& Args, bool AcceptNone);

}  // namespace tool
