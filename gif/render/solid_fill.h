// The fill under a composition: what shows where no frame has drawn.
#pragma once

#include "gif/format/types.h"
#include "platform/canvas.h"

namespace gif {

// Fills Area of Canvas with Color through a solid brush.
inline void fill_solid(host::TCanvas& Canvas, const host::TRect& Area, TGraphicsColor Color) {
  Canvas.GetBrush()->SetColor(Color);
  Canvas.GetBrush()->SetStyle(host::bsSolid);
  Canvas.FillRect(Area);
}

}  // namespace gif
