#include "gif/color/dither.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace gif {

using namespace host;
namespace {

using TMakeEngine = std::function<std::unique_ptr<TDitherEngine>(int32_t, TColorLookup*)>;

template <class T>
TMakeEngine maker() {
  return [](int32_t Width, TColorLookup* Lookup) { return std::make_unique<T>(Width, Lookup); };
}

struct TEngineKind {
  const char* name;
  TMakeEngine make;
};

const std::vector<TEngineKind>& all_engines() {
  static const std::vector<TEngineKind> engines = {
      {"TDitherEngine", maker<TDitherEngine>()},     {"TFloydSteinbergDitherer", maker<TFloydSteinbergDitherer>()},
      {"TStuckiDitherer", maker<TStuckiDitherer>()}, {"TSierraDitherer", maker<TSierraDitherer>()},
      {"TJaJuNiDitherer", maker<TJaJuNiDitherer>()}, {"TSteveArcheDitherer", maker<TSteveArcheDitherer>()},
      {"TBurkesDitherer", maker<TBurkesDitherer>()},
  };
  return engines;
}

struct TRgb {
  uint8_t r, g, b;
  friend bool operator==(const TRgb&, const TRgb&) = default;
};

// Reports every color it is asked for. Answers with the color itself (so the
// pixel diffuses nothing), except on call number Hot, where it answers black
// with index 0: the only error of the image is then that pixel's.
class TImpulseLookup : public TColorLookup {
 public:
  explicit TImpulseLookup(int32_t AHot) : hot(AHot) { SetColors(256); }
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    seen.push_back({Red, Green, Blue});
    if (int32_t(seen.size()) - 1 == hot) {
      R = G = B = 0;
      return 0;
    }
    R = Red;
    G = Green;
    B = Blue;
    return 1;
  }
  int32_t hot;
  std::vector<TRgb> seen;
};

// Runs the caller protocol over a Width x Height image and returns, for
// every pixel (row-major), the color that the lookup was asked for and the
// index stored.
struct TRun {
  std::vector<TRgb> asked;
  std::vector<uint8_t> indices;
};
TRun run(TDitherEngine& Engine, TImpulseLookup* Recorder, const std::vector<TRgb>& Image, int32_t Width,
         int32_t Height) {
  TRun out{std::vector<TRgb>(Image.size()), std::vector<uint8_t>(Image.size())};
  Engine.Reset();
  for (int32_t y = 0; y < Height; ++y) {
    while (Engine.GetColumn() >= 0 && Engine.GetColumn() < Engine.GetWidth()) {
      const int32_t x = Engine.GetColumn();
      TRgb c = Image[size_t(y * Width + x)];
      out.indices[size_t(y * Width + x)] = Engine.Dither(c.r, c.g, c.b, c.r, c.g, c.b);
      if (Recorder) out.asked[size_t(y * Width + x)] = Recorder->seen.back();
    }
    Engine.NextLine();
  }
  return out;
}

TEST(DitherEngine, RowsRunInSerpentineOrder) {
  TNetscapeColorLookup lookup(NullHandle);
  for (const TEngineKind& kind : all_engines()) {
    SCOPED_TRACE(kind.name);
    const auto engine = kind.make(4, &lookup);
    EXPECT_STREQ(engine->ClassName(), kind.name);
    EXPECT_EQ(engine->GetDirection(), 0);  // creation does not reset
    engine->Reset();
    for (int row = 0; row < 3; ++row) {
      const int32_t direction = row % 2 == 0 ? 1 : -1;
      EXPECT_EQ(engine->GetDirection(), direction);
      EXPECT_EQ(engine->GetColumn(), direction == 1 ? 0 : 3);
      uint8_t r, g, b;
      engine->Dither(10, 10, 10, r, g, b);
      EXPECT_EQ(engine->GetColumn(), direction == 1 ? 1 : 2);
      engine->NextColumn();
      EXPECT_EQ(engine->GetColumn(), direction == 1 ? 2 : 1);
      engine->NextLine();
    }
    engine->Reset();  // starts a new image
    EXPECT_EQ(engine->GetDirection(), 1);
    EXPECT_EQ(engine->GetColumn(), 0);
  }
}

