// One palette of N colors for a whole animation: what it leaves in the
// tables, what it keeps of the animation, how close the pictures stay, and
// the animations it leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/item.h"
#include "gif/format/loop_extension.h"
#include "gif/optimize/animation_palette.h"
#include "gif/render/frame_composer.h"
#include "support/document_fixture.h"
#include "support/document_load.h"

namespace gif {
namespace {

using gif_test::Frame;
using gif_test::MakeDocument;
using gif_test::TBytes;
using gif_test::TFrameFixture;

// A gradient of Width x Height distinct colors as a table, its blue raised
// by Shift, and the pixels that show it in order.
std::vector<uint32_t> gradient(int32_t Width, int32_t Height, int32_t Shift) {
  std::vector<uint32_t> colors;
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      colors.push_back(uint32_t(x * 255 / (Width - 1)) << 16 | uint32_t(y * 255 / (Height - 1)) << 8 |
                       uint32_t(std::min(255, (x + y) * 4 + Shift)));
  return colors;
}

std::vector<uint8_t> in_order(int32_t Count) {
  std::vector<uint8_t> pixels;
  for (int32_t i = 0; i < Count; ++i) pixels.push_back(uint8_t(i));
  return pixels;
}

void add_loop(TGIFImage& Image, uint16_t Loops) {
  NewItem<TGIFAppExtNSLoop>(Image.GetImages()->GetFrame(0)).SetLoops(Loops);
}

// Three frames of 256 colors each in local tables, 768 together.
std::unique_ptr<TGIFImage> local_gradients(bool Transparent) {
  std::vector<uint8_t> middle = in_order(144);
  if (Transparent)
    for (size_t i = 0; i < middle.size(); i += 5) middle[i] = 255;
  TFrameFixture second = Frame(12, 12, middle).At(2, 2).Local(gradient(16, 16, 60)).Delay(20);
  second.Disposal(dmBackground);
  if (Transparent) second.Transparent(255);
  auto image = MakeDocument(16, 16, {},
                            {Frame(16, 16, in_order(256)).Local(gradient(16, 16, 0)).Delay(10), second,
                             Frame(8, 16, in_order(128)).At(8, 0).Local(gradient(16, 16, 120)).Delay(30)});
  add_loop(*image, 3);
  return image;
}

// 256 global colors, all in use; the second frame is marked transparent at
// an index none of its pixels holds.
std::unique_ptr<TGIFImage> global_gradient() {
  auto image = MakeDocument(16, 16, gradient(16, 16, 30),
                            {Frame(16, 16, in_order(256)).Delay(5),
                             Frame(4, 4, in_order(16)).At(6, 6).Transparent(200).Disposal(dmPrevious).Delay(7)});
  add_loop(*image, 0);
  return image;
}

// Two local tables of four colors and a global one of 256 of which three are
// in use, one frame transparent.
std::unique_ptr<TGIFImage> few_colors() {
  auto image = MakeDocument(
      4, 2, gradient(16, 16, 0),
      {Frame(4, 2, {0, 1, 2, 3, 3, 2, 1, 0}).Local({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}),
       Frame(4, 2, {0, 1, 2, 3, 0, 1, 2, 3}).Local({0x102030, 0x405060, 0x708090, 0xA0B0C0}).Transparent(3).Delay(4),
       Frame(2, 2, {9, 17, 200, 9}).At(1, 0).Delay(6)});
  add_loop(*image, 1);
  return image;
}

TBytes saved(TGIFImage& Image) {
  const std::optional<TBytes> bytes = gif_test::SaveGif(Image);
  if (!bytes) throw std::runtime_error("the document cannot be saved");
  return *bytes;
}

// What a reader of the saved document gets.
std::unique_ptr<TGIFImage> reloaded(TGIFImage& Image) {
  gif_test::TLoadOutcome outcome = gif_test::LoadGif(saved(Image));
  if (outcome.error) throw std::runtime_error(*outcome.error);
  return std::move(outcome.image);
}

// The pooled PSNR of the composed frames of B against A's, transparent
// pixels taken as black; both have the same frames.
double psnr(TGIFImage& A, TGIFImage& B) {
  TGIFFrameComposer first(A), second(B);
  const int32_t width = first.GetWidth(), height = first.GetHeight();
  std::vector<uint8_t> a(size_t(width * height) * 4), b(a.size());
  double error = 0;
  int64_t samples = 0;
  while (first.ComposeNextFrame(a.data(), width * 4)) {
    EXPECT_TRUE(second.ComposeNextFrame(b.data(), width * 4));
    for (size_t p = 0; p < a.size(); p += 4)
      for (size_t c = 0; c < 3; ++c) {
        const double d = double(a[p + 3] ? a[p + c] : 0) - double(b[p + 3] ? b[p + c] : 0);
        error += d * d;
        ++samples;
      }
  }
  EXPECT_FALSE(second.ComposeNextFrame(b.data(), width * 4));
  return error == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * double(samples) / error);
}

// Which pixels of each frame are transparent.
std::vector<std::vector<bool>> transparent_pixels(const TGIFImage& Image) {
  std::vector<std::vector<bool>> masks;
  for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i) {
    const TGIFFrame& frame = *Image.GetImages()->GetFrame(i);
    std::vector<bool>& mask = masks.emplace_back(size_t(frame.GetDataSize()));
    if (!frame.GetTransparent()) continue;
    for (int32_t p = 0; p < frame.GetDataSize(); ++p)
      mask[size_t(p)] = frame.GetData()[p] == frame.GetGraphicControlExtension()->GetTransparentColorIndex();
  }
  return masks;
}

