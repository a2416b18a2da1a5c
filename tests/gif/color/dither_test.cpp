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
  const char* Name;
  TMakeEngine Make;
};

const std::vector<TEngineKind>& all_engines() {
  static const std::vector<TEngineKind> Engines = {
      {"TDitherEngine", maker<TDitherEngine>()},     {"TFloydSteinbergDitherer", maker<TFloydSteinbergDitherer>()},
      {"TStuckiDitherer", maker<TStuckiDitherer>()}, {"TSierraDitherer", maker<TSierraDitherer>()},
      {"TJaJuNiDitherer", maker<TJaJuNiDitherer>()}, {"TSteveArcheDitherer", maker<TSteveArcheDitherer>()},
      {"TBurkesDitherer", maker<TBurkesDitherer>()},
  };
  return Engines;
}

struct TRgb {
  uint8_t R, G, B;
  friend bool operator==(const TRgb&, const TRgb&) = default;
};

// Reports every color it is asked for. Answers with the color itself (so the
// pixel diffuses nothing), except on call number Hot, where it answers black
// with index 0: the only error of the image is then that pixel's.
class TImpulseLookup : public TColorLookup {
 public:
  explicit TImpulseLookup(int32_t AHot) : Hot(AHot) { SetColors(256); }
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    Seen.push_back({Red, Green, Blue});
    if (int32_t(Seen.size()) - 1 == Hot) {
      R = G = B = 0;
      return 0;
    }
    R = Red;
    G = Green;
    B = Blue;
    return 1;
  }
  int32_t Hot;
  std::vector<TRgb> Seen;
};

// Runs the caller protocol over a Width x Height image and returns, for
// every pixel (row-major), the color that the lookup was asked for and the
// index stored.
struct TRun {
  std::vector<TRgb> Asked;
  std::vector<uint8_t> Indices;
};
TRun run(TDitherEngine& Engine, TImpulseLookup* Recorder, const std::vector<TRgb>& Image, int32_t Width,
         int32_t Height) {
  TRun Out{std::vector<TRgb>(Image.size()), std::vector<uint8_t>(Image.size())};
  Engine.Reset();
  for (int32_t y = 0; y < Height; ++y) {
    while (Engine.GetColumn() >= 0 && Engine.GetColumn() < Engine.GetWidth()) {
      const int32_t x = Engine.GetColumn();
      TRgb c = Image[size_t(y * Width + x)];
      Out.Indices[size_t(y * Width + x)] = Engine.Dither(c.R, c.G, c.B, c.R, c.G, c.B);
      if (Recorder) Out.Asked[size_t(y * Width + x)] = Recorder->Seen.back();
    }
    Engine.NextLine();
  }
  return Out;
}

TEST(DitherEngine, RowsRunInSerpentineOrder) {
  TNetscapeColorLookup Lookup(NullHandle);
  for (const TEngineKind& Kind : all_engines()) {
    SCOPED_TRACE(Kind.Name);
    const auto Engine = Kind.Make(4, &Lookup);
    EXPECT_STREQ(Engine->ClassName(), Kind.Name);
    EXPECT_EQ(Engine->GetDirection(), 0);  // creation does not reset
    Engine->Reset();
    for (int Row = 0; Row < 3; ++Row) {
      const int32_t Direction = Row % 2 == 0 ? 1 : -1;
      EXPECT_EQ(Engine->GetDirection(), Direction);
      EXPECT_EQ(Engine->GetColumn(), Direction == 1 ? 0 : 3);
      uint8_t R, G, B;
      Engine->Dither(10, 10, 10, R, G, B);
      EXPECT_EQ(Engine->GetColumn(), Direction == 1 ? 1 : 2);
      Engine->NextColumn();
      EXPECT_EQ(Engine->GetColumn(), Direction == 1 ? 2 : 1);
      Engine->NextLine();
    }
    Engine->Reset();  // starts a new image
    EXPECT_EQ(Engine->GetDirection(), 1);
    EXPECT_EQ(Engine->GetColumn(), 0);
  }
}

