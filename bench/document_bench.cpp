// The cost of a document's structure, apart from its pixels: loading and
// saving files of many tiny frames and of many graphic control blocks (each
// at two sizes, so that twice the count shows twice the time), and the peak
// memory of loading a comment made of nothing but line breaks.
//   document_bench --benchmark_filter=frames
//   document_bench --benchmark_filter=comment   (peak_MB: the peak resident memory of that load)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gif/format/document.h"

namespace {

using TBytes = std::vector<uint8_t>;

// The signature, a 1 x 1 logical screen and a two-color global table.
TBytes header() {
  const uint8_t screen[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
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
