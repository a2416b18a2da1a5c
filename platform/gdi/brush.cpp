/*
 * Turns brush descriptions into table entries; the solid-color call only fills a LOGBRUSH, so both
 * ways in pass the same checks.
 */
#include "platform/gdi/brush.h"

#include "platform/gdi/internal/objects.h"

namespace host {

using namespace internal;

HBRUSH CreateSolidBrush(TColor Color) {
  LOGBRUSH lb{BS_SOLID, Color, 0};
  return CreateBrushIndirect(&lb);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* Brush) {
  if (Brush == nullptr || (Brush->lbStyle != BS_SOLID && Brush->lbStyle != BS_NULL)) {
    SetLastError(EINVAL);
    return NullHandle;
  }
  auto b = std::make_unique<internal::TBrushRecord>();
  b->style = Brush->lbStyle;
  // Keeps the low 24 bits: 0x02123456 is stored as 0x123456.
  b->color = Brush->lbColor & 0xFFFFFF;
  return table().Add(std::move(b));
}

}  // namespace host
