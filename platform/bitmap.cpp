#include "platform/bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/canvas.h"
#include "platform/colors.h"

namespace host {

namespace {

constexpr RGBQUAD kStandard16[16] = {
    {0, 0, 0, 0},     {0, 0, 128, 0},     {0, 128, 0, 0},   {0, 128, 128, 0}, {128, 0, 0, 0},  {128, 0, 128, 0},
    {128, 128, 0, 0}, {128, 128, 128, 0}, {192, 192, 192, 0}, {0, 0, 255, 0}, {0, 255, 0, 0},  {0, 255, 255, 0},
    {255, 0, 0, 0},   {255, 0, 255, 0},   {255, 255, 0, 0}, {255, 255, 255, 0}};

constexpr uint32_t kMasks555[3] = {0x7C00, 0x03E0, 0x001F};
constexpr uint32_t kMasks565[3] = {0xF800, 0x07E0, 0x001F};
constexpr uint32_t kMasks888[3] = {0xFF0000, 0x00FF00, 0x0000FF};

// Largest pixel block a loaded bitmap may have.
constexpr int64_t kMaxPixelBytes = int64_t(1) << 30;

[[noreturn]] void out_of_resources() {
  std::string text = SysErrorMessage(GetLastError());
  throw EOutOfResources(text.empty() ? "Out of system resources" : text);
}

[[noreturn]] void invalid_bitmap() { throw EInvalidGraphic("Bitmap image is not valid"); }

template <typename T>
T checked(T handle) {
  if (handle == 0) out_of_resources();
  return handle;
}

// A bitmap handle deleted at the end of the scope unless released.
class OwnedBitmap {
 public:
  explicit OwnedBitmap(HBITMAP h) : FHandle(h) {}
  ~OwnedBitmap() {
    if (FHandle != 0) DeleteObject(FHandle);
  }
  OwnedBitmap(const OwnedBitmap&) = delete;
  OwnedBitmap& operator=(const OwnedBitmap&) = delete;
  HBITMAP Get() const { return FHandle; }
  HBITMAP Release() { return std::exchange(FHandle, 0); }

 private:
  HBITMAP FHandle;
};

// A memory surface with a bitmap selected for the scope.
class SelectedDC {
 public:
  explicit SelectedDC(HBITMAP Bitmap) : FDC(checked(CreateCompatibleDC(0))) {
    FOld = SelectObject(FDC, Bitmap);
    if (FOld == 0) {
      DeleteDC(FDC);
      out_of_resources();
    }
  }
  ~SelectedDC() {
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
  }
  SelectedDC(const SelectedDC&) = delete;
  SelectedDC& operator=(const SelectedDC&) = delete;
  HDC Get() const { return FDC; }

 private:
  HDC FDC;
  HGDIOBJ FOld = 0;
};

DIBSECTION describe(HBITMAP h) {
  DIBSECTION ds;
  if (GetObject(h, int32_t(sizeof ds), &ds) == 0) throw EInvalidGraphic("Invalid bitmap handle");
  return ds;
}

bool masks_are(const DIBSECTION& ds, const uint32_t (&m)[3]) {
  return ds.dsBitfields[0] == m[0] && ds.dsBitfields[1] == m[1] && ds.dsBitfields[2] == m[2];
}

TPixelFormat format_of(const DIBSECTION& ds) {
  const int32_t bits = ds.dsBm.bmBitsPixel;
  if (ds.dsBm.bmBits == nullptr) return bits == 1 ? pf1bit : pfDevice;
  switch (bits) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    case 8:
      return pf8bit;
    case 16:
      return masks_are(ds, kMasks555) ? pf15bit : masks_are(ds, kMasks565) ? pf16bit : pfCustom;
    case 24:
      return pf24bit;
    case 32:
      return masks_are(ds, kMasks888) ? pf32bit : pfCustom;
    default:
      return pfCustom;
  }
}

int32_t bits_of(TPixelFormat f) {
  switch (f) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    case pf32bit:
      return 32;
    default:
      return GetScreenBitsPerPixel();
  }
}

// The DIB format that holds a device bitmap of Bits bits per pixel.
TPixelFormat dib_format_for(int32_t bits) {
  switch (bits) {
    case 1:
      return pf1bit;
    case 8:
      return pf8bit;
    case 16:
      return pf16bit;
    case 24:
      return pf24bit;
    default:
      return pf32bit;
  }
}

