/*
 * Turns the text of a frame option into frame numbers, working on one comma-separated item at a
 * time. ParseFrameList cuts the item at its first dash, has parse_number convert each side and
 * check_frame bound both ends, then appends the range. The first bad item throws through refuse,
 * so no partial list is returned.
 */
#include "tools/frame_list.h"

#include <charconv>
#include <initializer_list>
#include <string>

#include "tools/subcommand.h"

namespace tool {

namespace {

// Throws TUsageError "OPTION: PROBLEM", Problem made of Parts in order.
[[noreturn]] void refuse(std::string_view Option, std::initializer_list<std::string_view> Parts) {
  std::string message(Option);
  message += ": ";
  for (const std::string_view part : Parts) message += part;
  throw TUsageError(message);
}

// from_chars skips no spaces and stops at the first character it can't use, so "12x" fails on ptr
// != end; a number too large for int32_t fails on error. Item is the whole item, for the message
// only.
int32_t parse_number(std::string_view Option, std::string_view Item, std::string_view Digits) {
  int32_t value = 0;
  const char* end = Digits.data() + Digits.size();
  const auto [ptr, error] = std::from_chars(Digits.data(), end, value);
  if (Digits.empty() || error != std::errc() || ptr != end || value < 0)
    refuse(Option, {"'", Item, "' is not a frame number or range (such as 3, 0-5 or 12-)"});
  return value;
}

void check_frame(std::string_view Option, int32_t Frame, int32_t FrameCount) {
  if (Frame < FrameCount) return;
  if (FrameCount == 0) refuse(Option, {"the file has no frames"});
  refuse(Option, {"frame ", std::to_string(Frame), " is past the last frame, ", std::to_string(FrameCount - 1)});
}

}  // namespace

std::vector<int32_t> ParseFrameList(std::string_view Option, std::string_view Text, int32_t FrameCount) {
  std::vector<int32_t> frames;
  size_t start = 0;
  while (true) {
    const size_t comma = Text.find(',', start);
    const std::string_view item = Text.substr(start, comma == std::string_view::npos ? Text.npos : comma - start);
    const size_t dash = item.find('-');
    const int32_t first = parse_number(Option, item, item.substr(0, dash));
    int32_t last = first;
    if (dash != std::string_view::npos) {
      const std::string_view rest = item.substr(dash + 1);
      last = rest.empty() ? FrameCount - 1 : parse_number(Option, item, rest);
      // An open range is left to check_frame: "12-" of 12 frames gives last 11, and is refused as
      // past the last frame, not as backwards.
      if (!rest.empty() && last < first) refuse(Option, {"the range '", item, "' runs backwards"});
    }
    check_frame(Option, first, FrameCount);
    check_frame(Option, last, FrameCount);
    // last is below FrameCount here, so ++frame can't overflow.
    for (int32_t frame = first; frame <= last; ++frame) frames.push_back(frame);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return frames;
}

}  // namespace tool
