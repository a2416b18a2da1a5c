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
#include "support/rgb_bitmap.h"

namespace {

using namespace gif;
using namespace host;

constexpr int32_t kImageWidth = 4000;
constexpr int32_t kImageHeight = 3000;

uint8_t clamp_byte(double V) { return uint8_t(V < 0 ? 0 : V > 255 ? 255 : V); }

// Smooth light and color fields, a few soft-edged shapes and sensor noise:
// millions of distinct colors with the slow gradients that show banding.
std::unique_ptr<TBitmap> make_photo() {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(kImageWidth, kImageHeight);
  std::mt19937 random(2024);
  std::normal_distribution<double> noise(0.0, 4.0);
  struct TShape {
    double x, y, radius, r, g, b;
  };
  std::vector<TShape> shapes;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 24; ++i)
    shapes.push_back({unit(random) * kImageWidth, unit(random) * kImageHeight, 80 + unit(random) * 500,
                      unit(random) * 255, unit(random) * 255, unit(random) * 255});
  for (int32_t y = 0; y < kImageHeight; ++y) {
    uint8_t* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
    for (int32_t x = 0; x < kImageWidth; ++x) {
      const double light = 0.55 + 0.35 * std::sin(x / 700.0 + y / 1100.0);
      double r = 60 + 150 * light + 30 * std::sin(x / 91.0) * std::cos(y / 130.0);
      double g = 80 + 120 * light + 25 * std::sin((x + y) / 210.0);
      double b = 140 - 60 * light + 40 * std::cos(y / 350.0);
      for (const TShape& s : shapes) {
        if (std::abs(x - s.x) >= s.radius || std::abs(y - s.y) >= s.radius) continue;
        const double d = std::hypot(x - s.x, y - s.y) / s.radius;
        if (d >= 1) continue;
        const double w = (1 - d * d) * (1 - d * d);
        r += (s.r * light - r) * w;
        g += (s.g * light - g) * w;
        b += (s.b * light - b) * w;
      }
      row[3 * x] = clamp_byte(b + noise(random));
      row[3 * x + 1] = clamp_byte(g + noise(random));
      row[3 * x + 2] = clamp_byte(r + noise(random));
    }
  }
  return bitmap;
}

TBitmap& photo() {
  static const std::unique_ptr<TBitmap> photo = make_photo();
  return *photo;
}

// PSNR in decibels of an 8-bit reduction against the 24-bit source.
double psnr(TBitmap& Source, TBitmap& Reduced) {
  const double mse = gif_test::SquareError(Source, Reduced) / (3.0 * Source.GetWidth() * Source.GetHeight());
  return 10 * std::log10(255.0 * 255.0 / mse);
}

void report(benchmark::State& State, TBitmap& Source, TBitmap& Result, const char* Method) {
  const double megapixels = double(kImageWidth) * kImageHeight / 1e6;
  State.counters["MP/s"] = benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
  State.counters["PSNR_dB"] = psnr(Source, Result);
  static const char* const names[] = {"Nearest", "FloydSteinberg", "Stucki", "Sierra",
                                      "JaJuNi",  "SteveArche",     "Burkes"};
  State.SetLabel(std::string("4000x3000 ") + Method + " " + names[State.range(0)]);
}

void BM_ReduceQuantize(benchmark::State& State) {
  const TDitherMode mode = TDitherMode(State.range(0));
  TBitmap& source = photo();
  std::unique_ptr<TBitmap> result;
  for (auto _ : State) {
    result = ReduceColors(source, rmQuantize, mode, 8, NullHandle);
    benchmark::DoNotOptimize(result.get());
  }
  report(State, source, *result, "rmQuantize");
}
BENCHMARK(BM_ReduceQuantize)->DenseRange(dmNearest, dmBurkes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The refined palette (what `gifsmith encode --quality best` does): the
// palette is built, then the photograph reduced through it with rmPalette.
void BM_ReduceRefined(benchmark::State& State) {
  const TDitherMode mode = TDitherMode(State.range(0));
  TBitmap& source = photo();
  std::unique_ptr<TBitmap> result;
  for (auto _ : State) {
    const TOwnedPalette palette(CreateRefinedPalette(source, 256));
    result = ReduceColors(source, rmPalette, mode, 8, palette.Get());
    benchmark::DoNotOptimize(result.get());
  }
  report(State, source, *result, "refined rmPalette");
}
BENCHMARK(BM_ReduceRefined)->DenseRange(dmNearest, dmBurkes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const std::string save_flag = "--save_source=";
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strncmp(argv[i], save_flag.c_str(), save_flag.size()) == 0) {
      photo().SaveToFile(argv[i] + save_flag.size());
      std::cerr << "saved the source image to " << (argv[i] + save_flag.size()) << "\n";
    } else {
      rest.push_back(argv[i]);
    }
  }
  int count = int(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