RGBQUAD quad_of(const PALETTEENTRY& e) { return RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0}; }

std::vector<RGBQUAD> palette_colors(HPALETTE palette) {
  std::vector<RGBQUAD> colors;
  const uint32_t count = GetPaletteEntries(palette, 0, 0, nullptr);
  if (count == 0) return colors;
  std::vector<PALETTEENTRY> entries(count);
  const uint32_t got = GetPaletteEntries(palette, 0, count, entries.data());
  for (uint32_t i = 0; i < got; ++i) colors.push_back(quad_of(entries[i]));
  return colors;
}

HPALETTE palette_of(const std::vector<RGBQUAD>& colors) {
  if (colors.empty()) return 0;
  LOGPALETTE lp;
  lp.palNumEntries = uint16_t(std::min<size_t>(colors.size(), 256));
  for (size_t i = 0; i < lp.palNumEntries; ++i)
    lp.palPalEntry[i] = PALETTEENTRY{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
  return checked(CreatePalette(&lp));
}

HPALETTE copy_palette(HPALETTE palette) { return palette == 0 ? 0 : palette_of(palette_colors(palette)); }

// The colors behind an indexed bitmap's pixel values; empty for direct color.
std::vector<RGBQUAD> colors_of(HBITMAP h, const DIBSECTION& ds) {
  std::vector<RGBQUAD> colors;
  const int32_t bits = ds.dsBm.bmBitsPixel;
  if (bits > 8) return colors;
  if (ds.dsBm.bmBits == nullptr) {
    if (bits == 1) return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    HDC screen = checked(GetDC(0));
    std::vector<PALETTEENTRY> entries(GetSystemPaletteEntries(screen, 0, 0, nullptr));
    GetSystemPaletteEntries(screen, 0, uint32_t(entries.size()), entries.data());
    ReleaseDC(0, screen);
    for (const auto& e : entries) colors.push_back(quad_of(e));
    return colors;
  }
  SelectedDC dc(h);
  colors.resize(256);
  colors.resize(GetDIBColorTable(dc.Get(), 0, 256, colors.data()));
  return colors;
}

std::vector<RGBQUAD> default_colors(int32_t bits) {
  switch (bits) {
    case 1:
      return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    case 4:
      return std::vector<RGBQUAD>(std::begin(kStandard16), std::end(kStandard16));
    default: {
      const HPALETTE halftone = checked(CreateHalftonePalette(0));
      auto colors = palette_colors(halftone);
      DeleteObject(halftone);
      return colors;
    }
  }
}

// The header and color table of a top-down DIB section; Masks for
// BI_BITFIELDS pixels (null: BI_RGB).
BITMAPINFO dib_info(int32_t bits, int32_t width, int32_t height, const std::vector<RGBQUAD>& colors,
                    const uint32_t* masks) {
  BITMAPINFO info;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biBitCount = uint16_t(bits);
  if (bits <= 8) {
    const size_t count = std::min<size_t>(colors.size(), size_t(1) << bits);
    info.bmiHeader.biClrUsed = uint32_t(std::max<size_t>(count, 1));
    std::copy_n(colors.begin(), count, info.bmiColors);
  } else if (masks != nullptr) {
    info.bmiHeader.biCompression = BI_BITFIELDS;
    std::memcpy(static_cast<void*>(info.bmiColors), masks, 3 * sizeof(uint32_t));
  }
  return info;
}

HBITMAP create_dib(int32_t bits, int32_t width, int32_t height, const std::vector<RGBQUAD>& colors,
                   const uint32_t* masks) {
  const BITMAPINFO info = dib_info(bits, width, height, colors, masks);
  return checked(CreateDIBSection(0, &info, DIB_RGB_COLORS, nullptr, 0, 0));
}

HBITMAP create_bitmap(TPixelFormat format, int32_t width, int32_t height, const std::vector<RGBQUAD>& colors) {
  switch (format) {
    case pfDevice:
      return checked(CreateCompatibleBitmap(0, width, height));
    case pf16bit:
      return create_dib(16, width, height, colors, kMasks565);
    case pfCustom:
      throw EInvalidGraphic("Invalid pixel format");
    default:
      return create_dib(bits_of(format), width, height, colors, nullptr);
  }
}

// A copy of a bitmap in the same format with the same colors.
HBITMAP copy_bitmap(HBITMAP h) {
  const DIBSECTION ds = describe(h);
  SelectedDC src(h);
  OwnedBitmap copy(checked(CreateCompatibleBitmap(src.Get(), ds.dsBm.bmWidth, ds.dsBm.bmHeight)));
  {
    SelectedDC dst(copy.Get());
    BitBlt(dst.Get(), 0, 0, ds.dsBm.bmWidth, ds.dsBm.bmHeight, src.Get(), 0, 0, SRCCOPY);
  }
  return copy.Release();
}

// --- BMP streams -------------------------------------------------------------------

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

void read_exact(TStream& stream, void* buffer, int64_t count) {
  if (count < 0 || count > INT32_MAX || stream.Read(buffer, int32_t(count)) != int32_t(count)) invalid_bitmap();
}

struct BmpHeader {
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
void decode_rle(const std::vector<uint8_t>& data, int32_t bits, int32_t width, int32_t height, bool top_down,
                uint8_t* pixels, int32_t stride) {
  int32_t x = 0, y = 0;
  auto put = [&](uint32_t value) {
    if (x >= 0 && x < width && y < height) {
      uint8_t* row = pixels + size_t(top_down ? y : height - 1 - y) * size_t(stride);
      if (bits == 8) {
        row[x] = uint8_t(value);
      } else {
        uint8_t& p = row[x >> 1];
        p = (x & 1) ? uint8_t((p & 0xF0) | (value & 0x0F)) : uint8_t((p & 0x0F) | ((value & 0x0F) << 4));
      }
    }
    ++x;
  };
  size_t i = 0;
  while (i + 1 < data.size() && y < height) {
    const uint8_t count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      for (int32_t k = 0; k < count; ++k) put(bits == 8 ? value : ((k & 1) ? value & 0x0F : value >> 4));
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (i + 1 >= data.size()) break;
      x += data[i];
      y += data[i + 1];
      i += 2;
    } else {
      const size_t bytes = bits == 8 ? value : (size_t(value) + 1) / 2;
      if (i + bytes > data.size()) break;
      for (int32_t k = 0; k < value; ++k)
        put(bits == 8 ? data[i + size_t(k)] : ((k & 1) ? data[i + size_t(k) / 2] & 0x0F : data[i + size_t(k) / 2] >> 4));
      i += bytes + (bytes & 1);
    }
  }
}

HBITMAP read_bmp(TStream& stream) {
  const int64_t start = stream.GetPosition();
  const int64_t end = stream.GetSize();
  uint8_t file[14];
  read_exact(stream, file, 14);
  if (file[0] != 'B' || file[1] != 'M') invalid_bitmap();
  const uint32_t off_bits = le32(file + 10);

  uint8_t size_bytes[4];
  read_exact(stream, size_bytes, 4);
  const uint32_t header_size = le32(size_bytes);
  BmpHeader h;
  if (header_size == 12) {
    uint8_t core[8];
    read_exact(stream, core, 8);
    h.width = le16(core);
    h.height = le16(core + 2);
    h.bits = le16(core + 6);
    h.core = true;
  } else if (header_size >= 40 && header_size <= 1024) {
    std::vector<uint8_t> info(header_size - 4);
    read_exact(stream, info.data(), int64_t(info.size()));
    h.width = int32_t(le32(info.data()));
    h.height = int32_t(le32(info.data() + 4));
    h.bits = le16(info.data() + 10);
    h.compression = le32(info.data() + 12);
    h.size_image = le32(info.data() + 16);
    h.colors_used = le32(info.data() + 28);
    if (h.compression == BI_BITFIELDS) {
      uint8_t masks[12];
      if (header_size >= 52)
        std::memcpy(masks, info.data() + 36, 12);
      else
        read_exact(stream, masks, 12);
      for (int i = 0; i < 3; ++i) h.masks[i] = le32(masks + 4 * i);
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
    read_exact(stream, table.data(), int64_t(table.size()));
    for (uint32_t i = 0; i < count; ++i)
      colors.push_back(RGBQUAD{table[i * entry], table[i * entry + 1], table[i * entry + 2], 0});
  }
  // The pixels start where the file header says, when that is past the headers.
  if (off_bits != 0 && start + int64_t(off_bits) >= stream.GetPosition() && start + int64_t(off_bits) <= end)
    stream.SetPosition(start + off_bits);

  const uint32_t* masks = nullptr;
  if (h.compression == BI_BITFIELDS) {
    const bool standard = (h.bits == 16 && std::equal(h.masks, h.masks + 3, kMasks555)) ||
                          (h.bits == 32 && std::equal(h.masks, h.masks + 3, kMasks888));
    if (!standard) masks = h.masks;
  }
  const int64_t available = end - stream.GetPosition();
  auto* whole = dynamic_cast<TBitmapStream*>(&stream);
  if (whole != nullptr && (h.compression == BI_RGB || h.compression == BI_BITFIELDS) && masks == nullptr &&
      available >= stride * height) {
    // The stream's block becomes the section's pixel memory, rows in place.
    BITMAPINFO info = dib_info(h.bits, h.width, height, colors, nullptr);
    info.bmiHeader.biHeight = h.height;
    const auto offset = size_t(stream.GetPosition());
    std::vector<uint8_t> block = whole->ReleaseBytes();
    return checked(CreateDIBSectionFromBits(&info, block, offset));
  }
  OwnedBitmap dib(create_dib(h.bits, h.width, height, colors, masks));
  const DIBSECTION ds = describe(dib.Get());
  auto* pixels = static_cast<uint8_t*>(ds.dsBm.bmBits);
  if (h.compression == BI_RLE8 || h.compression == BI_RLE4) {
    const int64_t size = h.size_image != 0 && h.size_image <= available ? int64_t(h.size_image) : available;
    std::vector<uint8_t> data(size_t(std::max<int64_t>(size, 0)));
    read_exact(stream, data.data(), int64_t(data.size()));
    decode_rle(data, h.bits, h.width, height, top_down, pixels, ds.dsBm.bmWidthBytes);
  } else {
    // The last row's padding may be missing.
    const int64_t row_bytes = (int64_t(h.width) * h.bits + 7) / 8;
    if (available < stride * (height - 1) + row_bytes) invalid_bitmap();
    for (int32_t i = 0; i < height; ++i) {
      const int32_t row = top_down ? i : height - 1 - i;
      read_exact(stream, pixels + size_t(row) * size_t(ds.dsBm.bmWidthBytes), i + 1 < height ? stride : row_bytes);
      if (i + 1 == height && stream.GetPosition() + (stride - row_bytes) <= end)
        stream.Seek(stride - row_bytes, soCurrent);
    }
  }
  return dib.Release();
}

void write_bmp(TStream& stream, HBITMAP dib) {
  const DIBSECTION ds = describe(dib);
  const int32_t bits = ds.dsBm.bmBitsPixel;
  const std::vector<RGBQUAD> colors = colors_of(dib, ds);
  const bool bitfields = (bits == 16 && format_of(ds) != pf15bit) || (bits == 32 && format_of(ds) != pf32bit);
  const uint32_t stride = uint32_t(ds.dsBm.bmWidthBytes);
  const uint32_t image = stride * uint32_t(ds.dsBm.bmHeight);
  const uint32_t offset = 14 + 40 + (bitfields ? 12 : 0) + uint32_t(colors.size()) * 4;
  std::vector<uint8_t> head(offset, 0);
  head[0] = 'B';
  head[1] = 'M';
  put32(&head[2], offset + image);
  put32(&head[10], offset);
  put32(&head[14], 40);
  put32(&head[18], uint32_t(ds.dsBm.bmWidth));
  put32(&head[22], uint32_t(ds.dsBm.bmHeight));
  put16(&head[26], 1);
  put16(&head[28], uint32_t(bits));
  put32(&head[30], bitfields ? BI_BITFIELDS : BI_RGB);
  put32(&head[34], image);
  put32(&head[46], uint32_t(colors.size()));
  size_t at = 54;
  if (bitfields)
    for (uint32_t mask : ds.dsBitfields) {
      put32(&head[at], mask);
      at += 4;
    }
  for (const RGBQUAD& c : colors) {
    head[at++] = c.rgbBlue;
    head[at++] = c.rgbGreen;
    head[at++] = c.rgbRed;
    head[at++] = 0;
  }
  stream.WriteBuffer(head.data(), int32_t(head.size()));
  const auto* pixels = static_cast<const uint8_t*>(ds.dsBm.bmBits);
  for (int32_t row = ds.dsBm.bmHeight - 1; row >= 0; --row)
    stream.WriteBuffer(pixels + size_t(row) * stride, int32_t(stride));
}

}  // namespace

int32_t TBitmapStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0 || FPosition >= GetSize()) return 0;
  const int64_t n = std::min<int64_t>(Count, GetSize() - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, size_t(n));
  FPosition += n;
  return int32_t(n);
}

