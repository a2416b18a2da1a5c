// gifsmith info: what a GIF file holds.
#include <sstream>

#include "tools/document_info.h"
#include "tools/document_io.h"
#include "tools/subcommand.h"

namespace tool {

namespace {

constexpr TOptionRule info_options[] = {{"--json"}};

int run_info(const std::vector<std::string>& Args, std::ostream& Out, std::ostream&) {
  const TArguments args = ParseArguments(Args, info_options, 1);
  const std::string& file_name = args.Operands[0];
  gif::TGIFImage image;
  std::vector<TWarningRecord> warnings = LoadDocument(file_name, image);
  const TDocumentInfo info = DescribeDocument(image, std::move(warnings));
  // Written in one piece once everything is known, so that a failure leaves
  // standard output empty.
  std::ostringstream text;
  if (args.Has("--json")) {
    WriteInfoJson(info, text);
  } else {
    WriteInfoSummary(info, file_name, text);
  }
  Out << text.str();
  return ExitSuccess;
}

}  // namespace

extern const TSubcommand InfoCommand{"info", "describe the header, frames, extensions and warnings of a GIF file",
                                     "usage: gifsmith info [--json] FILE\n"
                                     "\n"
                                     "Loads FILE and describes it: the logical screen, the global color table,\n"
                                     "and for each frame its position, size, color table, graphic control,\n"
                                     "extensions and a fingerprint of its pixels, then the warnings the library\n"
                                     "reported while loading. A file the library rejects is an error (exit 1).\n"
                                     "\n"
                                     "options:\n"
                                     "  --json      print one JSON object instead of the summary:\n"
                                     "              {width, height, background_index, aspect, global_colors,\n"
                                     "               frames: [{left, top, width, height, interlaced, local_colors,\n"
                                     "                         gce, extensions, pixels_fnv1a64}],\n"
                                     "               warnings: [{sender, message}]}\n"
                                     "              Colors are \"#rrggbb\"; gce is null or {delay, disposal,\n"
                                     "              transparent, transparent_index, user_input}; each extension\n"
                                     "              has a type (gce, comment, text, loop, application, unknown)\n"
                                     "              and its details (text; ident, loops, buffer_size; ident and\n"
                                     "              bytes; label and bytes), bytes being the number of data\n"
                                     "              bytes in the block's sub-blocks; pixels_fnv1a64 is the 64-bit\n"
                                     "              FNV-1a hash of the frame's color indices in row order, or\n"
                                     "              null for a frame without pixels.\n"
                                     "  -h, --help  show this help\n",
                                     run_info};

}  // namespace tool
