// The two text-carrying extensions: plain text (a text grid with its lines)
// and comment (free text).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "gif/format/extension.h"
#include "gif/format/sub_blocks.h"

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

// The text of a comment or plain text block. As loaded it is kept as its
// data sub-blocks were (zero bytes and line breaks included), and written
// back byte for byte; the lines are made from it when a caller first asks
// for them. Once a caller changes the lines (or when there was no loaded
// text), the lines are what is written, each ended by CR LF.
class TGIFText {
 public:
  void LoadFromStream(host::TStream& Stream);
  void SaveToStream(host::TStream& Stream) const;
  host::TStrings& GetLines();
  const host::TStrings& GetLines() const;
  // Calls Visit with each line in order, without making the lines of
  // loaded text that no caller has asked for.
  void ForEachLine(const std::function<void(std::string_view Line)>& Visit) const;

 private:
  void MakeLines() const;

  TGIFBlocks FLoaded;  // the chain as loaded
  bool FHasLoaded = false;
  // Made on first use from FLoaded; FLinesMadeAt is their change count then.
  mutable host::TStringList FLines;
  mutable bool FLinesMade = false;
  mutable uint64_t FLinesMadeAt = 0;
};

// Owns its text.
class TGIFTextExtension : public TGIFExtension {
 public:
  HOST_CLASS_NAME(TGIFTextExtension)
  explicit TGIFTextExtension(TGIFFrame* AFrame) : TGIFExtension(AFrame) {}

  void SaveToStream(host::TStream& Stream) override;
  void LoadFromStream(host::TStream& Stream) override;
  TGIFExtensionType GetExtensionType() const override { return bsPlainTextExtension; }

  host::TStrings& GetText() { return FText.GetLines(); }
  const host::TStrings& GetText() const { return FText.GetLines(); }
  const TGIFText& GetTextData() const { return FText; }
  const TGIFPlainTextExtensionRec& GetPlainTextExtension() const { return FPlainTextExtension; }
  TGIFPlainTextExtensionRec& PlainTextExtension() { return FPlainTextExtension; }

 private:
  TGIFText FText;
  TGIFPlainTextExtensionRec FPlainTextExtension;
};

// Owns its text.
class TGIFCommentExtension : public TGIFExtension {
 public:
  HOST_CLASS_NAME(TGIFCommentExtension)
  explicit TGIFCommentExtension(TGIFFrame* AFrame) : TGIFExtension(AFrame) {}

  void SaveToStream(host::TStream& Stream) override;
  void LoadFromStream(host::TStream& Stream) override;
  TGIFExtensionType GetExtensionType() const override { return bsCommentExtension; }

  host::TStrings& GetText() { return FText.GetLines(); }
  const host::TStrings& GetText() const { return FText.GetLines(); }
  const TGIFText& GetTextData() const { return FText; }

 private:
  TGIFText FText;
};

extern const TGIFExtensionClassOf<TGIFTextExtension> TGIFTextExtensionClass;
extern const TGIFExtensionClassOf<TGIFCommentExtension> TGIFCommentExtensionClass;

}  // namespace gif
