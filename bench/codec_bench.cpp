// LZW codec throughput on generated GIF files of every kind of content
// (support/sample_files.h): a 4000 x 3000 photograph (plain and interlaced),
// 1920 x 1080 screen content of 16 colors, a 1200 x 800 chart, animations (a
// global table with transparent frames; a local table per frame) and icons
// of 16 to 64 px.
//
// Decoding: ours as a user pays for it, the whole document loaded from a
// memory stream (ours_load), and the codec alone over each frame's image
// data (ours_decode); beside them giflib's DGifSlurp (giflib_decode) and
// Wuffs decoding into palette indices frame by frame (wuffs_decode), each on
// the same bytes in memory, when they are there. Encoding: our codec alone
// (ours_encode), the document saved whole (ours_save) and giflib's
// EGifPutLine (giflib_encode).
//
// Counters: Mpx/s (megapixels of frame rectangles per second) and bytes
// (LZW data decoded from or written). After the runs a table gives, per
// file, each throughput (the median when the runs are repeated) and ours as
// a ratio to each peer's:
//
//   codec_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/internal/lzw_stream.h"
#include "support/sample_files.h"

#ifdef GIFSMITH_BENCH_GIFLIB
#include <gif_lib.h>
#endif
#ifdef GIFSMITH_BENCH_WUFFS
#include "peers/wuffs_decode.h"
#endif

