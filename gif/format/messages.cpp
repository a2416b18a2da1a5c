#include "gif/format/messages.h"

#include <array>

namespace gif {

namespace {

constexpr std::array<const char*, msgCount> default_texts = {
    "Premature end of data",
    "Color table overflow",
    "Invalid color index",
    "Invalid color index - color map expanded",
    "Cannot save empty GIF",
    "Invalid GIF signature",
    "Invalid number of colors specified in Screen Descriptor",
    "Invalid stream operation",
    "Invalid number of colors specified in Image Descriptor",
    "Unknown extension type",
    "Invalid extension introducer",
    "Failed to allocate memory for GIF DIB",
    "Decoder bit buffer under-run",
    "Circular decoder table entry",
    "Invalid Image trailer",
    "Internal error: Extension Instance does not match Extension Label",
    "Unsupported Application Extension block size",
    "Unknown GIF block type",
    "Object type not supported for operation",
    "Invalid GIF data",
    "Invalid image size",
    "Image exceeds Logical Screen size",
    "No global or local color table defined",
    "Invalid pixel coordinates",
    "Unsupported PixelFormat",
    "Invalid image dimensions",
    "Image has no DIB",
    "Color not in color table",
    "Color table is empty",
    "Image is empty",
    "Frame contains multiple Graphic Control Extension blocks",
    "Missing, invalid or empty palette",
    "GIF Image",
    "Loading",
    "Saving",
    "Converting",
    "Rendering",
    "Copying",
    "Optimizing",
    "Out of system resources",
    "Scan line index out of range",
    "Bitmap image is not valid",
    "Image exceeds the size limit",
};

std::array<std::string, msgCount>& current_texts() {
  static std::array<std::string, msgCount> texts = [] {
    std::array<std::string, msgCount> t;
    for (size_t i = 0; i < msgCount; ++i) t[i] = default_texts[i];
    return t;
  }();
  return texts;
}

}  // namespace

TResourceString::operator std::string() const { return current_texts().at(Id); }

const char* DefaultMessageText(TResourceString Message) { return default_texts.at(Message.Id); }

void SetMessageText(TResourceString Message, std::string Text) {
  current_texts().at(Message.Id) = std::move(Text);
}

void ResetMessageTexts() {
  for (size_t i = 0; i < msgCount; ++i) current_texts()[i] = default_texts[i];
}

}  // namespace gif
