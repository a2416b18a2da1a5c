// A frame drawn onto a canvas: placed and scaled on the logical screen,
// tiled, and transparent through both ways of the masked copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "gif/format/item.h"
#include "platform/canvas.h"
#include "platform/gdi.h"
#include "platform/scope_exit.h"
#include "support/frame_fixture.h"

namespace gif {

using namespace host;
namespace {

using namespace gif_test;

// Sets the platform identifier until the returned guard ends:
// VER_PLATFORM_WIN32_NT has the single masked copy, any other value takes the
// two-pass composition.
auto set_platform(int Platform) {
  const int saved = Win32Platform;
  Win32Platform = Platform;
  return TScopeExit([saved] { Win32Platform = saved; });
}

constexpr int kMaskBltHost = VER_PLATFORM_WIN32_NT;
constexpr int kTwoPassHost = 1;

TEST(FrameScaleRect, EdgesScaleWithTheLogicalScreenFromTheFarEdges) {
  struct TCase {
    const char* name;
    int screen_w, screen_h, left, top, w, h;
    TRect dest, expected;
  };
  const TCase cases[] = {
      {"doubled", 100, 100, 10, 20, 30, 40, {0, 0, 200, 200}, {20, 40, 80, 120}},
      {"the screen's own size", 100, 100, 10, 20, 30, 40, {0, 0, 100, 100}, {10, 20, 40, 60}},
      {"moved", 100, 100, 10, 20, 30, 40, {5, 7, 105, 107}, {15, 27, 45, 67}},
      // 1 * 4 / 3 rounds to 1 and 2 * 4 / 3 to 3: two pixels wide, where a
      // scaled width added to the left edge would give one.
      {"rounded far edges", 3, 1, 1, 0, 1, 1, {0, 0, 4, 1}, {1, 0, 3, 1}},
      {"shrunk", 10, 10, 5, 5, 5, 5, {0, 0, 3, 3}, {2, 2, 3, 3}},
  };
  for (const TCase& c : cases) {
    TGIFImage image;
    image.SetWidth(c.screen_w);
    image.SetHeight(c.screen_h);
    TGIFFrame* frame = MakeFrame(image, c.w, c.h, {kRed}, std::vector<uint8_t>(size_t(c.w * c.h), 0));
    frame->SetLeft(c.left);
    frame->SetTop(c.top);
    EXPECT_EQ(frame->ScaleRect(c.dest), c.expected) << c.name;
  }
}

// Which source pixel of a Width x Height frame lands on pixel (X, Y) of a
// DestW x DestH rectangle: nearest neighbour, as the host stretches.
int source_index(int X, int Y, int Width, int Height, int DestW, int DestH) {
  return (Y * Height / DestH) * Width + X * Width / DestW;
}

// A 3 x 2 frame filling a 3 x 2 logical screen; index 3 is transparent.
struct TTransparentFixture {
  TGIFImage image;
  const std::vector<uint8_t> pixels = {0, 3, 1, 3, 2, 0};
  const std::vector<TColor> colors = {kRed, kGreen, kBlue, kWhite};
  TGIFFrame* frame = MakeFrame(image, 3, 2, colors, pixels);
  TTransparentFixture() { SetTransparentIndex(frame, 3); }

