/*
 * Builds the bitmap objects behind the public calls and describes them for GetObject. Each builder
 * goes through lay_out, which checks the size and sets width, height, depth and stride; allocate
 * then adds zeroed pixels, while dib_section stops at the layout and leaves the pixels to its
 * caller. Builders return an object that is not yet in the table, or nullptr on failure. Rows are
 * padded to 4 bytes throughout, so pixel blocks can be copied whole between bitmaps of equal size
 * and depth.
 */
#include "platform/gdi/internal/bitmaps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__) && __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace host::internal {

namespace {

// Masks are in red, green, blue order. The 16-bit set gives five bits to each color; at 8 bits and
// below the masks are left alone, as pixels are not split into color fields there.
void set_standard_masks(Bitmap& b) {
  if (b.bpp == 16) {
    b.masks[0] = 0x7C00;
    b.masks[1] = 0x03E0;
    b.masks[2] = 0x001F;
  } else if (b.bpp >= 24) {
    b.masks[0] = 0xFF0000;
    b.masks[1] = 0x00FF00;
    b.masks[2] = 0x0000FF;
  }
}

// Sets the size and row layout without allocating the pixels; false (last
// error set) when the size is impossible.
bool lay_out(Bitmap& b, int32_t width, int32_t height, int32_t bpp) {
  // Negative heights are refused here; dib_section turns a top-down height positive before it
  // calls.
  if (width <= 0 || height <= 0) {
    SetLastError(EINVAL);
    return false;
  }
  // Rounds the row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, rounded to 128, so
  // the stride is 16 bytes. The product is taken in 64 bits because width times depth can exceed
  // 32.
  const int64_t stride = ((int64_t(width) * bpp + 31) & ~int64_t(31)) / 8;
  if (stride * height > kMaxPixelBytes) {
    SetLastError(ENOMEM);
    return false;
  }
  b.width = width;
  b.height = height;
  b.bpp = bpp;
  b.stride = int32_t(stride);
  return true;
}

// A large block of fresh pixel memory is asked to be backed by huge pages
// before it is first touched: a 4000 x 3000 composition buffer of 48 MB
// otherwise takes some 12,000 page faults, which cost several times the
// writing of its pixels. Only the whole huge pages inside the block are
// advised, and only where the system knows the advice.
void advise_huge_pages([[maybe_unused]] uint8_t* block, [[maybe_unused]] size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t huge = size_t(2) << 20;
  // From 4 MB on, a block holds at least one whole aligned 2 MB page wherever it starts.
  if (size < 2 * huge) return;
  // The start is rounded up and the end down, so memory next to the block is not advised. A block
  // at 0x10100000 is advised from 0x10200000.
  const uintptr_t start = (uintptr_t(block) + huge - 1) & ~uintptr_t(huge - 1);
  const uintptr_t end = (uintptr_t(block) + size) & ~uintptr_t(huge - 1);
  // The result is ignored: without huge pages the block works the same, just slower.
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

}  // namespace

bool allocate(Bitmap& b, int32_t width, int32_t height, int32_t bpp) {
  if (!lay_out(b, width, height, bpp)) return false;
  const size_t size = size_t(b.stride) * size_t(b.height);
  try {
    // The order matters: reserve obtains the memory, the advice is given while it is untouched,
    // and resize then writes the zeros. If memory runs out, b keeps its old pixels, but its size
    // fields have already changed.
    std::vector<uint8_t> block;
    block.reserve(size);
    advise_huge_pages(block.data(), size);
    block.resize(size);
    b.pixels = std::move(block);
  } catch (const std::bad_alloc&) {
    SetLastError(ENOMEM);
    return false;
  }
  return true;
}

std::unique_ptr<Bitmap> device_bitmap(int32_t width, int32_t height, bool monochrome) {
  auto b = std::make_unique<Bitmap>();
  const int32_t bits = monochrome ? 1 : table().ScreenBits();
  if (!allocate(*b, width, height, bits)) return nullptr;
  b->monochrome = monochrome;
  b->system_colors = !monochrome && bits <= 8;
  set_standard_masks(*b);
  // Device bitmaps use 5-6-5 at 16 bits, unlike the 5-5-5 default of sections; the blue mask
  // 0x001F is the same in both.
  if (bits == 16) {
    b->masks[0] = 0xF800;
    b->masks[1] = 0x07E0;
  }
  return b;
}

std::unique_ptr<Bitmap> bitmap_like(const Bitmap& model, int32_t width, int32_t height) {
  auto b = std::make_unique<Bitmap>();
  // Takes over the model's format but not its owner, selections or stock mark, so the new bitmap
  // starts out free and deletable.
  if (!allocate(*b, width, height, model.bpp)) return nullptr;
  b->dib = model.dib;
  b->monochrome = model.monochrome;
  b->system_colors = model.system_colors;
  b->compression = model.compression;
  std::copy(std::begin(model.masks), std::end(model.masks), std::begin(b->masks));
  b->colors = model.colors;
  return b;
}

std::unique_ptr<Bitmap> copy_of(const Bitmap& model) {
  auto b = bitmap_like(model, model.width, model.height);
  if (b) b->pixels = model.pixels;
  return b;
}

std::unique_ptr<Bitmap> dib_section(const BITMAPINFO* Info, uint32_t Usage) {
  if (Info == nullptr || Usage != DIB_RGB_COLORS) {
    SetLastError(EINVAL);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = Info->bmiHeader;
  const int32_t bpp = h.biBitCount;
  const bool valid_depth = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
  const bool valid_compression =
      h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32));
  // INT32_MIN is refused because its negation, needed below for top-down heights, does not fit in
  // 32 bits.
  if (h.biSize < 40 || h.biPlanes != 1 || !valid_depth || !valid_compression || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == INT32_MIN) {
    SetLastError(EINVAL);
    return nullptr;
  }
  auto b = std::make_unique<Bitmap>();
  // No pixels yet: CreateDIBSection allocates them, and CreateDIBSectionFromBits moves the
  // caller's block in.
  if (!lay_out(*b, h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, bpp)) return nullptr;
  b->dib = true;
  b->compression = h.biCompression;
  if (bpp <= 8) {
    const uint32_t full = 1u << bpp;
    // At 4 bits the full table has 16 entries: biClrUsed 0 or 20 gives 16, and 10 gives 10.
    const uint32_t count = h.biClrUsed == 0 ? full : std::min(h.biClrUsed, full);
    b->colors.assign(Info->bmiColors, Info->bmiColors + count);
    for (auto& c : b->colors) c.rgbReserved = 0;
  } else if (h.biCompression == BI_BITFIELDS) {
    std::memcpy(b->masks, Info->bmiColors, sizeof b->masks);
    // A mask must fit within the pixel and must not be empty, so a 16-bit section with a mask of
    // 0x10000 is refused.
    const uint32_t limit = bpp == 16 ? 0xFFFF : 0xFFFFFFFF;
    if ((b->masks[0] | b->masks[1] | b->masks[2]) > limit || b->masks[0] == 0 || b->masks[1] == 0 || b->masks[2] == 0) {
      SetLastError(EINVAL);
      return nullptr;
    }
  } else {
    set_standard_masks(*b);
  }
  return b;
}