TEST(DitherEngine, ErrorLimitTables) {
  TNetscapeColorLookup lookup(NullHandle);
  struct TCase {
    const char* engine;
    int32_t error, limited;
  } cases[] = {
      {"TDitherEngine", 200, 200},
      {"TDitherEngine", -255, -255},
      {"TFloydSteinbergDitherer", 15, 15},
      {"TFloydSteinbergDitherer", 20, 18},
      {"TFloydSteinbergDitherer", 47, 31},
      {"TFloydSteinbergDitherer", 100, 32},
      {"TFloydSteinbergDitherer", -100, -32},
      {"TBurkesDitherer", 20, 18},
      {"TBurkesDitherer", -47, -31},
      {"TStuckiDitherer", 12, 10},
      {"TSierraDitherer", 40, 20},
      {"TJaJuNiDitherer", -12, -10},
      {"TSteveArcheDitherer", 7, 7},
      {"TSteveArcheDitherer", 15, 11},
      {"TSteveArcheDitherer", 16, 12},
      {"TSteveArcheDitherer", 255, 12},
  };
  for (const TCase& c : cases) {
    for (const TEngineKind& kind : all_engines()) {
      if (std::string(kind.name) != c.engine) continue;
      EXPECT_EQ(kind.make(1, &lookup)->ErrorLimit(c.error), c.limited) << c.engine << " " << c.error;
    }
  }
  for (const TEngineKind& kind : all_engines()) {
    const auto engine = kind.make(1, &lookup);
    for (int32_t e = 0; e <= 255; ++e) ASSERT_EQ(engine->ErrorLimit(-e), -engine->ErrorLimit(e)) << kind.name;
  }
}

// One row of width 2 of (128, 128, 128) through the color cube: the first
// pixel is 86 = (102, 102, 102), error 26; its 7/16 share lifts the second
// pixel by (182 + 8) / 16 = 11, to (139, 139, 139), which is 86 again.
TEST(FloydSteinbergDitherer, WidthTwoExample) {
  class TCubeRecorder : public TColorLookup {
   public:
    uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
      seen.push_back({Red, Green, Blue});
      return cube.Lookup(Red, Green, Blue, R, G, B);
    }
    TNetscapeColorLookup cube{NullHandle};
    std::vector<TRgb> seen;
  } lookup;
  TFloydSteinbergDitherer engine(2, &lookup);
  engine.Reset();
  uint8_t r, g, b;
  EXPECT_EQ(engine.Dither(128, 128, 128, r, g, b), 86);
  EXPECT_EQ(r, 102);
  EXPECT_EQ(engine.Dither(128, 128, 128, r, g, b), 86);
  EXPECT_EQ(lookup.seen, (std::vector<TRgb>{{128, 128, 128}, {139, 139, 139}}));
}

// A single error of 100 per channel at row 0, column 3 of a 7 x 5 field of
// gray 100: every other pixel is asked for 100 plus the share it received,
// ErrorLimit((weight * 100 + rounding) / divisor). Row 1 runs right to left,
// but offsets are those of the direction of the pixel that diffused.
struct TKernelCase {
  const char* engine;
  int32_t divisor;
  // Weight by row (0..3) and offset (-3..+3) from the diffusing pixel.
  int32_t weights[4][7];
};

TEST(KernelDitherers, SpreadTheirKernels) {
  const TKernelCase cases[] = {
      {"TStuckiDitherer", 42, {{0, 0, 0, 0, 8, 4, 0}, {0, 2, 4, 8, 4, 2, 0}, {0, 1, 2, 4, 2, 1, 0}, {}}},
      {"TSierraDitherer", 32, {{0, 0, 0, 0, 5, 3, 0}, {0, 2, 4, 5, 4, 2, 0}, {0, 0, 2, 3, 2, 0, 0}, {}}},
      {"TJaJuNiDitherer", 48, {{0, 0, 0, 0, 7, 5, 0}, {0, 3, 5, 7, 5, 3, 0}, {0, 1, 3, 5, 3, 1, 0}, {}}},
      {"TSteveArcheDitherer",
       200,
       {{0, 0, 0, 0, 0, 32, 0}, {12, 0, 26, 0, 30, 0, 16}, {0, 12, 0, 26, 0, 12, 0}, {5, 0, 12, 0, 12, 0, 5}}},
      {"TBurkesDitherer", 32, {{0, 0, 0, 0, 8, 4, 0}, {0, 2, 4, 8, 4, 2, 0}, {}, {}}},
  };
  const int32_t width = 7, height = 5, hot_column = 3;
  const std::vector<TRgb> image(size_t(width * height), TRgb{100, 100, 100});
  for (const TKernelCase& c : cases) {
    SCOPED_TRACE(c.engine);
    for (const TEngineKind& kind : all_engines()) {
      if (std::string(kind.name) != c.engine) continue;
      TImpulseLookup lookup(hot_column);
      const auto engine = kind.make(width, &lookup);
      const TRun out = run(*engine, &lookup, image, width, height);
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
          const int32_t offset = x - hot_column;
          const int32_t weight = y < 4 && offset >= -3 && offset <= 3 ? c.weights[y][offset + 3] : 0;
          const int32_t share = engine->ErrorLimit((weight * 100 + c.divisor / 2) / c.divisor);
          const uint8_t expected = uint8_t(100 + share);
          EXPECT_EQ(out.asked[size_t(y * width + x)], (TRgb{expected, expected, expected}))
              << "row " << y << " column " << x;
        }
    }
  }
}