int32_t TBitmapStream::Write(const void*, int32_t) { return 0; }

int64_t TBitmapStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = 0;
  if (Origin == soCurrent) base = FPosition;
  if (Origin == soEnd) base = GetSize();
  FPosition = std::max<int64_t>(0, base + Offset);
  return FPosition;
}

std::vector<uint8_t> TBitmapStream::ReleaseBytes() {
  std::vector<uint8_t> bytes(std::move(FData));
  FData.clear();
  FPosition = 0;
  return bytes;
}

// The bitmap's canvas: a memory surface with the bitmap (and its palette)
// selected, made on first use and dropped whenever the handle changes.
class TBitmap::TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* Bitmap) : FBitmap(Bitmap) {}
  ~TBitmapCanvas() override { FreeContext(); }

  void FreeContext() {
    if (!HandleAllocated()) return;
    const HDC dc = GetHandle();
    SetHandle(0);
    DeleteDC(dc);
  }

  void Changed() override {
    FBitmap->Changed(FBitmap);
    TCanvas::Changed();
  }

 protected:
  void CreateHandle() override {
    const HDC dc = checked(CreateCompatibleDC(0));
    if (FBitmap->FHandle != 0) SelectObject(dc, FBitmap->FHandle);
    try {
      if (const HPALETTE palette = FBitmap->GetPalette()) SelectPalette(dc, palette, true);
    } catch (...) {
      DeleteDC(dc);
      throw;
    }
    SetHandle(dc);
  }

 private:
  TBitmap* FBitmap;  // not owned: the bitmap this canvas draws on
};

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
  FCanvas.reset();
  FreeMask();
  DeletePalette();
  if (FHandle != 0 && FOwnsHandle) DeleteObject(FHandle);
}

