// The colors of one frame being rebuilt: a small index from colors to table
// entries, and the renumbering of a frame's pixels to the colors they use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gif {

// Colors (any 32-bit values) to their positions in the order they were
// added. Holds 257 at most: Add does nothing once it holds more than a table
// can, so that a caller can tell that a frame has too many.
class TColorIndex {
 public:
  TColorIndex();
  void Reset();
  // The position of Color, or -1.
  int32_t Find(uint32_t Color) const {
    if (Color == FLastColor && FLastPosition >= 0) return FLastPosition;
    return FindSlow(Color);
  }
  // Adds Color where it is new; its position, or -1 when the index holds
  // too many to take it.
  int32_t Add(uint32_t Color) {
    if (Color != FLastColor || FLastPosition < 0) AddSlow(Color);
    return Color == FLastColor ? FLastPosition : -1;
  }
  size_t Size() const { return FColors.size(); }
  const std::vector<uint32_t>& Colors() const { return FColors; }

 private:
  static constexpr uint32_t kSlots = 1024;
  static uint32_t Slot(uint32_t Color) { return (Color * 0x9E3779B1u) >> 22; }
  int32_t FindSlow(uint32_t Color) const;
  void AddSlow(uint32_t Color);

  std::vector<uint32_t> FKeys;
  std::vector<uint16_t> FPositions;
  std::vector<uint32_t> FStamps;
  uint32_t FStamp = 1;
  std::vector<uint32_t> FColors;
  // The color last found or added, and its position: colors come in runs.
  mutable uint32_t FLastColor = 0;
  mutable int32_t FLastPosition = -1;
};

// A frame's table: its colors, then the transparent entry when it has one.
struct TFrameColors {
  std::vector<uint32_t> colors;
  bool transparent = false;
  int32_t Entries() const { return int32_t(colors.size()) + (transparent ? 1 : 0); }
};

// Renumbers Pixels, indices into Colors (Count entries) or Transparent (-1
// for none), to the colors they use: each color once, in the order of the
// old indices, and the transparent index after them when some pixel holds it.
// Every other pixel must be below Count.
TFrameColors compact_colors(std::vector<uint8_t>& Pixels, const uint32_t* Colors, int32_t Count, int32_t Transparent);

}  // namespace gif