  // The canvas after drawing into Rect: pattern outside Rect and, when
  // Transparent, under transparent pixels; the frame's colors elsewhere.
  std::vector<TColor> Expected(int CanvasW, int CanvasH, const TRect& Rect, bool Transparent) const {
    return CanvasColors(CanvasW, CanvasH, [&](int X, int Y) {
      if (X < Rect.Left || X >= Rect.Right || Y < Rect.Top || Y >= Rect.Bottom) return PatternColor(X, Y);
      const uint8_t index =
          pixels[size_t(source_index(X - Rect.Left, Y - Rect.Top, 3, 2, Rect.Width(), Rect.Height()))];
      return Transparent && index == 3 ? PatternColor(X, Y) : colors[index];
    });
  }
};

TEST(FrameDraw, TransparentPixelsKeepTheCanvasInBothCopyPathsAtEveryStretch) {
  const TRect rects[] = {
      {1, 1, 4, 3},    // unscaled
      {1, 1, 7, 5},    // doubled
      {0, 2, 9, 8},    // tripled
      {2, 1, 4, 2},    // shrunk
      {1, 0, 8, 3},    // stretched unevenly
      {-2, -1, 4, 3},  // partly off the canvas
      {-1, -1, 2, 1},  // unscaled, partly off the canvas
  };
  for (int platform : {kMaskBltHost, kTwoPassHost}) {
    const auto scope = set_platform(platform);
    for (const TRect& rect : rects) {
      for (bool transparent : {true, false}) {
        TTransparentFixture fixture;
        auto canvas = PatternCanvas(10, 8);
        fixture.frame->StretchDraw(*canvas->GetCanvas(), rect, transparent, false);
        EXPECT_EQ(PixelColors(*canvas), fixture.Expected(10, 8, rect, transparent))
            << "platform " << platform << ", rect (" << rect.Left << ", " << rect.Top << ", " << rect.Right << ", "
            << rect.Bottom << "), " << (transparent ? "transparent" : "opaque");
      }
    }
  }
}

TEST(FrameDraw, AFrameWithoutTransparentPixelsHasNoMaskAndIsDrawnOpaque) {
  TGIFImage image;
  TGIFFrame* frame = MakeFrame(image, 2, 1, {kRed, kGreen}, {0, 1});
  SetTransparentIndex(frame, 1);
  frame->GetScanline(0)[1] = 0;
  auto canvas = PatternCanvas(2, 1);
  frame->Draw(*canvas->GetCanvas(), TRect{0, 0, 2, 1}, true, false);
  EXPECT_FALSE(frame->HasMask());
  EXPECT_EQ(PixelColors(*canvas), (std::vector<TColor>{kRed, kRed}));
}

TEST(FrameDraw, TheTwoPassCompositionPutsBackTheCanvasColors) {
  const auto scope = set_platform(kTwoPassHost);
  TTransparentFixture fixture;
  auto canvas = PatternCanvas(6, 4);
  const HDC dc = canvas->GetCanvas()->GetHandle();
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkColor(dc, RGB(4, 5, 6));
  fixture.frame->Draw(*canvas->GetCanvas(), TRect{0, 0, 6, 4}, true, false);
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(GetBkColor(dc), RGB(4, 5, 6));
  EXPECT_EQ(PixelColors(*canvas), fixture.Expected(6, 4, TRect{0, 0, 6, 4}, true));
}

TEST(FrameDraw, PlacedOnTheScaledLogicalScreen) {
  TGIFImage image;
  image.SetWidth(4);
  image.SetHeight(4);
  TGIFFrame* frame = MakeFrame(image, 2, 1, {kRed, kGreen}, {0, 1});
  frame->SetLeft(1);
  frame->SetTop(2);
  auto canvas = PatternCanvas(8, 8);
  frame->Draw(*canvas->GetCanvas(), TRect{0, 0, 8, 8}, false, false);
  // ScaleRect: (2, 4, 6, 6).
  EXPECT_EQ(PixelColors(*canvas), CanvasColors(8, 8, [](int X, int Y) {
              return X < 2 || X >= 6 || Y < 4 || Y >= 6 ? PatternColor(X, Y) : X < 4 ? kRed : kGreen;
            }));
}

// Where the tiles of a 5 x 5 frame at (5, 5) of a 10 x 10 screen lie, drawn
// tiled into (0, 0, 17, 17) of a 25 x 25 canvas: corners at 5 and 15 (25 is
// past the rectangle), the last ones drawn whole beyond it.
bool in_tile(int X, int Y) {
  const auto covered = [](int Value) { return (Value >= 5 && Value < 10) || (Value >= 15 && Value < 20); };
  return covered(X) && covered(Y);
}

TEST(FrameDraw, TilesRepeatTheFrameOnTheLogicalScreenGrid) {
  for (int platform : {kMaskBltHost, kTwoPassHost}) {
    for (bool transparent : {true, false}) {
      const auto scope = set_platform(platform);
      TGIFImage image;
      image.SetWidth(10);
      image.SetHeight(10);
      // A transparent pixel at the frame's top left.
      std::vector<uint8_t> pixels(25, 0);
      pixels[0] = 1;
      TGIFFrame* frame = MakeFrame(image, 5, 5, {kRed, kWhite}, pixels);
      SetTransparentIndex(frame, 1);
      frame->SetLeft(5);
      frame->SetTop(5);
      auto canvas = PatternCanvas(25, 25);
      frame->Draw(*canvas->GetCanvas(), TRect{0, 0, 17, 17}, transparent, true);
      EXPECT_EQ(PixelColors(*canvas), CanvasColors(25, 25,
                                                   [&](int X, int Y) {
                                                     const bool corner = (X == 5 || X == 15) && (Y == 5 || Y == 15);
                                                     return !in_tile(X, Y) ? PatternColor(X, Y)
                                                            : !corner      ? kRed
                                                            : transparent  ? PatternColor(X, Y)
                                                                           : kWhite;
                                                   }))
          << "platform " << platform << (transparent ? ", transparent" : ", opaque");
    }
  }
}

TEST(FrameDraw, AScreenOfNoWidthHasNoTiles) {
  TGIFImage image;
  TGIFFrame* frame = MakeFrame(image, 2, 2, {kRed}, {0, 0, 0, 0});
  image.GetHeader()->LogicalScreenDescriptor().ScreenWidth = 0;
  auto canvas = PatternCanvas(4, 4);
  frame->Draw(*canvas->GetCanvas(), TRect{0, 0, 4, 4}, false, true);
  EXPECT_EQ(PixelColors(*canvas), PixelColors(*PatternCanvas(4, 4)));
}

TEST(FrameDraw, AnEmptyFrameDrawsNothing) {
  TGIFImage image;
  image.SetWidth(2);
  image.SetHeight(2);
  TGIFFrame* frame = &NewItem<TGIFFrame>(&image);
  auto canvas = PatternCanvas(2, 2);
  frame->Draw(*canvas->GetCanvas(), TRect{0, 0, 2, 2}, true, false);
  frame->Draw(*canvas->GetCanvas(), TRect{0, 0, 2, 2}, false, true);
  EXPECT_EQ(PixelColors(*canvas), PixelColors(*PatternCanvas(2, 2)));
}

// On a palette screen the canvas is a device bitmap of the system palette's
// colors; the two-pass composition works on its indices.
TEST(FrameDraw, TransparentDrawingOnAPaletteScreen) {
  SetScreenBitsPerPixel(8);
  const TScopeExit restore([] { SetScreenBitsPerPixel(32); });
  for (int platform : {kMaskBltHost, kTwoPassHost}) {
    const auto scope = set_platform(platform);
    TTransparentFixture fixture;
    TBitmap canvas;
    canvas.SetSize(6, 4);
    canvas.GetCanvas()->GetBrush()->SetColor(RGB(255, 255, 0));
    canvas.GetCanvas()->FillRect(TRect{0, 0, 6, 4});
    fixture.frame->Draw(*canvas.GetCanvas(), TRect{0, 0, 6, 4}, true, false);
    const std::vector<TColor> expected = CanvasColors(6, 4, [&](int X, int Y) {
      const uint8_t index = fixture.pixels[size_t(source_index(X, Y, 3, 2, 6, 4))];
      return index == 3 ? RGB(255, 255, 0) : fixture.colors[index];
    });
    EXPECT_EQ(PixelColors(canvas), expected) << "platform " << platform;
  }
}

}  // namespace
}  // namespace gif