void TBitmap::FreeContext() {
  if (FCanvas) FCanvas->FreeContext();
}

void TBitmap::FreeMask() {
  if (FMaskHandle != 0) DeleteObject(FMaskHandle);
  FMaskHandle = 0;
}

void TBitmap::DeletePalette() {
  FreeContext();
  if (FPalette != 0) DeleteObject(FPalette);
  FPalette = 0;
  FPaletteFromTable = false;
}

void TBitmap::FreePaletteCache() {
  if (FPaletteFromTable) DeletePalette();
}

void TBitmap::ReplaceHandle(HBITMAP Value, bool Owned) {
  DIBSECTION ds;
  if (Value != 0) ds = describe(Value);
  FreeContext();
  FreeMask();
  FreePaletteCache();
  if (FHandle != 0 && FOwnsHandle && FHandle != Value) DeleteObject(FHandle);
  FHandle = Value;
  FOwnsHandle = Owned && Value != 0;
  if (Value != 0) {
    FWidth = ds.dsBm.bmWidth;
    FHeight = ds.dsBm.bmHeight;
    FPixelFormat = format_of(ds);
  }
}

std::vector<RGBQUAD> TBitmap::ColorTableFor(int32_t Bits) {
  const size_t full = size_t(1) << Bits;
  if (FPalette != 0 && !FPaletteFromTable) {
    auto colors = palette_colors(FPalette);
    if (colors.size() > full) colors.resize(full);
    if (!colors.empty()) return colors;
  }
  if (FHandle != 0) {
    auto colors = colors_of(FHandle, describe(FHandle));
    if (!colors.empty() && colors.size() <= full) return colors;
  }
  return default_colors(Bits);
}

