// A palette better than the octree's for the images it is made for: the
// octree palette of all their pixels, improved by a few rounds of k-means
// (Lloyd's algorithm) over their joint color histogram. It is an ordinary
// palette, so the images are then reduced through it with rmPalette and any
// dither mode; the octree and the reductions stay as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "gif/color/dib.h"
#include "gif/color/quantizer.h"
#include "platform/gdi.h"

namespace gif {

// Owns its octree and its histogram (8 MiB).
class TRefinedPalette {
 public:
  // Rounds that CreatePalette runs unless told otherwise, a balance of time
  // and fidelity: on a photograph the rounds after them gain a few tenths of
  // a decibel. Rounds stop early when no color group changes its entry.
  static constexpr int32_t DefaultRounds = 16;
  // Colors are classified by their top HistogramBits bits per channel; each
  // group keeps the exact sums of its colors.
  static constexpr int32_t HistogramBits = 6;

  // At most Colors entries, limited to 1..256.
  explicit TRefinedPalette(int32_t Colors);
  TRefinedPalette(const TRefinedPalette&) = delete;
  TRefinedPalette& operator=(const TRefinedPalette&) = delete;

  // Adds every pixel of a 24-bit reader's bitmap.
  void AddImage(TDIB& DIB);
  // A new palette owned by the caller: the octree palette of the pixels
  // added so far after Rounds rounds of k-means; NullHandle before any pixel.
  host::HPALETTE CreatePalette(int32_t Rounds = DefaultRounds) const;

 private:
  struct TGroup {
    int64_t Count = 0;
    int64_t Red = 0, Green = 0, Blue = 0;
  };
  int32_t FColors;
  TColorQuantizer FQuantizer;   // the seed
  std::vector<TGroup> FGroups;  // 2^(3 * HistogramBits), indexed by the top bits of red, green, blue
};

// The refined palette of Colors entries for one bitmap, which is converted
// in place to 24 bits; owned by the caller (NullHandle for an empty bitmap).
host::HPALETTE CreateRefinedPalette(host::TBitmap& Bitmap, int32_t Colors);

}  // namespace gif