// What must not change: the frames' places, timing and disposal, and the loop.
struct TFrameShape {
  host::TRect bounds;
  uint16_t delay;
  TDisposalMethod disposal;
  int32_t extensions;
  friend bool operator==(const TFrameShape&, const TFrameShape&) = default;
};

std::vector<TFrameShape> shape_of(const TGIFImage& Image) {
  std::vector<TFrameShape> shape;
  for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i) {
    const TGIFFrame& frame = *Image.GetImages()->GetFrame(i);
    const TGIFGraphicControlExtension& control = *frame.GetGraphicControlExtension();
    shape.push_back(
        {frame.GetBoundsRect(), control.GetDelay(), control.GetDisposal(), frame.GetExtensions()->GetCount()});
  }
  return shape;
}

struct TReduceCase {
  const char* name;
  std::function<std::unique_ptr<TGIFImage>()> make;
  int32_t colors;
  TDitherMode dither;
  double min_psnr;  // of the composed frames against the original's
};

TEST(AnimationPalette, OnePaletteOfAtMostNColorsKeepsTheAnimation) {
  const auto opaque = [] { return local_gradients(false); };
  const auto transparent = [] { return local_gradients(true); };
  const TReduceCase cases[] = {
      {"opaque, 2", opaque, 2, dmNearest, 12},
      {"opaque, 16", opaque, 16, dmNearest, 20},
      {"opaque, 255", opaque, 255, dmNearest, 33},
      {"transparent, 2", transparent, 2, dmNearest, 10},
      {"transparent, 16", transparent, 16, dmNearest, 20},
      {"transparent, 255", transparent, 255, dmNearest, 33},
      {"transparent, 16, Floyd-Steinberg", transparent, 16, dmFloydSteinberg, 19},
      {"transparent, 16, Stucki", transparent, 16, dmStucki, 19.5},
      {"marked transparent without such pixels, 16", global_gradient, 16, dmNearest, 23},
      {"marked transparent without such pixels, 255", global_gradient, 255, dmBurkes, 55},
  };
  for (const TReduceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto original = c.make();
    auto image = c.make();
    const std::vector<std::vector<bool>> masks = transparent_pixels(*image);
    const bool uses_transparency = std::any_of(
        masks.begin(), masks.end(), [](const auto& Mask) { return std::count(Mask.begin(), Mask.end(), true) > 0; });

    ASSERT_TRUE(ReduceAnimationColors(*image, c.colors, c.dither));
    // The file pads the table to a power of two.
    const int32_t table = image->GetColorMap()->GetCount();
    EXPECT_LE(table, c.colors);
    const auto result = reloaded(*image);
    // The transparent entry comes on top of the palette's colors, and only
    // where a pixel needs it.
    EXPECT_GE(table, std::min(c.colors, 16));
    for (int32_t i = 0; i < result->GetImages()->GetCount(); ++i) {
      const TGIFFrame& frame = *result->GetImages()->GetFrame(i);
      EXPECT_EQ(frame.GetColorMap()->GetCount(), 0) << "frame " << i;
      EXPECT_EQ(frame.GetTransparent(), uses_transparency && original->GetImages()->GetFrame(i)->GetTransparent());
      if (frame.GetTransparent()) {
        EXPECT_EQ(frame.GetGraphicControlExtension()->GetTransparentColorIndex(), table - 1);
      }
      for (int32_t p = 0; p < frame.GetDataSize(); ++p) ASSERT_LT(frame.GetData()[p], table) << "frame " << i;
    }
    EXPECT_EQ(transparent_pixels(*result), masks);
    EXPECT_EQ(shape_of(*result), shape_of(*original));
    EXPECT_EQ(FirstLoopExtension(*result)->GetLoops(), FirstLoopExtension(*original)->GetLoops());
    EXPECT_GT(psnr(*original, *result), c.min_psnr);
  }
}

