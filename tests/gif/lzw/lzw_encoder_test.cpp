#include "gif/lzw/lzw_encoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/frame.h"
#include "gif/format/internal/lzw_stream.h"
#include "support/corpus.h"
#include "support/document_load.h"
#include "support/gif_builder.h"
#include "support/lzw_harness.h"
#include "support/reference_lzw_encoder.h"
#include "support/sample_files.h"
#include "tools/fnv1a.h"

namespace {

using namespace gif_test;
using TPixels = std::vector<uint8_t>;

TBytes encode(int32_t Bits, int32_t Width, int32_t Height, bool Interlace, const TPixels& Image, int32_t MaxColor) {
  host::TMemoryStream stream;
  gif::TLZWEncoder().Compress(stream, Bits, Width, Height, Interlace, Image.empty() ? nullptr : Image.data(), MaxColor);
  return stream.Bytes();
}

TEST(LZWEncoder, SmallImagesByteForByte) {
  const struct {
    const char* name;
    int32_t bits, width, height;
    TPixels image;
    TBytes expected;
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
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encode(c.bits, c.width, c.height, false, c.image, 1 << std::max(c.bits, 1)), c.expected);
  }
}

TEST(LZWEncoder, CodesWidenWhereTheDecoderWidens) {
  // A run of one color made of the strings 1, 2, ..., K pixels long is
  // written as the codes 0, 258, 259, ..., 256 + K; their widths must follow
  // the decoder's schedule through 10, 11 and 12 bits.
  const int32_t strings = 1800;
  TPixels image(size_t(strings * (strings + 1) / 2), 0);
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
  const std::vector<TPixels> orders = {{0}, {0, 1}, {0, 2, 1}, {0, 2, 1, 3}, {0, 4, 2, 1, 3}};
  for (size_t h = 1; h <= orders.size(); ++h) {
    SCOPED_TRACE(h);
    TPixels image(h);
    for (size_t i = 0; i < h; ++i) image[i] = uint8_t(i);
    const TBytes data = encode(3, 1, int32_t(h), true, image, 8);
    EXPECT_EQ(Decode(gif::DecompressLZW, data, 1, int32_t(h), false).pixels, orders[h - 1]);
    EXPECT_EQ(Decode(gif::DecompressLZW, data, 1, int32_t(h), true).pixels, image);
  }
}

