#include "gif/lzw/lzw_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "gif/format/exception.h"
#include "gif/lzw/lzw_decoder.h"
#include "support/gif_builder.h"
#include "support/lzw_harness.h"

namespace {

using namespace gif_test;
using Pixels = std::vector<uint8_t>;

TBytes encode(int32_t Bits, int32_t Width, int32_t Height, bool Interlace, const Pixels& Image, int32_t MaxColor) {
  host::TMemoryStream stream;
  gif::TLZWEncoder().Compress(stream, Bits, Width, Height, Interlace, Image.empty() ? nullptr : Image.data(), MaxColor);
  return stream.Bytes();
}

TEST(LZWEncoder, SmallImagesByteForByte) {
  const struct {
    const char* Name;
    int32_t Bits, Width, Height;
    Pixels Image;
    TBytes Expected;
  } cases[] = {
      // Codes 4 (clear), 1 and 5 (end), three bits each, lowest bit first.
      {"1x1 of a 2-entry table", 1, 1, 1, {1}, {0x02, 0x02, 0x4C, 0x01, 0x00}},
      {"0-bit table writes code size 2", 0, 1, 1, {0}, {0x02, 0x02, 0x44, 0x01, 0x00}},
      // Codes 4, 0, 0, 5: the second 0 is the string 0 0 entered as 6.
      {"two equal pixels", 1, 2, 1, {0, 0}, {0x02, 0x02, 0x04, 0x0A, 0x00}},
      // An empty image is the end code alone.
      {"zero width", 1, 0, 5, {}, {0x02, 0x01, 0x05, 0x00}},
      {"zero height, 8 bits", 8, 4, 0, {}, {0x08, 0x02, 0x01, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(encode(c.Bits, c.Width, c.Height, false, c.Image, 1 << std::max(c.Bits, 1)), c.Expected);
  }
}

TEST(LZWEncoder, CodesWidenWhereTheDecoderWidens) {
  // A run of one color made of the strings 1, 2, ..., K pixels long is
  // written as the codes 0, 258, 259, ..., 256 + K; their widths must follow
  // the decoder's schedule through 10, 11 and 12 bits.
  const int32_t strings = 1800;
  const Pixels image(size_t(strings * (strings + 1) / 2), 0);
  std::vector<uint16_t> codes{256, 0};
  for (int32_t length = 2; length <= strings; ++length) codes.push_back(uint16_t(256 + length));
  codes.push_back(257);
  const std::vector<int> widths = CodeWidths(codes, 8);
  ASSERT_EQ(widths[codes.size() - 2], 12);
  const TBytes expected = TBytes{8} + SubBlocks(PackCodes(codes, widths));
  EXPECT_EQ(encode(8, 900, strings + 1, false, image, 256), expected);
}

TEST(LZWEncoder, InterlacedRowOrder) {
  // One pixel per row, valued by its row: read back without interlacing the
  // rows come in the order they were written.
  const std::vector<Pixels> orders = {{0}, {0, 1}, {0, 2, 1}, {0, 2, 1, 3}, {0, 4, 2, 1, 3}};
  for (size_t h = 1; h <= orders.size(); ++h) {
    SCOPED_TRACE(h);
    Pixels image(h);
    for (size_t i = 0; i < h; ++i) image[i] = uint8_t(i);
    const TBytes data = encode(3, 1, int32_t(h), true, image, 8);
    EXPECT_EQ(Decode(gif::DecompressLZW, data, 1, int32_t(h), false).Pixels, orders[h - 1]);
    EXPECT_EQ(Decode(gif::DecompressLZW, data, 1, int32_t(h), true).Pixels, image);
  }
}

TEST(LZWEncoder, ColorNotInColorTable) {
  // Code size 3 accepts the pixels 0 to 7.
  EXPECT_NO_THROW(encode(3, 2, 1, false, {0, 7}, 8));
  const struct {
    const char* Name;
    Pixels Image;
    TBytes Written;
  } cases[] = {
      // The 9-bit clear code has left one byte; the pixel 4 is refused.
      {"first pixel", {4}, {0x08, 0x01, 0x00}},
      // Clear 256 and the code 1 make two bytes; the partial sub-block is
      // written, the terminator is not.
      {"later pixel", {1, 2, 4}, {0x08, 0x02, 0x00, 0x03}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    host::TMemoryStream stream;
    try {
      gif::TLZWEncoder().Compress(stream, 8, int32_t(c.Image.size()), 1, false, c.Image.data(), 4);
      ADD_FAILURE() << "no exception";
    } catch (const gif::GIFException& e) {
      EXPECT_EQ(e.Message, "Color not in color table");
    }
    EXPECT_EQ(stream.Bytes(), c.Written);
  }
}

TEST(LZWEncoder, RoundTrips) {
  std::mt19937 rng(2024);
  const auto check = [&](int32_t Bits, int32_t Width, int32_t Height, bool Interlace, const Pixels& Image) {
    SCOPED_TRACE(testing::Message() << Bits << " bits " << Width << "x" << Height << (Interlace ? " interlaced" : ""));
    TBytes data = encode(Bits, Width, Height, Interlace, Image, 1 << std::max(Bits, 1));
    const size_t size = data.size();
    data.push_back(';');
    const TDecodeResult r = Decode(gif::DecompressLZW, data, Width, Height, Interlace);
    EXPECT_EQ(r.Pixels, Image);
    for (const std::string& event : r.Events) EXPECT_EQ(event.rfind("progress ", 0), 0u) << event;
    EXPECT_EQ(r.Position, int64_t(size));
  };
  for (int round = 0; round < 120; ++round) {
    const int32_t bits = round % 9;
    const int32_t colors = 1 << std::max(bits, 1);
    const int32_t width = int32_t(rng() % 120 + 1), height = int32_t(rng() % 70 + 1);
    Pixels image(size_t(width * height));
    // Noise, or runs of random length.
    const unsigned run = round % 3 == 0 ? 1 : rng() % 40 + 2;
    uint8_t color = 0;
    for (uint8_t& p : image) {
      if (rng() % run == 0) color = uint8_t(rng() % unsigned(colors));
      p = color;
    }
    check(bits, width, height, round % 2 == 1, image);
  }
  // Noise of 256 colors fills the dictionary many times over.
  Pixels noise(300 * 300);
  for (uint8_t& p : noise) p = uint8_t(rng());
  check(8, 300, 300, false, noise);
  check(8, 300, 300, true, noise);
  // A long run of one color, and single rows and columns.
  check(8, 1000, 1000, false, Pixels(1000 * 1000, 200));
  check(1, 5000, 1, true, Pixels(5000, 1));
  check(4, 1, 3000, true, Pixels(3000, 9));
}

TEST(LZWEncoder, HashProbeReachesEverySlot) {
  // Keys whose first slot lies on one cycle of slot doubling (h, 2h, 4h, ...
  // % 8009, at most 4005 slots). A probe that only doubles never leaves the
  // cycle and would find no free slot once it is full.
  std::set<int32_t> cycle;
  for (int32_t h = 1; cycle.insert(h).second;) h = h * 2 % gif::HashSize;
  std::vector<gif::THashKey> keys;
  for (gif::THashKey key = 0; keys.size() < 4094 && key < (4094 << 8); ++key) {
    if (cycle.count(gif::HashKey(key)) != 0) keys.push_back(key);
  }
  ASSERT_EQ(keys.size(), 4094u);
  ASSERT_LT(cycle.size(), keys.size());
  gif::THashTable table;
  for (size_t i = 0; i + 1 < keys.size(); ++i) table.Insert(keys[i], gif::THashCode(i));
  for (size_t i = 0; i + 1 < keys.size(); ++i) ASSERT_EQ(table.Lookup(keys[i]), gif::THashCode(i));
  EXPECT_EQ(table.Lookup(keys.back()), -1);
  table.Clear();
  EXPECT_EQ(table.Lookup(keys[0]), -1);
}

}  // namespace
