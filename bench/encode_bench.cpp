// Encoding throughput on generated files of every kind the codec benchmark
// decodes: a 12-megapixel photograph plain and interlaced, flat 1080p screen
// content, a chart, animations (a global table with transparent frames, a
// local table per frame) and icons of 16 to 64 px (support/sample_files.h).
//
// ours_save is what a user pays: the loaded document written as a whole
// file to a memory stream (TGIFImage::SaveToStream). ours_encode is the codec
// alone, every frame through TLZWEncoder. giflib_encode, with giflib
// installed, writes the same file to memory (screen, per frame the graphic
// control, descriptor, local table and EGifPutLine row by row). Counters:
// Mpx/s and the bytes written. After the runs a table gives, per file, each
// of ours as a ratio to giflib's throughput, from the medians when run with
// --benchmark_repetitions.
//
//   encode_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/lzw/lzw_encoder.h"
#include "support/sample_files.h"

#ifdef GIFSMITH_BENCH_GIFLIB
#include <gif_lib.h>
#endif

namespace {

using gif_test::TBytes;
using gif_test::TSampleFile;
using gif_test::TSampleFrame;

void set_counters(benchmark::State& State, const TSampleFile& File, size_t Bytes) {
  State.counters["Mpx/s"] =
      benchmark::Counter(double(File.FramePixels()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  State.counters["bytes"] = double(Bytes);
}

void ours_save(benchmark::State& State, const TSampleFile& File) {
  host::TMemoryStream source(gif_test::SampleGIF(File));
  gif::TGIFImage image;
  image.LoadFromStream(source);
  size_t bytes = 0;
  for (auto _ : State) {
    host::TMemoryStream out;
    image.SaveToStream(out);
    bytes = size_t(out.GetSize());
  }
  set_counters(State, File, bytes);
}

void ours_encode(benchmark::State& State, const TSampleFile& File) {
  size_t bytes = 0;
  for (auto _ : State) {
    bytes = 0;
    for (const TSampleFrame& frame : File.Frames) {
      host::TMemoryStream stream;
      const int32_t bits = frame.Bits(File.GlobalColors);
      gif::TLZWEncoder().Compress(stream, bits, frame.Width, frame.Height, frame.Interlaced, frame.Pixels.data(),
                                  1 << bits);
      bytes += size_t(stream.GetSize());
    }
  }
  set_counters(State, File, bytes);
}

#ifdef GIFSMITH_BENCH_GIFLIB

int write_memory(GifFileType* File, const GifByteType* Buffer, int Count) {
  auto* out = static_cast<TBytes*>(File->UserData);
  out->insert(out->end(), Buffer, Buffer + Count);
  return Count;
}

struct color_map_deleter {
  void operator()(ColorMapObject* Map) const { GifFreeMapObject(Map); }
};
using color_map = std::unique_ptr<ColorMapObject, color_map_deleter>;

color_map make_map(const std::vector<uint32_t>& Colors) {
  if (Colors.empty()) return nullptr;
  std::vector<GifColorType> entries;
  for (const uint32_t c : Colors) entries.push_back({GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)});
  return color_map(GifMakeMapObject(int(entries.size()), entries.data()));
}

// Rows in the order they are stored: interlace order when interlaced.
std::vector<int32_t> stored_rows(const TSampleFrame& Frame) {
  std::vector<int32_t> rows;
  if (Frame.Interlaced) {
    for (const auto& [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
      for (int32_t y = start; y < Frame.Height; y += step) rows.push_back(y);
  } else {
    for (int32_t y = 0; y < Frame.Height; ++y) rows.push_back(y);
  }
  return rows;
}

void giflib_encode(benchmark::State& State, const TSampleFile& File) {
  const color_map global = make_map(File.GlobalColors);
  std::vector<color_map> locals;
  std::vector<std::vector<int32_t>> rows;
  for (const TSampleFrame& frame : File.Frames) {
    locals.push_back(make_map(frame.LocalColors));
    rows.push_back(stored_rows(frame));
  }
  size_t bytes = 0;
  for (auto _ : State) {
    TBytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write_memory, &error);
    EGifPutScreenDesc(gif, File.Width, File.Height, 8, 0, global.get());
    for (size_t i = 0; i < File.Frames.size(); ++i) {
      const TSampleFrame& frame = File.Frames[i];
      if (frame.TransparentIndex >= 0 || frame.Delay != 0 || frame.Disposal != 0) {
        const GraphicsControlBlock control{frame.Disposal, false, frame.Delay, frame.TransparentIndex};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
      }
      EGifPutImageDesc(gif, frame.Left, frame.Top, frame.Width, frame.Height, frame.Interlaced, locals[i].get());
      for (const int32_t y : rows[i])
        EGifPutLine(gif, const_cast<GifByteType*>(frame.Pixels.data() + size_t(y) * frame.Width), frame.Width);
    }
    EGifCloseFile(gif, &error);
    bytes = out.size();
  }
  set_counters(State, File, bytes);
}

#endif

// Keeps the real time of every case, the median where there is one, and
// prints the ratios after the console report.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colors only on a terminal.
  TRatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& run : Runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        FMedian[name] = run.GetAdjustedRealTime();
      else if (run.run_type == Run::RT_Iteration)
        FSingle[name] = run.GetAdjustedRealTime();
    }
  }

  void PrintRatios(const std::vector<TSampleFile>& Files) const {
    std::printf("\nthroughput as a ratio to giflib's (above 1: faster)\n%-36s %10s %12s\n", "file", "ours_save",
                "ours_encode");
    for (const TSampleFile& file : Files) {
      const double giflib = time_of("giflib_encode/" + file.Name);
      if (giflib <= 0) continue;
      const double save = time_of("ours_save/" + file.Name), encode = time_of("ours_encode/" + file.Name);
      std::printf("%-36s %10.2f %12.2f\n", file.Name.c_str(), save > 0 ? giflib / save : 0.0,
                  encode > 0 ? giflib / encode : 0.0);
    }
  }

 private:
  double time_of(const std::string& Name) const {
    if (const auto found = FMedian.find(Name); found != FMedian.end()) return found->second;
    if (const auto found = FSingle.find(Name); found != FSingle.end()) return found->second;
    return 0;
  }
  std::map<std::string, double> FMedian, FSingle;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<TSampleFile> files = gif_test::SampleFiles(gif_test::TSampleSize::Benchmark);
  for (const TSampleFile& file : files) {
    const auto add = [&](const char* Case, void (*Run)(benchmark::State&, const TSampleFile&)) {
      benchmark::RegisterBenchmark((Case + file.Name).c_str(), [&file, Run](benchmark::State& State) {
        Run(State, file);
      })->UseRealTime();
    };
    add("ours_save/", ours_save);
    add("ours_encode/", ours_encode);
#ifdef GIFSMITH_BENCH_GIFLIB
    add("giflib_encode/", giflib_encode);
#endif
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(files);
  benchmark::Shutdown();
  return 0;
}
