// BMP streams: reading one into a new DIB section and writing a DIB section
// as one; and a stream whose block a BMP read takes over as pixel memory.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/classes.h"
#include "platform/gdi/owned_handle.h"
#include "platform/handles.h"

namespace host {

// A read-only stream over one BMP held in a single block. ReadBMP of an
// uncompressed BMP from it takes the block over as the section's pixel
// memory instead of copying the pixels, which leaves the stream empty; any
// other reader sees an ordinary memory stream.
class TBitmapStream : public TStream {
 public:
  HOST_CLASS_NAME(TBitmapStream)
  explicit TBitmapStream(std::vector<uint8_t> Bytes) : FData(std::move(Bytes)) {}
  int32_t Read(void* Buffer, int32_t Count) override;
  // Writes nothing: returns 0.
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return int64_t(FData.size()); }
  // Gives up the block; the stream is empty afterwards.
  std::vector<uint8_t> ReleaseBytes();

 private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

// Reads a BMP (file header first) from the stream's position into a new DIB
// section: 1, 4, 8, 16, 24 and 32 bits, BI_RGB, BI_BITFIELDS, BI_RLE8 and
// BI_RLE4, bottom-up or top-down, with the 12-byte or any 40-byte-or-longer
// info header. Throws EInvalidGraphic for a broken stream. From a
// TBitmapStream, uncompressed pixels with the standard color masks are not
// copied: the stream's block becomes the section's pixel memory.
TOwnedBitmap ReadBMP(TStream& Stream);
// Writes a DIB section as a BMP of its bits per pixel, bottom-up,
// uncompressed (BI_BITFIELDS for other than 5-5-5 16-bit and 8-8-8 32-bit
// pixels). Section stays the caller's.
void WriteBMP(TStream& Stream, HBITMAP Section);

}  // namespace host
