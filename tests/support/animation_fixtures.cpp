/*
 * Chains builder calls that append a four-frame GIF piece by piece in file order.
 */
#include "support/animation_fixtures.h"

namespace gif_test {

TBytes DotStrip() {
  // 0x81 announces a global table of 2 << 1 = 4 entries, so four colors must follow.
  return TGIFBuilder()
      .Header()
      .Screen(4, 1, 0x81)
      .ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF})
      .Loop(5)
      .GraphicControl(0x04, 10, 0)
      .Frame(4, 1, {0, 0, 0, 0})
      .GraphicControl(0x04, 20, 0)
      .Image(1, 0, 1, 1)
      .Pixels({1})
      .GraphicControl(0x04, 30, 0)
      .Image(2, 0, 1, 1)
      .Pixels({2})
      .GraphicControl(0x04, 40, 0)
      .Image(3, 0, 1, 1)
      .Pixels({3})
      .Trailer()
      .Data();
}

}  // namespace gif_test
