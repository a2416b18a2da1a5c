// Lists of frame numbers as the commands take them: "0-5,9,12-" is frames 0
// to 5, frame 9, and frame 12 to the last one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tool {

// The frames Text names, in the order it names them (a frame named twice
// appears twice), for a document of FrameCount frames. Items are separated
// by commas; each is N, N-M (M at least N) or N- (to the last frame).
// Throws TUsageError naming the item for an empty item, a number that is
// not a plain decimal, a range that runs backwards, and a frame at or past
// FrameCount ("--frames: frame 12 is past the last frame, 11").
std::vector<int32_t> ParseFrameList(std::string_view Option, std::string_view Text, int32_t FrameCount);

}  // namespace tool
