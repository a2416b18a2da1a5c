// The choice, pixel by pixel, between a pixel's own color index and the
// transparent index where either shows the same, made for a short LZW code
// stream.
#pragma once

#include <cstdint>

namespace gif {

// Fills Out with Count indices. Pixel i is Own[i], or Transparent instead
// when Flexible[i] is not 0. The choice follows the encoder's dictionary as
// it is built (the same codes, the same resets): a string goes on with
// whichever choice the dictionary already holds (with both, the one whose
// string matches further ahead), and where a string has to end, the next
// one starts with the choice that matches further ahead, its own color when
// neither does. CodeSize: the encoder's code size for the table.
void choose_pixels(const uint8_t* Own, const uint8_t* Flexible, int64_t Count, int32_t CodeSize, uint8_t Transparent,
                   uint8_t* Out);

// Fills Out with Count indices: Own[i], or Transparent where Flexible[i] is
// not 0 and pixel i lies in a run of at least MinRun such pixels (the runs
// go on from the end of a row to the start of the next, as the code stream
// does).
void transparent_runs(const uint8_t* Own, const uint8_t* Flexible, int64_t Count, int32_t MinRun, uint8_t Transparent,
                      uint8_t* Out);

}  // namespace gif
