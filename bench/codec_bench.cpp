// LZW codec throughput on generated images: a 4000 x 3000 photo-like image
// of 256 colors (smooth gradients with noise, so that it does not compress
// trivially), plain and interlaced, and a 200-frame 500 x 500 animation.
// Decoding and encoding run over memory streams, through the codec alone and
// through the document (loading and saving whole files); with giflib installed the
// same images run through it beside ours (decoding a whole GIF file held in
// memory, encoding row by row). Counters: Mpx/s (megapixels per second) and
// bytes (LZW data written, or decoded from).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "gif/format/document.h"
#include "gif/lzw/lzw_decoder.h"
#include "gif/lzw/lzw_encoder.h"

#ifdef GIFSMITH_BENCH_GIFLIB
#include <gif_lib.h>
#endif

namespace {

using TBytes = std::vector<uint8_t>;

struct image_set {
  int32_t Width, Height;
  bool Interlaced;
  std::vector<TBytes> Frames;      // pixels, rows top to bottom
  std::vector<TBytes> Compressed;  // our LZW data of each frame
};

// Gradients across the image, a slow wave and a little noise per pixel.
TBytes photo_frame(int32_t Width, int32_t Height, int32_t Shift, std::mt19937& Rng) {
  TBytes pixels(size_t(Width) * size_t(Height));
  for (int32_t y = 0; y < Height; ++y) {
    for (int32_t x = 0; x < Width; ++x) {
      const double base = 200.0 * (x + Shift) / Width + 55.0 * y / Height;
      const double wave = 12.0 * std::sin((x + Shift) / 57.0) * std::cos(y / 41.0);
      const int noise = int(Rng() % 5) - 2;
      pixels[size_t(y) * size_t(Width) + size_t(x)] = uint8_t(int(base + wave) + noise);
    }
  }
  return pixels;
}

TBytes compress(const TBytes& Pixels, int32_t Width, int32_t Height, bool Interlaced) {
  host::TMemoryStream stream;
  gif::TLZWEncoder().Compress(stream, 8, Width, Height, Interlaced, Pixels.data(), 256);
  return stream.Bytes();
}

image_set make_set(int32_t Width, int32_t Height, int32_t Frames, bool Interlaced) {
  image_set set{Width, Height, Interlaced, {}, {}};
  std::mt19937 rng(42);
  for (int32_t i = 0; i < Frames; ++i) {
    set.Frames.push_back(photo_frame(Width, Height, i * 7, rng));
    set.Compressed.push_back(compress(set.Frames.back(), Width, Height, Interlaced));
  }
  return set;
}

const image_set& photo() {
  static const image_set set = make_set(4000, 3000, 1, false);
  return set;
}
const image_set& photo_interlaced() {
  static const image_set set = make_set(4000, 3000, 1, true);
  return set;
}
const image_set& animation() {
  static const image_set set = make_set(500, 500, 200, false);
  return set;
}

int64_t frame_pixels(const image_set& Set) { return int64_t(Set.Width) * Set.Height * int64_t(Set.Frames.size()); }

size_t compressed_bytes(const image_set& Set) {
  size_t bytes = 0;
  for (const TBytes& data : Set.Compressed) bytes += data.size();
  return bytes;
}

void set_counters(benchmark::State& State, const image_set& Set, size_t Bytes) {
  State.counters["Mpx/s"] =
      benchmark::Counter(double(frame_pixels(Set)) * double(State.iterations()) / 1e6, benchmark::Counter::kIsRate);
  State.counters["bytes"] = double(Bytes);
}

// The whole GIF file of a set: header, screen with a 256-color table, each
// frame's descriptor and our LZW data, trailer.
TBytes gif_file(const image_set& Set) {
  TBytes file = {'G', 'I', 'F', '8', '9', 'a'};
  const auto le16 = [&](int32_t v) {
    file.push_back(uint8_t(v));
    file.push_back(uint8_t(v >> 8));
  };
  le16(Set.Width);
  le16(Set.Height);
  file.insert(file.end(), {0xF7, 0, 0});
  for (int i = 0; i < 256; ++i) file.insert(file.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
  for (const TBytes& data : Set.Compressed) {
    file.push_back(',');
    le16(0);
    le16(0);
    le16(Set.Width);
    le16(Set.Height);
    file.push_back(Set.Interlaced ? 0x40 : 0);
    file.insert(file.end(), data.begin(), data.end());
  }
  file.push_back(';');
  return file;
}

// The whole file through the document: header, frame walk, descriptors and
// the decoder, as an application loads it.
void ours_load(benchmark::State& State, const image_set& Set) {
  host::TMemoryStream stream(gif_file(Set));
  gif::TGIFImage image;
  for (auto _ : State) {
    stream.SetPosition(0);
    image.LoadFromStream(stream);
    benchmark::DoNotOptimize(image.GetImages()->GetFrame(0)->GetData());
  }
  const gif::TGIFFrame* last = image.GetImages()->GetFrame(image.GetImages()->GetCount() - 1);
  if (std::memcmp(last->GetData(), Set.Frames.back().data(), Set.Frames.back().size()) != 0)
    State.SkipWithError("loaded pixels differ");
  set_counters(State, Set, compressed_bytes(Set));
}

// A document of the set's frames saved as a whole file.
void ours_save(benchmark::State& State, const image_set& Set) {
  host::TMemoryStream source(gif_file(Set));
  gif::TGIFImage image;
  image.LoadFromStream(source);
  size_t bytes = 0;
  for (auto _ : State) {
    host::TMemoryStream out;
    image.SaveToStream(out);
    // Less the header, screen, color table, descriptors and trailer.
    bytes = size_t(out.GetSize()) - (13 + 768 + 1 + 10 * Set.Frames.size());
  }
  set_counters(State, Set, bytes);
}

void ours_decode(benchmark::State& State, const image_set& Set) {
  TBytes pixels(size_t(Set.Width) * size_t(Set.Height));
  std::vector<host::TMemoryStream> streams;
  for (const TBytes& data : Set.Compressed) streams.emplace_back(data);
  gif::TLZWDecodeTarget target{nullptr, nullptr, nullptr, nullptr, Set.Width, Set.Height, Set.Interlaced};
  // As the frame does: a new buffer, cleared.
  target.Allocate = [&] {
    std::memset(pixels.data(), 0, pixels.size());
    return pixels.data();
  };
  for (auto _ : State) {
    for (host::TMemoryStream& stream : streams) {
      stream.SetPosition(0);
      gif::DecompressLZW(stream, target);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  if (pixels != Set.Frames.back()) State.SkipWithError("decoded pixels differ");
  set_counters(State, Set, compressed_bytes(Set));
}

void ours_encode(benchmark::State& State, const image_set& Set) {
  size_t bytes = 0;
  for (auto _ : State) {
    bytes = 0;
    for (const TBytes& frame : Set.Frames) {
      host::TMemoryStream stream;
      gif::TLZWEncoder().Compress(stream, 8, Set.Width, Set.Height, Set.Interlaced, frame.data(), 256);
      bytes += size_t(stream.GetSize());
    }
  }
  set_counters(State, Set, bytes);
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

void giflib_decode(benchmark::State& State, const image_set& Set) {
  const TBytes file = gif_file(Set);
  bool same = true;
  for (auto _ : State) {
    memory_reader reader{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, read_memory, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
      State.SkipWithError("giflib could not decode");
      break;
    }
    benchmark::DoNotOptimize(gif->SavedImages[gif->ImageCount - 1].RasterBits);
    same = std::memcmp(gif->SavedImages[gif->ImageCount - 1].RasterBits, Set.Frames.back().data(),
                       Set.Frames.back().size()) == 0;
    DGifCloseFile(gif, &error);
  }
  if (!same) State.SkipWithError("giflib pixels differ");
  set_counters(State, Set, compressed_bytes(Set));
}

void giflib_encode(benchmark::State& State, const image_set& Set) {
  // Rows in the order they are stored: interlace order when interlaced.
  std::vector<int32_t> rows;
  if (Set.Interlaced) {
    for (const auto& [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
      for (int32_t y = start; y < Set.Height; y += step) rows.push_back(y);
  } else {
    for (int32_t y = 0; y < Set.Height; ++y) rows.push_back(y);
  }
  std::vector<GifColorType> colors(256);
  for (int i = 0; i < 256; ++i) colors[size_t(i)] = {GifByteType(i), GifByteType(i), GifByteType(i)};
  size_t bytes = 0;
  for (auto _ : State) {
    TBytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write_memory, &error);
    ColorMapObject* map = GifMakeMapObject(256, colors.data());
    EGifPutScreenDesc(gif, Set.Width, Set.Height, 8, 0, map);
    for (const TBytes& frame : Set.Frames) {
      EGifPutImageDesc(gif, 0, 0, Set.Width, Set.Height, Set.Interlaced, nullptr);
      for (const int32_t y : rows)
        EGifPutLine(gif, const_cast<GifByteType*>(frame.data() + size_t(y) * size_t(Set.Width)), Set.Width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    // Less the header, screen, color table, descriptors and trailer.
    bytes = out.size() - (13 + 768 + 1 + 10 * Set.Frames.size());
  }
  set_counters(State, Set, bytes);
}

#endif

}  // namespace

BENCHMARK_CAPTURE(ours_decode, photo_4000x3000, photo())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours_decode, photo_4000x3000_interlaced, photo_interlaced())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ours_decode, animation_200x500x500, animation())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours_encode, photo_4000x3000, photo())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours_encode, photo_4000x3000_interlaced, photo_interlaced())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ours_encode, animation_200x500x500, animation())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours_load, photo_4000x3000, photo())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours_load, photo_4000x3000_interlaced, photo_interlaced())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ours_load, animation_200x500x500, animation())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours_save, photo_4000x3000, photo())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours_save, photo_4000x3000_interlaced, photo_interlaced())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ours_save, animation_200x500x500, animation())->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef GIFSMITH_BENCH_GIFLIB
BENCHMARK_CAPTURE(giflib_decode, photo_4000x3000, photo())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(giflib_decode, photo_4000x3000_interlaced, photo_interlaced())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(giflib_decode, animation_200x500x500, animation())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(giflib_encode, photo_4000x3000, photo())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(giflib_encode, photo_4000x3000_interlaced, photo_interlaced())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(giflib_encode, animation_200x500x500, animation())->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
