// Composing every frame of generated GIFs through the renderer, as the
// document animates them: a 200-frame 500 x 500 animation (moving shapes
// over a pattern, a third of each frame transparent, disposal methods
// none, background and previous in turn) and a 4000 x 3000 still.
//
//   render_bench [--save_animation=FILE.gif] [--save_still=FILE.gif] [benchmark options]
//
// The options write the generated files first, so that other programs can
// be measured on the very same files. Cases: "play" loads the file from
// memory and composes every frame of one pass (decoding and the frames'
// bitmaps included, as a viewer starts); "compose" composes every frame
// with a fresh renderer over a document whose frames already have their
// bitmaps. Counters: frames per second (items_per_second), Mpx/s of
// composed frames, and the megabytes the renderer's buffers and the frames'
// cached bitmaps and masks take.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/item.h"
#include "gif/render/renderer.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/gdi.h"

namespace {

using namespace gif;
using namespace host;

using TBytes = std::vector<uint8_t>;

constexpr uint8_t kTransparent = 255;

TGIFFrame* add_frame(TGIFImage& Image, int32_t Width, int32_t Height, const TBytes& Pixels) {
  TGIFFrame* frame = &NewItem<TGIFFrame>(&Image);
  frame->SetWidth(Width);
  frame->SetHeight(Height);
  for (int32_t y = 0; y < Height; ++y)
    std::memcpy(frame->GetScanline(y), Pixels.data() + size_t(y) * size_t(Width), size_t(Width));
  return frame;
}

TBytes saved(TGIFImage& Image) {
  TMemoryStream stream;
  Image.SaveToStream(stream);
  return stream.Bytes();
}

// A 256-color table: a color wheel, and white for the transparent index.
void add_colors(TGIFImage& Image) {
  for (int i = 0; i < 256; ++i) {
    const double a = i * 2 * std::numbers::pi / 255;
    Image.GetColorMap()->Add(RGB(uint8_t(127 + 127 * std::sin(a)), uint8_t(127 + 127 * std::sin(a + 2.1)),
                                 uint8_t(127 + 127 * std::sin(a + 4.2))));
  }
}

const TBytes& animation_file() {
  static const TBytes file = [] {
    constexpr int32_t kSize = 500;
    TGIFImage image;
    add_colors(image);
    image.SetWidth(kSize);
    image.SetHeight(kSize);
    std::mt19937 random(7);
    for (int32_t f = 0; f < 200; ++f) {
      TBytes pixels(size_t(kSize) * kSize);
      // Discs drifting over a slowly changing pattern; outside the discs a
      // third of the pixels (in bands) are transparent.
      const double cx = 250 + 180 * std::sin(f / 17.0), cy = 250 + 180 * std::cos(f / 23.0);
      for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x) {
          const double d = std::hypot(x - cx, y - cy);
          uint8_t index = uint8_t(((x + f) / 8 + (y / 8) * 3) % 250);
          if (d < 90)
            index = uint8_t(200 + int(d) / 10 + int(random() % 3));
          else if (f > 0 && ((x + y + f * 3) / 20) % 3 == 0)
            index = kTransparent;
          pixels[size_t(y) * kSize + size_t(x)] = index;
        }
      TGIFFrame* frame = add_frame(image, kSize, kSize, pixels);
      auto* gce = &NewItem<TGIFGraphicControlExtension>(frame);
      gce->SetDelay(4);
      gce->SetDisposal(f % 3 == 0 ? dmNone : f % 3 == 1 ? dmBackground : dmPrevious);
      if (f > 0) {
        gce->SetTransparentColorIndex(kTransparent);
        gce->SetTransparent(true);
      }
    }
    return saved(image);
  }();
  return file;
}

