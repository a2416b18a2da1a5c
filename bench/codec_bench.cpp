// LZW codec throughput on generated GIF files of every kind of content:
// photographs (plain and interlaced), a flat 1080p screen shot of few colors,
// a chart, animations (a global table; local tables with transparency) and
// icons of 16 to 64 px.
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
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/lzw/lzw_decoder.h"
#include "gif/lzw/lzw_encoder.h"

#ifdef GIFSMITH_BENCH_GIFLIB
#include <gif_lib.h>
#endif
#ifdef GIFSMITH_BENCH_WUFFS
#include "peers/wuffs_decode.h"
#endif

namespace {

using TBytes = std::vector<uint8_t>;
using TRgb = std::array<uint8_t, 3>;
using TPalette = std::vector<TRgb>;  // 2 to 256 entries, a power of two

struct TFramePlan {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool Interlaced = false;
  TPalette Local;            // none when empty: the global table applies
  int32_t Transparent = -1;  // the transparent index, or -1
  TBytes Pixels;             // rows top to bottom
  TBytes Compressed;         // our LZW data: code size byte, sub-blocks, terminator
  int32_t Bits = 0;          // code size the data was written with
};

struct TFilePlan {
  int32_t Width = 0, Height = 0;
  TPalette Global;
  std::vector<TFramePlan> Frames;
  TBytes File;  // the whole GIF file

