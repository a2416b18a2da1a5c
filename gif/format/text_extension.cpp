/*
 * Loads and saves the plain text and comment extensions. Each calls its base class first and its
 * TGIFText last, with the fixed header of plain text in between, so both directions keep one
 * order. TGIFText holds the loaded chain beside a list of lines made from it on demand, and a
 * change count decides which of the two is written.
 */
#include "gif/format/text_extension.h"

#include "gif/format/byte_io.h"
#include "gif/format/internal/gif_stream.h"
#include "platform/internal/byte_order.h"

namespace gif {

using namespace host;

constinit const TGIFExtensionClassOf<TGIFTextExtension> TGIFTextExtensionClass{"TGIFTextExtension"};
constinit const TGIFExtensionClassOf<TGIFCommentExtension> TGIFCommentExtensionClass{"TGIFCommentExtension"};

// Fields are read by byte offset, so struct padding plays no part; 16-bit values are
// little-endian: 0x2C 0x01 at offset 1 gives Left = 300.
void TGIFPlainTextExtensionRec::Decode(const uint8_t (&Bytes)[kFileSize]) {
  BlockSize = Bytes[0];
  Left = get_le16(Bytes + 1);
  Top = get_le16(Bytes + 3);
  Width = get_le16(Bytes + 5);
  Height = get_le16(Bytes + 7);
  CellWidth = Bytes[9];
  CellHeight = Bytes[10];
  TextFGColorIndex = Bytes[11];
  TextBGColorIndex = Bytes[12];
}

void TGIFPlainTextExtensionRec::Encode(uint8_t (&Bytes)[kFileSize]) const {
  Bytes[0] = BlockSize;
  put_le16(Bytes + 1, Left);
  put_le16(Bytes + 3, Top);
  put_le16(Bytes + 5, Width);
  put_le16(Bytes + 7, Height);
  Bytes[9] = CellWidth;
  Bytes[10] = CellHeight;
  Bytes[11] = TextFGColorIndex;
  Bytes[12] = TextBGColorIndex;
}

// TGIFText

void TGIFText::LoadFromStream(TStream& Stream) {
  FLines.Clear();
  FLinesMade = false;
  ReadBlocks(Stream, FLoaded);
  FHasLoaded = true;
}

void TGIFText::SaveToStream(TStream& Stream) const {
  // An unchanged count means the lines were not edited since MakeLines, so merely reading them
  // keeps the loaded bytes.
  if (FHasLoaded && (!FLinesMade || FLines.GetChangeCount() == FLinesMadeAt))
    WriteBlocks(Stream, FLoaded);
  else
    WriteStrings(Stream, FLines);
}

TStrings& TGIFText::GetLines() {
  MakeLines();
  return FLines;
}

const TStrings& TGIFText::GetLines() const {
  MakeLines();
  return FLines;
}

void TGIFText::ForEachLine(const std::function<void(std::string_view Line)>& Visit) const {
  if (FHasLoaded && !FLinesMade) {
    // One splitter takes the whole chain, since a line may run across a sub-block border.
    TLineSplitter splitter(Visit);
    for (const TGIFBlock block : FLoaded) splitter.Feed(block.GetData(), block.GetSize());
    splitter.Finish();
    return;
  }
  FLines.ForEachLine([&](std::string_view Line) {
    Visit(Line);
    return true;
  });
}

void TGIFText::MakeLines() const {
  if (!FHasLoaded || FLinesMade) return;
  FLines.Clear();
  ForEachLine([&](std::string_view Line) { FLines.Add(Line); });
  // Set only after the loop: ForEachLine reads FLoaded while this is false, and would otherwise
  // walk FLines while it is being filled.
  FLinesMade = true;
  // Taken last, so that the Clear and Add calls above do not pass for edits.
  FLinesMadeAt = FLines.GetChangeCount();
}

// TGIFTextExtension

void TGIFTextExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  uint8_t header[TGIFPlainTextExtensionRec::kFileSize];
  FPlainTextExtension.Encode(header);
  Stream.WriteBuffer(header, TGIFPlainTextExtensionRec::kFileSize);
  FText.SaveToStream(Stream);
}

void TGIFTextExtension::LoadFromStream(TStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  uint8_t header[TGIFPlainTextExtensionRec::kFileSize];
  ReadCheck(Stream, header, TGIFPlainTextExtensionRec::kFileSize);
  FPlainTextExtension.Decode(header);
  FText.LoadFromStream(Stream);
}

// TGIFCommentExtension

void TGIFCommentExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  FText.SaveToStream(Stream);
}

void TGIFCommentExtension::LoadFromStream(TStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  FText.LoadFromStream(Stream);
}

}  // namespace gif
