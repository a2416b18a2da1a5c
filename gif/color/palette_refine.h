// A palette better than the octree's for the images it is made for: their
// joint color histogram is cut into boxes of colors, each cut where it
// removes the most square error, and the boxes' means are improved by rounds
// of k-means (Lloyd's algorithm) over the histogram. It is an ordinary
// palette, so the images are then reduced through it with rmPalette and any
// dither mode; the reductions stay as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "gif/color/dib.h"
#include "platform/gdi.h"

namespace gif {

// Owns its histogram: 4 MiB, and 8 MiB of totals once its images add up to
// more than kFlushPixels (16.8 million) pixels.
class TRefinedPalette {
 public:
  // Rounds that CreatePalette runs at most unless told otherwise. They stop
  // early once a round removes less than 1/2000 of the square error left
  // (after 26 on reduce_bench's photograph); the rounds after that gain
  // hundredths of a decibel.
  static constexpr int32_t DefaultRounds = 32;
  // Colors are classified by their top HistogramBits bits per channel; each
  // group keeps the exact sums of its colors.
  static constexpr int32_t HistogramBits = 6;

  // At most Colors entries, limited to 1..256.
  explicit TRefinedPalette(int32_t Colors);
  TRefinedPalette(const TRefinedPalette&) = delete;
  TRefinedPalette& operator=(const TRefinedPalette&) = delete;

  // Adds every pixel of a 24-bit reader's bitmap.
  void AddImage(TDIB& DIB);
  // A new palette owned by the caller for the pixels added so far, after at
  // most Rounds rounds of k-means; NullHandle before any pixel.
  host::HPALETTE CreatePalette(int32_t Rounds = DefaultRounds) const;

 private:
  // The pixels of a group since the last flush: 32 bits hold the sums of
  // kFlushPixels pixels.
  struct TGroup {
    uint32_t count = 0;
    uint32_t red = 0, green = 0, blue = 0;
  };
  struct TTotal {
    int64_t count = 0;
    int64_t red = 0, green = 0, blue = 0;
  };
  static constexpr int64_t kFlushPixels = UINT32_MAX / 255;
  // Adds the groups to the totals and empties them.
  void Flush();

  int32_t FColors;
  // 2^(3 * HistogramBits), indexed by the top bits of red, green and blue
  // interleaved (red highest in each three)
  std::vector<TGroup> FGroups;
  int64_t FPending = 0;         // pixels in FGroups
  std::vector<TTotal> FTotals;  // as FGroups, of the pixels before the last flush; empty before the first
};

// The refined palette of Colors entries for one bitmap, which is converted
// in place to 24 bits; owned by the caller (NullHandle for an empty bitmap).
host::HPALETTE CreateRefinedPalette(host::TBitmap& Bitmap, int32_t Colors);

}  // namespace gif
