/*
 * Compresses palette indexes into a GIF image data block by extending a prefix string until the
 * table lacks it, then writing the prefix's code and entering the longer string. Codes go into a
 * list of single bits, lowest bit first, which is packed into bytes and cut into sub-blocks at the
 * end. Without pixels, the block holds just the end code.
 */
#include "support/reference_lzw_encoder.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "gif/lzw/lzw_encoder.h"

namespace gif_test {

TBytes ReferenceCompressLZW(int32_t BitsPerPixel, int32_t Width, int32_t Height, bool Interlace, const uint8_t* Pixels,
                            int32_t MaxColor) {
  const int32_t bits = std::max(BitsPerPixel, 2);
  const int32_t clear = 1 << bits, end = clear + 1;
  std::vector<bool> stream;
  int32_t width = bits + 1;
  int32_t free_entry = clear + 2;
  const auto output = [&](int32_t Code) {
    for (int32_t i = 0; i < width; ++i) stream.push_back(((Code >> i) & 1) != 0);
  };
  if (Pixels != nullptr && Width > 0 && Height > 0) {
    // The rows in the order they are written.
    std::vector<int32_t> rows;
    if (Interlace) {
      for (const auto& [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
        for (int32_t y = start; y < Height; y += step) rows.push_back(y);
    } else {
      for (int32_t y = 0; y < Height; ++y) rows.push_back(y);
    }
    gif::THashTable table;
    output(clear);
    width = bits + 1;
    int32_t prefix = -1;
    for (const int32_t y : rows) {
      for (int32_t x = 0; x < Width; ++x) {
        const int32_t pixel = Pixels[int64_t(y) * Width + x];
        if (pixel >= MaxColor) throw std::invalid_argument("pixel not in the color table");
        if (prefix < 0) {
          prefix = pixel;
          continue;
        }
        // The pixel fills the low 8 bits and the prefix code those above, so distinct pairs get
        // distinct keys.
        const gif::THashKey key = prefix << 8 | pixel;
        const gif::THashCode code = table.Lookup(key);
        if (code >= 0) {
          prefix = code;
          continue;
        }
        // A code is written with the width in force; the width grows after
        // the code written once the next free code no longer fits it.
        output(prefix);
        // With 2 bits per pixel, free_entry is 6, 7 and 8 at the first three codes after a clear,
        // so the third is still 3 bits wide and the fourth has 4.
        if (free_entry > (1 << width) - 1 && width < gif::GIFCodeBits) ++width;
        prefix = pixel;
        if (free_entry < gif::TableMaxFill) {
          table.Insert(key, gif::THashCode(free_entry++));
        } else {
          output(clear);
          table.Clear();
          free_entry = clear + 2;
          width = bits + 1;
        }
      }
    }
    // The last string is still pending here, and the end code after it must follow the same growth
    // rule.
    output(prefix);
    if (free_entry > (1 << width) - 1 && width < gif::GIFCodeBits) ++width;
  }
  output(end);
  TBytes packed((stream.size() + 7) / 8);
  for (size_t i = 0; i < stream.size(); ++i)
    if (stream[i]) packed[i / 8] |= uint8_t(1 << (i % 8));
  TBytes block{uint8_t(bits)};
  const TBytes chain = SubBlocks(packed);
  block.insert(block.end(), chain.begin(), chain.end());
  return block;
}

}  // namespace gif_test