TEST(LZWEncoder, ColorNotInColorTable) {
  // Code size 3 accepts the pixels 0 to 7.
  EXPECT_NO_THROW(encode(3, 2, 1, false, {0, 7}, 8));
  // 50 x 3 pixels 0, 1, 2, 0, ... with a 4 at (30, 2): interlaced, rows 0
  // and 2 come first.
  TPixels late(150);
  for (size_t i = 0; i < late.size(); ++i) late[i] = uint8_t(i % 3);
  late[130] = 4;
  const struct {
    const char* name;
    int32_t width, height;
    bool interlace;
    TPixels image;
    TBytes written;
  } cases[] = {
      // The 9-bit clear code has left one byte; the pixel 4 is refused.
      {"first pixel", 1, 1, false, {4}, {0x08, 0x01, 0x00}},
      // Clear 256 and the code 1 make two bytes; the partial sub-block is
      // written, the terminator is not.
      {"later pixel", 3, 1, false, {1, 2, 4}, {0x08, 0x02, 0x00, 0x03}},
      // The codes of row 0 and of row 2 up to the pixel before the 4.
      {"after rows in interlace order", 50, 3, true, late, {0x08, 0x17, 0x00, 0x01, 0x04, 0x10, 0x20, 0x90, 0xE0,
                                                            0xC0, 0x82, 0x08, 0x0F, 0x2A, 0x34, 0xC8, 0x30, 0x61,
                                                            0xC3, 0x85, 0x09, 0x21, 0x4A, 0x7C, 0x48}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host::TMemoryStream stream;
    try {
      gif::TLZWEncoder().Compress(stream, 8, c.width, c.height, c.interlace, c.image.data(), 4);
      ADD_FAILURE() << "no exception";
    } catch (const gif::GIFException& e) {
      EXPECT_EQ(e.Message, "Color not in color table");
    }
    EXPECT_EQ(stream.Bytes(), c.written);
  }
}

// Each image encodes to the bytes of the literal encoder and decodes back.
TEST(LZWEncoder, MatchesTheLiteralEncoderAndRoundTrips) {
  std::mt19937 rng(2024);
  const auto check = [&](int32_t Bits, int32_t Width, int32_t Height, bool Interlace, const TPixels& Image) {
    SCOPED_TRACE(testing::Message() << Bits << " bits " << Width << "x" << Height << (Interlace ? " interlaced" : ""));
    TBytes data = encode(Bits, Width, Height, Interlace, Image, 1 << std::max(Bits, 1));
    EXPECT_EQ(data, ReferenceCompressLZW(Bits, Width, Height, Interlace, Image.data(), 1 << std::max(Bits, 1)));
    const size_t size = data.size();
    data.push_back(';');
    const TDecodeResult r = Decode(gif::DecompressLZW, data, Width, Height, Interlace);
    EXPECT_EQ(r.pixels, Image);
    for (const std::string& event : r.events) EXPECT_EQ(event.rfind("progress ", 0), 0u) << event;
    EXPECT_EQ(r.position, int64_t(size));
  };
  for (int round = 0; round < 120; ++round) {
    const int32_t bits = round % 9;
    const int32_t colors = 1 << std::max(bits, 1);
    const int32_t width = int32_t(rng() % 120 + 1), height = int32_t(rng() % 70 + 1);
    TPixels image(size_t(width * height));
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
  TPixels noise(300 * 300);
  for (uint8_t& p : noise) p = uint8_t(rng());
  check(8, 300, 300, false, noise);
  check(8, 300, 300, true, noise);
  // Rows that repeat a short pattern with a few changes: long strings that
  // mostly go on as before, and a full dictionary at 2 bits per pixel.
  TPixels pattern(37);
  for (uint8_t& p : pattern) p = uint8_t(rng() % 4);
  TPixels repeats(640 * 480);
  for (size_t i = 0; i < repeats.size(); ++i)
    repeats[i] = rng() % 50 == 0 ? uint8_t(rng() % 4) : pattern[(i + i / 640) % 37];
  check(2, 640, 480, false, repeats);
  check(8, 640, 480, true, repeats);
  // A long run of one color, and single rows and columns.
  check(8, 1000, 1000, false, TPixels(1000 * 1000, 200));
  check(1, 5000, 1, true, TPixels(5000, 1));
  check(4, 1, 3000, true, TPixels(3000, 9));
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

// The encoder's output is pinned by a hash per file: FNV-1a 64 over the
// image data of every frame in order, as 16 hex digits.
std::string hex_hash(const std::vector<TBytes>& Blocks) {
  uint64_t hash = tool::FNV1a64OffsetBasis;
  for (const TBytes& block : Blocks) hash = tool::FNV1a64(block.data(), block.size(), hash);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

TEST(LZWEncoder, OutputUnchangedOnFilesLikeTheBenchmarks) {
  const std::map<std::string, std::string> expected = {
      {"photo_400x300", "8b8eaeef1a8bc8bb"},
      {"photo_400x300_interlaced", "dcb4f87b92c5ba64"},
      {"flat_480x270", "c9cb2d019077865a"},
      {"chart_400x300", "cd2578dc2599780b"},
      {"animation_6x120x90_transparent", "788edb6c37d59a3e"},
      {"animation_5x80x60_local", "d6e4b8d8ed955835"},
      {"icon_16", "d2804d9c311313f9"},
      {"icon_32", "bd0fb057b169745e"},
      {"icon_48", "ac23ce9609af8853"},
      {"icon_64", "675048bb00ee4c39"},
  };
  for (const TSampleFile& file : SampleFiles(TSampleSize::Test)) {
    std::vector<TBytes> blocks;
    for (const TSampleFrame& frame : file.frames) {
      const int32_t bits = frame.Bits(file.global_colors);
      blocks.push_back(encode(bits, frame.width, frame.height, frame.interlaced, frame.pixels, 1 << bits));
    }
    EXPECT_EQ(hex_hash(blocks), expected.at(file.name)) << file.name;
  }
}

// Files with damage are left out of the list: how they decode is the
// decoder's matter, and their pixels may change with it.
TEST(LZWEncoder, OutputUnchangedOnCorpusFiles) {
  if (!HaveCorpus()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  std::ifstream list(GIFSMITH_TEST_DATA_DIR "/lzw_encoder_corpus_hashes.txt");
  ASSERT_TRUE(list) << "missing tests/data/lzw_encoder_corpus_hashes.txt";
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string expected, name;
    fields >> expected >> name;
    SCOPED_TRACE(name);
    const auto path = CorpusFile(name);
    ASSERT_TRUE(path) << "missing corpus file";
    const TLoadOutcome loaded = LoadGif(ReadFileBytes(*path).value_or(TBytes{}));
    ASSERT_FALSE(loaded.error) << *loaded.error;
    ASSERT_TRUE(loaded.warnings.empty()) << loaded.WarningMessages().front();
    std::vector<TBytes> blocks;
    for (int32_t i = 0; i < loaded.image->GetImages()->GetCount(); ++i) {
      gif::TGIFFrame* frame = loaded.image->GetImages()->GetFrame(i);
      if (frame->GetEmpty()) continue;
      host::TMemoryStream stream;
      frame->Compress(stream);
      blocks.push_back(stream.Bytes());
    }
    EXPECT_EQ(hex_hash(blocks), expected);
  }
}

}  // namespace