TEST(AnimationPalette, AnAnimationWithinNColorsStaysByteForByte) {
  struct TCase {
    const char* name;
    std::function<std::unique_ptr<TGIFImage>()> make;
    int32_t colors;
  } cases[] = {
      {"four in each table, 4", few_colors, 4},
      {"four in each table, 16", few_colors, 16},
      {"four in each table, 255", few_colors, 255},
      {"four in each table, 256", few_colors, 256},
      {"256 global colors, 256", global_gradient, 256},
      {"256 in each local table, 256", [] { return local_gradients(true); }, 256},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = c.make();
    const TBytes before = saved(*image);
    EXPECT_FALSE(ReduceAnimationColors(*image, c.colors, dmFloydSteinberg));
    EXPECT_EQ(saved(*image), before);
  }
  // One color fewer than a table holds is a reduction.
  auto image = few_colors();
  EXPECT_TRUE(ReduceAnimationColors(*image, 3));
  EXPECT_LE(image->GetColorMap()->GetCount(), 3);
}

TEST(AnimationPalette, PixelsTheSamplesMissStillGetTheirColors) {
  // Three frames of one pixel on a screen of 4 million, each cleared before
  // the next: a pass beyond the sampling budget, sampled one pixel in two,
  // at even places in the first and last frame and at odd ones in the
  // second, each time missing the pixel.
  auto image = MakeDocument(4096, 1024, {0xFF0000, 0x00FF00, 0x0000FF},
                            {Frame(1, 1, {0}).At(1, 0).Disposal(dmBackground),
                             Frame(1, 1, {1}).At(2, 0).Disposal(dmBackground), Frame(1, 1, {2}).At(1, 0)});
  ASSERT_TRUE(ReduceAnimationColors(*image, 2));
  const TGIFColorMap& table = *image->GetColorMap();
  ASSERT_EQ(table.GetCount(), 2);
  EXPECT_NE(table.Entry(0), table.Entry(1));
  const TGIFImageList& frames = *image->GetImages();
  EXPECT_NE(frames.GetFrame(0)->GetData()[0], frames.GetFrame(2)->GetData()[0]);
}

TEST(AnimationPalette, ColorsOutsideTwoTo256AreRefused) {
  for (const int32_t colors : {-1, 0, 1, 257}) {
    auto image = local_gradients(false);
    const TBytes before = saved(*image);
    EXPECT_THROW(ReduceAnimationColors(*image, colors), std::out_of_range) << colors;
    EXPECT_EQ(saved(*image), before);
  }
  auto image = local_gradients(false);
  EXPECT_THROW(ReduceAnimationColors(*image, 16, TDitherMode(dmBurkes + 1)), std::out_of_range);
}

}  // namespace
}  // namespace gif
