/*
 * Checks screen settings before handing them to the handle table, answers device questions from
 * that table, and maps the global-memory calls onto the C heap.
 */
#include "platform/gdi/system.h"

#include <cstdlib>
#include <string>

#include "platform/gdi/internal/objects.h"

namespace host {

using namespace internal;

void SetScreenBitsPerPixel(int32_t Bits) {
  if (Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32)
    throw EInvalidGraphicOperation("Unsupported screen depth: " + std::to_string(Bits));
  table().SetScreenBits(Bits);
}

int32_t GetScreenBitsPerPixel() { return table().ScreenBits(); }

void SetScreenSize(int32_t Width, int32_t Height) {
  // The product is taken in 64 bits because 65536 x 65536 would overflow 32. The limit is 67108864
  // pixels, so 8192 x 8192 just passes.
  if (Width <= 0 || Height <= 0 || int64_t(Width) * Height > (int64_t(1) << 26))
    throw EInvalidGraphicOperation("Invalid screen size");
  table().SetScreenSize(Width, Height);
}

int32_t GetDeviceCaps(HDC DC, int32_t Index) {
  // The surface is only checked; a memory surface with a 1-bit bitmap still reports the screen's
  // depth.
  if (surface(DC) == nullptr) return 0;
  const TObjectTable& t = table();
  switch (Index) {
    case HORZRES:
      return t.ScreenWidth();
    case VERTRES:
      return t.ScreenHeight();
    case BITSPIXEL:
      return t.ScreenBits();
    case PLANES:
      return 1;
    case NUMCOLORS:
      return t.PaletteDevice() ? 20 : -1;
    case RASTERCAPS:
      return t.PaletteDevice() ? RC_PALETTE : 0;
    case SIZEPALETTE:
      return t.PaletteDevice() ? 256 : 0;
    case NUMRESERVED:
      return t.PaletteDevice() ? 20 : 0;
    default:
      return 0;
  }
}

bool GdiFlush() { return true; }

void* GlobalAllocPtr(uint32_t Flags, size_t Bytes) {
  // malloc(0) may return nullptr, which a caller would take for failure.
  if (Bytes == 0) Bytes = 1;
  return (Flags & GMEM_ZEROINIT) != 0 ? std::calloc(1, Bytes) : std::malloc(Bytes);
}

void GlobalFreePtr(void* Block) { std::free(Block); }

}  // namespace host