int32_t describe(Bitmap& b, int32_t Size, void* Buffer) {
  const int32_t full = b.dib ? int32_t(sizeof(DIBSECTION)) : int32_t(sizeof(BITMAP));
  if (Buffer == nullptr) return full;
  // A buffer too small for even a BITMAP gets nothing written and 0 back.
  if (Size < int32_t(sizeof(BITMAP))) return 0;
  BITMAP bm;
  bm.bmWidth = b.width;
  bm.bmHeight = b.height;
  bm.bmWidthBytes = b.stride;
  bm.bmBitsPixel = uint16_t(b.bpp);
  bm.bmBits = b.dib ? b.pixels.data() : nullptr;
  // The whole larger structure is zeroed for a device bitmap, yet the count returned is that of
  // BITMAP, which lets the caller tell it from a section.
  if (!b.dib && Size >= int32_t(sizeof(DIBSECTION))) {
    std::memset(Buffer, 0, sizeof(DIBSECTION));
    std::memcpy(Buffer, &bm, sizeof bm);
    return int32_t(sizeof bm);
  }
  if (!b.dib || Size < int32_t(sizeof(DIBSECTION))) {
    std::memcpy(Buffer, &bm, sizeof bm);
    return int32_t(sizeof bm);
  }
  DIBSECTION ds;
  ds.dsBm = bm;
  ds.dsBmih.biWidth = b.width;
  // Negative because the rows are stored top-down, whatever direction the creating header asked
  // for.
  ds.dsBmih.biHeight = -b.height;
  ds.dsBmih.biBitCount = uint16_t(b.bpp);
  ds.dsBmih.biCompression = b.compression;
  ds.dsBmih.biSizeImage = uint32_t(b.pixels.size());
  ds.dsBmih.biClrUsed = uint32_t(b.colors.size());
  // Up to 8 bits the color table applies instead, and the fields stay zero.
  if (b.bpp > 8) std::copy(std::begin(b.masks), std::end(b.masks), std::begin(ds.dsBitfields));
  std::memcpy(Buffer, &ds, sizeof ds);
  return int32_t(sizeof ds);
}

}  // namespace host::internal
