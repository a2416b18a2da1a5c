// Color reduction of a generated 4000 x 3000 photograph-like 24-bit image:
// octree quantization to 256 colors with each dither mode. Reports megapixels
// per second and the PSNR of the result against the source.
//
//   reduce_bench [--save_source=FILE.bmp] [benchmark options]
//
// --save_source writes the generated image as a BMP file first, so that other
// programs can be measured on the very same pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gif/color/color_reduction.h"
#include "gif/color/palette_refine.h"

namespace {

using namespace gif;
using namespace host;

constexpr int32_t ImageWidth = 4000;
constexpr int32_t ImageHeight = 3000;

uint8_t clamp_byte(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Smooth light and color fields, a few soft-edged shapes and sensor noise:
// millions of distinct colors with the slow gradients that show banding.
std::unique_ptr<TBitmap> make_photo() {
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->SetPixelFormat(pf24bit);
  Bitmap->SetSize(ImageWidth, ImageHeight);
  std::mt19937 Random(2024);
  std::normal_distribution<double> Noise(0.0, 4.0);
  struct TShape {
    double X, Y, Radius, R, G, B;
  };
  std::vector<TShape> Shapes;
  std::uniform_real_distribution<double> Unit(0.0, 1.0);
  for (int i = 0; i < 24; ++i)
    Shapes.push_back({Unit(Random) * ImageWidth, Unit(Random) * ImageHeight, 80 + Unit(Random) * 500,
                      Unit(Random) * 255, Unit(Random) * 255, Unit(Random) * 255});
  for (int32_t y = 0; y < ImageHeight; ++y) {
    uint8_t* Row = static_cast<uint8_t*>(Bitmap->ScanLine(y));
    for (int32_t x = 0; x < ImageWidth; ++x) {
      const double Light = 0.55 + 0.35 * std::sin(x / 700.0 + y / 1100.0);
      double r = 60 + 150 * Light + 30 * std::sin(x / 91.0) * std::cos(y / 130.0);
      double g = 80 + 120 * Light + 25 * std::sin((x + y) / 210.0);
      double b = 140 - 60 * Light + 40 * std::cos(y / 350.0);
      for (const TShape& s : Shapes) {
        if (std::abs(x - s.X) >= s.Radius || std::abs(y - s.Y) >= s.Radius) continue;
        const double d = std::hypot(x - s.X, y - s.Y) / s.Radius;
        if (d >= 1) continue;
        const double w = (1 - d * d) * (1 - d * d);
        r += (s.R * Light - r) * w;
        g += (s.G * Light - g) * w;
        b += (s.B * Light - b) * w;
      }
      Row[3 * x] = clamp_byte(b + Noise(Random));
      Row[3 * x + 1] = clamp_byte(g + Noise(Random));
      Row[3 * x + 2] = clamp_byte(r + Noise(Random));
    }
  }
  return Bitmap;
}

TBitmap& photo() {
  static const std::unique_ptr<TBitmap> Photo = make_photo();
  return *Photo;
}

// PSNR in decibels of an 8-bit reduction against the 24-bit source.
double psnr(TBitmap& Source, TBitmap& Reduced) {
  PALETTEENTRY Table[256] = {};
  GetPaletteEntries(Reduced.GetPalette(), 0, 256, Table);
  double Squares = 0;
  for (int32_t y = 0; y < Source.GetHeight(); ++y) {
    const uint8_t* S = static_cast<uint8_t*>(Source.ScanLine(y));
    const uint8_t* D = static_cast<uint8_t*>(Reduced.ScanLine(y));
    for (int32_t x = 0; x < Source.GetWidth(); ++x) {
      const PALETTEENTRY& c = Table[D[x]];
      const double db = S[3 * x] - c.peBlue, dg = S[3 * x + 1] - c.peGreen, dr = S[3 * x + 2] - c.peRed;
      Squares += db * db + dg * dg + dr * dr;
    }
  }
  const double Mse = Squares / (3.0 * Source.GetWidth() * Source.GetHeight());
  return 10 * std::log10(255.0 * 255.0 / Mse);
}

void report(benchmark::State& State, TBitmap& Source, TBitmap& Result, const char* Method) {
  const double Megapixels = double(ImageWidth) * ImageHeight / 1e6;
  State.counters["MP/s"] = benchmark::Counter(Megapixels, benchmark::Counter::kIsIterationInvariantRate);
  State.counters["PSNR_dB"] = psnr(Source, Result);
  static const char* const Names[] = {"Nearest", "FloydSteinberg", "Stucki", "Sierra",
                                      "JaJuNi",  "SteveArche",     "Burkes"};
  State.SetLabel(std::string("4000x3000 ") + Method + " " + Names[State.range(0)]);
}

void BM_ReduceQuantize(benchmark::State& State) {
  const TDitherMode Mode = TDitherMode(State.range(0));
  TBitmap& Source = photo();
  std::unique_ptr<TBitmap> Result;
  for (auto _ : State) {
    Result = ReduceColors(Source, rmQuantize, Mode, 8, NullHandle);
    benchmark::DoNotOptimize(Result.get());
  }
  report(State, Source, *Result, "rmQuantize");
}
BENCHMARK(BM_ReduceQuantize)->DenseRange(dmNearest, dmBurkes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The refined palette (what `gifsmith encode --quality best` does): the
// palette is built, then the photograph reduced through it with rmPalette.
void BM_ReduceRefined(benchmark::State& State) {
  const TDitherMode Mode = TDitherMode(State.range(0));
  TBitmap& Source = photo();
  std::unique_ptr<TBitmap> Result;
  for (auto _ : State) {
    const TOwnedPalette Palette(CreateRefinedPalette(Source, 256));
    Result = ReduceColors(Source, rmPalette, Mode, 8, Palette.Get());
    benchmark::DoNotOptimize(Result.get());
  }
  report(State, Source, *Result, "refined rmPalette");
}
BENCHMARK(BM_ReduceRefined)->DenseRange(dmNearest, dmBurkes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const std::string SaveFlag = "--save_source=";
  std::vector<char*> Rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strncmp(argv[i], SaveFlag.c_str(), SaveFlag.size()) == 0) {
      photo().SaveToFile(argv[i] + SaveFlag.size());
      std::cerr << "saved the source image to " << (argv[i] + SaveFlag.size()) << "\n";
    } else {
      Rest.push_back(argv[i]);
    }
  }
  int Count = int(Rest.size());
  benchmark::Initialize(&Count, Rest.data());
  if (benchmark::ReportUnrecognizedArguments(Count, Rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
