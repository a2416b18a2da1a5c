// Making bitmap records: their row layout and pixel memory, the kinds a
// handle can stand for (device bitmaps, copies, DIB sections), and what
// GetObject tells of one. Internal to the drawing interface.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/dib_section.h"
#include "platform/gdi/internal/objects.h"

namespace host::internal {

// Largest pixel block a bitmap may have.
inline constexpr int64_t kMaxPixelBytes = int64_t(1) << 30;

// Sets the size and row layout and allocates the pixels (all 0); false (last
// error set) when the size is impossible.
bool allocate(Bitmap& b, int32_t width, int32_t height, int32_t bpp);
// A new device bitmap like the screen's (or monochrome); nullptr (last error
// set) when the size is impossible.
std::unique_ptr<Bitmap> device_bitmap(int32_t width, int32_t height, bool monochrome);
// A new bitmap of the same format and colors as Model, pixels 0.
std::unique_ptr<Bitmap> bitmap_like(const Bitmap& model, int32_t width, int32_t height);
std::unique_ptr<Bitmap> copy_of(const Bitmap& model);
// The DIB section Info describes, laid out but without pixel memory; nullptr
// (last error set) when CreateDIBSection would refuse Info.
std::unique_ptr<Bitmap> dib_section(const BITMAPINFO* Info, uint32_t Usage);
// GetObject for a bitmap.
int32_t describe(Bitmap& b, int32_t Size, void* Buffer);

}  // namespace host::internal
