// The message table: every text the library throws, reports or shows.
// Each identifier reads its current text when converted to a string, so a
// translation installed with SetMessageText takes effect for later reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace gif {

// The one list of the table: each identifier with its default text, in table
// order. The identifiers' enumeration, their constants and the default texts
// in messages.cpp are all made from it, so no identifier can lack a text.
// Identifiers of the host's own messages begin with S.
#define GIFSMITH_MESSAGE_TABLE(MESSAGE)                                                               \
  MESSAGE(sOutOfData, "Premature end of data")                                                        \
  MESSAGE(sTooManyColors, "Color table overflow")                                                     \
  MESSAGE(sBadColorIndex, "Invalid color index")                                                      \
  MESSAGE(sBadColorIndexFixed, "Invalid color index - color map expanded")                            \
  MESSAGE(sGIFErrorSaveEmpty, "Cannot save empty GIF")                                                \
  MESSAGE(sBadSignature, "Invalid GIF signature")                                                     \
  MESSAGE(sScreenBadColorSize, "Invalid number of colors specified in Screen Descriptor")             \
  MESSAGE(sInvalidStream, "Invalid stream operation")                                                 \
  MESSAGE(sImageBadColorSize, "Invalid number of colors specified in Image Descriptor")               \
  MESSAGE(sUnknownExtension, "Unknown extension type")                                                \
  MESSAGE(sBadExtensionLabel, "Invalid extension introducer")                                         \
  MESSAGE(sOutOfMemDIB, "Failed to allocate memory for GIF DIB")                                      \
  MESSAGE(sDecodeTooFewBits, "Decoder bit buffer under-run")                                          \
  MESSAGE(sDecodeCircular, "Circular decoder table entry")                                            \
  MESSAGE(sBadTrailer, "Invalid Image trailer")                                                       \
  MESSAGE(sBadExtensionInstance, "Internal error: Extension Instance does not match Extension Label") \
  MESSAGE(sBadBlockSize, "Unsupported Application Extension block size")                              \
  MESSAGE(sBadBlock, "Unknown GIF block type")                                                        \
  MESSAGE(sUnsupportedClass, "Object type not supported for operation")                               \
  MESSAGE(sInvalidData, "Invalid GIF data")                                                           \
  MESSAGE(sBadSize, "Invalid image size")                                                             \
  MESSAGE(sScreenSizeExceeded, "Image exceeds Logical Screen size")                                   \
  MESSAGE(sNoColorTable, "No global or local color table defined")                                    \
  MESSAGE(sBadPixelCoordinates, "Invalid pixel coordinates")                                          \
  MESSAGE(sInvalidPixelFormat, "Unsupported PixelFormat")                                             \
  MESSAGE(sBadDimension, "Invalid image dimensions")                                                  \
  MESSAGE(sNoDIB, "Image has no DIB")                                                                 \
  MESSAGE(sInvalidColor, "Color not in color table")                                                  \
  MESSAGE(sEmptyColorMap, "Color table is empty")                                                     \
  MESSAGE(sEmptyImage, "Image is empty")                                                              \
  MESSAGE(sMultipleGCE, "Frame contains multiple Graphic Control Extension blocks")                   \
  MESSAGE(sNoPalette, "Missing, invalid or empty palette")                                            \
  MESSAGE(sGIFImageFile, "GIF Image")                                                                 \
  MESSAGE(sProgressLoading, "Loading")                                                                \
  MESSAGE(sProgressSaving, "Saving")                                                                  \
  MESSAGE(sProgressConverting, "Converting")                                                          \
  MESSAGE(sProgressRendering, "Rendering")                                                            \
  MESSAGE(sProgressCopying, "Copying")                                                                \
  MESSAGE(sProgressOptimizing, "Optimizing")                                                          \
  MESSAGE(SOutOfResources, "Out of system resources")                                                 \
  MESSAGE(SScanLine, "Scan line index out of range")                                                  \
  MESSAGE(SInvalidBitmap, "Bitmap image is not valid")                                                \
  MESSAGE(sImageTooLarge, "Image exceeds the size limit")                                             \
  MESSAGE(sPassTooLarge, "Animation pass exceeds the composed pixel limit")                           \
  MESSAGE(sPixelBeyondColorTable, "Pixel index beyond color table")                                   \
  MESSAGE(sControlWithoutImage, "Graphic Control Extension without an image is not saved")            \
  MESSAGE(sItemOfOtherImage, "Item belongs to another GIF image")                                     \
  MESSAGE(sRendererWithoutImage, "The renderer's GIF image no longer exists")                         \
  MESSAGE(sNoFrameLeft, "No frame would be left")                                                     \
  MESSAGE(sFrameNotKept, "A frame of the edited animation would not show its picture")                \
  MESSAGE(sCropOutsideScreen, "Crop area reaches past the logical screen")                            \
  MESSAGE(sCropNotKept, "A frame of the cropped animation would not show the crop of its picture")    \
  MESSAGE(sResizeNotKept, "A frame of the resized animation would not show its resized picture")      \
  MESSAGE(sDisposalChangesFrame, "The disposal would change what a frame shows")

// The identifiers in table order, named like their constants below.
enum class TMessageId : uint16_t {
#define GIFSMITH_MESSAGE_ID(Name, Text) Name,
  GIFSMITH_MESSAGE_TABLE(GIFSMITH_MESSAGE_ID)
#undef GIFSMITH_MESSAGE_ID
};

// The number of entries in the table.
#define GIFSMITH_MESSAGE_ONE(Name, Text) +1
inline constexpr std::size_t MessageCount = 0 GIFSMITH_MESSAGE_TABLE(GIFSMITH_MESSAGE_ONE);
#undef GIFSMITH_MESSAGE_ONE

// An entry of the table. Converting it to a string gives the entry's current
// text as the table holds it, not a copy, so passing it on costs nothing
// (whoever keeps the text copies it: SetMessageText changes that string);
// comparing two compares identifiers, whatever the texts are.
struct TResourceString {
  TMessageId Id;
  operator const std::string&() const;
  std::string Text() const { return *this; }
  friend bool operator==(TResourceString, TResourceString) = default;
};

#define GIFSMITH_MESSAGE_CONSTANT(Name, Text) inline constexpr TResourceString Name{TMessageId::Name};
GIFSMITH_MESSAGE_TABLE(GIFSMITH_MESSAGE_CONSTANT)
#undef GIFSMITH_MESSAGE_CONSTANT

// A text on its way to a warning handler or an exception, with the entry it
// was read from. Made from an entry it takes that entry's current text at
// once; made from plain text (a caller's own message) it has no entry.
class TGIFMessage {
 public:
  // Implicit, so that Error and every Warning take an identifier or a text.
  TGIFMessage(TResourceString Message) : FId(Message), FText(Message) {}
  TGIFMessage(std::string Text) : FText(std::move(Text)) {}
  TGIFMessage(const char* Text) : FText(Text) {}

  // The entry the text was read from; std::nullopt for plain text.
  std::optional<TResourceString> GetId() const { return FId; }
  const std::string& GetText() const { return FText; }

 private:
  std::optional<TResourceString> FId;
  std::string FText;
};

// The default text of an identifier, whatever translation is installed.
const char* DefaultMessageText(TResourceString Message);
// Replaces the current text of one identifier (a translation).
void SetMessageText(TResourceString Message, std::string Text);
// Restores every default text.
void ResetMessageTexts();

}  // namespace gif
