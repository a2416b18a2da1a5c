// The two text-carrying extensions: plain text (a text grid with its lines)
// and comment (free text).
#pragma once

#include <cstdint>

#include "gif/format/extension.h"

namespace gif {

// The plain text block header after the lead-in, field by field; the file
// form is 13 bytes.
struct TGIFPlainTextExtensionRec {
  uint8_t BlockSize = 12;
  uint16_t Left = 0;
  uint16_t Top = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t CellWidth = 0;
  uint8_t CellHeight = 0;
  uint8_t TextFGColorIndex = 0;
  uint8_t TextBGColorIndex = 0;

  static constexpr int32_t kFileSize = 13;
  void Decode(const uint8_t (&Bytes)[kFileSize]);
  void Encode(uint8_t (&Bytes)[kFileSize]) const;
};

// Owns its text lines.
class TGIFTextExtension : public TGIFExtension {
 public:
  HOST_CLASS_NAME(TGIFTextExtension)
  explicit TGIFTextExtension(TGIFFrame* AFrame) : TGIFExtension(AFrame) {}

  void SaveToStream(host::TStream& Stream) override;
  void LoadFromStream(host::TStream& Stream) override;
  TGIFExtensionType GetExtensionType() const override { return bsPlainTextExtension; }

  host::TStrings& GetText() { return FText; }
  const host::TStrings& GetText() const { return FText; }
  const TGIFPlainTextExtensionRec& GetPlainTextExtension() const { return FPlainTextExtension; }
  TGIFPlainTextExtensionRec& PlainTextExtension() { return FPlainTextExtension; }

 private:
  host::TStringList FText;
  TGIFPlainTextExtensionRec FPlainTextExtension;
};

// Owns its text lines.
class TGIFCommentExtension : public TGIFExtension {
 public:
  HOST_CLASS_NAME(TGIFCommentExtension)
  explicit TGIFCommentExtension(TGIFFrame* AFrame) : TGIFExtension(AFrame) {}

  void SaveToStream(host::TStream& Stream) override;
  void LoadFromStream(host::TStream& Stream) override;
  TGIFExtensionType GetExtensionType() const override { return bsCommentExtension; }

  host::TStrings& GetText() { return FText; }
  const host::TStrings& GetText() const { return FText; }

 private:
  host::TStringList FText;
};

extern const TGIFExtensionClassOf<TGIFTextExtension> TGIFTextExtensionClass;
extern const TGIFExtensionClassOf<TGIFCommentExtension> TGIFCommentExtensionClass;

}  // namespace gif
