// Composed frames: ours (the document loaded from memory, then every frame
// composed into one RGBA buffer by the frame composer) beside Wuffs decoding
// into a BGRA canvas, on the generated files of tests/support/sample_files.h
// and a sprite animation for each disposal. Counters: frames/s and Mpx/s of
// the logical screen composed.
//
// `--repeat=CASE:N` (CASE as listed, e.g. ours/icon_16) runs one case N
// times outside the benchmark loop, in the function `run_case`, for
// `valgrind --tool=callgrind --toggle-collect='*run_case*'`: its instruction
// count over N is the cost of one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// As an application shows a file: load it, then compose each frame. The
// frames composed.
int64_t ours_once(host::TMemoryStream& Stream, gif::TGIFImage& Image, std::vector<uint8_t>& Screen) {
  Stream.SetPosition(0);
  Image.LoadFromStream(Stream);
  gif::TGIFFrameComposer composer(Image);
  Screen.resize(size_t(composer.GetWidth()) * size_t(composer.GetHeight()) * 4);
  int64_t frames = 0;
  while (composer.ComposeNextFrame(Screen.data(), ptrdiff_t(composer.GetWidth()) * 4)) ++frames;
  benchmark::DoNotOptimize(Screen.data());
  return frames;
}

void ours_compose(benchmark::State& State, size_t Index) {
  const TBenchFile& file = bench_files()[Index];
  host::TMemoryStream stream(file.bytes);
  gif::TGIFImage image;
  std::vector<uint8_t> screen;
  for (auto _ : State)
    if (ours_once(stream, image, screen) != file.frames) State.SkipWithError("frames missing");
  set_counters(State, file);
}

#ifdef GIFSMITH_BENCH_WUFFS
int64_t wuffs_once(const TBenchFile& File) {
  uint64_t check = 0;
  const int frames = WuffsComposeBGRA(File.bytes.data(), File.bytes.size(), &check);
  benchmark::DoNotOptimize(check);
  return frames;
}

void wuffs_compose(benchmark::State& State, size_t Index) {
  const TBenchFile& file = bench_files()[Index];
  for (auto _ : State)
    if (wuffs_once(file) != file.frames) State.SkipWithError("Wuffs failed");
  set_counters(State, file);
}
#endif

// Runs the case Name ("ours/..." or "wuffs/...") Runs times; false when
// there is no such case or a run fails.
__attribute__((noinline)) bool run_case(const std::string& Name, int64_t Runs) {
  const size_t slash = Name.find('/');
  if (slash == std::string::npos) return false;
  const std::string who = Name.substr(0, slash);
  for (const TBenchFile& file : bench_files()) {
    if (file.name != Name.substr(slash + 1)) continue;
    if (who == "ours") {
      host::TMemoryStream stream(file.bytes);
      gif::TGIFImage image;
      std::vector<uint8_t> screen;
      for (int64_t i = 0; i < Runs; ++i)
        if (ours_once(stream, image, screen) != file.frames) return false;
      return true;
    }
#ifdef GIFSMITH_BENCH_WUFFS
    if (who == "wuffs") {
      for (int64_t i = 0; i < Runs; ++i)
        if (wuffs_once(file) != file.frames) return false;
      return true;
    }
#endif
    return false;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kRepeat = "--repeat=";
  if (argc == 2 && std::strncmp(argv[1], kRepeat, std::strlen(kRepeat)) == 0) {
    const std::string value = argv[1] + std::strlen(kRepeat);
    const size_t colon = value.rfind(':');
    const int64_t runs = colon == std::string::npos ? 0 : std::atoll(value.c_str() + colon + 1);
    bench_files();  // made before the counted runs
    if (runs < 1 || !run_case(value.substr(0, colon), runs)) {
      std::fprintf(stderr, "compose_bench: --repeat=CASE:N needs a listed case and N >= 1, and every run to succeed\n");
      return 1;
    }
    return 0;
  }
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
