#include "gif/optimize/lossy.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "gif/format/color_map.h"
#include "gif/format/document.h"
#include "gif/format/error.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/lzw/lzw_encoder.h"
#include "gif/optimize/animation_pass.h"
#include "gif/optimize/internal/index_choice.h"
#include "gif/render/frame_composer.h"
#include "platform/scope_exit.h"

namespace gif {

int32_t LossyDistance(const uint8_t* A, const uint8_t* B) {
  return distance_from_squared(lossy_distance_squared(A, B));
}

int32_t LossyBound(int32_t Lossy) {
  const int32_t level = std::clamp(Lossy, 0, GIFMaxLossy);
  // The smaller of N / 2 and 8 + N / 10, rounded up: the two lines meet at
  // level 20.
  return std::min((level + 1) / 2, 8 + (level + 9) / 10);
}

namespace {

using TColors = std::array<uint8_t, 256 * 4>;

// The colors a frame shows, RGBA by index, as the composer resolves them:
// its own table, else the document's, else the first frame's; indices past
// the table show opaque black. Returns the table's entry count.
int32_t active_colors(const TGIFImage& Image, const TGIFFrame& Frame, TColors& Colors) {
  const TGIFColorMap* map = Frame.GetColorMap();
  if (map->GetCount() == 0) map = Image.GetColorMap();
  if (map->GetCount() == 0) map = Image.GetImages()->GetFrame(0)->GetColorMap();
  for (size_t i = 0; i < 256; ++i) {
    Colors[i * 4] = Colors[i * 4 + 1] = Colors[i * 4 + 2] = 0;
    Colors[i * 4 + 3] = 255;
  }
  const int32_t count = std::min(map->GetCount(), 256);
  for (int32_t i = 0; i < count; ++i) {
    const TGIFColor& c = map->Entry(i);
    Colors[size_t(i) * 4] = c.Red;
    Colors[size_t(i) * 4 + 1] = c.Green;
    Colors[size_t(i) * 4 + 2] = c.Blue;
  }
  return count;
}

// A screen-sized RGBA canvas that a composer fills.
struct TCanvas {
  int32_t width;
  int32_t height;
  std::vector<uint8_t> pixels;

