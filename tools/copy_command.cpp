// gifsmith copy: load a GIF file and save it again.
#include "tools/document_io.h"
#include "tools/subcommand.h"

namespace tool {

namespace {

int run_copy(const std::vector<std::string>& Args, std::ostream&, std::ostream& Err) {
  const TArguments args = ParseArguments(Args, {}, 2);
  gif::TGIFImage image;
  for (const TWarningRecord& warning : LoadDocument(args.Operands[0], image))
    Err << "gifsmith: " << args.Operands[0] << ": warning: " << warning.Sender << ": " << warning.Message << '\n';
  SaveDocument(image, args.Operands[1]);
  return ExitSuccess;
}

}  // namespace

extern const TSubcommand CopyCommand{"copy", "load a GIF file and save it as another",
                                     "usage: gifsmith copy IN OUT\n"
                                     "\n"
                                     "Loads IN and saves the document as OUT. Warnings found while loading are\n"
                                     "reported on standard error and do not stop the copy. OUT is replaced only\n"
                                     "when it has been written completely; on failure it is left as it was.\n"
                                     "\n"
                                     "options:\n"
                                     "  -h, --help  show this help\n",
                                     run_copy};

}  // namespace tool
