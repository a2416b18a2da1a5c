// The cost of a document's structure, apart from its pixels: loading and
// saving files of many tiny frames and of many graphic control blocks,
// optimizing many 1 x 1 frames (merge and crop) and composing and optimizing
// many 32 x 32 frames disposed to the background (each at two sizes, so that
// twice the count shows twice the time), and the peak memory of loading a
// comment made of nothing but line breaks.
//   document_bench --benchmark_filter=frames
//   document_bench --benchmark_filter='optimize|pass'
//   document_bench --benchmark_filter=comment   (peak_MB: the peak resident memory of that load)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/optimize/animation_pass.h"

namespace {

using TBytes = std::vector<uint8_t>;

// The signature, a Size x Size logical screen and a two-color global table.
TBytes header(uint8_t Size = 1) {
  const uint8_t screen[] = {'G', 'I', 'F', '8', '9', 'a', Size, 0, Size, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  return TBytes(std::begin(screen), std::end(screen));
}

// A 1 x 1 frame: its descriptor and the codes clear, 0, end in one sub-block.
void tiny_frame(TBytes& Bytes) {
  const uint8_t frame[] = {',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0};
  Bytes.insert(Bytes.end(), std::begin(frame), std::end(frame));
}

TBytes many_frames(int64_t Count) {
  TBytes bytes = header();
  for (int64_t i = 0; i < Count; ++i) tiny_frame(bytes);
  bytes.push_back(';');
  return bytes;
}

// Count 32 x 32 frames of 1 cs, each disposed to the background, alternating
// black and white. The pixels are 3-bit codes, a clear code before every
// second one so that the code size stays 3 bits.
TBytes many_cleared_frames(int64_t Count) {
  TBytes bytes = header(32);
  for (int64_t i = 0; i < Count; ++i) {
    const uint8_t gce[] = {'!', 0xF9, 4, 2 << 2, 1, 0, 0, 0};
    const uint8_t descriptor[] = {',', 0, 0, 0, 0, 32, 0, 32, 0, 0, 2};
    bytes.insert(bytes.end(), std::begin(gce), std::end(gce));
    bytes.insert(bytes.end(), std::begin(descriptor), std::end(descriptor));
    TBytes data;
    uint32_t bits = 0;
    int32_t filled = 0;
    const auto put = [&](uint32_t Code) {
      bits |= Code << filled;
      for (filled += 3; filled >= 8; filled -= 8, bits >>= 8) data.push_back(uint8_t(bits));
    };
    for (int32_t pixel = 0; pixel < 32 * 32; ++pixel) {
      if (pixel % 2 == 0) put(4);
      put(uint32_t(i % 2));
    }
    put(5);
    if (filled > 0) data.push_back(uint8_t(bits));
    for (size_t done = 0; done < data.size(); done += 255) {
      const size_t n = std::min<size_t>(255, data.size() - done);
      bytes.push_back(uint8_t(n));
      bytes.insert(bytes.end(), data.begin() + std::ptrdiff_t(done), data.begin() + std::ptrdiff_t(done + n));
    }
    bytes.push_back(0);
  }
  bytes.push_back(';');
  return bytes;
}

// Count graphic control blocks in front of one frame.
TBytes many_graphic_controls(int64_t Count) {
  TBytes bytes = header();
  const uint8_t gce[] = {'!', 0xF9, 4, 0, 10, 0, 0, 0};
  for (int64_t i = 0; i < Count; ++i) bytes.insert(bytes.end(), std::begin(gce), std::end(gce));
  tiny_frame(bytes);
  bytes.push_back(';');
  return bytes;
}

// One comment of Size line feeds in sub-blocks of 255 bytes, then a frame.
TBytes line_break_comment(int64_t Size) {
  TBytes bytes = header();
  bytes.push_back('!');
  bytes.push_back(0xFE);
  for (int64_t done = 0; done < Size; done += 255) {
    const auto n = uint8_t(std::min<int64_t>(255, Size - done));
    bytes.push_back(n);
    bytes.insert(bytes.end(), n, '\n');
  }
  bytes.push_back(0);
  tiny_frame(bytes);
  bytes.push_back(';');
  return bytes;
}

void load(gif::TGIFImage& Image, const TBytes& Bytes) {
  host::TMemoryStream stream(Bytes);
  Image.OnWarning = [](host::TObject*, gif::TGIFSeverity, const std::string&) {};
  Image.LoadFromStream(stream);
}

void run_load(benchmark::State& State, TBytes (*Make)(int64_t)) {
  const TBytes bytes = Make(State.range(0));
  for (auto _ : State) {
    gif::TGIFImage image;
    load(image, bytes);
    benchmark::DoNotOptimize(image.GetImages()->GetCount());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(bytes.size()));
}

void run_save(benchmark::State& State, TBytes (*Make)(int64_t)) {
  gif::TGIFImage image;
  load(image, Make(State.range(0)));
  for (auto _ : State) {
    host::TMemoryStream out;
    image.SaveToStream(out);
    benchmark::DoNotOptimize(out.GetSize());
  }
}

void ours_load_frames(benchmark::State& State) { run_load(State, many_frames); }
void ours_save_frames(benchmark::State& State) { run_save(State, many_frames); }
void ours_load_graphic_controls(benchmark::State& State) { run_load(State, many_graphic_controls); }
void ours_save_graphic_controls(benchmark::State& State) { run_save(State, many_graphic_controls); }

BENCHMARK(ours_load_frames)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_save_frames)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_load_graphic_controls)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_save_graphic_controls)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Optimize changes the document, so each iteration loads it again, untimed.
void run_optimize(benchmark::State& State, TBytes (*Make)(int64_t), gif::TGIFOptimizeOptions Options) {
  const TBytes bytes = Make(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    auto image = std::make_unique<gif::TGIFImage>();
    load(*image, bytes);
    State.ResumeTiming();
    image->Optimize(Options, gif::rmNone, gif::dmNearest, 8);
    benchmark::DoNotOptimize(image->GetImages()->GetCount());
    State.PauseTiming();
    image.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * State.range(0));
}

