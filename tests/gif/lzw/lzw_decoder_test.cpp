#include "gif/lzw/lzw_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <numeric>
#include <random>

#include "gif/format/internal/lzw_stream.h"
#include "gif/format/settings.h"
#include "platform/scope_exit.h"
#include "support/corpus.h"
#include "support/gif_builder.h"
#include "support/lzw_harness.h"
#include "support/reference_lzw.h"

namespace {

using namespace gif_test;
using TCodes = std::vector<uint16_t>;
using TPixels = std::vector<uint8_t>;

const std::string kUnderrun = "warning TGIFBitReader: Decoder bit buffer under-run";
const std::string kFrameInvalid = "warning TGIFFrame: Invalid GIF data";

TDecodeResult fast(const TBytes& Data, int32_t Width, int32_t Height, bool Interlaced = false, uint8_t Fill = 0,
                   int32_t Slack = 0) {
  return Decode(gif::DecompressLZW, Data, Width, Height, Interlaced, Fill, Slack);
}

TDecodeResult reference(const TBytes& Data, int32_t Width, int32_t Height, bool Interlaced = false, uint8_t Fill = 0) {
  return Decode(ReferenceDecompressLZW, Data, Width, Height, Interlaced, Fill);
}

// Decodes with both decoders, requires the same outcome and returns it. The
// fast one runs twice: into a buffer of just the pixels, and with the slack
// a frame's buffer has.
TDecodeResult both(const TBytes& Data, int32_t Width, int32_t Height, bool Interlaced = false, uint8_t Fill = 0) {
  TDecodeResult a = fast(Data, Width, Height, Interlaced, Fill);
  EXPECT_TRUE(fast(Data, Width, Height, Interlaced, Fill, gif::kLZWWriteSlack) == a);
  const TDecodeResult b = reference(Data, Width, Height, Interlaced, Fill);
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_EQ(a.events, b.events);
  EXPECT_EQ(a.exception, b.exception);
  EXPECT_EQ(a.position, b.position);
  return a;
}

TBytes with_trailer(TBytes Data) {
  Data.push_back(';');
  return Data;
}

// Code streams whose pixels are known. Unless a case says otherwise, data
// is followed by a ';' that must be the next byte after decoding.
struct TCodeCase {
  const char* name;
  int min_code_size;
  TCodes stream;
  int32_t width, height;
  TPixels expected;
  std::vector<std::string> events;
};

std::vector<TCodeCase> code_cases() {
  // Codes are 3 bits wide with a minimum code size of 2 until the next free
  // code reaches 8 (clear 4, end 5, first free code 6).
  return {
      {"clear first", 2, {4, 0, 1, 2, 3, 5}, 2, 2, {0, 1, 2, 3}, {}},
      {"no clear first", 2, {0, 1, 2, 3, 5}, 2, 2, {0, 1, 2, 3}, {}},
      // The first four literals widen the codes to 4 bits; the clear after
      // them narrows them to 3 again.
      {"repeated and mid clears", 2, {4, 4, 0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 5}, 8, 1, {0, 1, 2, 3, 3, 2, 1, 0}, {}},
      {"dictionary string", 2, {4, 1, 2, 6, 5}, 4, 1, {1, 2, 1, 2}, {}},
      {"code equal to next free code", 2, {4, 1, 6, 5}, 3, 1, {1, 1, 1}, {}},
      // 7 is above the next free code 6: decoded from the previous code like
      // 6; the entry made after it (7 = 7 + 2) refers to itself but is never
      // decoded.
      {"code far above next free code", 2, {4, 1, 7, 2, 5}, 4, 1, {1, 1, 1, 2}, {}},
      {"end code before last pixel", 2, {4, 1, 1, 5, 2}, 2, 2, {1, 1, 9, 9}, {}},
      {"extra codes after last pixel", 2, {4, 1, 2, 3, 0, 1, 2, 5}, 2, 1, {1, 2}, {}},
      // With a minimum code size of 12 codes are 13 bits wide, every code
      // below 4096 is a literal (its low 8 bits stored) and nothing is added.
      {"code size 12 literals", 12, {4096, 300, 4095, 4098, 4097}, 5, 1, {44, 255, 255, 255, 9}, {}},
      // 5000 right after a clear is taken as it is (pixel 5000 and 255 =
      // 136); 4200 would then be decoded from 5000, which lies beyond the
      // dictionary: the data ends there.
      {"code beyond dictionary", 12, {4096, 5000, 4200, 1, 4097}, 3, 1, {136, 9, 9}, {kFrameInvalid}},
      {"code size 0", 0, {1, 0, 0, 3, 2}, 4, 1, {0, 0, 0, 0}, {}},
      // A clear code right before the end: the code after it is the end
      // code, taken as the pixel 5 and the previous code of what follows.
      {"end code right after clear", 2, {4, 5, 0, 5}, 3, 1, {5, 0, 9}, {}},
  };
}

TEST(LZWDecoder, CodeStreams) {
  for (const TCodeCase& c : code_cases()) {
    SCOPED_TRACE(c.name);
    const TBytes data = ImageData(c.min_code_size, c.stream);
    const TDecodeResult r = both(with_trailer(data), c.width, c.height, false, 9);
    EXPECT_EQ(r.pixels, c.expected);
    EXPECT_EQ(r.events, c.events);
    EXPECT_EQ(r.exception, "");
    EXPECT_EQ(r.position, int64_t(data.size()));
  }
}

TEST(LZWDecoder, FullDictionaryKeepsTwelveBitCodes) {
  // 3839 literals assign codes 258..4095; the two literals after them are 12
  // bits wide and add nothing, and 4095 is still the last pair.
  std::mt19937 rng(7);
  TCodes codes{256};
  TPixels expected;
  for (int i = 0; i < 3841; ++i) {
    codes.push_back(uint16_t(rng() % 256));
    expected.push_back(uint8_t(codes.back()));
  }
  codes.push_back(4095);
  expected.push_back(expected[3837]);
  expected.push_back(expected[3838]);
  codes.push_back(257);
  const std::vector<int> widths = CodeWidths(codes, 8);
  EXPECT_EQ(widths[3841], 12);
  const TDecodeResult r = both(ImageData(8, codes), int32_t(expected.size()), 1);
  EXPECT_EQ(r.pixels, expected);
  EXPECT_TRUE(r.events.empty());
}

TEST(LZWDecoder, InterlacedRowOrder) {
  // One pixel per row, valued by the order in which rows are decoded.
  const std::vector<TPixels> orders = {{0}, {0, 1}, {0, 2, 1}, {0, 2, 1, 3}, {0, 4, 2, 1, 3}};
  for (size_t h = 1; h <= orders.size(); ++h) {
    SCOPED_TRACE(h);
    TPixels literal(h);
    std::iota(literal.begin(), literal.end(), 0);
    TPixels expected(h);
    for (size_t i = 0; i < h; ++i) expected[orders[h - 1][i]] = uint8_t(i);
    EXPECT_EQ(both(ImageData(3, LiteralCodes(literal, 3)), 1, int32_t(h), true).pixels, expected);
  }
  // Rows 0, 8, 4, 2, 6, 1, 3, 5, 7 of a 9-row frame two pixels wide.
  TPixels literal(18);
  std::iota(literal.begin(), literal.end(), 0);
  const int rows[9] = {0, 8, 4, 2, 6, 1, 3, 5, 7};
  TPixels expected(18);
  for (int i = 0; i < 9; ++i) {
    expected[size_t(rows[i] * 2)] = uint8_t(2 * i);
    expected[size_t(rows[i] * 2 + 1)] = uint8_t(2 * i + 1);
  }
  EXPECT_EQ(both(ImageData(5, LiteralCodes(literal, 5)), 2, 9, true).pixels, expected);
}

TEST(LZWDecoder, EarlyEndLeavesClearedPixels) {
  const TBytes data = ImageData(2, {4, 1, 2, 3, 0, 5});
  TDecodeResult r = both(with_trailer(data), 4, 2, false, 7);
  EXPECT_EQ(r.pixels, (TPixels{1, 2, 3, 0, 7, 7, 7, 7}));
  EXPECT_EQ(r.position, int64_t(data.size()));
  // Interlaced, the four pixels fill rows 0 and 2 of four.
  r = both(with_trailer(data), 1, 4, true, 7);
  EXPECT_EQ(r.pixels, (TPixels{1, 3, 2, 0}));
  r = both(with_trailer(data), 2, 4, true, 7);
  EXPECT_EQ(r.pixels, (TPixels{1, 2, 7, 7, 3, 0, 7, 7}));
  EXPECT_TRUE(r.events.empty());
}

TEST(LZWDecoder, EmptyFrameSkipsData) {
  for (const auto& [w, h] : {std::pair{0, 3}, std::pair{3, 0}}) {
    const TBytes data = ImageData(2, {4, 1, 2, 5});
    const TDecodeResult r = both(with_trailer(data), w, h, w == 0);
    EXPECT_TRUE(r.allocated);
    EXPECT_TRUE(r.pixels.empty());
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(r.position, int64_t(data.size()));
  }
}

TEST(LZWDecoder, CodeSizeByte) {
  // Missing: nothing allocated.
  TDecodeResult r = both({}, 2, 2);
  EXPECT_FALSE(r.allocated);
  EXPECT_EQ(r.events, (std::vector<std::string>{"warning TGIFFrame: Premature end of data"}));
  // Above 12: nothing allocated and the chain is not consumed.
  r = both({13, 1, 0, 0}, 2, 2);
  EXPECT_FALSE(r.allocated);
  EXPECT_EQ(r.events, (std::vector<std::string>{kFrameInvalid}));
  EXPECT_EQ(r.position, 1);
}

TEST(LZWDecoder, ShortData) {
  // The chain ends (terminator present) before the pixels are done. The 7
  // zero bits that pad the last byte are still a 3-bit and, the width having
  // grown, a 4-bit literal 0; the code after them lacks every bit.
  TDecodeResult r = both(with_trailer(ImageData(2, {4, 1, 2})), 3, 2, false, 9);
  EXPECT_EQ(r.pixels, (TPixels{1, 2, 0, 0, 9, 9}));
  EXPECT_EQ(r.events, (std::vector<std::string>{kUnderrun}));
  // A sub-block that announces more bytes than the stream holds.
  r = both({2, 200, 0x0C, 0x05}, 2, 2, false, 9);
  EXPECT_EQ(r.events, (std::vector<std::string>{"warning TGIFReader: Premature end of data", kUnderrun}));
  EXPECT_EQ(r.position, 4);
}

TEST(LZWDecoder, LastCodeEndingOnLastBitIsDecoded) {
  // Clear and literals with a minimum code size of 2 and no end code. With
  // codes of 3, 3, 3, 4, ... bits the data ends exactly after the last one:
  // it is decoded like every other. Only a frame with more pixels than that
  // asks for a code whose bits are all missing.
  TCodes codes{4};
  int bits = 0;
  do {
    codes.push_back(uint16_t(codes.size() % 4));
    const std::vector<int> widths = CodeWidths(codes, 2);
    bits = std::accumulate(widths.begin(), widths.end(), 0);
  } while (bits % 8 != 0);
  const int32_t literals = int32_t(codes.size() - 1);
  TPixels expected;
  for (int32_t i = 1; i <= literals; ++i) expected.push_back(uint8_t(i % 4));
  const TBytes data = TBytes{2} + SubBlocks(PackCodes(codes, 2));
  TDecodeResult r = both(with_trailer(data), literals, 1, false, 9);
  EXPECT_EQ(r.pixels, expected);
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(r.position, int64_t(data.size()));
  r = both(with_trailer(data), literals + 1, 1, false, 9);
  expected.push_back(9);
  EXPECT_EQ(r.pixels, expected);
  EXPECT_EQ(r.events, (std::vector<std::string>{kUnderrun}));
}

TEST(LZWDecoder, CorruptDictionaryRaises) {
  // 7 after the literal 1 is decoded from 1 and makes the next entry, 7,
  // its own prefix; decoding 7 then fails.
  TDecodeResult r = both(ImageData(2, {4, 1, 7, 0, 7, 5}), 8, 1);
  EXPECT_EQ(r.exception, "Circular decoder table entry");
  EXPECT_EQ(r.pixels, (TPixels{1, 1, 1, 0, 0, 0, 0, 0}));
  // Minimum code size 3 (clear 8, first free code 10): 12 makes entry 10 and
  // leaves 12 as the previous code; 11 (not yet assigned) makes entry 11
  // with prefix 12; the literal 0 makes entry 12 with prefix 11. Decoding 11
  // loops 11, 12, 11, ... until the stack is full.
  r = both(ImageData(3, {8, 1, 12, 11, 0, 11, 9}), 16, 1);
  EXPECT_EQ(r.exception, "Invalid GIF data");
  // Interlaced, the four pixels before the exception are rows 0 and 2 of
  // four, in place; the other rows keep the cleared value.
  r = both(ImageData(2, {4, 1, 7, 0, 7, 5}), 2, 4, true, 9);
  EXPECT_EQ(r.exception, "Circular decoder table entry");
  EXPECT_EQ(r.pixels, (TPixels{1, 1, 9, 9, 1, 0, 9, 9}));
}

TEST(LZWDecoder, LongStringsAcrossReportsRowsAndTheEnd) {
  // Runs make strings of hundreds of pixels (and codes equal to the next
  // free code); frames of tens of thousands of pixels put progress reports
  // inside strings, and narrow interlaced rows put row ends there.
  const struct {
    const char* name;
    int32_t width, height, period;  // Period 0: one color
    size_t reports;
  } cases[] = {
      {"one color", 300, 200, 0, 5},
      {"one color interlaced", 7, 5000, 0, 3},
      {"stripes", 257, 131, 37, 3},
      {"stripes interlaced", 1000, 41, 5, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool interlaced = std::string(c.name).find("interlaced") != std::string::npos;
    TPixels image(size_t(c.width) * size_t(c.height));
    for (size_t i = 0; i < image.size(); ++i) image[i] = c.period == 0 ? 3 : uint8_t(i / size_t(c.period) % 2 * 5);
    host::TMemoryStream encoded;
    gif::TLZWEncoder().Compress(encoded, 3, c.width, c.height, interlaced, image.data(), 8);
    TBytes data = encoded.Bytes();
    TDecodeResult r = both(data, c.width, c.height, interlaced, 9);
    EXPECT_EQ(r.pixels, image);
    EXPECT_EQ(r.events.size(), c.reports);
    // Cut short at several places, the decoders still agree.
    for (const size_t keep : {data.size() / 3, data.size() / 2, data.size() - 3}) {
      TBytes cut(data.begin(), data.begin() + std::ptrdiff_t(keep));
      both(with_trailer(cut), c.width, c.height, interlaced, 9);
    }
  }
}

TEST(LZWDecoder, ProgressCadence) {
  // Random 2-bit pixels make a stream of several buffer fills, so the
  // percentages differ and their timing shows.
  std::mt19937 rng(3);
  const auto encode = [&](int32_t Width, int32_t Height, bool Interlaced, TPixels& Image) {
    Image.resize(size_t(Width * Height));
    for (uint8_t& p : Image) p = uint8_t(rng() % 4);
    host::TMemoryStream encoded;
    gif::TLZWEncoder().Compress(encoded, 2, Width, Height, Interlaced, Image.data(), 4);
    return encoded.Bytes();
  };
  // Sequential: after every 10001 pixels.
  const struct {
    int32_t width, height;
    bool interlaced;
    size_t reports;
  } cases[] = {
      {30003, 1, false, 3},
      {30002, 1, false, 2},
      // Interlaced: after a row once 10000 less the row widths is 0 or less.
      {2500, 8, true, 2},
      {2500, 7, true, 1},
      {3001, 10, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    TPixels image;
    const TBytes data = encode(c.width, c.height, c.interlaced, image);
    const TDecodeResult r = both(data, c.width, c.height, c.interlaced);
    EXPECT_EQ(r.pixels, image);
    EXPECT_EQ(r.events.size(), c.reports);
    if (c.reports > 1) {
      EXPECT_NE(r.events.front(), r.events.back());
    }
  }
}

TEST(LZWDecoder, FastMatchesReferenceOnRandomStreams) {
  std::mt19937 rng(12345);
  const auto random_codes = [&](int MinCodeSize, size_t Count) {
    // Mostly codes a decoder can meet in use, some clear and end codes, and
    // codes far above the dictionary.
    const int clear = 1 << MinCodeSize;
    TCodes codes;
    int next = clear + 2;
    for (size_t i = 0; i < Count; ++i) {
      const unsigned pick = rng() % 100;
      uint16_t code;
      if (pick < 2) {
        code = uint16_t(clear);
        next = clear + 2;
      } else if (pick < 3) {
        code = uint16_t(clear + 1);
      } else if (pick < 6) {
        code = uint16_t(rng() % 8192);
      } else if (pick < 50) {
        code = uint16_t(rng() % clear);
        ++next;
      } else {
        code = uint16_t(rng() % std::max(next - clear + 1, 1) + clear);
        if (code == clear || code == clear + 1) code = 0;
        ++next;
      }
      codes.push_back(code);
    }
    return codes;
  };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const int min_code_size = int(rng() % 13);
    const int32_t width = int32_t(rng() % 300 + 1), height = int32_t(rng() % 40 + 1);
    TBytes data;
    if (round % 3 == 2) {
      data = {uint8_t(min_code_size)};
      const size_t n = rng() % 3000;
      TBytes raw(n);
      for (uint8_t& b : raw) b = uint8_t(rng());
      data = data + SubBlocks(raw, int(rng() % 255 + 1), rng() % 4 != 0);
    } else {
      data = ImageData(min_code_size, random_codes(min_code_size, rng() % 4000), int(rng() % 255 + 1));
    }
    both(with_trailer(data), width, height, rng() % 2 == 0, uint8_t(rng()));
  }
}

TEST(LZWDecoder, FastMatchesReferenceOnDamagedEncoderOutput) {
  std::mt19937 rng(99);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const int bits = int(rng() % 8 + 1);
    const int32_t width = int32_t(rng() % 200 + 1), height = int32_t(rng() % 60 + 1);
    const bool interlaced = rng() % 2 == 0;
    TPixels image(size_t(width * height));
    // Runs of a few colors compress into long strings.
    uint8_t color = 0;
    for (uint8_t& p : image) {
      if (rng() % 8 == 0) color = uint8_t(rng() % (1u << bits));
      p = color;
    }
    host::TMemoryStream encoded;
    gif::TLZWEncoder().Compress(encoded, bits, width, height, interlaced, image.data(), 1 << bits);
    TBytes data = encoded.Bytes();
    EXPECT_EQ(both(data, width, height, interlaced).pixels, image);
    // Flip bits, or cut the data short.
    if (round % 2 == 0) {
      for (int i = 0; i < 3; ++i) data[1 + rng() % (data.size() - 1)] ^= uint8_t(1u << (rng() % 8));
    } else {
      data.resize(1 + rng() % (data.size() - 1));
    }
    both(with_trailer(data), width, height, interlaced);
  }
}

TEST(LZWDecoder, BufferSizeDoesNotChangeResults) {
  std::mt19937 rng(5);
  TPixels image(64 * 64);
  for (uint8_t& p : image) p = uint8_t(rng() % 16);
  host::TMemoryStream encoded;
  gif::TLZWEncoder().Compress(encoded, 4, 64, 64, false, image.data(), 16);
  host::TScopeExit restore([saved = gif::GIFFileBufferSize] { gif::GIFFileBufferSize = saved; });
  for (const int32_t size : {255, 300, 4096, 100000}) {
    gif::GIFFileBufferSize = size;
    EXPECT_EQ(both(encoded.Bytes(), 64, 64).pixels, image);
  }
}

TBytes read_file(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LZWDecoder, CorpusStreams) {
  // Each .giflzw file is a code size byte and the raw LZW bytes of one
  // image (not cut into sub-blocks); the matching file holds its pixels.
  const struct {
    const char* stream;
    const char* pixels;
    int32_t width;
  } files[] = {
      {"wuffs/test/data/bricks-dither.indexes.giflzw", "wuffs/test/data/bricks-dither.indexes", 160},
      {"wuffs/test/data/bricks-gray.indexes.giflzw", "wuffs/test/data/bricks-gray.indexes", 160},
      {"wuffs/test/data/bricks-nodither.indexes.giflzw", "wuffs/test/data/bricks-nodither.indexes", 160},
      {"wuffs/test/data/pi.txt.giflzw", "wuffs/test/data/pi.txt", 0},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.stream);
    const auto stream_path = CorpusFile(f.stream);
    const auto pixels_path = CorpusFile(f.pixels);
    if (!stream_path || !pixels_path) {
      GTEST_SKIP() << "corpus not found in " << CorpusDir();
    }
    const TBytes raw = read_file(*stream_path);
    const TBytes expected = read_file(*pixels_path);
    ASSERT_GT(raw.size(), 1u);
    const TBytes data = TBytes{raw[0]} + SubBlocks(TBytes(raw.begin() + 1, raw.end()));
    const int32_t width = f.width != 0 ? f.width : int32_t(expected.size());
    const int32_t height = int32_t(expected.size()) / width;
    for (const bool interlaced : {false, true}) {
      const TDecodeResult r = both(data, width, height, interlaced);
      if (!interlaced) {
        EXPECT_EQ(r.pixels, expected);
      }
      EXPECT_EQ(r.position, int64_t(data.size()));
    }
  }
}

}  // namespace
