#include "gif/color/dib.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "gif/format/error.h"
#include "platform/internal/byte_order.h"

namespace gif {

using namespace host;

namespace {

constexpr int32_t kFileHeaderSize = 14;
constexpr int32_t kInfoHeaderSize = 40;
constexpr int32_t kColorTableSize = 256 * 4;

int32_t bit_count(TPixelFormat Format) { return Format == pf8bit ? 8 : 24; }

// Bytes per row of Width pixels, rows padded to 32 bits; negative for a
// negative width.
int64_t stride_of(TPixelFormat Format, int32_t Width) {
  return ((int64_t(bit_count(Format)) * Width + 31) & ~int64_t(31)) / 8;
}

}  // namespace

void SetPixelFormat(TBitmap& Bitmap, TPixelFormat PixelFormat) { Bitmap.SetPixelFormat(PixelFormat); }

TDIBReader::TDIBReader(TBitmap& ABitmap, TPixelFormat APixelFormat) : TDIB(ABitmap, APixelFormat) {
  SetPixelFormat(ABitmap, APixelFormat);
}

uint8_t* TDIBReader::GetScanline(int32_t Row) { return static_cast<uint8_t*>(FBitmap->ScanLine(Row)); }

TDIBWriter::TDIBWriter(TBitmap& ABitmap, TPixelFormat APixelFormat, int32_t AWidth, int32_t AHeight, HPALETTE APalette)
    : TDIB(ABitmap, APixelFormat), FPalette(APalette), FHeight(AHeight), FWidth(AWidth) {
  if (APixelFormat != pf8bit && APixelFormat != pf24bit) Error(sInvalidPixelFormat);
  if (AWidth == 0 || AHeight == 0) Error(sBadDimension);
}

TDIBWriter::~TDIBWriter() {
  try {
    UpdateBitmap();
  } catch (...) {
    // Nothing can be reported from here; UpdateBitmap is how callers see it.
  }
}

int32_t TDIBWriter::GetStride() const { return int32_t(stride_of(FPixelFormat, FWidth)); }

uint8_t* TDIBWriter::GetScanline(int32_t Row) {
  NeedDIB();
  if (!FDIBBits) Error(sNoDIB);
  if (Row < 0 || Row >= FHeight) throw EInvalidGraphicOperation(SScanLine);
  GdiFlush();
  const int32_t stored = FHeight - Row - 1;  // the header's height is positive: rows bottom-up
  return FDIBBits + int64_t(stored) * GetStride();
}

void TDIBWriter::NeedDIB() {
  if (!HasDIB()) CreateDIB();
}

void TDIBWriter::CreateDIB() {
  FreeDIB();
  const bool indexed = FPixelFormat == pf8bit;
  const int32_t info_size = indexed ? kInfoHeaderSize + kColorTableSize : kInfoHeaderSize;
  // A negative width, or a picture too large for a 32-bit BMP stream, cannot
  // be allocated.
  const int64_t bits_size = stride_of(FPixelFormat, FWidth) * std::abs(int64_t(FHeight));
  if (bits_size <= 0 || bits_size > int64_t(INT32_MAX) - kFileHeaderSize - info_size) throw EOutOfMemory(sOutOfMemDIB);
  try {
    FStream.assign(size_t(kFileHeaderSize + info_size + bits_size), 0);
  } catch (const std::bad_alloc&) {
    FreeDIB();
    throw EOutOfMemory(sOutOfMemDIB);
  }
  FDIBInfoSize = info_size;
  FDIBBitsSize = int32_t(bits_size);
  FDIBInfo = FStream.data() + kFileHeaderSize;

  uint8_t* h = FDIBInfo;
  put_le32(h + 0, kInfoHeaderSize);
  put_le32(h + 4, uint32_t(FWidth));
  put_le32(h + 8, uint32_t(FHeight));
  put_le16(h + 12, 1);
  put_le16(h + 14, uint16_t(bit_count(FPixelFormat)));
  // biCompression, biSizeImage and the resolutions stay 0.
  if (indexed) {
    uint32_t count = 0;
    uint16_t entries = 0;
    if (FPalette != NullHandle && GetObject(ToObject(FPalette), sizeof(entries), &entries) != 0 && entries != 0) {
      PALETTEENTRY palette[256];
      count = GetPaletteEntries(FPalette, 0, std::min<uint32_t>(entries, 256), palette);
      // Host entries (red, green, blue, flags) become color-table entries
      // (blue, green, red, 0); the rest of the table stays zero.
      uint8_t* table = FDIBInfo + kInfoHeaderSize;
      for (uint32_t i = 0; i < count; ++i)
        put_le32(table + 4 * i,
                uint32_t(palette[i].peRed) << 16 | uint32_t(palette[i].peGreen) << 8 | palette[i].peBlue);
    }
    put_le32(h + 32, 256);
    put_le32(h + 36, count);
  }
  FDIBBits = FDIBInfo + FDIBInfoSize;
}

void TDIBWriter::FreeDIB() {
  FStream = std::vector<uint8_t>();
  FDIBInfo = nullptr;
  FDIBBits = nullptr;
}

void TDIBWriter::UpdateBitmap() {
  if (!HasDIB()) return;
  uint8_t* f = FStream.data();
  put_le16(f + 0, 19778);  // "BM"
  put_le32(f + 2, uint32_t(kFileHeaderSize + FDIBInfoSize + FDIBBitsSize));
  put_le32(f + 10, uint32_t(kFileHeaderSize + FDIBInfoSize));
  TBitmapStream stream(std::move(FStream));
  FreeDIB();
  FBitmap->LoadFromStream(stream);
}

}  // namespace gif
