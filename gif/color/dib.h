// Row access to host bitmaps for color reduction, import and rendering: a
// reader that converts a host bitmap in place to the format asked for and
// hands out the host's own rows, and a writer that builds a private 8-bit
// (with color table) or 24-bit device-independent bitmap row by row and
// delivers it to a host bitmap as an uncompressed BMP stream.
#pragma once

#include <cstdint>
#include <vector>

#include "gif/format/types.h"
#include "platform/bitmap.h"

namespace gif {

// Sets the host bitmap's pixel format; the host converts the pixels.
void SetPixelFormat(host::TBitmap& Bitmap, host::TPixelFormat PixelFormat);

class TDIB : public host::TObject {
 public:
  HOST_CLASS_NAME(TDIB)
  TDIB(host::TBitmap& ABitmap, host::TPixelFormat APixelFormat) : FBitmap(&ABitmap), FPixelFormat(APixelFormat) {}
  TDIB(const TDIB&) = delete;
  TDIB& operator=(const TDIB&) = delete;

  // Row Row of the pixels, 0 at the top. 24-bit pixels are blue, green, red;
  // 8-bit pixels one index each; 4-bit two pixels a byte, high nibble first;
  // 1-bit eight a byte, most significant bit first.
  virtual uint8_t* GetScanline(int32_t Row) = 0;
  host::TBitmap* GetBitmap() const { return FBitmap; }
  host::TPixelFormat GetPixelFormat() const { return FPixelFormat; }

 protected:
  host::TBitmap* FBitmap;  // not owned
  host::TPixelFormat FPixelFormat;
};

// Converts the bitmap to APixelFormat when created; the bitmap stays
// converted after the reader is gone.
class TDIBReader : public TDIB {
 public:
  HOST_CLASS_NAME(TDIBReader)
  TDIBReader(host::TBitmap& ABitmap, host::TPixelFormat APixelFormat);
  // The host bitmap's own row; the host checks the row.
  uint8_t* GetScanline(int32_t Row) override;
};

// Builds a bottom-up DIB of pf8bit or pf24bit pixels. Nothing is allocated
// until the first GetScanline; rows are not cleared, so every pixel the
// picture needs must be written. The palette handle is read once, at that
// first GetScanline, and stays the caller's.
//
// UpdateBitmap delivers the picture to the target bitmap (its LoadFromStream)
// and frees the DIB; a writer that never handed out a row leaves the target
// untouched. Destruction delivers a DIB not yet delivered, but cannot report
// a failure of the target's loading: call UpdateBitmap to see one.
//
// The DIB is kept in one block laid out as the BMP stream it becomes (file
// header, info block, pixel rows) and delivered as a TBitmapStream over that
// block: the target takes the block over as its own pixel memory, so the
// picture is never held twice. A target that reads the stream as any other
// gets the same BMP bytes.
class TDIBWriter : public TDIB {
 public:
  HOST_CLASS_NAME(TDIBWriter)
  // Throws sInvalidPixelFormat for other formats than pf8bit and pf24bit,
  // then sBadDimension for a width or height of 0.
  TDIBWriter(host::TBitmap& ABitmap, host::TPixelFormat APixelFormat, int32_t AWidth, int32_t AHeight,
             host::HPALETTE APalette);
  ~TDIBWriter() override;

  // Throws SScanLine (EInvalidGraphicOperation) unless 0 <= Row < height,
  // and sOutOfMemDIB (EOutOfMemory) when the pixel memory cannot be had.
  uint8_t* GetScanline(int32_t Row) override;
  bool HasDIB() const { return FDIBBits != nullptr; }
  void NeedDIB();
  void UpdateBitmap();

  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  // Bytes per stored row: a multiple of 4.
  int32_t GetStride() const;
  // The info block (40-byte header and, for pf8bit, 256 color entries of
  // blue, green, red, 0), or nullptr before the DIB exists.
  const uint8_t* GetDIBInfo() const { return FDIBInfo; }
  int32_t GetDIBInfoSize() const { return FDIBInfoSize; }
  int32_t GetDIBBitsSize() const { return FDIBBitsSize; }

 private:
  void CreateDIB();
  void FreeDIB();

  std::vector<uint8_t> FStream;  // owned: the BMP stream; FDIBInfo and FDIBBits point into it
  uint8_t* FDIBInfo = nullptr;
  uint8_t* FDIBBits = nullptr;
  int32_t FDIBInfoSize = 0;
  int32_t FDIBBitsSize = 0;
  host::HPALETTE FPalette;  // not owned; NullHandle means none
  int32_t FHeight;
  int32_t FWidth;
};

}  // namespace gif
