/*
 * Builds bitmap records and describes them for GetObject. Row layout and pixel memory are separate
 * steps because a DIB section may take over a caller's block: dib_section checks the header and
 * does only the layout, while the other makers go through allocate, which does both. Formats come
 * from the screen, from a model bitmap or from a header, but the rows are always padded to 4
 * bytes.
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

// Sets the default channel masks, 5-5-5 at 16 bits and 8-8-8 at 24 and 32. At 8 bits or fewer
// nothing is set, as those pixels are not split into channels.
void set_standard_masks(TBitmapRecord& B) {
  if (B.bpp == 16) {
    B.masks[0] = 0x7C00;
    B.masks[1] = 0x03E0;
    B.masks[2] = 0x001F;
  } else if (B.bpp >= 24) {
    B.masks[0] = 0xFF0000;
    B.masks[1] = 0x00FF00;
    B.masks[2] = 0x0000FF;
  }
}

// Sets the size and row layout without allocating the pixels; false (last
// error set) when the size is impossible.
bool lay_out(TBitmapRecord& B, int32_t Width, int32_t Height, int32_t Bpp) {
  if (Width <= 0 || Height <= 0) {
    SetLastError(EINVAL);
    return false;
  }
  // Rounds the row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, rounded to 128, so
  // 16 bytes.
  const int64_t stride = ((int64_t(Width) * Bpp + 31) & ~int64_t(31)) / 8;
  if (stride * Height > kMaxPixelBytes) {
    SetLastError(ENOMEM);
    return false;
  }
  B.width = Width;
  B.height = Height;
  B.bpp = Bpp;
  B.stride = int32_t(stride);
  return true;
}

// A large block of fresh pixel memory is asked to be backed by huge pages
// before it is first touched: a 4000 x 3000 composition buffer of 48 MB
// otherwise takes some 12,000 page faults, which cost several times the
// writing of its pixels. Only the whole huge pages inside the block are
// advised, and only where the system knows the advice.
void advise_huge_pages([[maybe_unused]] uint8_t* Block, [[maybe_unused]] size_t Size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kHuge = size_t(2) << 20;
  // From 4 MB on, a block surely contains at least one whole aligned 2 MB page, wherever it
  // starts.
  if (Size < 2 * kHuge) return;
  // The start is rounded up and the end down, so neighboring memory is not advised. A 6 MB block
  // starting 1 MB past a boundary gets its middle 4 MB advised.
  const uintptr_t start = (uintptr_t(Block) + kHuge - 1) & ~uintptr_t(kHuge - 1);
  const uintptr_t end = (uintptr_t(Block) + Size) & ~uintptr_t(kHuge - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

}  // namespace

bool allocate(TBitmapRecord& B, int32_t Width, int32_t Height, int32_t Bpp) {
  if (!lay_out(B, Width, Height, Bpp)) return false;
  const size_t size = size_t(B.stride) * size_t(B.height);
  try {
    std::vector<uint8_t> block;
    // Reserve obtains the memory without writing to it, which leaves room for the advice before
    // resize writes the zeros. The resize stays within the capacity, so the advised block is the
    // one kept.
    block.reserve(size);
    advise_huge_pages(block.data(), size);
    block.resize(size);
    // The old pixels are replaced only when the new block is complete.
    B.pixels = std::move(block);
  } catch (const std::bad_alloc&) {
    SetLastError(ENOMEM);
    return false;
  }
  return true;
}

std::unique_ptr<TBitmapRecord> device_bitmap(int32_t Width, int32_t Height, bool Monochrome) {
  auto b = std::make_unique<TBitmapRecord>();
  const int32_t bits = Monochrome ? 1 : table().ScreenBits();
  if (!allocate(*b, Width, Height, bits)) return nullptr;
  b->monochrome = Monochrome;
  b->system_colors = !Monochrome && bits <= 8;
  set_standard_masks(*b);
  // A 16-bit device bitmap is 5-6-5, so the red and green masks just set are replaced; blue is
  // 0x001F in both formats.
  if (bits == 16) {
    b->masks[0] = 0xF800;
    b->masks[1] = 0x07E0;
  }
  return b;
}

// Copies everything that gives a pixel value its meaning, so raw values can be carried over
// unchanged. copy_of depends on this, and on the same size giving the same stride.
std::unique_ptr<TBitmapRecord> bitmap_like(const TBitmapRecord& Model, int32_t Width, int32_t Height) {
  auto b = std::make_unique<TBitmapRecord>();
  if (!allocate(*b, Width, Height, Model.bpp)) return nullptr;
  b->dib = Model.dib;
  b->monochrome = Model.monochrome;
  b->system_colors = Model.system_colors;
  b->compression = Model.compression;
  std::copy(std::begin(Model.masks), std::end(Model.masks), std::begin(b->masks));
  b->colors = Model.colors;
  return b;
}

std::unique_ptr<TBitmapRecord> copy_of(const TBitmapRecord& Model) {
  auto b = bitmap_like(Model, Model.width, Model.height);
  if (b) b->pixels = Model.pixels;
  return b;
}

// The returned record has its size, format and colors but an empty pixel vector. The caller must
// supply stride times height bytes before the rows are used.
std::unique_ptr<TBitmapRecord> dib_section(const BITMAPINFO* Info, uint32_t Usage) {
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
  auto b = std::make_unique<TBitmapRecord>();
  if (!lay_out(*b, h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, bpp)) return nullptr;
  b->dib = true;
  b->compression = h.biCompression;
  if (bpp <= 8) {
    const uint32_t full = 1u << bpp;
    // The cut to the depth's range also keeps the read inside bmiColors: 300 entries at 8 bits
    // become 256. A smaller count is kept, so the table can be shorter than the range of pixel
    // values.
    const uint32_t count = h.biClrUsed == 0 ? full : std::min(h.biClrUsed, full);
    b->colors.assign(Info->bmiColors, Info->bmiColors + count);
    for (auto& c : b->colors) c.rgbReserved = 0;
  } else if (h.biCompression == BI_BITFIELDS) {
    std::memcpy(b->masks, Info->bmiColors, sizeof b->masks);
    // Each mask must be nonzero and lie within the pixel; at 16 bits a mask of 0x10000 is refused.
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

// Writes a full DIBSECTION only for a DIB section with enough room, and otherwise a BITMAP. The
// returned size tells the caller which of the two was filled.
int32_t describe(TBitmapRecord& B, int32_t Size, void* Buffer) {
  const int32_t full = B.dib ? int32_t(sizeof(DIBSECTION)) : int32_t(sizeof(BITMAP));
  if (Buffer == nullptr) return full;
  if (Size < int32_t(sizeof(BITMAP))) return 0;
  BITMAP bm;
  bm.bmWidth = B.width;
  bm.bmHeight = B.height;
  bm.bmWidthBytes = B.stride;
  bm.bmBitsPixel = uint16_t(B.bpp);
  bm.bmBits = B.dib ? B.pixels.data() : nullptr;
  // With room for a DIBSECTION, the part after the BITMAP is zeroed so that the caller does not
  // read leftovers there.
  if (!B.dib && Size >= int32_t(sizeof(DIBSECTION))) {
    std::memset(Buffer, 0, sizeof(DIBSECTION));
    std::memcpy(Buffer, &bm, sizeof bm);
    return int32_t(sizeof bm);
  }
  if (!B.dib || Size < int32_t(sizeof(DIBSECTION))) {
    std::memcpy(Buffer, &bm, sizeof bm);
    return int32_t(sizeof bm);
  }
  DIBSECTION ds;
  ds.dsBm = bm;
  ds.dsBmih.biWidth = B.width;
  // Negative because the rows are stored top-down, whatever sign the creating header had.
  ds.dsBmih.biHeight = -B.height;
  ds.dsBmih.biBitCount = uint16_t(B.bpp);
  ds.dsBmih.biCompression = B.compression;
  ds.dsBmih.biSizeImage = uint32_t(B.pixels.size());
  ds.dsBmih.biClrUsed = uint32_t(B.colors.size());
  // Indexed formats leave the masks at 0 and report their number of colors instead.
  if (B.bpp > 8) std::copy(std::begin(B.masks), std::end(B.masks), std::begin(ds.dsBitfields));
  std::memcpy(Buffer, &ds, sizeof ds);
  return int32_t(sizeof ds);
}

}  // namespace host::internal
