// gifsmith info: what a GIF file holds.
#include <optional>

#include "tools/document_info.h"
#include "tools/document_io.h"
#include "tools/subcommand.h"
#include "tools/warnings.h"

namespace tool {

namespace {

constexpr TOptionRule kInfoOptions[] = {{"--json"}};

// Describes the operands one after another in the order given, holding one loaded document at a
// time. The returned status covers the whole run: one failed file among several makes it
// kExitFailure, even when later files are described.
int run_info(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  // The operands are counted first because the command takes one or more files, while
  // ParseArguments is given a count. Both calls must use the same option table, or they could
  // disagree about which arguments are operands.
  const size_t operands = OperandsOf(Args, kInfoOptions);
  if (operands == 0) throw TUsageError("missing file operand");
  const TArguments args = ParseArguments(Args, kInfoOptions, operands);
  CheckOperands("-", args.operands);
  int status = kExitSuccess;
  for (const std::string& file_name : args.operands) {
    // Each file is described once everything about it is known, so that a
    // failure leaves no half description; the next file is described all
    // the same.
    std::optional<TDocumentInfo> described;
    // Only reading, loading and describing are inside the try. An exception from the writers below
    // therefore ends the run instead of being counted as a failure of this file.
    try {
      // The file and its document go once described.
      described = [&] {
        // The bytes are read once and serve both the loader and the description, since standard
        // input can't be read a second time.
        const std::vector<uint8_t> bytes = ReadInputFile(file_name);
        gif::TGIFImage image;
        const TWarningList warnings = LoadDocument(file_name, bytes, image);
        // Warnings go to Err before the description is made, so they are still shown if
        // DescribeDocument throws. The same records are passed on below to become part of the
        // description.
        ReportWarnings(Err, "info", DisplayName(file_name), warnings);
        ReportRepeats(Err);
        return DescribeDocument(image, bytes, warnings.Records());
      }();
    } catch (const TToolError& e) {
      // With a single operand the error is left to the caller, and no message is printed here.
      // With several, it is printed here and the loop goes on: if the second of three files fails,
      // the first and third are still written to Out, and the run returns kExitFailure.
      if (args.operands.size() == 1) throw;
      Err << "gifsmith info: " << e.what() << '\n';
      status = kExitFailure;
      // Skips the writers, which dereference described; it is still empty after a failure.
      continue;
    }
    // WriteInfoJson isn't given the file name, and a failed file writes nothing to Out. Objects
    // therefore can't be matched to operands by position once a file has failed: operands a, b, c
    // with b failing give two objects, the second for c.
    if (args.Has("--json"))
      WriteInfoJson(*described, Out);
    else
      WriteInfoSummary(*described, DisplayName(file_name), Out);
  }
  // Warnings leave status alone, so a run with warnings but no failed file returns kExitSuccess
  // from here, with or without --strict.
  return status;
}

}  // namespace

// A const object at namespace scope has internal linkage by default; extern makes this one visible
// to other source files. run_info is in the unnamed namespace, so they reach it through this
// object. The help text repeats facts that code elsewhere decides, such as the JSON keys and the
// four warnings of a kind, and has to be changed along with them.
extern const TSubcommand InfoCommand{"info", "describe the header, frames, extensions and warnings of a GIF file",
                                     "usage: gifsmith [--strict] info [--json] FILE...\n"
                                     "\n"
                                     "Loads each FILE and describes it under a heading of its own: the version\n"
                                     "it declares, the logical screen, the file size, the global color table,\n"
                                     "the loop count of the first loop extension and the total of the frames'\n"
                                     "delays, and for each frame (numbered from 0) its position, size, color\n"
                                     "table, graphic control (disposal none, keep, background, previous or\n"
                                     "undefined N), extensions and a fingerprint of its pixels, then the\n"
                                     "warnings found while loading. FILE may be '-' (standard input). Warnings\n"
                                     "also go to standard error ('gifsmith info: FILE: warning: frame 3:\n"
                                     "premature end of data'), four of a kind and then one line with the\n"
                                     "number of the others; with --strict the exit status is then 3. A file\n"
                                     "the library rejects is an error (exit 1); the other files are still\n"
                                     "described.\n"
                                     "\n"
                                     "options:\n"
                                     "  --json      print one JSON object per file, one a line, instead:\n"
                                     "              {version, loops (null without a loop extension),\n"
                                     "               delay_total_cs, file_bytes,\n"
                                     "               width, height, background_index, aspect, global_colors,\n"
                                     "               frames: [{left, top, width, height, interlaced, local_colors,\n"
                                     "                         gce, extensions, pixels_fnv1a64}],\n"
                                     "               warnings: [{sender, message, where[, more]}]}\n"
                                     "              Colors are \"#rrggbb\"; gce is null or {delay, disposal,\n"
                                     "              transparent, transparent_index, user_input}; each extension\n"
                                     "              has a type (gce, comment, text, loop, application, unknown)\n"
                                     "              and its details (text; ident, loops, buffer_size; ident and\n"
                                     "              bytes; label and bytes), bytes being the number of data\n"
                                     "              bytes in the block's sub-blocks; pixels_fnv1a64 is the 64-bit\n"
                                     "              FNV-1a hash of the frame's color indices in row order, or\n"
                                     "              null for a frame without pixels. Warnings of one kind\n"
                                     "              (one text at one kind of place, its numbers read as\n"
                                     "              N: frame 3 and frame 12 are frame N) are listed four\n"
                                     "              times, then once with where the kind (\"frame N\")\n"
                                     "              and more the number of the others.\n"
                                     "  --strict    exit with status 3 after any warning\n"
                                     "  -h, --help  show this help\n",
                                     run_info};

}  // namespace tool
