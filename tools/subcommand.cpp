/*
 * Splits a subcommand's arguments into options and operands, then turns single option values into
 * numbers or colors. ParseArguments has to run first, because the typed readers look up its
 * options map by full name, dashes included, and return nothing for an absent option. OperandsOf
 * walks the raw arguments by the same splitting but raises no usage errors, so its count can serve
 * as OperandCount.
 */
#include "tools/subcommand.h"

#include <algorithm>
#include <charconv>

#include "tools/color_names.h"

namespace tool {

TArguments ParseArguments(const std::vector<std::string>& Args, std::span<const TOptionRule> Rules,
                          size_t OperandCount) {
  TArguments result;
  bool options_ended = false;
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string& arg = Args[i];
    // An empty argument and a lone "-" are too short to be options, and after "--" even "-x" is an
    // operand.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      result.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const auto rule = std::find_if(Rules.begin(), Rules.end(), [&](const TOptionRule& s) { return s.name == name; });
    if (rule == Rules.end()) throw TUsageError("unknown option '" + name + "'");
    std::string value;
    if (rule->takes_value) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < Args.size()) {
        // The next argument is taken whatever it looks like: a value may start with a dash, and
        // "--" here does not end the options.
        value = Args[++i];
      } else {
        throw TUsageError("option '" + name + "' needs a value");
      }
    } else if (equals != std::string::npos) {
      throw TUsageError("option '" + name + "' takes no value");
    }
    // A repeated option overwrites the earlier value, so the last one wins.
    result.options[name] = value;
  }
  if (result.operands.size() < OperandCount) throw TUsageError("missing file operand");
  if (result.operands.size() > OperandCount)
    throw TUsageError("unexpected operand '" + result.operands[OperandCount] + "'");
  return result;
}

size_t OperandsOf(const std::vector<std::string>& Args, std::span<const TOptionRule> Rules) {
  size_t count = 0;
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string& arg = Args[i];
    // For "a -- b c", i and count are both 1, so 4 - 1 - 1 = 2 more operands make 3.
    if (arg == "--") return count + (Args.size() - i - 1);
    if (arg.size() < 2 || arg[0] != '-') {
      ++count;
      continue;
    }
    const std::string name = arg.substr(0, arg.find('='));
    const bool takes_value =
        std::any_of(Rules.begin(), Rules.end(), [&](const TOptionRule& s) { return s.name == name && s.takes_value; });
    // Skips the value as ParseArguments does; an unknown option is passed over alone.
    if (takes_value && arg.find('=') == std::string::npos) ++i;
  }
  return count;
}

bool WantsHelp(const std::vector<std::string>& Args) {
  for (const std::string& arg : Args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

namespace {

template <typename TNumber>
std::optional<TNumber> parse_number(const TArguments& Args, std::string_view Option, TNumber Low, TNumber High) {
  const auto found = Args.options.find(Option);
  if (found == Args.options.end()) return std::nullopt;
  const std::string& text = found->second;
  TNumber value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end check refuses "12x"; a
  // number too large for TNumber comes back as an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < Low || value > High)
    throw TUsageError("invalid " + std::string(Option) + " '" + text + "' (a whole number from " + std::to_string(Low) +
                      " to " + std::to_string(High) + ")");
  return value;
}

}  // namespace

std::optional<int32_t> ParseNumber(const TArguments& Args, std::string_view Option, int32_t Low, int32_t High) {
  return parse_number(Args, Option, Low, High);
}

std::optional<int64_t> ParseLargeNumber(const TArguments& Args, std::string_view Option, int64_t Low, int64_t High) {
  return parse_number(Args, Option, Low, High);
}

std::optional<host::TColor> ParseColor(const TArguments& Args, std::string_view Option) {
  const auto found = Args.options.find(Option);
  if (found == Args.options.end()) return std::nullopt;
  const std::string& text = found->second;
  // Text without a leading # is refused before ColorOfText sees it.
  const std::optional<host::TColor> color = text.starts_with('#') ? ColorOfText(text) : std::nullopt;
  if (!color) throw TUsageError("invalid " + std::string(Option) + " '" + text + "' (a color as #rrggbb)");
  return color;
}

}  // namespace tool
