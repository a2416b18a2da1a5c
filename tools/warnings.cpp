/*
 * Turns a warning's sender and message into one line of text and counts the lines written.
 * WarningPlace works out the location from the sender's type and the image's frame list,
 * WarningText adapts the wording, and ReportWarning takes both as plain strings. The count is
 * shared by the whole process and nothing here resets it.
 */
#include "tools/warnings.h"

#include <cctype>

#include "gif/format/application_extension.h"
#include "gif/format/extension.h"
#include "gif/format/header.h"

namespace tool {

namespace {

int reported = 0;

// A frame not in the list gets the last index: with three frames listed, "frame 2".
std::string frame_place(const gif::TGIFImage& Image, const gif::TGIFFrame* Frame) {
  const int32_t index = Image.GetImages()->IndexOf(Frame);
  return "frame " + std::to_string(index >= 0 ? index : Image.GetImages()->GetCount() - 1);
}

std::string extension_kind(const gif::TGIFExtension& Extension) {
  // Tested before the type code, because the switch has no case for loops.
  if (dynamic_cast<const gif::TGIFAppExtNSLoop*>(&Extension) != nullptr) return "loop";
  switch (Extension.GetExtensionType()) {
    case gif::bsGraphicControlExtension:
      return "graphic control";
    case gif::bsCommentExtension:
      return "comment";
    case gif::bsPlainTextExtension:
      return "plain text";
    case gif::bsApplicationExtension:
      return "application";
    default:
      return "unknown";
  }
}

}  // namespace

std::string WarningPlace(const gif::TGIFImage& Image, const host::TObject* Sender) {
  const int32_t frames = Image.GetImages()->GetCount();
  // The color map is matched by address, so only the image's own counts as "header"; another one
  // falls through to the last frame below.
  if (dynamic_cast<const gif::TGIFHeader*>(Sender) != nullptr || Sender == Image.GetColorMap()) return "header";
  if (dynamic_cast<const gif::TGIFTrailer*>(Sender) != nullptr) return "trailer";
  if (Sender == Image.GetImages()) return frames > 0 ? "after frame " + std::to_string(frames - 1) : "";
  if (const auto* frame = dynamic_cast<const gif::TGIFFrame*>(Sender)) return frame_place(Image, frame);
  if (const auto* extension = dynamic_cast<const gif::TGIFExtension*>(Sender))
    return extension_kind(*extension) + " extension of " + frame_place(Image, extension->GetFrame());
  return frames > 0 ? "frame " + std::to_string(frames - 1) : "";
}

std::string WarningText(const std::string& Message) {
  std::string text = Message;
  // The second letter tells a word from an abbreviation: "Bad" becomes "bad", "GIF" stays. The
  // casts are needed because isupper and tolower are undefined for negative char values.
  if (text.size() >= 2 && std::isupper(static_cast<unsigned char>(text[0])) &&
      !std::isupper(static_cast<unsigned char>(text[1])))
    text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

void ReportWarning(std::ostream& Err, const std::string& Command, const std::string& File, const std::string& Place,
                   const std::string& Text) {
  Err << "gifsmith " << Command << ": " << File << ": warning: ";
  if (!Place.empty()) Err << Place << ": ";
  Err << Text << '\n';
  ++reported;
}

int ReportedWarnings() { return reported; }

}  // namespace tool
