#include "platform/bmp_codec.h"

#include <algorithm>
#include <cstring>

#include "platform/bitmap_format.h"
#include "platform/internal/byte_order.h"
#include "platform/gdi.h"
#include "platform/internal/memory_block.h"

namespace host {

namespace {

// Largest pixel block a loaded bitmap may have.
constexpr int64_t kMaxPixelBytes = int64_t(1) << 30;

[[noreturn]] void invalid_bitmap() { throw EInvalidGraphic("Bitmap image is not valid"); }

void read_exact(TStream& Stream, void* Buffer, int64_t Count) {
  if (Count < 0 || Count > INT32_MAX || Stream.Read(Buffer, int32_t(Count)) != int32_t(Count)) invalid_bitmap();
}

struct TBmpHeader {
  int32_t width = 0;
  int32_t height = 0;  // negative: top-down
  int32_t bits = 0;
  uint32_t compression = BI_RGB;
  uint32_t size_image = 0;
  uint32_t colors_used = 0;
  uint32_t masks[3] = {};
  bool core = false;  // the 12-byte header with 3-byte color entries
};

// Decodes run-length encoded rows (8 or 4 bits per pixel) into a top-down
// DIB. Runs that leave the image are clipped; data that ends early leaves
// the remaining pixels 0.
void decode_rle(const std::vector<uint8_t>& Data, int32_t bits, int32_t width, int32_t Height, bool top_down,
                uint8_t* pixels, int32_t stride) {
  int32_t x = 0, y = 0;
  auto put = [&](uint32_t Value) {
    if (x >= 0 && x < width && y < Height) {
      uint8_t* row = pixels + size_t(top_down ? y : Height - 1 - y) * size_t(stride);
      if (bits == 8) {
        row[x] = uint8_t(Value);
      } else {
        uint8_t& p = row[x >> 1];
        p = (x & 1) ? uint8_t((p & 0xF0) | (Value & 0x0F)) : uint8_t((p & 0x0F) | ((Value & 0x0F) << 4));
      }
    }
    ++x;
  };
  size_t i = 0;
  while (i + 1 < Data.size() && y < Height) {
    const uint8_t count = Data[i], value = Data[i + 1];
    i += 2;
    if (count > 0) {
      for (int32_t k = 0; k < count; ++k) put(bits == 8 ? value : ((k & 1) ? value & 0x0F : value >> 4));
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (i + 1 >= Data.size()) break;
      x += Data[i];
      y += Data[i + 1];
      i += 2;
    } else {
      const size_t bytes = bits == 8 ? value : (size_t(value) + 1) / 2;
      if (i + bytes > Data.size()) break;
      for (int32_t k = 0; k < value; ++k)
        put(bits == 8 ? Data[i + size_t(k)]
                      : ((k & 1) ? Data[i + size_t(k) / 2] & 0x0F : Data[i + size_t(k) / 2] >> 4));
      i += bytes + (bytes & 1);
    }
  }
}

}  // namespace

TOwnedBitmap ReadBMP(TStream& Stream) {
  const int64_t start = Stream.GetPosition();
  const int64_t end = Stream.GetSize();
  uint8_t file[14];
  read_exact(Stream, file, 14);
  if (file[0] != 'B' || file[1] != 'M') invalid_bitmap();
  const uint32_t off_bits = get_le32(file + 10);

  uint8_t size_bytes[4];
  read_exact(Stream, size_bytes, 4);
  const uint32_t header_size = get_le32(size_bytes);
  TBmpHeader h;
  if (header_size == 12) {
    uint8_t core[8];
    read_exact(Stream, core, 8);
    h.width = get_le16(core);
    h.height = get_le16(core + 2);
    h.bits = get_le16(core + 6);
    h.core = true;
  } else if (header_size >= 40 && header_size <= 1024) {
    std::vector<uint8_t> info(header_size - 4);
    read_exact(Stream, info.data(), int64_t(info.size()));
    h.width = int32_t(get_le32(info.data()));
    h.height = int32_t(get_le32(info.data() + 4));
    h.bits = get_le16(info.data() + 10);
    h.compression = get_le32(info.data() + 12);
    h.size_image = get_le32(info.data() + 16);
    h.colors_used = get_le32(info.data() + 28);
    if (h.compression == BI_BITFIELDS) {
      uint8_t masks[12];
      if (header_size >= 52)
        std::memcpy(masks, info.data() + 36, 12);
      else
        read_exact(Stream, masks, 12);
      for (int i = 0; i < 3; ++i) h.masks[i] = get_le32(masks + 4 * i);
    }
  } else {
    invalid_bitmap();
  }

  const bool valid_bits = h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
  const bool valid_compression = h.compression == BI_RGB ||
                                 (h.compression == BI_BITFIELDS && (h.bits == 16 || h.bits == 32)) ||
                                 (h.compression == BI_RLE8 && h.bits == 8) || (h.compression == BI_RLE4 && h.bits == 4);
  if (!valid_bits || !valid_compression || h.width <= 0 || h.height == 0 || h.height == INT32_MIN) invalid_bitmap();
  const int32_t height = h.height < 0 ? -h.height : h.height;
  const bool top_down = h.height < 0;
  const int64_t stride = ((int64_t(h.width) * h.bits + 31) / 32) * 4;
  if (stride * height > kMaxPixelBytes) invalid_bitmap();

  std::vector<RGBQUAD> colors;
  if (h.bits <= 8) {
    const uint32_t full = 1u << h.bits;
    const uint32_t count = h.colors_used == 0 || h.colors_used > full ? full : h.colors_used;
    const int entry = h.core ? 3 : 4;
    std::vector<uint8_t> table(size_t(count) * entry);
    read_exact(Stream, table.data(), int64_t(table.size()));
    for (uint32_t i = 0; i < count; ++i)
      colors.push_back(RGBQUAD{table[i * entry], table[i * entry + 1], table[i * entry + 2], 0});
  }
  // The pixels start where the file header says, when that is past the headers.
  if (off_bits != 0 && start + int64_t(off_bits) >= Stream.GetPosition() && start + int64_t(off_bits) <= end)
    Stream.SetPosition(start + off_bits);

  const uint32_t* masks = nullptr;
  if (h.compression == BI_BITFIELDS) {
    const bool standard = (h.bits == 16 && std::equal(h.masks, h.masks + 3, kMasks555)) ||
                          (h.bits == 32 && std::equal(h.masks, h.masks + 3, kMasks888));
    if (!standard) masks = h.masks;
  }
  const int64_t available = end - Stream.GetPosition();
  auto* whole = dynamic_cast<TBitmapStream*>(&Stream);
  if (whole != nullptr && (h.compression == BI_RGB || h.compression == BI_BITFIELDS) && masks == nullptr &&
      available >= stride * height) {
    // The Stream's block becomes the section's pixel memory, rows in place.
    BITMAPINFO info = DIBInfo(h.bits, h.width, height, colors, nullptr);
    info.bmiHeader.biHeight = h.height;
    const auto offset = size_t(Stream.GetPosition());
    std::vector<uint8_t> block = whole->ReleaseBytes();
    return TOwnedBitmap(CheckHandle(CreateDIBSectionFromBits(&info, block, offset)));
  }
  TOwnedBitmap dib = CreateDIB(h.bits, h.width, height, colors, masks);
  const DIBSECTION ds = DescribeBitmap(dib.Get());
  auto* pixels = static_cast<uint8_t*>(ds.dsBm.bmBits);
  if (h.compression == BI_RLE8 || h.compression == BI_RLE4) {
    const int64_t size = h.size_image != 0 && h.size_image <= available ? int64_t(h.size_image) : available;
    std::vector<uint8_t> data(size_t(std::max<int64_t>(size, 0)));
    read_exact(Stream, data.data(), int64_t(data.size()));
    decode_rle(data, h.bits, h.width, height, top_down, pixels, ds.dsBm.bmWidthBytes);
  } else {
    // The last row's padding may be missing.
    const int64_t row_bytes = (int64_t(h.width) * h.bits + 7) / 8;
    if (available < stride * (height - 1) + row_bytes) invalid_bitmap();
    for (int32_t i = 0; i < height; ++i) {
      const int32_t row = top_down ? i : height - 1 - i;
      read_exact(Stream, pixels + size_t(row) * size_t(ds.dsBm.bmWidthBytes), i + 1 < height ? stride : row_bytes);
      if (i + 1 == height && Stream.GetPosition() + (stride - row_bytes) <= end)
        Stream.Seek(stride - row_bytes, soCurrent);
    }
  }
  return dib;
}

void WriteBMP(TStream& Stream, HBITMAP Section) {
  const DIBSECTION ds = DescribeBitmap(Section);
  const int32_t bits = ds.dsBm.bmBitsPixel;
  const std::vector<RGBQUAD> colors = ColorsOf(Section, ds);
  const bool bitfields = (bits == 16 && PixelFormatOf(ds) != pf15bit) || (bits == 32 && PixelFormatOf(ds) != pf32bit);
  const uint32_t stride = uint32_t(ds.dsBm.bmWidthBytes);
  const uint32_t image = stride * uint32_t(ds.dsBm.bmHeight);
  const uint32_t offset = 14 + 40 + (bitfields ? 12 : 0) + uint32_t(colors.size()) * 4;
  std::vector<uint8_t> head(offset, 0);
  head[0] = 'B';
  head[1] = 'M';
  put_le32(&head[2], offset + image);
  put_le32(&head[10], offset);
  put_le32(&head[14], 40);
  put_le32(&head[18], uint32_t(ds.dsBm.bmWidth));
  put_le32(&head[22], uint32_t(ds.dsBm.bmHeight));
  put_le16(&head[26], 1);
  put_le16(&head[28], uint16_t(bits));
  put_le32(&head[30], bitfields ? BI_BITFIELDS : BI_RGB);
  put_le32(&head[34], image);
  put_le32(&head[46], uint32_t(colors.size()));
  size_t at = 54;
  if (bitfields)
    for (uint32_t mask : ds.dsBitfields) {
      put_le32(&head[at], mask);
      at += 4;
    }
  for (const RGBQUAD& c : colors) {
    head[at++] = c.rgbBlue;
    head[at++] = c.rgbGreen;
    head[at++] = c.rgbRed;
    head[at++] = 0;
  }
  Stream.WriteBuffer(head.data(), int32_t(head.size()));
  const auto* pixels = static_cast<const uint8_t*>(ds.dsBm.bmBits);
  for (int32_t row = ds.dsBm.bmHeight - 1; row >= 0; --row)
    Stream.WriteBuffer(pixels + size_t(row) * stride, int32_t(stride));
}

int32_t TBitmapStream::Read(void* Buffer, int32_t Count) {
  return internal::read_block(FData, FPosition, Buffer, Count);
}

// The stream is read-only; a result of 0 tells the caller that nothing was stored.
int32_t TBitmapStream::Write(const void*, int32_t) { return 0; }

int64_t TBitmapStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  FPosition = internal::seek_block(FPosition, GetSize(), Offset, Origin);
  return FPosition;
}

// Hands the block over without copying it and leaves the stream empty at position 0, so it has
// nothing more to read afterwards.
std::vector<uint8_t> TBitmapStream::ReleaseBytes() {
  std::vector<uint8_t> bytes(std::move(FData));
  FData.clear();
  FPosition = 0;
  return bytes;
}

}  // namespace host
