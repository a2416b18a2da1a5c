// Small animations that several test suites edit and compose.
#pragma once

#include "support/gif_builder.h"

namespace gif_test {

// A 4 x 1 screen that plays 5 times: a red line, then a green, a blue and a
// white dot drawn over it one by one at x 1, 2 and 3, each frame kept;
// delays 10, 20, 30 and 40, the loop extension on the first frame. Every
// frame but the first shows the ones before.
TBytes DotStrip();

}  // namespace gif_test
