// Decodes the input as image data (after a 5-byte prefix giving the frame's
// width, height, interlace flag, cleared value and whether the buffer has a
// frame's slack after the pixels) with the fast decoder and with the literal
// reference decoder: pixels, warnings, progress, exceptions and the final
// stream position must all agree.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "support/lzw_harness.h"
#include "support/reference_lzw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::TInputDeadline deadline;
  if (size < 5) return 0;
  const int32_t width = 1 + (data[0] | ((data[1] & 0x03) << 8));   // 1 to 1024
  const int32_t height = 1 + (data[2] | ((data[3] & 0x03) << 8));  // 1 to 1024
  const bool interlaced = (data[4] & 1) != 0;
  const uint8_t fill = data[4] >> 1;
  const int32_t slack = (data[1] & 0x04) != 0 ? gif::kLZWWriteSlack : 0;
  const gif_test::TBytes image_data(data + 5, data + size);
  const auto fast = gif_test::Decode(gif::DecompressLZW, image_data, width, height, interlaced, fill, slack);
  const auto reference =
      gif_test::Decode(gif_test::ReferenceDecompressLZW, image_data, width, height, interlaced, fill);
  FUZZ_CHECK(fast == reference);
  return 0;
}
