// The choice, pixel by pixel, among the color indices that show a pixel
// closely enough (its own, the transparent one where what lies beneath
// does, and for lossy optimizing nearby colors), made for a short LZW code
// stream.
#pragma once

#include <cstdint>
#include <vector>

namespace gif {

// For each entry of a table, the other entries a pixel wanting its color
// may take: those within a distance of it, nearest first.
using TNearColors = std::vector<std::vector<uint8_t>>;

// The entries of Colors (Count of them, composed pixels as RGBA bytes in
// a 32-bit value) within Bound (LossyDistance) of each other, at most Most
// for each entry.
TNearColors near_colors(const uint32_t* Colors, int32_t Count, int32_t Bound, int32_t Most);

// Fills Out with Count indices. Pixel i is Own[i], or Transparent instead
// when Flexible[i] is not 0, or, given Wanted and Near, an entry of
// Near[Wanted[i]] where Wanted[i] is not -1 (the entry of the color the
// pixel should show). The choice follows the encoder's dictionary as it is
// built (the same codes, the same resets): a string goes on with whichever
// choice the dictionary already holds (with several, the one whose string
// matches further ahead, on a tie the pixel before's index, else its own),
// and where a string has to end, the next one starts with the choice that
// matches further ahead, its own index when none does better. With only the
// own and the transparent index to choose from, that is the lossless
// choice. CodeSize: the encoder's code size for the table.
void choose_pixels(const uint8_t* Own, const uint8_t* Flexible, int64_t Count, int32_t CodeSize, uint8_t Transparent,
                   uint8_t* Out, const int16_t* Wanted = nullptr, const TNearColors* Near = nullptr);

// Fills Out with Count indices: Own[i], or Transparent where Flexible[i] is
// not 0 and pixel i lies in a run of at least MinRun such pixels (the runs
// go on from the end of a row to the start of the next, as the code stream
// does).
void transparent_runs(const uint8_t* Own, const uint8_t* Flexible, int64_t Count, int32_t MinRun, uint8_t Transparent,
                      uint8_t* Out);

}  // namespace gif