// 1 x 1 frames that all repeat the first: merged transparent, then removed.
void ours_optimize_merge_crop_frames(benchmark::State& State) {
  run_optimize(State, many_frames, {gif::ooMerge, gif::ooCrop});
}
void ours_optimize_cleared_frames(benchmark::State& State) {
  run_optimize(State, many_cleared_frames, {gif::ooCrop, gif::ooMerge, gif::ooCleanup, gif::ooColorMap});
}

// The full pass the optimizer checks its result with.
void ours_pass_cleared_frames(benchmark::State& State) {
  gif::TGIFImage image;
  load(image, many_cleared_frames(State.range(0)));
  for (auto _ : State) benchmark::DoNotOptimize(gif::ComposeAnimationPass(image).Pictures.size());
  State.SetItemsProcessed(int64_t(State.iterations()) * State.range(0));
}

BENCHMARK(ours_optimize_merge_crop_frames)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_optimize_cleared_frames)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_pass_cleared_frames)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The peak resident memory of this process (VmHWM), in bytes; writing 5 to
// clear_refs starts the peak again from the present size.
int64_t peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return 0;
}

void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The comment's bytes are made before the peak is reset, so peak_MB counts
// them once (as a caller holding the file in memory would) plus what the
// document holds and needs while loading.
void ours_load_comment(benchmark::State& State) {
  const TBytes bytes = line_break_comment(State.range(0) << 20);
  for (auto _ : State) {
    reset_peak();
    {
      gif::TGIFImage image;
      load(image, bytes);
      benchmark::DoNotOptimize(image.GetImages()->GetCount());
    }
    State.counters["peak_MB"] = double(peak_resident_bytes()) / double(1 << 20);
  }
  State.counters["input_MB"] = double(bytes.size()) / double(1 << 20);
}

BENCHMARK(ours_load_comment)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