namespace {

using gif_test::TBytes;
using gif_test::TSampleFile;
using gif_test::TSampleFrame;

// A sample file with what the cases read besides its frames: the GIF file
// and each frame's LZW data (code size byte, sub-blocks, terminator), the
// same bytes the file holds.
struct TBenchFile {
  const TSampleFile* Sample = nullptr;
  TBytes File;
  std::vector<TBytes> Compressed;
};

const std::vector<TSampleFile>& sample_files() {
  static const std::vector<TSampleFile> files = gif_test::SampleFiles(gif_test::TSampleSize::Benchmark);
  return files;
}

TBytes compress(const TSampleFile& File, const TSampleFrame& Frame) {
  const int32_t bits = Frame.Bits(File.global_colors);
  host::TMemoryStream stream;
  gif::TLZWEncoder().Compress(stream, bits, Frame.width, Frame.height, Frame.interlaced, Frame.pixels.data(),
                              1 << bits);
  return stream.Bytes();
}

// The file at Index, its GIF file and image data made on first use.
const TBenchFile& bench_file(size_t Index) {
  static std::map<size_t, TBenchFile> made;
  auto found = made.find(Index);
  if (found == made.end()) {
    TBenchFile file;
    file.Sample = &sample_files()[Index];
    file.File = gif_test::SampleGIF(*file.Sample);
    for (const TSampleFrame& frame : file.Sample->frames) file.Compressed.push_back(compress(*file.Sample, frame));
    found = made.emplace(Index, std::move(file)).first;
  }
  return found->second;
}

size_t compressed_bytes(const TBenchFile& File) {
  size_t bytes = 0;
  for (const TBytes& data : File.Compressed) bytes += data.size();
  return bytes;
}

void set_counters(benchmark::State& State, const TBenchFile& File, size_t Bytes) {
  State.counters["Mpx/s"] = benchmark::Counter(double(File.Sample->FramePixels()) * double(State.iterations()) / 1e6,
                                               benchmark::Counter::kIsRate);
  State.counters["bytes"] = double(Bytes);
}

// FNV-1a over every 61st index of each row of a frame, chained over frames,
// the check the Wuffs peer computes.
uint64_t fnv_every_61st(uint64_t Hash, const uint8_t* Row, size_t Width) {
  for (size_t i = 0; i < Width; i += 61) Hash = (Hash ^ Row[i]) * 1099511628211ull;
  return Hash;
}

uint64_t index_check(const TSampleFile& File) {
  uint64_t hash = 14695981039346656037ull;
  for (const TSampleFrame& frame : File.frames)
    for (int32_t y = 0; y < frame.height; ++y)
      hash = fnv_every_61st(hash, frame.pixels.data() + size_t(y) * size_t(frame.width), size_t(frame.width));
  return hash;
}

// --- Decoding ---------------------------------------------------------------

bool same_frames(const gif::TGIFImage& Image, const TSampleFile& File) {
  if (Image.GetImages()->GetCount() != int32_t(File.frames.size())) return false;
  for (size_t i = 0; i < File.frames.size(); ++i) {
    const gif::TGIFFrame* frame = Image.GetImages()->GetFrame(int32_t(i));
    const TBytes& expected = File.frames[i].pixels;
    if (size_t(frame->GetDataSize()) != expected.size() ||
        std::memcmp(frame->GetData(), expected.data(), expected.size()) != 0)
      return false;
  }
  return true;
}

// The whole file through the document, as an application loads it: each
// load first empties the document of the frames of the one before.
void ours_load(benchmark::State& State, size_t Index) {
  const TBenchFile& file = bench_file(Index);
  host::TMemoryStream stream(file.File);
  gif::TGIFImage image;
  image.LoadFromStream(stream);
  if (!same_frames(image, *file.Sample)) State.SkipWithError("loaded pixels differ");
  for (auto _ : State) {
    stream.SetPosition(0);
    image.LoadFromStream(stream);
    benchmark::DoNotOptimize(image.GetImages()->GetFrame(0)->GetData());
  }
  set_counters(State, file, compressed_bytes(file));
}

// The codec alone: each frame's image data from a memory stream into a
// buffer of its size and the slack a frame's buffer has.
void ours_decode(benchmark::State& State, size_t Index) {
  const TBenchFile& file = bench_file(Index);
  const std::vector<TSampleFrame>& frames = file.Sample->frames;
  std::vector<host::TMemoryStream> streams;
  std::vector<TBytes> buffers;
  for (size_t i = 0; i < frames.size(); ++i) {
    streams.emplace_back(file.Compressed[i]);
    buffers.emplace_back(frames[i].pixels.size() + gif::kLZWWriteSlack);
  }
  const auto decode_all = [&] {
    for (size_t i = 0; i < frames.size(); ++i) {
      const TSampleFrame& frame = frames[i];
      // As the frame does: pixels the data does not reach get the
      // transparent index, or 0.
      gif::TLZWDecodeTarget target;
      target.width = frame.width;
      target.height = frame.height;
      target.interlaced = frame.interlaced;
      target.fill = uint8_t(std::max(frame.transparent_index, 0));
      target.allocate = [&buffers, i] { return buffers[i].data(); };
      target.slack = gif::kLZWWriteSlack;
      streams[i].SetPosition(0);
      gif::DecompressLZW(streams[i], target);
    }
  };
  decode_all();
  for (size_t i = 0; i < frames.size(); ++i)
    if (!std::equal(frames[i].pixels.begin(), frames[i].pixels.end(), buffers[i].begin()))
      State.SkipWithError("decoded pixels differ");
  for (auto _ : State) {
    decode_all();
    benchmark::DoNotOptimize(buffers.back().data());
  }
  set_counters(State, file, compressed_bytes(file));
}

#ifdef GIFSMITH_BENCH_WUFFS
void wuffs_decode(benchmark::State& State, size_t Index) {
  const TBenchFile& file = bench_file(Index);
  uint64_t pixels = 0, check = 0;
  if (WuffsDecode(file.File.data(), file.File.size(), &pixels, &check) != int(file.Sample->frames.size()) ||
      int64_t(pixels) != file.Sample->FramePixels() || check != index_check(*file.Sample))
    State.SkipWithError("Wuffs' indices differ");
  for (auto _ : State) {
    WuffsDecode(file.File.data(), file.File.size(), &pixels, &check);
    benchmark::DoNotOptimize(check);
  }
  set_counters(State, file, compressed_bytes(file));
}
#endif

// --- Encoding ---------------------------------------------------------------

void ours_encode(benchmark::State& State, size_t Index) {
  const TBenchFile& file = bench_file(Index);
  size_t bytes = 0;
  for (auto _ : State) {
    bytes = 0;
    for (const TSampleFrame& frame : file.Sample->frames) {
      host::TMemoryStream stream;
      const int32_t bits = frame.Bits(file.Sample->global_colors);
      gif::TLZWEncoder().Compress(stream, bits, frame.width, frame.height, frame.interlaced, frame.pixels.data(),
                                  1 << bits);
      bytes += size_t(stream.GetSize());
    }
  }
  if (bytes != compressed_bytes(file)) State.SkipWithError("encoded size differs");
  set_counters(State, file, bytes);
}

// A document of the file's frames saved as a whole file.
void ours_save(benchmark::State& State, size_t Index) {
  const TBenchFile& file = bench_file(Index);
  host::TMemoryStream source(file.File);
  gif::TGIFImage image;
  image.LoadFromStream(source);
  for (auto _ : State) {
    host::TMemoryStream out;
    image.SaveToStream(out);
    benchmark::DoNotOptimize(out.GetSize());
  }
  set_counters(State, file, compressed_bytes(file));
}

#ifdef GIFSMITH_BENCH_GIFLIB

struct memory_reader {
  const TBytes* Data;
  size_t Position;
};

int read_memory(GifFileType* File, GifByteType* Buffer, int Count) {
  auto* reader = static_cast<memory_reader*>(File->UserData);
  const size_t n = std::min(size_t(Count), reader->Data->size() - reader->Position);
  std::memcpy(Buffer, reader->Data->data() + reader->Position, n);
  reader->Position += n;
  return int(n);
}

int write_memory(GifFileType* File, const GifByteType* Buffer, int Count) {
  auto* out = static_cast<TBytes*>(File->UserData);
  out->insert(out->end(), Buffer, Buffer + Count);
  return Count;
}

void giflib_decode(benchmark::State& State, size_t Index) {
  const TBenchFile& file = bench_file(Index);
  const std::vector<TSampleFrame>& frames = file.Sample->frames;
  const auto slurp = [&](bool Compare) {
    memory_reader reader{&file.File, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, read_memory, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
      if (gif != nullptr) DGifCloseFile(gif, &error);
      return false;
    }
    bool same = gif->ImageCount == int(frames.size());
    for (size_t i = 0; same && Compare && i < frames.size(); ++i)
      same = std::memcmp(gif->SavedImages[i].RasterBits, frames[i].pixels.data(), frames[i].pixels.size()) == 0;
    benchmark::DoNotOptimize(gif->SavedImages[gif->ImageCount - 1].RasterBits);
    DGifCloseFile(gif, &error);
    return same;
  };
  if (!slurp(true)) State.SkipWithError("giflib's pixels differ");
  for (auto _ : State) slurp(false);
  set_counters(State, file, compressed_bytes(file));
}

// The same file through giflib: screen, per frame the graphic control (where
// the file has one), descriptor, local table and the rows.
void giflib_encode(benchmark::State& State, size_t Index) {
  const TBenchFile& file = bench_file(Index);
  const TSampleFile& sample = *file.Sample;
  const auto color_map = [](const std::vector<uint32_t>& Colors) -> ColorMapObject* {
    if (Colors.empty()) return nullptr;
    std::vector<GifColorType> entries;
    for (const uint32_t c : Colors) entries.push_back({GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)});
    return GifMakeMapObject(int(entries.size()), entries.data());
  };
  const auto write = [&] {
    TBytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write_memory, &error);
    ColorMapObject* global = color_map(sample.global_colors);
    EGifPutScreenDesc(gif, sample.width, sample.height, 8, 0, global);
    for (const TSampleFrame& frame : sample.frames) {
      if (frame.transparent_index >= 0 || frame.delay != 0 || frame.disposal != 0) {
        // The block as ours writes it: no transparent index unless flagged.
        const bool transparent = frame.transparent_index >= 0;
        const GifByteType extension[4] = {GifByteType(frame.disposal << 2 | (transparent ? 1 : 0)),
                                          GifByteType(frame.delay), GifByteType(frame.delay >> 8),
                                          GifByteType(transparent ? frame.transparent_index : 0)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
      }
      ColorMapObject* local = color_map(frame.local_colors);
      EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, local);
      // Rows in the order they are stored: interlace order when interlaced.
      const auto put_row = [&](int32_t y) {
        EGifPutLine(gif, const_cast<GifByteType*>(frame.pixels.data() + size_t(y) * size_t(frame.width)), frame.width);
      };
      if (frame.interlaced) {
        for (const auto& [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
          for (int32_t y = start; y < frame.height; y += step) put_row(y);
      } else {
        for (int32_t y = 0; y < frame.height; ++y) put_row(y);
      }
      GifFreeMapObject(local);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    return out;
  };
  // giflib's file is ours but for the version (bytes 3 to 5) and the
  // screen's color resolution (bits 4 to 6 of byte 10), and without a global
  // table the size bits beside its flag.
  TBytes theirs = write();
  TBytes ours = file.File;
  for (TBytes* bytes : {&theirs, &ours}) {
    if (bytes->size() < 11) continue;
    std::fill(bytes->begin() + 3, bytes->begin() + 6, 0);
    uint8_t& packed = (*bytes)[10];
    packed = (packed & 0x80) != 0 ? uint8_t(packed & 0x8F) : 0;
  }
  if (theirs != ours) State.SkipWithError("giflib's file differs from ours");
  size_t bytes = 0;
  for (auto _ : State) bytes = write().size();
  set_counters(State, file, bytes);
}

#endif

// --- The ratio table --------------------------------------------------------

// Prints the runs as usual and keeps each one's Mpx/s (the median aggregate
// when there is one, else the median of the runs) for the table at the end.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Reports) override {
    ConsoleReporter::ReportRuns(Reports);
    for (const Run& run : Reports) {
      if (run.error_occurred) continue;
      const auto counter = run.counters.find("Mpx/s");
      if (counter == run.counters.end()) continue;
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = counter->second.value;
      } else {
        samples_[name].push_back(counter->second.value);
      }
    }
  }

  void PrintTables(std::ostream& Out) {
    print_table(Out, "Decoding", "load", "decode", {"giflib_decode", "wuffs_decode"});
    print_table(Out, "Encoding", "save", "encode", {"giflib_encode"});
  }

 private:
  double value(const std::string& Name) {
    if (const auto m = medians_.find(Name); m != medians_.end()) return m->second;
    const auto s = samples_.find(Name);
    if (s == samples_.end() || s->second.empty()) return 0;
    std::vector<double> v = s->second;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }

  // Per file: ours through the document and through the codec, each peer,
  // and ours as a ratio to each peer; files without any of ours are left out.
  void print_table(std::ostream& Out, const char* Title, const std::string& Document, const std::string& Codec,
                   const std::vector<std::string>& Peers) {
    std::string head = "| file | ours_" + Document + " | ours_" + Codec;
    std::string rule = "|---|---:|---:";
    for (const std::string& peer : Peers) {
      head += " | " + peer;
      rule += "|---:";
    }
    for (const std::string& peer : Peers) {
      const std::string who = peer.substr(0, peer.find('_'));
      head += " | " + Document + " / " + who + " | " + Codec + " / " + who;
      rule += "|---:|---:";
    }
    bool any = false;
    for (const TSampleFile& sample : sample_files()) {
      const std::string& file = sample.name;
      const double document = value("ours_" + Document + "/" + file), codec = value("ours_" + Codec + "/" + file);
      if (document == 0 && codec == 0) continue;
      if (!any) Out << "\n" << Title << ", Mpx/s and ratios:\n\n" << head << " |\n" << rule << "|\n";
      any = true;
      char cell[64];
      Out << "| " << file;
      const auto number = [&](double V) {
        if (V > 0) {
          std::snprintf(cell, sizeof cell, " | %.1f", V);
          Out << cell;
        } else {
          Out << " | -";
        }
      };
      const auto ratio = [&](double A, double B) {
        if (A > 0 && B > 0) {
          std::snprintf(cell, sizeof cell, " | %.2f", A / B);
          Out << cell;
        } else {
          Out << " | -";
        }
      };
      number(document);
      number(codec);
      for (const std::string& peer : Peers) number(value(peer + "/" + file));
      for (const std::string& peer : Peers) {
        const double theirs = value(peer + "/" + file);
        ratio(document, theirs);
        ratio(codec, theirs);
      }
      Out << " |\n";
    }
  }

  std::map<std::string, double> medians_;
  std::map<std::string, std::vector<double>> samples_;
};

void register_all() {
  using TCase = void (*)(benchmark::State&, size_t);
  std::vector<std::pair<const char*, TCase>> cases = {
      {"ours_load", ours_load},         {"ours_decode", ours_decode},
#ifdef GIFSMITH_BENCH_GIFLIB
      {"giflib_decode", giflib_decode},
#endif
#ifdef GIFSMITH_BENCH_WUFFS
      {"wuffs_decode", wuffs_decode},
#endif
      {"ours_save", ours_save},         {"ours_encode", ours_encode},
#ifdef GIFSMITH_BENCH_GIFLIB
      {"giflib_encode", giflib_encode},
#endif
  };
  for (const auto& [tool, function] : cases)
    for (size_t i = 0; i < sample_files().size(); ++i)
      benchmark::RegisterBenchmark((std::string(tool) + "/" + sample_files()[i].name).c_str(), function, i)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTables(std::cout);
  benchmark::Shutdown();
  return 0;
}
