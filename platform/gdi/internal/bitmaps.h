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
bool allocate(TBitmapRecord& B, int32_t Width, int32_t Height, int32_t Bpp);
// A new device bitmap like the screen's (or monochrome); nullptr (last error
// set) when the size is impossible.
std::unique_ptr<TBitmapRecord> device_bitmap(int32_t Width, int32_t Height, bool Monochrome);
// A new bitmap of the same format and colors as Model, pixels 0.
std::unique_ptr<TBitmapRecord> bitmap_like(const TBitmapRecord& Model, int32_t Width, int32_t Height);
std::unique_ptr<TBitmapRecord> copy_of(const TBitmapRecord& Model);
// The DIB section Info describes, laid out but without pixel memory; nullptr
// (last error set) when CreateDIBSection would refuse Info.
std::unique_ptr<TBitmapRecord> dib_section(const BITMAPINFO* Info, uint32_t Usage);
// GetObject for a bitmap.
int32_t describe(TBitmapRecord& B, int32_t Size, void* Buffer);

}  // namespace host::internal
