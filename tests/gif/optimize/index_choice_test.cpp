// The index chooser against the real encoder: the stream it simulates is
// the stream EncodeLZW writes for its indices, every index is one the pixel
// allows, and the stream gets shorter.
#include "gif/optimize/internal/index_choice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gif/lzw/lzw_encoder.h"

namespace gif {
namespace {

using TBytes = std::vector<uint8_t>;

class TByteSink final : public TLZWSink {
 public:
  void Write(const uint8_t* Data, int32_t Count) override { bytes.insert(bytes.end(), Data, Data + Count); }
  TBytes bytes;
};

TBytes encode(const TIndexChoiceFrame& Frame, const std::vector<uint8_t>& Indices) {
  TByteSink sink;
  EncodeLZW(sink, Frame.code_size, Frame.width, Frame.height, Frame.interlaced, Indices.data(), Frame.max_color);
  return sink.bytes;
}

// The codes of an LZW stream through its end code, read with the
// decoder's widths: the first code after a clear adds no entry, every later
// one adds one while fewer than 4096 exist, and the width grows as soon as
// the next free code reaches 2^width (never past 12 bits). -1 without an
// end code.
int64_t count_codes(const TBytes& Data, int32_t CodeSize) {
  const uint32_t clear = 1u << CodeSize;
  int32_t width = CodeSize + 1;
  uint32_t next = clear + 2;
  bool first = true;
  int64_t count = 0;
  const int64_t bits = int64_t(Data.size()) * 8;
  for (int64_t bit = 0; bit + width <= bits;) {
    uint32_t code = 0;
    for (int32_t i = 0; i < width; ++i, ++bit) code |= uint32_t(Data[size_t(bit >> 3)] >> (bit & 7) & 1) << i;
    ++count;
    if (code == clear + 1) return count;
    if (code == clear) {
      width = CodeSize + 1;
      next = clear + 2;
      first = true;
      continue;
    }
    if (!first && next < 4096) ++next;
    first = false;
    if (next == 1u << width && width < 12) ++width;
  }
  return -1;
}

// A frame of noise over a horizontal ramp of Colors entries: each entry a
// step of (3, 2, 1) from the last, so neighbours lie about 3.7 apart.
struct TFixture {
  TIndexChoiceFrame frame;
  std::vector<uint8_t> indices, wanted, beneath, colors;

  TFixture(int32_t Width, int32_t Height, int32_t Colors, int32_t Noise, int32_t Transparent) {
    frame.width = Width;
    frame.height = Height;
    frame.color_count = Colors;
    frame.max_color = Colors;
    frame.transparent = Transparent;
    int32_t bits = 1;
    while ((1 << bits) < Colors) ++bits;
    frame.code_size = std::max(bits, 2);
    for (int32_t i = 0; i < Colors; ++i)
      colors.insert(colors.end(), {uint8_t(i * 3 % 256), uint8_t(i * 2 % 256), uint8_t(i % 256), 255});
    uint32_t seed = 12345;
    const auto random = [&seed](int32_t Range) {
      seed = seed * 1103515245u + 12345u;
      return int32_t((seed >> 16) % uint32_t(Range));
    };
    const int32_t ramp = Transparent >= 0 ? Colors - 1 : Colors;  // the transparent entry is the last
    for (int32_t y = 0; y < Height; ++y)
      for (int32_t x = 0; x < Width; ++x) {
        const int32_t base = x * ramp / Width + random(2 * Noise + 1) - Noise;
        const auto index = uint8_t(std::clamp(base, 0, ramp - 1));
        indices.push_back(index);
        wanted.insert(wanted.end(), colors.begin() + index * 4, colors.begin() + index * 4 + 4);
        // Beneath: the wanted color on the left half, another on the right.
        const uint8_t* shown = colors.data() + (x < Width / 2 ? index : (index + 5) % ramp) * 4;
        beneath.insert(beneath.end(), shown, shown + 4);
      }
    frame.indices = indices.data();
    frame.wanted = wanted.data();
    frame.colors = colors.data();
    frame.beneath = Transparent >= 0 ? beneath.data() : nullptr;
  }
};

// Whether Index may stand at pixel I of Fixture.
bool allowed(const TFixture& Fixture, size_t I, uint8_t Index) {
  const TIndexChoiceFrame& frame = Fixture.frame;
  if (Index == frame.indices[I]) return true;
  const uint8_t* wanted = frame.wanted + I * 4;
  const uint8_t* shown = Index == frame.transparent ? frame.beneath + I * 4 : frame.colors + size_t(Index) * 4;
  return distance_from_squared(lossy_distance_squared(shown, wanted)) <= frame.bound;
}

TEST(IndexChoice, EncodesToTheSimulatedStreamWithAllowedIndicesOnly) {
  struct TCase {
    const char* name;
    int32_t width, height, colors, noise, transparent, bound;
    bool interlaced;
  } cases[] = {
      {"one pixel", 1, 1, 4, 0, -1, 10, false},
      {"lossless, 4 colors", 24, 8, 4, 1, -1, 0, false},
      {"lossless with transparency", 40, 12, 16, 2, 15, 0, false},
      {"bound 6, interlaced", 33, 21, 32, 3, -1, 6, true},
      {"bound 12 with transparency, interlaced", 40, 19, 64, 4, 63, 12, true},
      {"256 colors, several clears", 256, 96, 256, 60, -1, 4, false},
      {"256 colors, bound 30, several clears", 256, 96, 256, 60, 255, 30, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFixture fixture(c.width, c.height, c.colors, c.noise, c.transparent);
    fixture.frame.interlaced = c.interlaced;
    fixture.frame.bound = c.bound;
    const TIndexChoice choice = choose_indices(fixture.frame);
    ASSERT_EQ(choice.indices.size(), fixture.indices.size());
    for (size_t i = 0; i < choice.indices.size(); ++i) ASSERT_TRUE(allowed(fixture, i, choice.indices[i])) << i;
    const TBytes encoded = encode(fixture.frame, choice.indices);
    EXPECT_EQ(int64_t(encoded.size()), (choice.code_bits + 7) / 8);
    EXPECT_EQ(count_codes(encoded, fixture.frame.code_size), choice.code_count);
  }
}

TEST(IndexChoice, LosslessWithoutTransparencyKeepsEveryIndex) {
  TFixture fixture(64, 16, 64, 5, -1);
  EXPECT_EQ(choose_indices(fixture.frame).indices, fixture.indices);
}

TEST(IndexChoice, ShortensNoiseLosslesslyThroughTransparencyAndMoreWithABound) {
  // The left half may be transparent at bound 0, as it shows beneath what
  // is wanted; a bound lets every pixel take a neighbouring color.
  TFixture fixture(128, 32, 64, 3, 63);
  const size_t own = encode(fixture.frame, fixture.indices).size();
  const TIndexChoice lossless = choose_indices(fixture.frame);
  EXPECT_LT(encode(fixture.frame, lossless.indices).size(), own * 3 / 4);
  for (size_t i = 0; i < lossless.indices.size(); ++i) {
    if (lossless.indices[i] != fixture.indices[i]) {
      ASSERT_EQ(lossless.indices[i], 63) << i;
    }
  }
  fixture.frame.bound = 8;
  EXPECT_LT(encode(fixture.frame, choose_indices(fixture.frame).indices).size(), own / 2);
}

}  // namespace
}  // namespace gif