void TBitmap::Recreate(TPixelFormat Format, int32_t AWidth, int32_t AHeight) {
  const int32_t bits = bits_of(Format);
  std::vector<RGBQUAD> colors;
  if (Format != pfDevice && bits <= 8) colors = ColorTableFor(bits);
  OwnedBitmap fresh(create_bitmap(Format, AWidth, AHeight, colors));
  if (FHandle != 0) {
    SelectedDC src(FHandle);
    SelectedDC dst(fresh.Get());
    BitBlt(dst.Get(), 0, 0, std::min(AWidth, FWidth), std::min(AHeight, FHeight), src.Get(), 0, 0, SRCCOPY);
  }
  ReplaceHandle(fresh.Release(), true);
}

void TBitmap::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (Source == nullptr) {
    ReplaceHandle(0, false);
    DeletePalette();
    FWidth = FHeight = 0;
    Changed(this);
    return;
  }
  if (auto* source = dynamic_cast<TBitmap*>(Source)) {
    OwnedBitmap copy(source->FHandle != 0 ? copy_bitmap(source->FHandle) : 0);
    const HPALETTE palette =
        source->FPalette != 0 && !source->FPaletteFromTable ? copy_palette(source->FPalette) : 0;
    DeletePalette();
    ReplaceHandle(copy.Release(), true);
    FPalette = palette;
    FWidth = source->FWidth;
    FHeight = source->FHeight;
    FPixelFormat = source->FPixelFormat;
    FTransparent = source->FTransparent;
    FTransparentColor = source->FTransparentColor;
    FTransparentMode = source->FTransparentMode;
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::Draw(TCanvas& ACanvas, const TRect& Rect) {
  if (GetEmpty()) return;
  const HDC dst = ACanvas.GetHandle();
  const HDC src = GetCanvas()->GetHandle();
  const HPALETTE palette = GetPalette();
  const HPALETTE old_palette = palette != 0 ? SelectPalette(dst, palette, true) : 0;
  if (palette != 0) RealizePalette(dst);
  struct RestorePalette {
    HDC dc;
    HPALETTE old;
    ~RestorePalette() {
      if (old != 0) SelectPalette(dc, old, true);
    }
  } restore{dst, old_palette};

  if (!GetTransparent()) {
    StretchBlt(dst, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), src, 0, 0, FWidth, FHeight,
               ACanvas.GetCopyMode());
    return;
  }
  // Transparent: the mask (1 = transparent color) keeps the destination.
  const uint32_t rop = MAKEROP4(0x00AA0029, SRCCOPY);
  const HBITMAP mask = GetMaskHandle();
  if (Rect.Width() == FWidth && Rect.Height() == FHeight) {
    MaskBlt(dst, Rect.Left, Rect.Top, FWidth, FHeight, src, 0, 0, mask, 0, 0, rop);
    return;
  }
  // Stretched: stretch the pixels and the mask to the rectangle first.
  const int32_t w = std::abs(Rect.Width()), h = std::abs(Rect.Height());
  if (w == 0 || h == 0) return;
  OwnedBitmap pixels(checked(CreateCompatibleBitmap(dst, w, h)));
  OwnedBitmap stretched_mask(checked(CreateBitmap(w, h, 1, 1, nullptr)));
  SelectedDC pixels_dc(pixels.Get()), stretched_dc(stretched_mask.Get()), mask_dc(mask);
  const int32_t x = Rect.Width() < 0 ? w : 0, y = Rect.Height() < 0 ? h : 0;
  StretchBlt(pixels_dc.Get(), x, y, Rect.Width(), Rect.Height(), src, 0, 0, FWidth, FHeight, SRCCOPY);
  StretchBlt(stretched_dc.Get(), x, y, Rect.Width(), Rect.Height(), mask_dc.Get(), 0, 0, FWidth, FHeight, SRCCOPY);
  MaskBlt(dst, std::min(Rect.Left, Rect.Right), std::min(Rect.Top, Rect.Bottom), w, h, pixels_dc.Get(), 0, 0,
          stretched_mask.Get(), 0, 0, rop);
}