const TBytes& still_file() {
  static const TBytes file = [] {
    constexpr int32_t kWidth = 4000, kHeight = 3000;
    TGIFImage image;
    add_colors(image);
    std::mt19937 random(11);
    TBytes pixels(size_t(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        pixels[size_t(y) * kWidth + size_t(x)] =
            uint8_t(int(120 + 100 * std::sin(x / 310.0) * std::cos(y / 270.0) + int(random() % 7)) & 255);
    add_frame(image, kWidth, kHeight, pixels);
    return saved(image);
  }();
  return file;
}

std::unique_ptr<TGIFImage> load(const TBytes& File) {
  auto image = std::make_unique<TGIFImage>();
  TMemoryStream stream(File);
  image->LoadFromStream(stream);
  image->SetAnimate(true);
  return image;
}

// Composes every frame of one pass with a new renderer of the document
// drawn onto Canvas; returns the frames composed.
int64_t play(TGIFImage& Image, TBitmap& Canvas, std::unique_ptr<TCustomGIFRenderer>& Renderer) {
  Renderer = Image.CreateRenderer();
  Renderer->Draw(*Canvas.GetCanvas(), TRect{0, 0, Canvas.GetWidth(), Canvas.GetHeight()});
  int64_t frames = 1;
  for (Renderer->NextFrame(); Renderer->GetLoopCount() == 0; Renderer->NextFrame()) {
    benchmark::DoNotOptimize(Renderer->GetBitmap());
    ++frames;
  }
  return frames;
}

int64_t bitmap_bytes(HBITMAP Bitmap) {
  BITMAP info;
  if (Bitmap == NullHandle || GetObject(ToObject(Bitmap), sizeof(info), &info) == 0) return 0;
  return int64_t(info.bmWidthBytes) * info.bmHeight;
}

void set_counters(benchmark::State& State, TGIFImage& Image, TCustomGIFRenderer& Renderer, int64_t Frames) {
  State.SetItemsProcessed(Frames * int64_t(State.iterations()));
  State.counters["Mpx/s"] =
      benchmark::Counter(double(Frames) * Image.GetWidth() * Image.GetHeight() * double(State.iterations()) / 1e6,
                         benchmark::Counter::kIsRate);
  auto& renderer = dynamic_cast<TGIFRenderer&>(Renderer);
  int64_t buffers = bitmap_bytes(renderer.GetBitmap()->GetHandle());
  if (TBitmap* background = renderer.GetBackgroundBuffer()) buffers += bitmap_bytes(background->GetHandle());
  if (TBitmap* previous = renderer.GetPreviousBuffer()) buffers += bitmap_bytes(previous->GetHandle());
  int64_t frames = 0;
  for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i) {
    TGIFFrame* frame = Image.GetImages()->GetFrame(i);
    if (frame->GetHasBitmap()) frames += bitmap_bytes(frame->GetBitmap()->GetHandle());
    frames += bitmap_bytes(frame->GetMask());
  }
  State.counters["buffers_MB"] = double(buffers) / 1e6;
  State.counters["bitmaps_MB"] = double(frames) / 1e6;
}

std::unique_ptr<TBitmap> canvas_for(TGIFImage& Image) {
  auto canvas = std::make_unique<TBitmap>();
  canvas->SetPixelFormat(pf32bit);
  canvas->SetSize(Image.GetWidth(), Image.GetHeight());
  return canvas;
}

// Loading and composing, as a viewer starts showing a file.
void ours_play(benchmark::State& State, const TBytes& (*File)()) {
  const TBytes& file = File();
  std::unique_ptr<TGIFImage> image;
  std::unique_ptr<TCustomGIFRenderer> renderer;
  std::unique_ptr<TBitmap> canvas;
  int64_t frames = 0;
  for (auto _ : State) {
    renderer.reset();
    image = load(file);
    canvas = canvas_for(*image);
    frames = play(*image, *canvas, renderer);
  }
  set_counters(State, *image, *renderer, frames);
}

// Composing alone: the frames' bitmaps are made before timing.
void ours_compose(benchmark::State& State, const TBytes& (*File)()) {
  std::unique_ptr<TGIFImage> image = load(File());
  std::unique_ptr<TBitmap> canvas = canvas_for(*image);
  std::unique_ptr<TCustomGIFRenderer> renderer;
  play(*image, *canvas, renderer);
  int64_t frames = 0;
  for (auto _ : State) frames = play(*image, *canvas, renderer);
  set_counters(State, *image, *renderer, frames);
}

}  // namespace

BENCHMARK_CAPTURE(ours_play, animation_200x500x500, animation_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours_compose, animation_200x500x500, animation_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours_play, still_4000x3000, still_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours_compose, still_4000x3000, still_file)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  struct TSaveOption {
    std::string flag;
    const TBytes& (*file)();
  };
  const TSaveOption saves[] = {{"--save_animation=", animation_file}, {"--save_still=", still_file}};
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    bool taken = false;
    for (const TSaveOption& save : saves) {
      if (i == 0 || std::strncmp(argv[i], save.flag.c_str(), save.flag.size()) != 0) continue;
      TMemoryStream(save.file()).SaveToFile(argv[i] + save.flag.size());
      std::cerr << "saved " << (argv[i] + save.flag.size()) << "\n";
      taken = true;
    }
    if (!taken) rest.push_back(argv[i]);
  }
  int count = int(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