// The same impulse through Floyd-Steinberg's one-row scheme. Pixel 4 gets the
// 7/16 share: ErrorLimit((700 + 8) / 16 = 44) = 30. The pixels after it meet
// their colors exactly, so the pending 5/16 share is not shifted on and lands
// where the row ends, at term 7, which row 1 (right to left from term 8) reads
// at column 5: ErrorLimit(508 / 16 = 31) = 23. The 3/16 share stays in term
// 3, read by row 1 at column 1: ErrorLimit(308 / 16 = 19) = 17.
TEST(FloydSteinbergDitherer, SpreadsAnImpulse) {
  const int32_t width = 7, height = 2;
  const std::vector<TRgb> image(size_t(width * height), TRgb{100, 100, 100});
  TImpulseLookup lookup(3);
  TFloydSteinbergDitherer engine(width, &lookup);
  const TRun out = run(engine, &lookup, image, width, height);
  const uint8_t expected[2][7] = {{100, 100, 100, 100, 130, 100, 100}, {100, 117, 100, 100, 100, 123, 100}};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      EXPECT_EQ(out.asked[size_t(y * width + x)].g, expected[y][x]) << "row " << y << " column " << x;
}

// Pixels that are palette colors diffuse nothing, whatever the engine: each is
// looked up as itself and keeps its index.
TEST(DitherEngine, ExactColorsDiffuseNothing) {
  std::mt19937 random(3);
  const int32_t width = 9, height = 6;
  std::vector<TRgb> image;
  std::vector<uint8_t> indices;
  for (int32_t i = 0; i < width * height; ++i) {
    const uint8_t r = random() % 6, g = random() % 6, b = random() % 6;
    image.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
    indices.push_back(uint8_t(r * 36 + g * 6 + b));
  }
  for (const TEngineKind& kind : all_engines()) {
    SCOPED_TRACE(kind.name);
    TImpulseLookup recorder(-1);
    const auto engine = kind.make(width, &recorder);
    const TRun out = run(*engine, &recorder, image, width, height);
    EXPECT_EQ(out.asked, image);
    TNetscapeColorLookup cube(NullHandle);
    const auto cube_engine = kind.make(width, &cube);
    EXPECT_EQ(run(*cube_engine, nullptr, image, width, height).indices, indices);
  }
}

// Narrow images keep every write inside the rows' guard terms (the sanitizer
// build checks the bounds); a second image after Reset starts afresh.
TEST(DitherEngine, NarrowImagesAndReset) {
  std::mt19937 random(11);
  for (int32_t width : {1, 2, 3}) {
    const int32_t height = 7;
    std::vector<TRgb> image;
    for (int32_t i = 0; i < width * height; ++i)
      image.push_back({uint8_t(random()), uint8_t(random()), uint8_t(random())});
    for (const TEngineKind& kind : all_engines()) {
      SCOPED_TRACE(testing::Message() << kind.name << " width " << width);
      TNetscapeColorLookup cube(NullHandle);
      const auto engine = kind.make(width, &cube);
      const TRun first = run(*engine, nullptr, image, width, height);
      for (uint8_t index : first.indices) EXPECT_LT(index, 216);
      EXPECT_EQ(run(*engine, nullptr, image, width, height).indices, first.indices);
    }
  }
}

// DitherWith on the exact engine type with a final lookup type is the same
// step as the virtual Dither.
template <class TEngine>
void expect_same_as_virtual(const std::vector<TRgb>& Image, int32_t Width, int32_t Height) {
  TNetscapeColorLookup cube(NullHandle);
  TEngine virtual_engine(Width, &cube);
  const std::vector<uint8_t> expected = run(virtual_engine, nullptr, Image, Width, Height).indices;
  TEngine direct(Width, &cube);
  std::vector<uint8_t> got(Image.size());
  direct.Reset();
  for (int32_t y = 0; y < Height; ++y) {
    for (int32_t n = 0; n < Width; ++n) {
      const int32_t x = direct.GetColumn();
      const TRgb c = Image[size_t(y * Width + x)];
      uint8_t r, g, b;
      got[size_t(y * Width + x)] = direct.DitherWith(cube, c.r, c.g, c.b, r, g, b);
    }
    direct.NextLine();
  }
  EXPECT_EQ(got, expected) << virtual_engine.ClassName();
}

TEST(DitherEngine, DitherWithMatchesDither) {
  std::mt19937 random(5);
  const int32_t width = 13, height = 8;
  std::vector<TRgb> image;
  for (int32_t i = 0; i < width * height; ++i)
    image.push_back({uint8_t(random()), uint8_t(random()), uint8_t(random())});
  expect_same_as_virtual<TDitherEngine>(image, width, height);
  expect_same_as_virtual<TFloydSteinbergDitherer>(image, width, height);
  expect_same_as_virtual<TStuckiDitherer>(image, width, height);
  expect_same_as_virtual<TSierraDitherer>(image, width, height);
  expect_same_as_virtual<TJaJuNiDitherer>(image, width, height);
  expect_same_as_virtual<TSteveArcheDitherer>(image, width, height);
  expect_same_as_virtual<TBurkesDitherer>(image, width, height);
}

}  // namespace
}  // namespace gif
