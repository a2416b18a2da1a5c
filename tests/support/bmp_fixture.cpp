/*
 * Fills bitmaps with predictable bytes, reads their rows back, and passes BMP bytes in and out
 * through memory streams. Pattern and Rows compute the same number of bytes per row, rounded up to
 * a whole byte, so neither touches the padding after it. Bmp writes its headers straight from the
 * arguments without comparing them with each other, so a test can also describe a file that
 * contradicts itself.
 */
#include "support/bmp_fixture.h"

#include "platform/internal/byte_order.h"

namespace gif_test {

using namespace host;

std::unique_ptr<TBitmap> Pattern(TPixelFormat Format, int32_t W, int32_t H) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(Format);
  b->SetSize(W, H);
  const int32_t bytes = (W * PixelFormatBits(Format) + 7) / 8;
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    for (int32_t i = 0; i < bytes; ++i) row[i] = uint8_t(y * 37 + i * 11 + 5);
    // Only 15 of a pixel's 16 bits carry color; the spare one is the top bit of the high byte, at
    // odd offsets.
    if (Format == pf15bit)
      for (int32_t i = 1; i < bytes; i += 2) row[i] &= 0x7F;
    if (Format == pf32bit)
      for (int32_t i = 3; i < bytes; i += 4) row[i] = 0;
    // Clears the bits after the last pixel, which are the lowest of the byte: a row of 3 one-bit
    // pixels keeps 0xFF << 5, cut to 0xE0.
    if (PixelFormatBits(Format) < 8 && (W * PixelFormatBits(Format)) % 8 != 0)
      row[bytes - 1] &= uint8_t(0xFF << (8 - (W * PixelFormatBits(Format)) % 8));
  }
  return b;
}

std::vector<uint8_t> Rows(TBitmap& B) {
  std::vector<uint8_t> out;
  const int32_t bytes = (B.GetWidth() * PixelFormatBits(B.GetPixelFormat()) + 7) / 8;
  for (int32_t y = 0; y < B.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(B.ScanLine(y));
    out.insert(out.end(), row, row + bytes);
  }
  return out;
}

std::vector<uint8_t> Saved(TBitmap& B) {
  TMemoryStream s;
  B.SaveToStream(s);
  return s.Bytes();
}

void Load(TBitmap& B, const std::vector<uint8_t>& Bytes) {
  TMemoryStream s(Bytes);
  B.LoadFromStream(s);
}

void LoadFromBlock(TBitmap& B, const std::vector<uint8_t>& Bytes) {
  TBitmapStream s(Bytes);
  B.LoadFromStream(s);
}

std::vector<PALETTEENTRY> Entries(HPALETTE P) {
  // Without a buffer the call only returns the entry count, which sizes the vector for the second
  // call.
  std::vector<PALETTEENTRY> e(GetPaletteEntries(P, 0, 0, nullptr));
  GetPaletteEntries(P, 0, uint32_t(e.size()), e.data());
  return e;
}

void Put32(std::vector<uint8_t>& V, uint32_t X) {
  const size_t at = V.size();
  V.resize(at + 4);
  put_le32(V.data() + at, X);
}
void Put16(std::vector<uint8_t>& V, uint32_t X) {
  const size_t at = V.size();
  V.resize(at + 2);
  put_le16(V.data() + at, uint16_t(X));
}

std::vector<uint8_t> Bmp(int32_t W, int32_t H, int Bits, uint32_t Compression, const std::vector<uint8_t>& Extra,
                         const std::vector<uint8_t>& Pixels, uint32_t ClrUsed) {
  std::vector<uint8_t> v = {'B', 'M'};
  // 54 is the 14-byte file header plus the 40-byte info header.
  Put32(v, uint32_t(54 + Extra.size() + Pixels.size()));
  Put32(v, 0);
  Put32(v, uint32_t(54 + Extra.size()));
  Put32(v, 40);
  Put32(v, uint32_t(W));
  Put32(v, uint32_t(H));
  Put16(v, 1);
  Put16(v, uint32_t(Bits));
  Put32(v, Compression);
  Put32(v, uint32_t(Pixels.size()));
  Put32(v, 0);
  Put32(v, 0);
  Put32(v, ClrUsed);
  Put32(v, 0);
  v.insert(v.end(), Extra.begin(), Extra.end());
  v.insert(v.end(), Pixels.begin(), Pixels.end());
  return v;
}

}  // namespace gif_test
