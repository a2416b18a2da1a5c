/*
 * Reads the values of --delay and --loop out of arguments that ParseArguments has already split.
 * --delay has two readers: ParseDelays takes a plain list, ParseDelayEdit one delay or index
 * pairs. Both cut the text at commas and pass each delay through parse_word_number, so the range
 * is the same everywhere. An absent option gives an empty result, and a malformed one throws
 * TUsageError quoting the whole text.
 */
#include "tools/timing_options.h"

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

namespace tool {

namespace {

// Text as a whole number from 0 to 65535 (the range of a delay and of a loop
// count); none for anything else.
std::optional<int32_t> parse_word_number(std::string_view Text) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (Text.empty() || error != std::errc() || end != Text.data() + Text.size() || value < 0 || value > 65535)
    return std::nullopt;
  return value;
}

}  // namespace

std::vector<int32_t> ParseDelays(const TArguments& Args) {
  const auto found = Args.options.find("--delay");
  if (found == Args.options.end()) return {};
  std::vector<int32_t> delays;
  const std::string& text = found->second;
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    // In "10,20" the comma at 2 gives "10" and start 3, then no comma is left and "20" ends the
    // list. A trailing comma leaves an empty last part, which parse_word_number refuses, so a
    // given option never returns an empty list.
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::optional<int32_t> value = parse_word_number(part);
    if (!value)
      throw TUsageError("invalid --delay '" + text + "' (whole numbers from 0 to 65535, separated by commas)");
    delays.push_back(*value);
    if (comma == std::string::npos) return delays;
    start = comma + 1;
  }
}

std::optional<TDelayEdit> ParseDelayEdit(const TArguments& Args) {
  const auto found = Args.options.find("--delay");
  if (found == Args.options.end()) return std::nullopt;
  const std::string& text = found->second;
  const auto invalid = [&] {
    return TUsageError("invalid --delay '" + text +
                       "' (hundredths of a second from 0 to 65535, or INDEX=CS pairs separated by commas)");
  };
  TDelayEdit edit;
  // Without "=" the whole text must be one number, so "10,20" is refused here. A result therefore
  // has either every or by_frame filled, never both.
  if (text.find('=') == std::string::npos) {
    edit.every = parse_word_number(text);
    if (!edit.every) throw invalid();
    return edit;
  }
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    const std::string_view part =
        std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t equals = part.find('=');
    // Forms cannot be mixed: "0=10,5" fails at its second part.
    if (equals == std::string_view::npos) throw invalid();
    const std::string_view index_text = part.substr(0, equals);
    int32_t index = 0;
    const auto [end, error] = std::from_chars(index_text.data(), index_text.data() + index_text.size(), index);
    const std::optional<int32_t> delay = parse_word_number(part.substr(equals + 1));
    if (index_text.empty() || error != std::errc() || end != index_text.data() + index_text.size() || index < 0 ||
        !delay)
      throw invalid();
    // Pairs stay in the order written, duplicates included, and the index has no upper limit here
    // because the frame count is not known.
    edit.by_frame.emplace_back(index, *delay);
    if (comma == std::string::npos) return edit;
    start = comma + 1;
  }
}

std::optional<int32_t> ParseLoop(const TArguments& Args, bool AcceptNone) {
  const auto found = Args.options.find("--loop");
  if (found == Args.options.end()) return std::nullopt;
  if (found->second == "forever") return 0;
  // Here "none" is refused like any other text that is not a number.
  if (!AcceptNone) return ParseNumber(Args, "--loop", 0, 65535);
  // kNoLoop lies outside 0 to 65535, so it cannot be confused with a count, nor with the empty
  // result of an absent option.
  if (found->second == "none") return kNoLoop;
  const std::optional<int32_t> loops = parse_word_number(found->second);
  if (!loops)
    throw TUsageError("invalid --loop '" + found->second + "' (a whole number from 0 to 65535, forever or none)");
  return loops;
}

}  // namespace tool