TEST(DitherEngine, ErrorLimitTables) {
  TNetscapeColorLookup Lookup(NullHandle);
  struct TCase {
    const char* Engine;
    int32_t Error, Limited;
  } Cases[] = {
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
  for (const TCase& c : Cases) {
    for (const TEngineKind& Kind : all_engines()) {
      if (std::string(Kind.Name) != c.Engine) continue;
      EXPECT_EQ(Kind.Make(1, &Lookup)->ErrorLimit(c.Error), c.Limited) << c.Engine << " " << c.Error;
    }
  }
  for (const TEngineKind& Kind : all_engines()) {
    const auto Engine = Kind.Make(1, &Lookup);
    for (int32_t e = 0; e <= 255; ++e) ASSERT_EQ(Engine->ErrorLimit(-e), -Engine->ErrorLimit(e)) << Kind.Name;
  }
}

// One row of width 2 of (128, 128, 128) through the color cube: the first
// pixel is 86 = (102, 102, 102), error 26; its 7/16 share lifts the second
// pixel by (182 + 8) / 16 = 11, to (139, 139, 139), which is 86 again.
TEST(FloydSteinbergDitherer, WidthTwoExample) {
  class TCubeRecorder : public TColorLookup {
   public:
    uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
      Seen.push_back({Red, Green, Blue});
      return Cube.Lookup(Red, Green, Blue, R, G, B);
    }
    TNetscapeColorLookup Cube{NullHandle};
    std::vector<TRgb> Seen;
  } Lookup;
  TFloydSteinbergDitherer Engine(2, &Lookup);
  Engine.Reset();
  uint8_t R, G, B;
  EXPECT_EQ(Engine.Dither(128, 128, 128, R, G, B), 86);
  EXPECT_EQ(R, 102);
  EXPECT_EQ(Engine.Dither(128, 128, 128, R, G, B), 86);
  EXPECT_EQ(Lookup.Seen, (std::vector<TRgb>{{128, 128, 128}, {139, 139, 139}}));
}

// A single error of 100 per channel at row 0, column 3 of a 7 x 5 field of
// gray 100: every other pixel is asked for 100 plus the share it received,
// ErrorLimit((weight * 100 + rounding) / divisor). Row 1 runs right to left,
// but offsets are those of the direction of the pixel that diffused.
struct TKernelCase {
  const char* Engine;
  int32_t Divisor;
  // Weight by row (0..3) and offset (-3..+3) from the diffusing pixel.
  int32_t Weights[4][7];
};