bool TBitmap::GetEmpty() { return FHandle == 0; }
int32_t TBitmap::GetWidth() { return FWidth; }
int32_t TBitmap::GetHeight() { return FHeight; }
void TBitmap::SetWidth(int32_t Value) { SetSize(Value, FHeight); }
void TBitmap::SetHeight(int32_t Value) { SetSize(FWidth, Value); }

void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (AWidth == FWidth && AHeight == FHeight) return;
  if (AWidth == 0 || AHeight == 0) {
    if (FHandle != 0) {
      // Remember a format that a new handle can be made in.
      const DIBSECTION ds = describe(FHandle);
      const TPixelFormat format = format_of(ds);
      ReplaceHandle(0, false);
      FPixelFormat = format == pfCustom ? (ds.dsBm.bmBitsPixel == 16 ? pf16bit : pf32bit) : format;
    }
  } else if (FHandle == 0) {
    Recreate(FPixelFormat, AWidth, AHeight);
  } else {
    // The same format, colors and kind of bitmap, with the pixels of the
    // overlapping area.
    SelectedDC src(FHandle);
    OwnedBitmap fresh(checked(CreateCompatibleBitmap(src.Get(), AWidth, AHeight)));
    {
      SelectedDC dst(fresh.Get());
      BitBlt(dst.Get(), 0, 0, std::min(AWidth, FWidth), std::min(AHeight, FHeight), src.Get(), 0, 0, SRCCOPY);
    }
    ReplaceHandle(fresh.Release(), true);
  }
  FWidth = AWidth;
  FHeight = AHeight;
  Changed(this);
}