  // A new frame over the whole screen with these pixels.
  TFramePlan& AddFrame(TBytes Pixels) {
    TFramePlan& frame = Frames.emplace_back();
    frame.Width = Width;
    frame.Height = Height;
    frame.Pixels = std::move(Pixels);
    return frame;
  }
};

int32_t table_bits(const TPalette& Palette) {
  int32_t bits = 1;
  while ((1 << bits) < int32_t(Palette.size())) ++bits;
  return bits;
}

uint8_t clamp_byte(double V) { return uint8_t(V < 0 ? 0 : V > 255 ? 255 : V); }

// --- The GIF file of a plan -------------------------------------------------

void put16(TBytes& Out, int32_t V) {
  Out.push_back(uint8_t(V));
  Out.push_back(uint8_t(V >> 8));
}

void put_palette(TBytes& Out, const TPalette& Palette) {
  for (const TRgb& c : Palette) Out.insert(Out.end(), c.begin(), c.end());
}

// Compresses each frame with our encoder and writes the file: header, screen
// and global table, a loop extension for animations, then per frame a
// graphic control extension (animations and transparent frames), the
// descriptor, the local table and the image data; the trailer.
void finish(TFilePlan& Plan) {
  TBytes& f = Plan.File;
  f = {'G', 'I', 'F', '8', '9', 'a'};
  put16(f, Plan.Width);
  put16(f, Plan.Height);
  const int32_t global_bits = Plan.Global.empty() ? 0 : table_bits(Plan.Global);
  f.push_back(Plan.Global.empty() ? 0 : uint8_t(0x80 | (global_bits - 1) << 4 | (global_bits - 1)));
  f.insert(f.end(), {0, 0});
  put_palette(f, Plan.Global);
  const bool animated = Plan.Frames.size() > 1;
  if (animated) {
    f.insert(f.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
  }
  for (TFramePlan& frame : Plan.Frames) {
    const TPalette& colors = frame.Local.empty() ? Plan.Global : frame.Local;
    frame.Bits = table_bits(colors);
    host::TMemoryStream stream;
    gif::TLZWEncoder().Compress(stream, frame.Bits, frame.Width, frame.Height, frame.Interlaced, frame.Pixels.data(),
                                int32_t(colors.size()));
    frame.Compressed = stream.Bytes();
    if (animated || frame.Transparent >= 0) {
      const bool transparent = frame.Transparent >= 0;
      f.insert(f.end(), {0x21, 0xF9, 4, uint8_t(4 | (transparent ? 1 : 0)), 4, 0,
                         uint8_t(transparent ? frame.Transparent : 0), 0});
    }
    f.push_back(',');
    put16(f, frame.Left);
    put16(f, frame.Top);
    put16(f, frame.Width);
    put16(f, frame.Height);
    uint8_t packed = frame.Interlaced ? 0x40 : 0;
    if (!frame.Local.empty()) packed |= uint8_t(0x80 | (table_bits(frame.Local) - 1));
    f.push_back(packed);
    put_palette(f, frame.Local);
    f.insert(f.end(), frame.Compressed.begin(), frame.Compressed.end());
  }
  f.push_back(';');
}

TPalette gray_ramp() {
  TPalette p;
  for (int i = 0; i < 256; ++i) p.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
  return p;
}

// --- Content ----------------------------------------------------------------

// Gradients across the image, a slow wave and a little noise per pixel, so
// that it does not compress trivially.
TBytes photo_pixels(int32_t Width, int32_t Height, int32_t Shift, std::mt19937& Rng) {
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

TFilePlan photo(bool Interlaced) {
  TFilePlan plan{4000, 3000, gray_ramp(), {}, {}};
  std::mt19937 rng(42);
  plan.AddFrame(photo_pixels(plan.Width, plan.Height, 0, rng)).Interlaced = Interlaced;
  return plan;
}

// An 8-bit plane with rectangles, lines and glyphs drawn into it.
struct TCanvas {
  int32_t Width, Height;
  TBytes Pixels;
  TCanvas(int32_t W, int32_t H, uint8_t Fill) : Width(W), Height(H), Pixels(size_t(W) * size_t(H), Fill) {}
  void Fill(int32_t X, int32_t Y, int32_t W, int32_t H, uint8_t Index) {
    for (int32_t y = std::max(Y, 0); y < std::min(Y + H, Height); ++y)
      for (int32_t x = std::max(X, 0); x < std::min(X + W, Width); ++x) Pixels[size_t(y) * size_t(Width) + x] = Index;
  }
  void Disc(double CX, double CY, double R, uint8_t Index) {
    for (int32_t y = std::max(int32_t(CY - R), 0); y <= std::min(int32_t(CY + R), Height - 1); ++y)
      for (int32_t x = std::max(int32_t(CX - R), 0); x <= std::min(int32_t(CX + R), Width - 1); ++x)
        if ((x - CX) * (x - CX) + (y - CY) * (y - CY) <= R * R) Pixels[size_t(y) * size_t(Width) + x] = Index;
  }
};

// Glyphs of 6 x 9 dots from a fixed font of 60 random shapes, in words.
void text_line(TCanvas& C, int32_t X, int32_t Y, int32_t Width, uint8_t Ink, std::mt19937& Rng) {
  static const std::vector<std::array<uint8_t, 9>> font = [] {
    std::mt19937 r(7);
    std::vector<std::array<uint8_t, 9>> glyphs(60);
    for (auto& g : glyphs)
      for (uint8_t& row : g) row = uint8_t(r() & r() & 0x3F);
    return glyphs;
  }();
  int32_t x = X;
  while (x < X + Width - 60) {
    const int32_t letters = int32_t(Rng() % 8 + 2);
    for (int32_t i = 0; i < letters; ++i, x += 7) {
      const auto& glyph = font[Rng() % font.size()];
      for (int32_t row = 0; row < 9; ++row)
        for (int32_t bit = 0; bit < 6; ++bit)
          if (glyph[size_t(row)] >> bit & 1) C.Fill(x + bit, Y + row, 1, 1, Ink);
    }
    x += 7;
  }
}

// A desktop with a task bar and overlapping windows: title bars, borders,
// buttons and lines of text on white; 16 colors.
TFilePlan flat_screen() {
  TFilePlan plan{1920, 1080, {}, {}, {}};
  plan.Global = {{0, 0, 0},       {255, 255, 255}, {58, 110, 165},  {212, 208, 200}, {10, 36, 106},   {128, 128, 128},
                 {166, 202, 240}, {0, 120, 215},   {240, 240, 240}, {64, 64, 64},    {255, 255, 225}, {0, 128, 0},
                 {200, 40, 40},   {90, 90, 90},    {180, 180, 180}, {30, 30, 30}};
  std::mt19937 rng(11);
  TCanvas c(plan.Width, plan.Height, 2);
  c.Fill(0, 1040, 1920, 40, 3);
  for (int32_t i = 0; i < 12; ++i) c.Fill(4 + i * 160, 1044, 150, 32, i == 2 ? 14 : 8);
  const struct { int32_t X, Y, W, H; } windows[] = {{60, 40, 1100, 760}, {700, 200, 1000, 700}, {300, 500, 800, 480}};
  for (const auto& w : windows) {
    c.Fill(w.X - 1, w.Y - 1, w.W + 2, w.H + 2, 5);
    c.Fill(w.X, w.Y, w.W, 30, 4);
    text_line(c, w.X + 10, w.Y + 10, 300, 1, rng);
    for (int32_t b = 0; b < 3; ++b) c.Fill(w.X + w.W - 30 - b * 30, w.Y + 6, 24, 18, 3);
    c.Fill(w.X, w.Y + 30, w.W, 26, 8);
    for (int32_t m = 0; m < 6; ++m) text_line(c, w.X + 8 + m * 80, w.Y + 38, 80, 0, rng);
    c.Fill(w.X, w.Y + 56, w.W, w.H - 56, 1);
    c.Fill(w.X, w.Y + 56, 220, w.H - 56, 8);
    for (int32_t line = 0; line * 18 + 70 < w.H - 20; ++line) {
      text_line(c, w.X + 236, w.Y + 66 + line * 18, int32_t(rng() % (w.W - 300)) + 60, line % 9 == 0 ? 7 : 0, rng);
      if (line % 3 == 0 && line * 18 + 70 < w.H - 40) text_line(c, w.X + 10, w.Y + 66 + line * 18, 190, 9, rng);
    }
    c.Fill(w.X + w.W - 18, w.Y + 56, 18, w.H - 56, 14);
    c.Fill(w.X + w.W - 16, w.Y + 80, 14, 120, 5);
  }
  plan.AddFrame(std::move(c.Pixels));
  return plan;
}

// A bar chart with grid, axes, a legend and a thick line series; 16 colors.
TFilePlan chart() {
  TFilePlan plan{1200, 800, {}, {}, {}};
  plan.Global = {{255, 255, 255}, {0, 0, 0},     {220, 220, 220}, {31, 119, 180},  {255, 127, 14},
                 {44, 160, 44},   {214, 39, 40}, {148, 103, 189}, {100, 100, 100}, {240, 240, 240}};
  plan.Global.resize(16, TRgb{255, 255, 255});
  std::mt19937 rng(5);
  TCanvas c(plan.Width, plan.Height, 0);
  c.Fill(80, 60, 1080, 660, 9);
  for (int32_t y = 60; y <= 720; y += 55) c.Fill(80, y, 1080, 1, 2);
  for (int32_t x = 80; x <= 1160; x += 90) c.Fill(x, 60, 1, 660, 2);
  for (int32_t group = 0; group < 12; ++group) {
    for (int32_t s = 0; s < 3; ++s) {
      const int32_t h = int32_t(rng() % 500) + 60;
      c.Fill(100 + group * 90 + s * 22, 720 - h, 18, h, uint8_t(3 + s));
    }
    text_line(c, 95 + group * 90, 730, 80, 8, rng);
  }
  double previous = 400;
  for (int32_t x = 80; x < 1160; ++x) {
    const double y = 390 + 200 * std::sin(x / 140.0) + 40 * std::sin(x / 23.0);
    const double lo = std::min(previous, y), hi = std::max(previous, y);
    c.Fill(x, int32_t(lo) - 1, 2, int32_t(hi - lo) + 3, 6);
    previous = y;
  }
  c.Fill(78, 60, 2, 662, 1);
  c.Fill(78, 720, 1084, 2, 1);
  for (int32_t i = 0; i < 4; ++i) {
    c.Fill(900, 80 + i * 22, 14, 14, uint8_t(3 + i));
    text_line(c, 920, 82 + i * 22, 150, 1, rng);
  }
  text_line(c, 400, 20, 400, 1, rng);
  plan.AddFrame(std::move(c.Pixels));
  return plan;
}

// 200 photo-like frames of 500 x 500 under one global table.
TFilePlan animation_photo() {
  TFilePlan plan{500, 500, gray_ramp(), {}, {}};
  std::mt19937 rng(42);
  for (int32_t i = 0; i < 200; ++i) {
    plan.AddFrame(photo_pixels(plan.Width, plan.Height, i * 7, rng));
  }
  return plan;
}

// 100 cartoon frames of 480 x 360 under one global table of 32 colors: sky
// bands, hills, a sun and objects that move.
TFilePlan animation_flat() {
  TFilePlan plan{480, 360, {}, {}, {}};
  for (int32_t i = 0; i < 32; ++i) plan.Global.push_back({uint8_t(i * 8), uint8_t(120 + i * 4), uint8_t(255 - i * 6)});
  for (int32_t i = 0; i < 100; ++i) {
    TCanvas c(plan.Width, plan.Height, 0);
    for (int32_t band = 0; band < 8; ++band) c.Fill(0, band * 25, 480, 25, uint8_t(band));
    for (int32_t x = 0; x < 480; ++x) {
      const int32_t top = 220 + int32_t(30 * std::sin((x + i * 3) / 60.0));
      c.Fill(x, top, 1, 360 - top, 20);
      c.Fill(x, 300 + int32_t(10 * std::sin(x / 25.0)), 1, 60, 22);
    }
    c.Disc(400, 60, 30, 12);
    c.Disc(50 + i * 4, 250 - 80 * std::abs(std::sin(i / 8.0)), 22, 14);
    c.Fill(480 - i * 5, 290, 90, 35, 25);
    c.Disc(480 - i * 5 + 20, 328, 9, 30);
    c.Disc(480 - i * 5 + 70, 328, 9, 30);
    plan.AddFrame(std::move(c.Pixels));
  }
  return plan;
}

// An optimized animation: a full first frame, then 99 frames of 128 x 128
// around a shaded ball that moves, each with a local table of 64 colors and
// the pixels that do not change transparent.
TFilePlan animation_local_transparent() {
  TFilePlan plan{480, 360, {}, {}, {}};
  TPalette background;
  for (int32_t i = 0; i < 64; ++i) background.push_back({uint8_t(40 + i * 2), uint8_t(60 + i), uint8_t(90 + i)});
  TPalette ball;
  ball.push_back({0, 0, 0});
  for (int32_t i = 1; i < 64; ++i) ball.push_back({uint8_t(120 + i * 2), uint8_t(i * 3), uint8_t(i)});
  std::mt19937 rng(3);
  TFramePlan& first = plan.AddFrame(TBytes(size_t(plan.Width) * size_t(plan.Height)));
  first.Local = background;
  for (int32_t y = 0; y < plan.Height; ++y)
    for (int32_t x = 0; x < plan.Width; ++x)
      first.Pixels[size_t(y) * size_t(plan.Width) + x] = uint8_t((x / 8 + y / 5) % 48 + (rng() % 3 == 0 ? 1 : 0));
  for (int32_t i = 1; i < 100; ++i) {
    TFramePlan frame;
    frame.Width = 128;
    frame.Height = 128;
    frame.Left = (i * 7) % (plan.Width - 128);
    frame.Top = int32_t(100 + 90 * std::sin(i / 9.0));
    frame.Local = ball;
    frame.Transparent = 0;
    frame.Pixels.assign(128 * 128, 0);
    const double cx = 64 + 8 * std::sin(i / 3.0), cy = 64, r = 44;
    for (int32_t y = 0; y < 128; ++y)
      for (int32_t x = 0; x < 128; ++x) {
        const double d = std::hypot(x - cx, y - cy) / r;
        if (d < 1) frame.Pixels[size_t(y) * 128 + x] = uint8_t(1 + int32_t(62 * (1 - d * d)) % 63);
      }
    plan.Frames.push_back(std::move(frame));
  }
  return plan;
}

// A square icon: a shaded rounded tile with an outline and a glyph on a
// transparent background, 64 colors.
TFilePlan icon(int32_t Size) {
  TFilePlan plan{Size, Size, {}, {}, {}};
  plan.Global.push_back({255, 0, 255});
  for (int32_t i = 1; i < 64; ++i) plan.Global.push_back({uint8_t(20 + i * 3), uint8_t(60 + i * 2), uint8_t(200 - i)});
  TFramePlan& frame = plan.AddFrame(TBytes(size_t(Size) * size_t(Size), 0));
  frame.Transparent = 0;
  const double half = Size / 2.0, corner = Size / 5.0;
  for (int32_t y = 0; y < Size; ++y)
    for (int32_t x = 0; x < Size; ++x) {
      const double dx = std::max(std::abs(x + 0.5 - half) - (half - corner - 1), 0.0);
      const double dy = std::max(std::abs(y + 0.5 - half) - (half - corner - 1), 0.0);
      const double d = std::hypot(dx, dy);
      if (d > corner) continue;
      uint8_t index = d > corner - 1 ? 1 : uint8_t(2 + clamp_byte(61.0 * (x + y) / (2.0 * Size)) % 62);
      if (std::abs(x - half) < Size / 8.0 && std::abs(y - half) < Size / 3.0) index = 63;
      frame.Pixels[size_t(y) * size_t(Size) + x] = index;
    }
  return plan;
}

// Every file by name, made on first use.
struct TFileKind {
  const char* Name;
  std::function<TFilePlan()> Make;
};

const std::vector<TFileKind>& file_kinds() {
  static const std::vector<TFileKind> kinds = {
      {"photo_4000x3000", [] { return photo(false); }},
      {"photo_4000x3000_interlaced", [] { return photo(true); }},
      {"flat_1920x1080", flat_screen},
      {"chart_1200x800", chart},
      {"anim_photo_500x500x200", animation_photo},
      {"anim_flat_480x360x100", animation_flat},
      {"anim_local_transparent_480x360x100", animation_local_transparent},
      {"icon_16x16", [] { return icon(16); }},
      {"icon_32x32", [] { return icon(32); }},
      {"icon_48x48", [] { return icon(48); }},
      {"icon_64x64", [] { return icon(64); }},
  };
  return kinds;
}

const TFilePlan& file_spec(size_t Index) {
  static std::map<size_t, TFilePlan> made;
  auto found = made.find(Index);
  if (found == made.end()) {
    TFilePlan plan = file_kinds()[Index].Make();
    finish(plan);
    found = made.emplace(Index, std::move(plan)).first;
  }
  return found->second;
}

int64_t frame_pixels(const TFilePlan& Plan) {
  int64_t pixels = 0;
  for (const TFramePlan& frame : Plan.Frames) pixels += int64_t(frame.Width) * frame.Height;
  return pixels;
}

size_t compressed_bytes(const TFilePlan& Plan) {
  size_t bytes = 0;
  for (const TFramePlan& frame : Plan.Frames) bytes += frame.Compressed.size();
  return bytes;
}

void set_counters(benchmark::State& State, const TFilePlan& Plan, size_t Bytes) {
  State.counters["Mpx/s"] =
      benchmark::Counter(double(frame_pixels(Plan)) * double(State.iterations()) / 1e6, benchmark::Counter::kIsRate);
  State.counters["bytes"] = double(Bytes);
}

// FNV-1a over every 61st index of each row of a frame, chained over frames,
// the check the Wuffs peer computes.
uint64_t fnv_every_61st(uint64_t Hash, const uint8_t* Row, size_t Width) {
  for (size_t i = 0; i < Width; i += 61) Hash = (Hash ^ Row[i]) * 1099511628211ull;
  return Hash;
}

uint64_t index_check(const TFilePlan& Plan) {
  uint64_t hash = 14695981039346656037ull;
  for (const TFramePlan& frame : Plan.Frames)
    for (int32_t y = 0; y < frame.Height; ++y)
      hash = fnv_every_61st(hash, frame.Pixels.data() + size_t(y) * size_t(frame.Width), size_t(frame.Width));
  return hash;
}

// --- Decoding ---------------------------------------------------------------

bool same_frames(const gif::TGIFImage& Image, const TFilePlan& Plan) {
  if (Image.GetImages()->GetCount() != int32_t(Plan.Frames.size())) return false;
  for (size_t i = 0; i < Plan.Frames.size(); ++i) {
    const gif::TGIFFrame* frame = Image.GetImages()->GetFrame(int32_t(i));
    const TBytes& expected = Plan.Frames[i].Pixels;
    if (size_t(frame->GetDataSize()) != expected.size() ||
        std::memcmp(frame->GetData(), expected.data(), expected.size()) != 0)
      return false;
  }
  return true;
}

// The whole file through the document, as an application loads it: each
// load first empties the document of the frames of the one before.
void ours_load(benchmark::State& State, size_t Index) {
  const TFilePlan& plan = file_spec(Index);
  host::TMemoryStream stream(plan.File);
  gif::TGIFImage image;
  image.LoadFromStream(stream);
  if (!same_frames(image, plan)) State.SkipWithError("loaded pixels differ");
  for (auto _ : State) {
    stream.SetPosition(0);
    image.LoadFromStream(stream);
    benchmark::DoNotOptimize(image.GetImages()->GetFrame(0)->GetData());
  }
  set_counters(State, plan, compressed_bytes(plan));
}

// The codec alone: each frame's image data from a memory stream into a
// buffer of its size and the slack a frame's buffer has.
void ours_decode(benchmark::State& State, size_t Index) {
  const TFilePlan& plan = file_spec(Index);
  std::vector<host::TMemoryStream> streams;
  std::vector<TBytes> buffers;
  for (const TFramePlan& frame : plan.Frames) {
    streams.emplace_back(frame.Compressed);
    buffers.emplace_back(frame.Pixels.size() + gif::LZWWriteSlack);
  }
  const auto decode_all = [&] {
    for (size_t i = 0; i < plan.Frames.size(); ++i) {
      const TFramePlan& frame = plan.Frames[i];
      // As the frame does: pixels the data does not reach get the
      // transparent index, or 0.
      gif::TLZWDecodeTarget target{
          nullptr,     nullptr,      nullptr,          nullptr,
          frame.Width, frame.Height, frame.Interlaced, uint8_t(std::max(frame.Transparent, 0))};
      target.Allocate = [&buffers, i] { return buffers[i].data(); };
      target.Slack = gif::LZWWriteSlack;
      streams[i].SetPosition(0);
      gif::DecompressLZW(streams[i], target);
    }
  };
  decode_all();
  for (size_t i = 0; i < plan.Frames.size(); ++i)
    if (!std::equal(plan.Frames[i].Pixels.begin(), plan.Frames[i].Pixels.end(), buffers[i].begin()))
      State.SkipWithError("decoded pixels differ");
  for (auto _ : State) {
    decode_all();
    benchmark::DoNotOptimize(buffers.back().data());
  }
  set_counters(State, plan, compressed_bytes(plan));
}

#ifdef GIFSMITH_BENCH_WUFFS
void wuffs_decode(benchmark::State& State, size_t Index) {
  const TFilePlan& plan = file_spec(Index);
  uint64_t pixels = 0, check = 0;
  if (WuffsDecode(plan.File.data(), plan.File.size(), &pixels, &check) != int(plan.Frames.size()) ||
      int64_t(pixels) != frame_pixels(plan) || check != index_check(plan))
    State.SkipWithError("Wuffs' indices differ");
  for (auto _ : State) {
    WuffsDecode(plan.File.data(), plan.File.size(), &pixels, &check);
    benchmark::DoNotOptimize(check);
  }
  set_counters(State, plan, compressed_bytes(plan));
}
#endif

// --- Encoding ---------------------------------------------------------------

void ours_encode(benchmark::State& State, size_t Index) {
  const TFilePlan& plan = file_spec(Index);
  size_t bytes = 0;
  for (auto _ : State) {
    bytes = 0;
    for (const TFramePlan& frame : plan.Frames) {
      host::TMemoryStream stream;
      const TPalette& colors = frame.Local.empty() ? plan.Global : frame.Local;
      gif::TLZWEncoder().Compress(stream, frame.Bits, frame.Width, frame.Height, frame.Interlaced, frame.Pixels.data(),
                                  int32_t(colors.size()));
      bytes += size_t(stream.GetSize());
    }
  }
  if (bytes != compressed_bytes(plan)) State.SkipWithError("encoded size differs");
  set_counters(State, plan, bytes);
}

// A document of the file's frames saved as a whole file.
void ours_save(benchmark::State& State, size_t Index) {
  const TFilePlan& plan = file_spec(Index);
  host::TMemoryStream source(plan.File);
  gif::TGIFImage image;
  image.LoadFromStream(source);
  for (auto _ : State) {
    host::TMemoryStream out;
    image.SaveToStream(out);
    benchmark::DoNotOptimize(out.GetSize());
  }
  set_counters(State, plan, compressed_bytes(plan));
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
  const TFilePlan& plan = file_spec(Index);
  const auto slurp = [&](bool Compare) {
    memory_reader reader{&plan.File, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, read_memory, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
      if (gif != nullptr) DGifCloseFile(gif, &error);
      return false;
    }
    bool same = gif->ImageCount == int(plan.Frames.size());
    for (size_t i = 0; same && Compare && i < plan.Frames.size(); ++i)
      same =
          std::memcmp(gif->SavedImages[i].RasterBits, plan.Frames[i].Pixels.data(), plan.Frames[i].Pixels.size()) == 0;
    benchmark::DoNotOptimize(gif->SavedImages[gif->ImageCount - 1].RasterBits);
    DGifCloseFile(gif, &error);
    return same;
  };
  if (!slurp(true)) State.SkipWithError("giflib's pixels differ");
  for (auto _ : State) slurp(false);
  set_counters(State, plan, compressed_bytes(plan));
}

void giflib_encode(benchmark::State& State, size_t Index) {
  const TFilePlan& plan = file_spec(Index);
  const auto color_map = [](const TPalette& Palette) {
    std::vector<GifColorType> colors;
    for (const TRgb& c : Palette) colors.push_back({c[0], c[1], c[2]});
    return GifMakeMapObject(int(colors.size()), colors.data());
  };
  size_t bytes = 0;
  for (auto _ : State) {
    TBytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write_memory, &error);
    ColorMapObject* global = plan.Global.empty() ? nullptr : color_map(plan.Global);
    EGifPutScreenDesc(gif, plan.Width, plan.Height, 8, 0, global);
    for (const TFramePlan& frame : plan.Frames) {
      ColorMapObject* local = frame.Local.empty() ? nullptr : color_map(frame.Local);
      EGifPutImageDesc(gif, frame.Left, frame.Top, frame.Width, frame.Height, frame.Interlaced, local);
      // Rows in the order they are stored: interlace order when interlaced.
      const auto put_row = [&](int32_t y) {
        EGifPutLine(gif, const_cast<GifByteType*>(frame.Pixels.data() + size_t(y) * size_t(frame.Width)), frame.Width);
      };
      if (frame.Interlaced) {
        for (const auto& [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
          for (int32_t y = start; y < frame.Height; y += step) put_row(y);
      } else {
        for (int32_t y = 0; y < frame.Height; ++y) put_row(y);
      }
      GifFreeMapObject(local);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    bytes = out.size();
  }
  set_counters(State, plan, bytes);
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
    for (const TFileKind& kind : file_kinds()) {
      const std::string file = kind.Name;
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
    for (size_t i = 0; i < file_kinds().size(); ++i)
      benchmark::RegisterBenchmark((std::string(tool) + "/" + file_kinds()[i].Name).c_str(), function, i)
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
