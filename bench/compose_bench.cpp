// Composed frames: ours (the document loaded from memory, then every frame
// composed into one RGBA buffer by the frame composer) beside Wuffs decoding
// into a BGRA canvas, on the generated files of tests/support/sample_files.h
// and a sprite animation for each disposal. Counters: frames/s and Mpx/s of
// the logical screen composed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/render/frame_composer.h"
#include "platform/classes.h"
#include "support/sample_files.h"

#ifdef GIFSMITH_BENCH_WUFFS
#include "peers/wuffs_compose.h"
#endif

namespace {

using gif_test::TSampleFile;
using gif_test::TSampleFrame;

// 64 frames of a 24 x 24 sprite moving across a 256 x 64 screen, each with
// Disposal; the sprite's corners are transparent.
TSampleFile sprite_file(uint8_t Disposal, const char* Name) {
  TSampleFile file;
  file.name = Name;
  file.width = 256;
  file.height = 64;
  for (uint32_t i = 0; i < 16; ++i) file.global_colors.push_back(i * 0x101010u);
  for (uint16_t f = 0; f < 64; ++f) {
    TSampleFrame frame;
    frame.left = uint16_t(f * 3);
    frame.top = uint16_t(20 + f % 16);
    frame.width = frame.height = 24;
    frame.transparent_index = 0;
    frame.disposal = Disposal;
    frame.delay = 4;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        const bool corner = (x < 4 || x >= 20) && (y < 4 || y >= 20);
        frame.pixels.push_back(uint8_t(corner ? 0 : 1 + (x + y + f) % 15));
      }
    file.frames.push_back(std::move(frame));
  }
  return file;
}

struct TBenchFile {
  std::string name;
  int64_t screen_pixels = 0;
  int64_t frames = 0;
  gif_test::TBytes bytes;
};

const std::vector<TBenchFile>& bench_files() {
  static const std::vector<TBenchFile> files = [] {
    std::vector<TSampleFile> samples = gif_test::SampleFiles(gif_test::TSampleSize::Benchmark);
    samples.push_back(sprite_file(1, "sprite_keep"));
    samples.push_back(sprite_file(2, "sprite_background"));
    samples.push_back(sprite_file(3, "sprite_previous"));
    std::vector<TBenchFile> made;
    for (const TSampleFile& sample : samples)
      made.push_back({sample.name, int64_t(sample.width) * sample.height, int64_t(sample.frames.size()),
                      gif_test::SampleGIF(sample)});
    return made;
  }();
  return files;
}

void set_counters(benchmark::State& State, const TBenchFile& File) {
  const double runs = double(State.iterations());
  State.counters["frames/s"] = benchmark::Counter(double(File.frames) * runs, benchmark::Counter::kIsRate);
  State.counters["Mpx/s"] =
      benchmark::Counter(double(File.frames * File.screen_pixels) * runs / 1e6, benchmark::Counter::kIsRate);
}

// As an application shows a file: load it, then compose each frame.
void ours_compose(benchmark::State& State, size_t Index) {
  const TBenchFile& file = bench_files()[Index];
  host::TMemoryStream stream(file.bytes);
  gif::TGIFImage image;
  std::vector<uint8_t> screen;
  for (auto _ : State) {
    stream.SetPosition(0);
    image.LoadFromStream(stream);
    gif::TGIFFrameComposer composer(image);
    screen.resize(size_t(composer.GetWidth()) * size_t(composer.GetHeight()) * 4);
    int64_t frames = 0;
    while (composer.ComposeNextFrame(screen.data(), ptrdiff_t(composer.GetWidth()) * 4)) ++frames;
    if (frames != file.frames) State.SkipWithError("frames missing");
    benchmark::DoNotOptimize(screen.data());
  }
  set_counters(State, file);
}

#ifdef GIFSMITH_BENCH_WUFFS
void wuffs_compose(benchmark::State& State, size_t Index) {
  const TBenchFile& file = bench_files()[Index];
  uint64_t check = 0;
  for (auto _ : State) {
    if (WuffsComposeBGRA(file.bytes.data(), file.bytes.size(), &check) != file.frames)
      State.SkipWithError("Wuffs failed");
    benchmark::DoNotOptimize(check);
  }
  set_counters(State, file);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  for (size_t i = 0; i < bench_files().size(); ++i) {
    const std::string& name = bench_files()[i].name;
    benchmark::RegisterBenchmark(("ours/" + name).c_str(), ours_compose, i)->Unit(benchmark::kMicrosecond);
#ifdef GIFSMITH_BENCH_WUFFS
    benchmark::RegisterBenchmark(("wuffs/" + name).c_str(), wuffs_compose, i)->Unit(benchmark::kMicrosecond);
#endif
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