HPALETTE TBitmap::GetPalette() {
  if (FPalette != 0 || FHandle == 0) return FPalette;
  const DIBSECTION ds = describe(FHandle);
  if (ds.dsBm.bmBits == nullptr || ds.dsBm.bmBitsPixel > 8) return 0;
  FPalette = palette_of(colors_of(FHandle, ds));
  FPaletteFromTable = FPalette != 0;
  return FPalette;
}

void TBitmap::SetPalette(HPALETTE Value) {
  if (Value == FPalette) return;
  DeletePalette();
  FPalette = Value;
  if (Value != 0 && FHandle != 0) {
    const DIBSECTION ds = describe(FHandle);
    const int32_t bits = ds.dsBm.bmBitsPixel;
    if (ds.dsBm.bmBits != nullptr && bits <= 8) {
      // The palette's colors replace the table's first entries; the pixels
      // keep their indices.
      std::vector<RGBQUAD> colors = colors_of(FHandle, ds);
      std::vector<RGBQUAD> given = palette_colors(Value);
      given.resize(std::min(given.size(), size_t(1) << bits));
      if (colors.size() < given.size()) colors.resize(given.size());
      std::copy(given.begin(), given.end(), colors.begin());
      OwnedBitmap fresh(create_dib(bits, FWidth, FHeight, colors, nullptr));
      const DIBSECTION target = describe(fresh.Get());
      std::memcpy(target.dsBm.bmBits, ds.dsBm.bmBits, size_t(ds.dsBm.bmWidthBytes) * size_t(FHeight));
      ReplaceHandle(fresh.Release(), true);
    }
  }
  SetPaletteModified(true);
  Changed(this);
}

HPALETTE TBitmap::ReleasePalette() {
  FreeContext();
  FPaletteFromTable = false;
  return std::exchange(FPalette, 0);
}

void TBitmap::LoadFromStream(TStream& Stream) {
  OwnedBitmap loaded(read_bmp(Stream));
  DeletePalette();
  ReplaceHandle(loaded.Release(), true);
  Changed(this);
}

void TBitmap::SaveToStream(TStream& Stream) {
  if (GetEmpty()) return;
  if (GetHandleType() == bmDIB) {
    write_bmp(Stream, FHandle);
    return;
  }
  TBitmap copy;
  copy.Assign(this);
  copy.SetHandleType(bmDIB);
  write_bmp(Stream, copy.FHandle);
}

TPixelFormat TBitmap::GetPixelFormat() { return FHandle != 0 ? format_of(describe(FHandle)) : FPixelFormat; }

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == pfCustom) throw EInvalidGraphic("Invalid pixel format");
  if (Value == GetPixelFormat()) return;
  if (GetEmpty())
    FPixelFormat = Value;
  else
    Recreate(Value, FWidth, FHeight);
  Changed(this);
}

