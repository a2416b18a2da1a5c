// The tool's subcommands: their table entry, their command-line parsing and
// the exit codes they return.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handles.h"

namespace tool {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;   // the work failed (a file missing, unreadable or not written)
inline constexpr int kExitUsage = 2;     // the command line is wrong
inline constexpr int kExitWarnings = 3;  // the work was done, with warnings, under --strict

// A command line that cannot be run: the tool prints the message and a hint
// to the help, and exits with kExitUsage.
class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The work of a subcommand failed: the tool prints the message and exits
// with kExitFailure. Library and host exceptions are treated the same way.
class TToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One entry of the subcommand table. Run receives the arguments after the
// subcommand's name (never a help request or --strict, which the tool
// answers itself), writes its results to Out and returns the exit code; it
// reports failures by throwing, before anything is written to Out. A
// subcommand reads its files with ReadInputFile or LoadDocument and writes
// them with SaveDocument or WriteOutputFile (document_io.h), so "-" works
// for each, checks them with CheckOperands, and reports warnings with
// ReportWarning (warnings.h), which --strict counts.
struct TSubcommand {
  const char* name;
  const char* summary;  // one line for the tool's help
  const char* help;     // the subcommand's help: usage line, description, options
  int (*run)(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);
};

// An option a subcommand accepts: "--name" alone, or "--name VALUE" and
// "--name=VALUE" when it takes a value.
struct TOptionRule {
  std::string_view name;  // with the leading dashes
  bool takes_value = false;
};

// A subcommand's command line, split into options and operands.
struct TArguments {
  std::map<std::string, std::string, std::less<>> options;  // name to value ("" for a flag)
  std::vector<std::string> operands;

  bool Has(std::string_view Name) const { return options.find(Name) != options.end(); }
};

// Splits Args by Rules. "--" ends the options; "-" alone is an operand.
// An unknown option, a missing value or a value given to a flag throws
// TUsageError; so does an operand count other than OperandCount.
TArguments ParseArguments(const std::vector<std::string>& Args, std::span<const TOptionRule> Rules,
                          size_t OperandCount);

// The number of operands in Args, counted as ParseArguments splits them by
// Rules, for subcommands that take any number of them.
size_t OperandsOf(const std::vector<std::string>& Args, std::span<const TOptionRule> Rules);

// True when Args asks for help ("--help" or "-h" before any "--").
bool WantsHelp(const std::vector<std::string>& Args);

// The value of Option as a whole number from Low to High; none when the
// option is absent. Any other value throws TUsageError.
std::optional<int32_t> ParseNumber(const TArguments& Args, std::string_view Option, int32_t Low, int32_t High);
// The same for a number of 64 bits.
std::optional<int64_t> ParseLargeNumber(const TArguments& Args, std::string_view Option, int64_t Low, int64_t High);
// The value of Option as a color written #rrggbb; none when the option is
// absent. Any other value throws TUsageError. (ParseBackground in
// color_names.h reads a canvas color, which may also be named.)
std::optional<host::TColor> ParseColor(const TArguments& Args, std::string_view Option);

}  // namespace tool
