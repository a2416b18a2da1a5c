/*
 * Decodes LZW image data one pixel at a time, with plain tables in place of any shortcut.
 * ReferenceDecompressLZW checks the code size, obtains and fills the buffer, then asks ReadLZW for
 * pixels in row or interlace order. ReadLZW empties the stack before NextLZW reads another code. A
 * negative value in place of a pixel ends the image.
 */
#include "support/reference_lzw.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "gif/format/error.h"
#include "gif/format/messages.h"

namespace gif_test {

using namespace gif;
using namespace host;

namespace {

struct TReferenceDecoder {
  TGIFBitReader& reader;
  const TLZWDecodeTarget& target;
  int32_t initial_bits_per_code = 0, bits_per_code = 0, clear_code = 0, eof_code = 0;
  int32_t max_code = 0, max_code_size = 0, first_code = 0, old_code = 0;
  bool do_clear = true;
  std::array<int32_t, TableSize> prefix{}, suffix{};
  std::array<int32_t, StackSize> stack{};
  int32_t source = 0;  // stack height

  void Push(int32_t Value) {
    if (source >= StackSize) Error(sInvalidData);
    stack[size_t(source++)] = Value;
  }

  // Turns one code into a string of pixels. The prefix chain runs from the last pixel to the
  // first, so pushing it and then popping gives reading order.
  int32_t NextLZW() {
    int32_t code;
    // The first call acts as if a clear code had been read, which sets up the tables even if the
    // data has none. A clear code that does follow is swallowed by the loop below.
    if (do_clear) {
      do_clear = false;
      code = clear_code;
    } else {
      code = reader.ReadBits(bits_per_code);
    }
    if (code < 0) return code;
    if (code == clear_code) {
      for (int32_t i = 0; i < TableSize; ++i) {
        prefix[size_t(i)] = 0;
        suffix[size_t(i)] = i < clear_code ? i : 0;
      }
      bits_per_code = initial_bits_per_code + 1;
      max_code_size = 2 * clear_code;
      max_code = clear_code + 2;
      source = 0;
      do {
        first_code = reader.ReadBits(bits_per_code);
      } while (first_code == clear_code);
      old_code = first_code;
      return first_code;
    }
    if (code == eof_code) return -1;
    const int32_t in_code = code;
    // The code is not in the table yet: its string is the previous one plus that string's first
    // pixel, which comes out last and so is pushed first.
    if (code >= max_code) {
      Push(first_code);
      code = old_code;
    }
    if (code >= TableSize) {
      if (target.warning) target.warning(target.sender, gsWarning, sInvalidData);
      return -1;
    }
    while (code >= clear_code) {
      Push(suffix[size_t(code)]);
      // This finds an entry that points to itself; a longer loop ends when Push finds the stack
      // full.
      if (prefix[size_t(code)] == code) Error(sDecodeCircular);
      code = prefix[size_t(code)];
    }
    first_code = suffix[size_t(code)];
    Push(first_code);
    if (max_code <= GIFCodeMax) {
      prefix[size_t(max_code)] = old_code;
      suffix[size_t(max_code)] = first_code;
      ++max_code;
      // With code size 2, entries start at 6 in 3-bit codes; once max_code reaches 8, codes take 4
      // bits and the limit becomes 16.
      if (max_code >= max_code_size && max_code_size <= GIFCodeMax) {
        max_code_size *= 2;
        ++bits_per_code;
      }
    }
    old_code = in_code;
    return stack[size_t(--source)];
  }

  int32_t ReadLZW() { return source > 0 ? stack[size_t(--source)] : NextLZW(); }
};

// Rounds to nearest: 2 of 3 bytes gives (200 + 1) / 3 = 67.
uint8_t percent(TStream& Stream) {
  const int64_t size = Stream.GetSize();
  return uint8_t((Stream.GetPosition() * 100 + size / 2) / size);
}

}  // namespace

void ReferenceDecompressLZW(TStream& Stream, const TLZWDecodeTarget& Target) {
  uint8_t size = 0;
  if (Stream.Read(&size, 1) != 1) {
    Target.warning(Target.sender, gsWarning, sOutOfData);
    return;
  }
  if (size > GIFCodeBits) {
    Target.warning(Target.sender, gsWarning, sInvalidData);
    return;
  }
  uint8_t* const data = Target.allocate();
  const int64_t width = Target.width, height = Target.height;
  if (data != nullptr) std::memset(data, Target.fill, size_t(width * height));
  TGIFBitReader reader(Stream);
  reader.FOnWarning = Target.warning;
  TReferenceDecoder dec{reader, Target};
  dec.initial_bits_per_code = size;
  dec.bits_per_code = size + 1;
  dec.clear_code = 1 << size;
  dec.eof_code = dec.clear_code + 1;
  dec.max_code_size = 2 * dec.clear_code;
  dec.max_code = dec.clear_code + 2;
  const auto progress = [&] {
    if (Target.progress) Target.progress(percent(Stream));
  };
  if (data != nullptr) {
    int32_t pixel_count = 10000;
    if (!Target.interlaced) {
      for (int64_t i = 0; i < width * height; ++i) {
        const int32_t pixel = dec.ReadLZW();
        if (pixel < 0) break;
        data[i] = uint8_t(pixel);
        // The count must drop below zero, so a report follows 10001 pixels; the interlaced branch
        // counts whole rows.
        if (--pixel_count < 0) {
          progress();
          pixel_count = 10000;
        }
      }
    } else {
      int64_t y_pos = 0, pass = 0, step = 8;
      bool ended = false;
      for (int64_t row = 0; row < height && !ended; ++row) {
        for (int64_t x = 0; x < width; ++x) {
          const int32_t pixel = dec.ReadLZW();
          if (pixel < 0) {
            ended = true;
            break;
          }
          data[y_pos * width + x] = uint8_t(pixel);
        }
        if (ended) break;
        y_pos += step;
        // Moves to the next pass, skipping those a short image lacks. Height 10 gives rows 0, 8,
        // then 4, then 2, 6, then 1, 3, 5, 7, 9.
        while (y_pos >= height) {
          if (pass > 0) step /= 2;
          ++pass;
          y_pos = step / 2;
        }
        pixel_count -= int32_t(width);
        if (pixel_count <= 0) {
          progress();
          pixel_count = 10000;
        }
      }
    }
  }
  reader.SkipData();
}

}  // namespace gif_test