bool TBitmap::GetMonochrome() {
  if (FHandle == 0) return false;
  const DIBSECTION ds = describe(FHandle);
  return ds.dsBm.bmBits == nullptr && ds.dsBm.bmBitsPixel == 1;
}

void* TBitmap::ScanLine(int32_t Row) {
  if (GetEmpty() || Row < 0 || Row >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  if (GetHandleType() == bmDDB) SetHandleType(bmDIB);
  FreeMask();
  const DIBSECTION ds = describe(FHandle);
  return static_cast<uint8_t*>(ds.dsBm.bmBits) + size_t(Row) * size_t(ds.dsBm.bmWidthBytes);
}

HBITMAP TBitmap::GetHandle() { return FHandle; }

void TBitmap::SetHandle(HBITMAP Value) {
  if (Value == FHandle && FOwnsHandle) return;
  ReplaceHandle(Value, true);
  if (Value == 0) FWidth = FHeight = 0;
  Changed(this);
}

void TBitmap::SetBitmapHandle(HBITMAP Value) {
  if (Value == FHandle && !FOwnsHandle) return;
  ReplaceHandle(Value, false);
  if (Value == 0) FWidth = FHeight = 0;
  Changed(this);
}

HBITMAP TBitmap::ReleaseHandle() {
  const HBITMAP handle = FHandle;
  FOwnsHandle = false;
  ReplaceHandle(0, false);
  FWidth = FHeight = 0;
  return handle;
}

TBitmapHandleType TBitmap::GetHandleType() {
  if (FHandle == 0) return FPixelFormat == pfDevice ? bmDDB : bmDIB;
  return describe(FHandle).dsBm.bmBits != nullptr ? bmDIB : bmDDB;
}

void TBitmap::SetHandleType(TBitmapHandleType Value) {
  if (Value == GetHandleType()) return;
  if (GetEmpty()) {
    FPixelFormat = Value == bmDDB ? pfDevice : dib_format_for(GetScreenBitsPerPixel());
    return;
  }
  if (Value == bmDDB)
    Recreate(pfDevice, FWidth, FHeight);
  else
    Recreate(dib_format_for(describe(FHandle).dsBm.bmBitsPixel), FWidth, FHeight);
  Changed(this);
}

HBITMAP TBitmap::GetMaskHandle() {
  if (FMaskHandle != 0 || GetEmpty()) return FMaskHandle;
  OwnedBitmap mask(checked(CreateBitmap(FWidth, FHeight, 1, 1, nullptr)));
  const TColor transparent = ColorToRGB(GetTransparentColor()) & 0xFFFFFF;
  const HDC src = GetCanvas()->GetHandle();
  {
    SelectedDC dst(mask.Get());
    if (GetMonochrome()) {
      // Monochrome pixels are black (0) or white (1) already.
      const bool light = GetRValue(transparent) + GetGValue(transparent) + GetBValue(transparent) >= 384;
      BitBlt(dst.Get(), 0, 0, FWidth, FHeight, src, 0, 0, light ? SRCCOPY : NOTSRCCOPY);
    } else {
      const TColor old = SetBkColor(src, transparent);
      BitBlt(dst.Get(), 0, 0, FWidth, FHeight, src, 0, 0, SRCCOPY);
      SetBkColor(src, old);
    }
  }
  FMaskHandle = mask.Release();
  return FMaskHandle;
}

TColor TBitmap::GetTransparentColor() {
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return ColorToRGB(FTransparentColor);
  if (GetEmpty()) return clDefault;
  return GetCanvas()->GetPixels(0, FHeight - 1);
}

void TBitmap::SetTransparentColor(TColor Value) {
  if (Value == FTransparentColor) return;
  FTransparentColor = Value;
  FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
  FreeMask();
  Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
  if (Value == FTransparentMode) return;
  if (Value == tmAuto)
    SetTransparentColor(clDefault);
  else
    SetTransparentColor(GetTransparentColor());
}

TCanvas* TBitmap::GetCanvas() {
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return FCanvas.get();
}

void TBitmap::Changed(TObject* Sender) {
  FreeMask();
  TGraphic::Changed(Sender);
}

}  // namespace host
