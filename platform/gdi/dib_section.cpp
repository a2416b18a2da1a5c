/*
 * Creates bitmaps and reads or changes the color tables of selected DIB sections. Each creator
 * finishes its checks and builds the record through the internal bitmap helpers before it calls
 * Add, so a refused request leaves no handle behind. The color table calls go from surface to
 * selected bitmap and work on that record directly, without a copy.
 */
#include "platform/gdi/dib_section.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/gdi/internal/bitmaps.h"
#include "platform/gdi/internal/objects.h"

namespace host {

using namespace internal;

HBITMAP CreateBitmap(int32_t Width, int32_t Height, uint32_t Planes, uint32_t BitCount, const void* Bits) {
  if (Planes != 1 || (BitCount != 1 && int32_t(BitCount) != table().ScreenBits())) {
    SetLastError(EINVAL);
    return NullHandle;
  }
  auto b = device_bitmap(Width, Height, BitCount == 1);
  if (!b) return NullHandle;
  if (Bits != nullptr) {
    const auto* in = static_cast<const uint8_t*>(Bits);
    // Input rows are padded to 2 bytes but the record's rows to 4, so they are copied one at a
    // time. A 5-pixel monochrome row uses 1 byte, takes 2 in the input and 4 in the record.
    const size_t row_bytes = size_t((int64_t(Width) * BitCount + 15) / 16 * 2);
    const size_t used = size_t((int64_t(Width) * BitCount + 7) / 8);
    for (int32_t y = 0; y < Height; ++y) std::memcpy(b->Row(y), in + size_t(y) * row_bytes, used);
  }
  return table().Add(std::move(b));
}

HBITMAP CreateCompatibleBitmap(HDC DC, int32_t Width, int32_t Height) {
  std::unique_ptr<TBitmapRecord> b;
  if (DC == NullHandle) {
    b = device_bitmap(Width, Height, false);
  } else {
    TSurfaceRecord* dc = surface(DC);
    if (dc == nullptr) return NullHandle;
    if (dc->screen) {
      b = device_bitmap(Width, Height, false);
    } else {
      const TBitmapRecord* model = target_of(*dc);
      if (model == nullptr) return NullHandle;
      b = bitmap_like(*model, Width, Height);
    }
  }
  if (!b) return NullHandle;
  return table().Add(std::move(b));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* Info, uint32_t Usage, void** Bits, HANDLE, uint32_t) {
  // Cleared before any check, so a failed call leaves the caller a null pointer and not a stale
  // one.
  if (Bits != nullptr) *Bits = nullptr;
  auto b = dib_section(Info, Usage);
  // dib_section gives a layout without memory; allocate repeats that layout with the same numbers
  // and adds the zeroed pixels.
  if (!b || !allocate(*b, b->width, b->height, b->bpp)) return NullHandle;
  if (Bits != nullptr) *Bits = b->pixels.data();
  return table().Add(std::move(b));
}

HBITMAP CreateDIBSectionFromBits(const BITMAPINFO* Info, std::vector<uint8_t>& Bits, size_t Offset) {
  auto b = dib_section(Info, DIB_RGB_COLORS);
  if (!b) return NullHandle;
  const size_t stride = size_t(b->stride);
  const size_t size = stride * size_t(b->height);
  // Offset is compared first because the unsigned subtraction would wrap for an Offset past the
  // end.
  if (Offset > Bits.size() || Bits.size() - Offset < size) {
    SetLastError(EINVAL);
    return NullHandle;
  }
  // Taken before Add receives the owning pointer, since the pixels are attached to the record only
  // afterwards.
  TBitmapRecord* section = b.get();
  const HBITMAP handle = table().Add(std::move(b));
  // Nothing can fail from here on: the rows move to the front of the block and
  // into top-down order in place, and the block becomes the section's.
  uint8_t* rows = Bits.data();
  if (Offset != 0) std::memmove(rows, rows + Offset, size);
  // Rows are exchanged in pairs from both ends: of 5 rows, 0 swaps with 4 and 1 with 3, and the
  // middle one stays.
  if (Info->bmiHeader.biHeight > 0)
    for (size_t top = 0, bottom = size_t(section->height) - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(rows + top * stride, rows + (top + 1) * stride, rows + bottom * stride);
  // This can only shrink the block, as the size check above proved, so the rows are not moved to
  // new memory.
  Bits.resize(size);
  section->pixels = std::move(Bits);
  Bits.clear();
  return handle;
}

uint32_t GetDIBColorTable(HDC DC, uint32_t Start, uint32_t Count, RGBQUAD* Colors) {
  TSurfaceRecord* dc = surface(DC);
  if (dc == nullptr || Colors == nullptr) return 0;
  const TBitmapRecord* b = target_of(*dc);
  if (b == nullptr || !b->dib || b->colors.empty()) return 0;
  const auto size = uint32_t(b->colors.size());
  if (Start >= size) return 0;
  // Start is below size here, so the subtraction cannot wrap. Asking for 20 entries from 250 in a
  // table of 256 gives 6.
  const uint32_t n = std::min(Count, size - Start);
  std::copy_n(b->colors.begin() + Start, n, Colors);
  return n;
}

uint32_t SetDIBColorTable(HDC DC, uint32_t Start, uint32_t Count, const RGBQUAD* Colors) {
  TSurfaceRecord* dc = surface(DC);
  if (dc == nullptr || Colors == nullptr) return 0;
  TBitmapRecord* b = target_of(*dc);
  if (b == nullptr || !b->dib || b->colors.empty()) return 0;
  const auto size = uint32_t(b->colors.size());
  if (Start >= size) return 0;
  const uint32_t n = std::min(Count, size - Start);
  std::copy_n(Colors, n, b->colors.begin() + Start);
  // The reserved byte is kept at 0, as dib_section does when it first fills the table.
  for (uint32_t i = Start; i < Start + n; ++i) b->colors[i].rgbReserved = 0;
  return n;
}

}  // namespace host
