/*
 * Reads and writes the start of a GIF file and its one-byte trailer. Loading checks the signature,
 * decodes the screen descriptor and lets its packed byte decide whether a global color table
 * follows. Saving first has Prepare rebuild that byte from the color map, then writes signature
 * and version, descriptor and, if flagged, the table. Map and descriptor are separate state, so
 * PackedFields can lag behind the map until Prepare runs.
 */
#include "gif/format/header.h"

#include <cctype>
#include <cstring>

#include "gif/format/byte_io.h"
#include "gif/format/document.h"
#include "gif/format/error.h"
#include "platform/internal/byte_order.h"

namespace gif {

using namespace host;

// The two-byte fields are little-endian in the file: bytes 0x40 0x01 give a width of 320.
void TLogicalScreenDescriptor::Decode(const uint8_t (&Bytes)[kFileSize]) {
  ScreenWidth = get_le16(Bytes);
  ScreenHeight = get_le16(Bytes + 2);
  PackedFields = Bytes[4];
  BackgroundColorIndex = Bytes[5];
  AspectRatio = Bytes[6];
}

void TLogicalScreenDescriptor::Encode(uint8_t (&Bytes)[kFileSize]) const {
  put_le16(Bytes, ScreenWidth);
  put_le16(Bytes + 2, ScreenHeight);
  Bytes[4] = PackedFields;
  Bytes[5] = BackgroundColorIndex;
  Bytes[6] = AspectRatio;
}

TGIFHeader::TGIFHeader(TGIFImage* GIFImage)
    : TGIFItem(GIFImage), FColorMap(std::make_unique<TGIFGlobalColorMap>(this)) {
  Clear();
}

TGIFHeader::~TGIFHeader() { FColorMap.reset(); }

void TGIFHeader::Clear() {
  FColorMap->Clear();
  FLogicalScreenDescriptor = TLogicalScreenDescriptor{};
}

void TGIFHeader::Assign(TPersistent* Source) {
  if (auto* header = dynamic_cast<TGIFHeader*>(Source)) {
    FColorMap->Assign(header->FColorMap.get());
    FLogicalScreenDescriptor = header->FLogicalScreenDescriptor;
  } else if (auto* map = dynamic_cast<TGIFColorMap*>(Source)) {
    // A bare color map brings no screen data, so size, background index and aspect ratio fall back
    // to 0.
    Clear();
    FColorMap->Assign(map);
  } else {
    TGIFItem::Assign(Source);
  }
}

void TGIFHeader::Prepare() {
  const int32_t count = FColorMap->GetCount();
  const int32_t bits = FColorMap->GetBitsPerPixel();
  // Built from zero, so bits of a loaded file do not survive. An optimized map with 8 bits per
  // pixel gives 0xFF, one with 2 bits that is not optimized 0x91.
  uint8_t packed = 0;
  if (count > 0) {
    packed = LSDGlobalColorTable;
    if (FColorMap->GetOptimized()) packed |= LSDSort;
  }
  // An empty map gives bits - 1 = -1, so both fields read 7.
  const uint32_t resolution = uint32_t(bits - 1);
  packed |= uint8_t((resolution << 4) & LSDColorResolution);
  packed |= uint8_t(resolution & LSDColorTableSize);
  FLogicalScreenDescriptor.PackedFields = packed;
}

namespace {
// The first three bytes, up to a zero byte, compared with "GIF" in any case.
bool has_signature(const uint8_t (&Record)[6]) {
  // Nearly every file has it in capitals, which need no case mapping.
  if (Record[0] == 'G' && Record[1] == 'I' && Record[2] == 'F') return true;
  // Zero-filled, so the text stays terminated even when a zero byte ends the copy early.
  char text[4] = {};
  for (int i = 0; i < 3 && Record[i] != 0; ++i) text[i] = char(std::toupper(Record[i]));
  return std::strcmp(text, "GIF") == 0;
}
}  // namespace

void TGIFHeader::LoadFromStream(TStream& Stream) {
  const int64_t start = Stream.GetPosition();
  uint8_t record[6];
  ReadCheck(Stream, record, 6);
  if (!has_signature(record)) {
    // Up to 4 bytes of other data may precede the signature.
    Stream.SetPosition(start + 4);
    ReadCheck(Stream, record, 6);
    if (!has_signature(record)) Error(sBadSignature);
  }
  uint8_t descriptor[TLogicalScreenDescriptor::kFileSize];
  ReadCheck(Stream, descriptor, sizeof(descriptor));
  FLogicalScreenDescriptor.Decode(descriptor);
  // The size field n stands for 2 << n colors: 0 gives 2 and 7 gives 256. Without the flag, colors
  // from earlier use are dropped.
  if (FLogicalScreenDescriptor.PackedFields & LSDGlobalColorTable)
    FColorMap->LoadFromStream(Stream, 2 << (FLogicalScreenDescriptor.PackedFields & LSDColorTableSize));
  else
    FColorMap->Clear();
}

void TGIFHeader::SaveToStream(TStream& Stream) {
  const TGIFVersion version = FImage->GetVersion();
  if (version == gvUnknown) Error(sGIFErrorSaveEmpty);
  uint8_t record[6] = {'G', 'I', 'F'};
  std::memcpy(record + 3, GIFVersions[version], 3);
  // Must come before Encode and the flag test below, which both need PackedFields to match the
  // map.
  Prepare();
  Stream.WriteBuffer(record, 6);
  uint8_t descriptor[TLogicalScreenDescriptor::kFileSize];
  FLogicalScreenDescriptor.Encode(descriptor);
  Stream.WriteBuffer(descriptor, sizeof(descriptor));
  if (FLogicalScreenDescriptor.PackedFields & LSDGlobalColorTable) FColorMap->SaveToStream(Stream);
}

TGIFVersion TGIFHeader::GetVersion() const {
  return FColorMap->GetOptimized() || FLogicalScreenDescriptor.AspectRatio != 0 ? gv89a : gv87a;
}

TGraphicsColor TGIFHeader::GetBackgroundColor() const {
  return FColorMap->GetColor(FLogicalScreenDescriptor.BackgroundColorIndex);
}

void TGIFTrailer::SaveToStream(TStream& Stream) { WriteByte(Stream, bsTrailer); }

void TGIFTrailer::LoadFromStream(TStream& Stream) {
  uint8_t b = 0;
  // A file that ends without a trailer is accepted silently; a wrong byte is consumed and only
  // warned about.
  if (Stream.Read(&b, 1) != 1) return;
  if (b != bsTrailer) Warning(gsWarning, sBadTrailer);
}

}  // namespace gif