  TCanvas(int32_t Width, int32_t Height) : width(Width), height(Height), pixels(size_t(Width) * size_t(Height) * 4) {}
  ptrdiff_t Stride() const { return ptrdiff_t(width) * 4; }
  uint8_t* At(int32_t X, int32_t Y) { return pixels.data() + (size_t(Y) * size_t(width) + size_t(X)) * 4; }
};

// Copies the part of Canvas under the frame at Left, Top (Width x Height)
// into Out, frame-sized; pixels off the screen get Outside.
void copy_under(TCanvas& Canvas, int32_t Left, int32_t Top, int32_t Width, int32_t Height, const uint8_t (&Outside)[4],
                std::vector<uint8_t>& Out) {
  Out.resize(size_t(Width) * size_t(Height) * 4);
  for (int32_t y = 0; y < Height; ++y) {
    uint8_t* row = Out.data() + size_t(y) * size_t(Width) * 4;
    for (int32_t x = 0; x < Width; ++x) {
      const int32_t sx = Left + x;
      const int32_t sy = Top + y;
      const bool on_screen = sx < Canvas.width && sy < Canvas.height;
      std::memcpy(row + size_t(x) * 4, on_screen ? Canvas.At(sx, sy) : Outside, 4);
    }
  }
}

}  // namespace

// The original animation and the result are composed side by side, both by
// TGIFFrameComposer over this one document: only frame I's pixels change at
// step I, and the composers read a frame's pixels only while composing it,
// so the first composer, which composes each frame before it is rewritten,
// shows the original animation, and the second shows the result. What shows
// beneath frame I in the result is what the second composer shows when it
// composes frame I with every pixel transparent; the chosen pixels are then
// drawn over that by hand, as the composer would have drawn them. The
// document hears of the change once, at the end.
void ApplyLossy(TGIFImage& Image, int32_t Lossy) {
  const int32_t bound = LossyBound(Lossy);
  TGIFImageList& frames = *Image.GetImages();
  const int32_t count = frames.GetCount();
  if (bound == 0 || count == 0) return;
  // The composer's one failure and the ceiling on full passes, before
  // anything changes.
  CheckAnimationPassPixels(Image, Image.GetWidth(), Image.GetHeight());
  if (Image.GetColorMap()->GetCount() == 0 && frames.GetFrame(0)->GetColorMap()->GetCount() == 0) {
    for (int32_t i = 0; i < count; ++i) {
      const TGIFFrame& frame = *frames.GetFrame(i);
      if (!frame.GetEmpty() && frame.GetColorMap()->GetCount() == 0) Error(sNoColorTable);
    }
  }
  TGIFFrameComposer original(Image);
  TGIFFrameComposer result(Image);
  TCanvas wanted_screen(original.GetWidth(), original.GetHeight());
  TCanvas result_screen(result.GetWidth(), result.GetHeight());
  static constexpr uint8_t kNothing[4] = {0, 0, 0, 0};
  static constexpr uint8_t kOpaque[4] = {0, 0, 0, 255};
  const int32_t document_bits = Image.GetBitsPerPixel();
  std::vector<uint8_t> own, wanted, beneath;
  TColors colors;
  bool changed = false;
  // Whatever happens, the document hears of the frames that changed.
  const host::TScopeExit notify([&] {
    if (changed) Image.FramesChanged();
  });
  for (int32_t i = 0; i < count; ++i) {
    TGIFFrame& frame = *frames.GetFrame(i);
    if (frame.GetEmpty()) continue;
    original.ComposeNextFrame(wanted_screen.pixels.data(), wanted_screen.Stride());
    const int32_t width = frame.GetWidth();
    const int32_t height = frame.GetHeight();
    uint8_t* data = frame.GetData();
    const size_t pixels = size_t(width) * size_t(height);
    own.assign(data, data + pixels);

    TIndexChoiceFrame choice_frame;
    choice_frame.width = width;
    choice_frame.height = height;
    choice_frame.interlaced = frame.GetInterlaced();
    const int32_t local_count = frame.GetColorMap()->GetCount();
    const int32_t bits_per_pixel = local_count > 0 ? frame.GetColorMap()->GetBitsPerPixel() : document_bits;
    choice_frame.code_size = LZWCodeSize(bits_per_pixel);
    choice_frame.max_color = local_count > 0 ? local_count : 1 << bits_per_pixel;
    choice_frame.indices = own.data();
    // Off the screen nothing is wanted that a color or the canvas could show:
    // those pixels keep their own index.
    copy_under(wanted_screen, frame.GetLeft(), frame.GetTop(), width, height, kNothing, wanted);
    choice_frame.wanted = wanted.data();
    choice_frame.color_count = active_colors(Image, frame, colors);
    choice_frame.colors = colors.data();
    choice_frame.bound = bound;
    const bool valid = *std::max_element(own.begin(), own.end()) < choice_frame.max_color;
    const TGIFGraphicControlExtension* gce = frame.GetGraphicControlExtension();
    if (frame.GetTransparent()) {
      const uint8_t transparent = gce->GetTransparentColorIndex();
      choice_frame.transparent = transparent;
      std::vector<uint8_t> chosen;
      std::fill_n(data, pixels, transparent);
      try {
        result.ComposeNextFrame(result_screen.pixels.data(), result_screen.Stride());
        copy_under(result_screen, frame.GetLeft(), frame.GetTop(), width, height, kOpaque, beneath);
        choice_frame.beneath = beneath.data();
        chosen = valid ? choose_indices(choice_frame).indices : own;
      } catch (...) {
        std::copy(own.begin(), own.end(), data);
        throw;
      }
      std::copy(chosen.begin(), chosen.end(), data);
      const int32_t columns = std::clamp(result_screen.width - frame.GetLeft(), 0, width);
      const int32_t rows = std::clamp(result_screen.height - frame.GetTop(), 0, height);
      for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x) {
          const uint8_t index = chosen[size_t(y) * size_t(width) + size_t(x)];
          if (index != transparent)
            std::memcpy(result_screen.At(frame.GetLeft() + x, frame.GetTop() + y), colors.data() + size_t(index) * 4,
                        4);
        }
    } else {
      if (valid) {
        const std::vector<uint8_t> chosen = choose_indices(choice_frame).indices;
        std::copy(chosen.begin(), chosen.end(), data);
      }
      result.ComposeNextFrame(result_screen.pixels.data(), result_screen.Stride());
    }
    if (!std::equal(own.begin(), own.end(), data)) {
      changed = true;
      frame.FreeBitmap();
      frame.FreeMask();
    }
  }
}

}  // namespace gif
