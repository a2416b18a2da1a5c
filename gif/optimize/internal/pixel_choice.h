// The choice, pixel by pixel, among the color indices that show a pixel
// closely enough (its own, the transparent one where what lies beneath
// does, and for lossy optimizing nearby colors), made for a short LZW code
// stream.
#pragma once

#include <cstdint>
#include <vector>

namespace gif {

// For each entry of a table, the other entries a pixel wanting its color
// may take: those within a distance of it, nearest first, with their
// squared distance (lossy_distance_squared).
struct TNearColor {
  uint8_t index;
  int32_t distance;
};
struct TNearColors {
  std::vector<std::vector<TNearColor>> of;  // by entry
  // What a pixel more in a string is worth against squared distances.
  int64_t length_weight = 1;
};

// The entries of Colors (Count of them, composed pixels as RGBA bytes in
// a 32-bit value) within Bound (LossyDistance) of each other, at most Most
// for each entry.
TNearColors near_colors(const uint32_t* Colors, int32_t Count, int32_t Bound, int32_t Most);

// Fills Out with Count indices. Pixel i is Own[i], or Transparent instead
// when Flexible[i] is not 0 (1 plus the distance of what then shows from
// the wanted color), or, given Wanted and Near, an entry of
// Near[Wanted[i]] where Wanted[i] is not -1 (the entry of the color the
// pixel should show). The choice follows the encoder's dictionary as it is
// built (the same codes, the same resets): a string goes on with whichever
// choice the dictionary already holds (with several, the one worth most, on
// a tie the pixel before's index, else its own), and where a string has to
// end, the next one starts with the choice worth most, its own index when
// none is worth more. A choice is worth how far ahead the dictionary
// matches the string it makes, times Near's length_weight, less its squared
// distance from the wanted color: with only the own and the transparent
// index to choose from, the longest match. CodeSize: the encoder's code
// size for the table.
void choose_pixels(const uint8_t* Own, const uint8_t* Flexible, int64_t Count, int32_t CodeSize, uint8_t Transparent,
                   uint8_t* Out, const int16_t* Wanted = nullptr, const TNearColors* Near = nullptr);

// Fills Out with Count indices: Own[i], or Transparent where Flexible[i] is
// not 0 and pixel i lies in a run of at least MinRun such pixels (the runs
// go on from the end of a row to the start of the next, as the code stream
// does).
void transparent_runs(const uint8_t* Own, const uint8_t* Flexible, int64_t Count, int32_t MinRun, uint8_t Transparent,
                      uint8_t* Out);

// Fills Out with Count lengths: 0 where Flexible[i] is 0, else the length
// of the run of such pixels that pixel i lies in (as transparent_runs counts
// them), at most Most (at most 255).
void flexible_runs(const uint8_t* Flexible, int64_t Count, int32_t Most, uint8_t* Out);

// Fills Out with Count indices: Transparent where Runs[i] (as flexible_runs
// gives them) is at least MinRun, else Own[i]. With MinRun at most the Most
// of Runs, what transparent_runs gives.
void transparent_where_runs(const uint8_t* Own, const uint8_t* Runs, int64_t Count, int32_t MinRun, uint8_t Transparent,
                            uint8_t* Out);

}  // namespace gif