TEST(KernelDitherers, SpreadTheirKernels) {
  const TKernelCase Cases[] = {
      {"TStuckiDitherer", 42, {{0, 0, 0, 0, 8, 4, 0}, {0, 2, 4, 8, 4, 2, 0}, {0, 1, 2, 4, 2, 1, 0}, {}}},
      {"TSierraDitherer", 32, {{0, 0, 0, 0, 5, 3, 0}, {0, 2, 4, 5, 4, 2, 0}, {0, 0, 2, 3, 2, 0, 0}, {}}},
      {"TJaJuNiDitherer", 48, {{0, 0, 0, 0, 7, 5, 0}, {0, 3, 5, 7, 5, 3, 0}, {0, 1, 3, 5, 3, 1, 0}, {}}},
      {"TSteveArcheDitherer",
       200,
       {{0, 0, 0, 0, 0, 32, 0}, {12, 0, 26, 0, 30, 0, 16}, {0, 12, 0, 26, 0, 12, 0}, {5, 0, 12, 0, 12, 0, 5}}},
      {"TBurkesDitherer", 32, {{0, 0, 0, 0, 8, 4, 0}, {0, 2, 4, 8, 4, 2, 0}, {}, {}}},
  };
  const int32_t Width = 7, Height = 5, HotColumn = 3;
  const std::vector<TRgb> Image(size_t(Width * Height), TRgb{100, 100, 100});
  for (const TKernelCase& c : Cases) {
    SCOPED_TRACE(c.Engine);
    for (const TEngineKind& Kind : all_engines()) {
      if (std::string(Kind.Name) != c.Engine) continue;
      TImpulseLookup Lookup(HotColumn);
      const auto Engine = Kind.Make(Width, &Lookup);
      const TRun Out = run(*Engine, &Lookup, Image, Width, Height);
      for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
          const int32_t Offset = x - HotColumn;
          const int32_t Weight = y < 4 && Offset >= -3 && Offset <= 3 ? c.Weights[y][Offset + 3] : 0;
          const int32_t Share = Engine->ErrorLimit((Weight * 100 + c.Divisor / 2) / c.Divisor);
          const uint8_t Expected = uint8_t(100 + Share);
          EXPECT_EQ(Out.Asked[size_t(y * Width + x)], (TRgb{Expected, Expected, Expected}))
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
  const int32_t Width = 7, Height = 2;
  const std::vector<TRgb> Image(size_t(Width * Height), TRgb{100, 100, 100});
  TImpulseLookup Lookup(3);
  TFloydSteinbergDitherer Engine(Width, &Lookup);
  const TRun Out = run(Engine, &Lookup, Image, Width, Height);
  const uint8_t Expected[2][7] = {{100, 100, 100, 100, 130, 100, 100}, {100, 117, 100, 100, 100, 123, 100}};
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      EXPECT_EQ(Out.Asked[size_t(y * Width + x)].G, Expected[y][x]) << "row " << y << " column " << x;
}

// Pixels that are palette colors diffuse nothing, whatever the engine: each is
// looked up as itself and keeps its index.
TEST(DitherEngine, ExactColorsDiffuseNothing) {
  std::mt19937 Random(3);
  const int32_t Width = 9, Height = 6;
  std::vector<TRgb> Image;
  std::vector<uint8_t> Indices;
  for (int32_t i = 0; i < Width * Height; ++i) {
    const uint8_t r = Random() % 6, g = Random() % 6, b = Random() % 6;
    Image.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
    Indices.push_back(uint8_t(r * 36 + g * 6 + b));
  }
  for (const TEngineKind& Kind : all_engines()) {
    SCOPED_TRACE(Kind.Name);
    TImpulseLookup Recorder(-1);
    const auto Engine = Kind.Make(Width, &Recorder);
    const TRun Out = run(*Engine, &Recorder, Image, Width, Height);
    EXPECT_EQ(Out.Asked, Image);
    TNetscapeColorLookup Cube(NullHandle);
    const auto CubeEngine = Kind.Make(Width, &Cube);
    EXPECT_EQ(run(*CubeEngine, nullptr, Image, Width, Height).Indices, Indices);
  }
}

// Narrow images keep every write inside the rows' guard terms (the sanitizer
// build checks the bounds); a second image after Reset starts afresh.
TEST(DitherEngine, NarrowImagesAndReset) {
  std::mt19937 Random(11);
  for (int32_t Width : {1, 2, 3}) {
    const int32_t Height = 7;
    std::vector<TRgb> Image;
    for (int32_t i = 0; i < Width * Height; ++i)
      Image.push_back({uint8_t(Random()), uint8_t(Random()), uint8_t(Random())});
    for (const TEngineKind& Kind : all_engines()) {
      SCOPED_TRACE(testing::Message() << Kind.Name << " width " << Width);
      TNetscapeColorLookup Cube(NullHandle);
      const auto Engine = Kind.Make(Width, &Cube);
      const TRun First = run(*Engine, nullptr, Image, Width, Height);
      for (uint8_t Index : First.Indices) EXPECT_LT(Index, 216);
      EXPECT_EQ(run(*Engine, nullptr, Image, Width, Height).Indices, First.Indices);
    }
  }
}

// DitherWith on the exact engine type with a final lookup type is the same
// step as the virtual Dither.
template <class TEngine>
void expect_same_as_virtual(const std::vector<TRgb>& Image, int32_t Width, int32_t Height) {
  TNetscapeColorLookup Cube(NullHandle);
  TEngine Virtual(Width, &Cube);
  const std::vector<uint8_t> Expected = run(Virtual, nullptr, Image, Width, Height).Indices;
  TEngine Direct(Width, &Cube);
  std::vector<uint8_t> Got(Image.size());
  Direct.Reset();
  for (int32_t y = 0; y < Height; ++y) {
    for (int32_t n = 0; n < Width; ++n) {
      const int32_t x = Direct.GetColumn();
      const TRgb c = Image[size_t(y * Width + x)];
      uint8_t R, G, B;
      Got[size_t(y * Width + x)] = Direct.DitherWith(Cube, c.R, c.G, c.B, R, G, B);
    }
    Direct.NextLine();
  }
  EXPECT_EQ(Got, Expected) << Virtual.ClassName();
}

TEST(DitherEngine, DitherWithMatchesDither) {
  std::mt19937 Random(5);
  const int32_t Width = 13, Height = 8;
  std::vector<TRgb> Image;
  for (int32_t i = 0; i < Width * Height; ++i)
    Image.push_back({uint8_t(Random()), uint8_t(Random()), uint8_t(Random())});
  expect_same_as_virtual<TDitherEngine>(Image, Width, Height);
  expect_same_as_virtual<TFloydSteinbergDitherer>(Image, Width, Height);
  expect_same_as_virtual<TStuckiDitherer>(Image, Width, Height);
  expect_same_as_virtual<TSierraDitherer>(Image, Width, Height);
  expect_same_as_virtual<TJaJuNiDitherer>(Image, Width, Height);
  expect_same_as_virtual<TSteveArcheDitherer>(Image, Width, Height);
  expect_same_as_virtual<TBurkesDitherer>(Image, Width, Height);
}

}  // namespace
}  // namespace gif
