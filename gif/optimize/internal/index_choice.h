// The choice of a frame's color indices for the shortest LZW code stream:
// each pixel may take any index that shows, within a bound, the color the
// animation wants there.
#pragma once

#include <cstdint>
#include <vector>

namespace gif {

// The squared Euclidean distance of the RGB values of two composed pixels
// (RGBA bytes): LossyDistance squared, without the root. Two transparent
// pixels lie at 0, a transparent and an opaque one at kFarDistance.
inline constexpr int32_t kFarDistance = 1 << 30;
inline int32_t lossy_distance_squared(const uint8_t* A, const uint8_t* B) {
  if (A[3] == 0 || B[3] == 0) return A[3] == B[3] ? 0 : kFarDistance;
  const int32_t red = A[0] - B[0];
  const int32_t green = A[1] - B[1];
  const int32_t blue = A[2] - B[2];
  return red * red + green * green + blue * blue;
}

// The root of a squared distance, rounded up: LossyDistance from
// lossy_distance_squared (kFarDistance stays).
inline int32_t distance_from_squared(int32_t Squared) {
  if (Squared == kFarDistance) return kFarDistance;
  int32_t root = 0;
  while (root * root < Squared) ++root;
  return root;
}

// One frame, as the chooser sees it. Pixels are Width x Height, rows top to
// bottom; the RGBA pictures hold four bytes a pixel, as TGIFFrameComposer
// writes them in poRGBA order.
struct TIndexChoiceFrame {
  int32_t width = 0;
  int32_t height = 0;
  bool interlaced = false;
  int32_t code_size = 2;             // the LZW minimum code size the frame is saved with
  int32_t max_color = 4;             // indices from here on the encoder refuses
  const uint8_t* indices = nullptr;  // the frame's own indices
  const uint8_t* wanted = nullptr;   // RGBA: what the original animation shows there
  const uint8_t* beneath = nullptr;  // RGBA: what shows through the transparent index; alpha 0 where nothing
  const uint8_t* colors = nullptr;   // RGBA of the active table's entries, color_count of them
  int32_t color_count = 0;
  int32_t transparent = -1;  // the transparent index, or -1
  int32_t bound = 0;         // the largest LossyDistance allowed from the wanted pixel
};

struct TIndexChoice {
  std::vector<uint8_t> indices;  // Width x Height, rows top to bottom
  int64_t code_count = 0;        // the codes EncodeLZW writes for them: clear codes, strings, end code
  int64_t code_bits = 0;         // their widths summed; the data is (code_bits + 7) / 8 bytes
};

// For every pixel an index from those allowed there: its own index always;
// an entry of the table (not the transparent one) within Frame.bound of the
// wanted pixel; the transparent index when what shows beneath is within the
// bound. Chosen, in the encoder's pixel order, for the strings to run long;
// see the source for how.
TIndexChoice choose_indices(const TIndexChoiceFrame& Frame);

}  // namespace gif
