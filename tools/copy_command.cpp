// gifsmith copy: load a GIF file and save it again.
#include "tools/document_io.h"
#include "tools/subcommand.h"
#include "tools/warnings.h"

namespace tool {

namespace {

// IN is decoded into a document object and encoded again, so OUT holds what the document keeps
// rather than a byte copy of IN. Failures leave as exceptions, and warnings do not change the
// status returned here.
int run_copy(const std::vector<std::string>& Args, std::ostream&, std::ostream& Err) {
  const TArguments args = ParseArguments(Args, {}, 2);
  const std::string& in = args.operands[0];
  const std::string& out = args.operands[1];
  // Runs before the load, so an OUT that is IN under another name, such as a symlink to it, is
  // refused while both are untouched.
  CheckOperands(out, {in});
  const TRepeatReport repeats(Err);
  gif::TGIFImage image;
  ReportWarnings(Err, "copy", DisplayName(in), LoadDocument(in, image));
  TWarningList saving;
  // Passing in as the source lets a pixel past its color table be reported against IN and the
  // frame there instead of OUT.
  SaveDocument(image, out, in, &saving);
  // Not reached when the save throws; the warnings collected in saving are then dropped.
  ReportWarnings(Err, "copy", DisplayName(out, true), saving);
  return kExitSuccess;
}

}  // namespace

// A const at namespace scope is local to its file unless declared extern.
extern const TSubcommand CopyCommand{"copy", "load a GIF file and save it as another",
                                     "usage: gifsmith [--strict] copy IN OUT\n"
                                     "\n"
                                     "Loads IN and saves the document as OUT; either may be '-' (standard input,\n"
                                     "standard output). Warnings found while loading go to standard error\n"
                                     "('gifsmith copy: IN: warning: frame 3: premature end of data') and do not\n"
                                     "stop the copy; with --strict the exit status is then 3. Pixels past their\n"
                                     "color table cannot be written: the copy fails, naming IN and the frame.\n"
                                     "OUT is replaced only when it has been written completely (keeping its\n"
                                     "mode; a symlink stays a link, a FIFO or device is written in place); on\n"
                                     "failure it is left as it was. OUT may not be IN itself.\n"
                                     "\n"
                                     "options:\n"
                                     "  --strict    exit with status 3 after any warning\n"
                                     "  -h, --help  show this help\n",
                                     run_copy};

}  // namespace tool
