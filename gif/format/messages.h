// The message table: every text the library raises, reports or shows.
// Each identifier reads its current text when converted to a string, so a
// translation installed with SetMessageText takes effect for later reports.
#pragma once

#include <cstdint>
#include <string>

namespace gif {

struct TResourceString {
  uint16_t Id;
  operator std::string() const;  // the current text
  std::string Text() const { return *this; }
};

// Identifiers in table order; the default texts are in messages.cpp.
enum TMessageId : uint16_t {
  msgOutOfData,
  msgTooManyColors,
  msgBadColorIndex,
  msgBadColorIndexFixed,
  msgGIFErrorSaveEmpty,
  msgBadSignature,
  msgScreenBadColorSize,
  msgInvalidStream,
  msgImageBadColorSize,
  msgUnknownExtension,
  msgBadExtensionLabel,
  msgOutOfMemDIB,
  msgDecodeTooFewBits,
  msgDecodeCircular,
  msgBadTrailer,
  msgBadExtensionInstance,
  msgBadBlockSize,
  msgBadBlock,
  msgUnsupportedClass,
  msgInvalidData,
  msgBadSize,
  msgScreenSizeExceeded,
  msgNoColorTable,
  msgBadPixelCoordinates,
  msgInvalidPixelFormat,
  msgBadDimension,
  msgNoDIB,
  msgInvalidColor,
  msgEmptyColorMap,
  msgEmptyImage,
  msgMultipleGCE,
  msgNoPalette,
  msgGIFImageFile,
  msgProgressLoading,
  msgProgressSaving,
  msgProgressConverting,
  msgProgressRendering,
  msgProgressCopying,
  msgProgressOptimizing,
  msgOutOfResources,
  msgScanLine,
  msgInvalidBitmap,
  msgImageTooLarge,
  msgCount
};

inline constexpr TResourceString sOutOfData{msgOutOfData};
inline constexpr TResourceString sTooManyColors{msgTooManyColors};
inline constexpr TResourceString sBadColorIndex{msgBadColorIndex};
inline constexpr TResourceString sBadColorIndexFixed{msgBadColorIndexFixed};
inline constexpr TResourceString sGIFErrorSaveEmpty{msgGIFErrorSaveEmpty};
inline constexpr TResourceString sBadSignature{msgBadSignature};
inline constexpr TResourceString sScreenBadColorSize{msgScreenBadColorSize};
inline constexpr TResourceString sInvalidStream{msgInvalidStream};
inline constexpr TResourceString sImageBadColorSize{msgImageBadColorSize};
inline constexpr TResourceString sUnknownExtension{msgUnknownExtension};
inline constexpr TResourceString sBadExtensionLabel{msgBadExtensionLabel};
inline constexpr TResourceString sOutOfMemDIB{msgOutOfMemDIB};
inline constexpr TResourceString sDecodeTooFewBits{msgDecodeTooFewBits};
inline constexpr TResourceString sDecodeCircular{msgDecodeCircular};
inline constexpr TResourceString sBadTrailer{msgBadTrailer};
inline constexpr TResourceString sBadExtensionInstance{msgBadExtensionInstance};
inline constexpr TResourceString sBadBlockSize{msgBadBlockSize};
inline constexpr TResourceString sBadBlock{msgBadBlock};
inline constexpr TResourceString sUnsupportedClass{msgUnsupportedClass};
inline constexpr TResourceString sInvalidData{msgInvalidData};
inline constexpr TResourceString sBadSize{msgBadSize};
inline constexpr TResourceString sScreenSizeExceeded{msgScreenSizeExceeded};
inline constexpr TResourceString sNoColorTable{msgNoColorTable};
inline constexpr TResourceString sBadPixelCoordinates{msgBadPixelCoordinates};
inline constexpr TResourceString sInvalidPixelFormat{msgInvalidPixelFormat};
inline constexpr TResourceString sBadDimension{msgBadDimension};
inline constexpr TResourceString sNoDIB{msgNoDIB};
inline constexpr TResourceString sInvalidColor{msgInvalidColor};
inline constexpr TResourceString sEmptyColorMap{msgEmptyColorMap};
inline constexpr TResourceString sEmptyImage{msgEmptyImage};
inline constexpr TResourceString sMultipleGCE{msgMultipleGCE};
inline constexpr TResourceString sNoPalette{msgNoPalette};
inline constexpr TResourceString sGIFImageFile{msgGIFImageFile};
inline constexpr TResourceString sProgressLoading{msgProgressLoading};
inline constexpr TResourceString sProgressSaving{msgProgressSaving};
inline constexpr TResourceString sProgressConverting{msgProgressConverting};
inline constexpr TResourceString sProgressRendering{msgProgressRendering};
inline constexpr TResourceString sProgressCopying{msgProgressCopying};
inline constexpr TResourceString sProgressOptimizing{msgProgressOptimizing};
inline constexpr TResourceString SOutOfResources{msgOutOfResources};
inline constexpr TResourceString SScanLine{msgScanLine};
inline constexpr TResourceString SInvalidBitmap{msgInvalidBitmap};
inline constexpr TResourceString sImageTooLarge{msgImageTooLarge};

// The default text of an identifier, whatever translation is installed.
const char* DefaultMessageText(TResourceString Message);
// Replaces the current text of one identifier (a translation).
void SetMessageText(TResourceString Message, std::string Text);
// Restores every default text.
void ResetMessageTexts();

}  // namespace gif
