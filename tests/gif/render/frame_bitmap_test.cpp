// A frame's rendering: the exact and dithered bitmaps, the transparency
// mask, caching and invalidation, progress and abort, and the palette.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif/color/quantizer.h"
#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "gif/format/settings.h"
#include "platform/gdi.h"
#include "platform/scope_exit.h"
#include "support/frame_fixture.h"
#include "support/render_probe.h"

namespace gif {

using namespace host;
namespace {

using gif_test::IndexRows;
using gif_test::MakeFrame;
using gif_test::MaskRows;
using gif_test::PaletteColors;
using gif_test::SetTransparentIndex;
using gif_test::TProgressLog;
using gif_test::TProgressRecord;
using TRows = std::vector<std::vector<uint8_t>>;

const std::vector<TGraphicsColor> kThreeColors = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};

TEST(FrameBitmap, ExactRenderingKeepsIndicesAndColorsAndIsCached) {
  TGIFImage image;
  TGIFFrame* frame = MakeFrame(image, 3, 2, kThreeColors, {0, 1, 2, 2, 1, 0});
  EXPECT_FALSE(frame->GetHasBitmap());
  TBitmap* bitmap = frame->GetBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_TRUE(frame->GetHasBitmap());
  EXPECT_EQ(bitmap->GetPixelFormat(), pf8bit);
  EXPECT_EQ(bitmap->GetWidth(), 3);
  EXPECT_EQ(bitmap->GetHeight(), 2);
  EXPECT_EQ(IndexRows(*bitmap), (TRows{{0, 1, 2}, {2, 1, 0}}));
  const std::vector<uint32_t> colors = PaletteColors(bitmap->GetPalette());
  // The palette may hold more entries than the color map, so only its first three are compared.
  // This must be an ASSERT, since the range below would otherwise run past the end.
  ASSERT_GE(colors.size(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(colors.begin(), colors.begin() + 3), kThreeColors);
  EXPECT_EQ(frame->GetMask(), NullHandle);
  EXPECT_FALSE(frame->HasMask());

  // The cache is returned as it is, even after the pixels change.
  frame->GetScanline(0)[0] = 2;
  EXPECT_EQ(frame->GetBitmap(), bitmap);
  // The bitmap holds its own copy of the pixels. The write went to the frame's scanline, so index
  // 0 stays here until FreeBitmap forces a new rendering, which then reads 2.
  EXPECT_EQ(IndexRows(*bitmap)[0][0], 0);
  frame->FreeBitmap();
  EXPECT_EQ(IndexRows(*frame->GetBitmap())[0][0], 2);
}

// Each case makes index 1 transparent and compares the mask as text, X for a transparent pixel and
// a dot for the others. Widths 9, 16 and 17 probe the byte boundaries of one-bit packing. In the
// width 9 case the transparent pixels adjoin in the data, at positions 8 and 9, yet belong to the
// end of row 0 and the start of row 1.
TEST(FrameBitmap, MaskLayoutsInBothRenderers) {
  struct TCase {
    const char* name;
    int width, height;
    std::vector<uint8_t> pixels;
    std::vector<std::string> mask;  // empty: no mask
  } cases[] = {
      {"1x1, the only pixel transparent", 1, 1, {1}, {"X"}},
      {"width 9, ninth pixel in the second byte",
       9,
       2,
       {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
       {"........X", "X........"}},
      {"width 17, three words", 17, 1, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, {"X.......X.......X"}},
      {"width 16, every bit of a byte set in one and clear in the other",
       16,
       1,
       {1, 0, 1, 0, 1, 0, 1, 0, 2, 1, 2, 1, 2, 1, 2, 1},
       {"X.X.X.X..X.X.X.X"}},
      {"transparent index never used", 4, 1, {0, 2, 0, 2}, {}},
  };
  for (bool dither : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dither ? ", dithered" : ", exact"));
      TGIFImage image;
      image.FDithering = dither ? gdEnabled : gdDisabled;
      TGIFFrame* frame = MakeFrame(image, c.width, c.height, kThreeColors, c.pixels);
      SetTransparentIndex(frame, 1);
      ASSERT_NE(frame->GetBitmap(), nullptr);
      // Index 1 is set as transparent in this case too, but the pixels {0, 2, 0, 2} don't use it,
      // so no mask may exist. The continue keeps the null handle away from GetObject.
      if (c.mask.empty()) {
        EXPECT_EQ(frame->GetMask(), NullHandle);
        continue;
      }
      ASSERT_NE(frame->GetMask(), NullHandle);
      EXPECT_EQ(MaskRows(frame->GetMask()), c.mask);
      BITMAP info;
      ASSERT_NE(GetObject(ToObject(frame->GetMask()), sizeof(info), &info), 0);
      EXPECT_EQ(info.bmBitsPixel, 1);
    }
  }
}

// A rendering sends one psStarting, so the count tells whether HasMask rendered. The first call
// has to; its answer is then remembered, and editing a pixel does not raise the question again.
// FreeMask does, and the second rendering finds {1, 2}, which gives an X and a dot.
TEST(FrameBitmap, HasMaskRendersOnlyWhileAMaskIsOwed) {
  TGIFImage image;
  TGIFFrame* frame = MakeFrame(image, 2, 1, kThreeColors, {0, 2});
  SetTransparentIndex(frame, 1);
  TProgressLog log(image);
  EXPECT_FALSE(frame->HasMask());
  EXPECT_EQ(log.Count(psStarting), 1);
  // Now the frame uses its transparent index, but no mask is owed.
  frame->GetScanline(0)[0] = 1;
  EXPECT_FALSE(frame->HasMask());
  EXPECT_EQ(log.Count(psStarting), 1);
  frame->FreeMask();
  EXPECT_TRUE(frame->HasMask());
  EXPECT_EQ(log.Count(psStarting), 2);
  EXPECT_EQ(MaskRows(frame->GetMask()), (std::vector<std::string>{"X."}));
}

// FreeImage drops the pixels while the frame keeps its 4 x 3 size. GetBitmap then answers null
// without sending progress, whereas the renderers, called directly through member pointers, bypass
// the cache and hand over a bitmap the caller owns. That is why the frame still has no bitmap
// after the loop.
TEST(FrameBitmap, EmptyFrameHasNoBitmapButItsRenderersGiveOneOfItsSize) {
  TGIFImage image;
  TGIFFrame* frame = MakeFrame(image, 4, 3, kThreeColors, std::vector<uint8_t>(12, 1));
  SetTransparentIndex(frame, 1);
  frame->FreeImage();
  TProgressLog log(image);
  EXPECT_EQ(frame->GetBitmap(), nullptr);
  EXPECT_FALSE(frame->GetHasBitmap());
  EXPECT_TRUE(log.Records.empty());
  for (auto render : {&TGIFFrame::DoGetBitmap, &TGIFFrame::DoGetDitherBitmap}) {
    std::unique_ptr<TBitmap> bitmap = (frame->*render)();
    EXPECT_EQ(bitmap->GetWidth(), 4);
    EXPECT_EQ(bitmap->GetHeight(), 3);
    EXPECT_EQ(frame->GetMask(), NullHandle);
  }
  EXPECT_FALSE(frame->GetHasBitmap());
}

TEST(FrameBitmap, OneBitTargetAboveTheAllocationThreshold) {
  // The threshold is a global, so its value is captured here and put back when the test ends, even
  // after a failure. Otherwise later tests would run with 19.
  TScopeExit restore([saved = BitmapAllocationThreshold] { BitmapAllocationThreshold = saved; });
  TGIFImage image;
  TGIFFrame* frame = MakeFrame(image, 5, 4, kThreeColors, std::vector<uint8_t>(20, 0));
  frame->FreeImage();  // an empty frame keeps the target's format
  // The frame covers 5 x 4 = 20 pixels. A threshold of 20 is not exceeded, so the target keeps the
  // device format; at 19 the area lies above it and the target has one bit per pixel.
  BitmapAllocationThreshold = 20;
  EXPECT_EQ(frame->DoGetBitmap()->GetPixelFormat(), pfDevice);
  BitmapAllocationThreshold = 19;
  EXPECT_EQ(frame->DoGetBitmap()->GetPixelFormat(), pf1bit);
  EXPECT_EQ(frame->DoGetDitherBitmap()->GetPixelFormat(), pf1bit);
}

// With a height of 100, row number and percentage are the same figure, so rows 0, 32, 64 and 96
// appear as such and the end as 100. The list is compared whole, so an extra, lacking or reordered
// call fails too.
TEST(FrameBitmap, ProgressEvery32RowsThenEnding) {
  TGIFImage image;
  TGIFFrame* frame = MakeFrame(image, 1, 100, kThreeColors, std::vector<uint8_t>(100, 0));
  TProgressLog log(image);
  ASSERT_NE(frame->GetBitmap(), nullptr);
  const std::vector<TProgressRecord> want = {
      {psStarting, 0, false, "Rendering"}, {psRunning, 0, false, "Rendering"},  {psRunning, 32, false, "Rendering"},
      {psRunning, 64, false, "Rendering"}, {psRunning, 96, false, "Rendering"}, {psEnding, 100, false, "Rendering"},
  };
  EXPECT_EQ(log.Records, want);
}

TEST(FrameBitmap, AbortReturnsNilAndTheNextCallRendersWithTheMask) {
  for (bool dither : {false, true}) {
    SCOPED_TRACE(dither ? "dithered" : "exact");
    TGIFImage image;
    image.FDithering = dither ? gdEnabled : gdDisabled;
    TGIFFrame* frame = MakeFrame(image, 2, 40, kThreeColors, std::vector<uint8_t>(80, 1));
    SetTransparentIndex(frame, 1);
    TProgressLog log(image);
    // The abort strikes at the first psRunning, at row 0, which is why the closing record carries
    // 0 and not 100. The ending is sent even so, and a listener can pair it with psStarting.
    log.Abort = true;
    log.AbortAt = psRunning;
    EXPECT_EQ(frame->GetBitmap(), nullptr);
    EXPECT_FALSE(frame->GetHasBitmap());
    ASSERT_FALSE(log.Records.empty());
    EXPECT_EQ(log.Records.back(), (TProgressRecord{psEnding, 0, false, "Rendering"}));
    // The same log is still attached, so this succeeds only if its abort was spent on the first
    // rendering and the failed attempt left nothing that blocks a new one.
    ASSERT_NE(frame->GetBitmap(), nullptr);
    EXPECT_TRUE(frame->HasMask());
  }
}

// Neither the frame nor the image has a color table, so rendering throws. Unlike an abort, which
// GetBitmap turns into null, this exception reaches the caller, but the ending record is still
// sent.
TEST(FrameBitmap, OtherFailuresPropagateAndCacheNothing) {
  TGIFImage image;
  TGIFFrame* frame = MakeFrame(image, 2, 2, {}, {0, 0, 0, 0});
  TProgressLog log(image);
  try {
    frame->GetBitmap();
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "No global or local color table defined");
  }
  EXPECT_FALSE(frame->GetHasBitmap());
  EXPECT_EQ(log.Records.back(), (TProgressRecord{psEnding, 0, false, "Rendering"}));
}

TEST(FrameBitmap, DitheredRenderingUsesTheWebPaletteAndSkipsTransparentPixels) {
  TGIFImage image;
  image.FDithering = gdEnabled;
  // Gray 140 lies 38 above web level 102: dithered, it pushes its right
  // neighbour up to level 153 (index 129); left out, it pushes nothing.
  const TGraphicsColor gray = RGB(140, 140, 140);
  // Indices 1 and 2 name the same gray, so the two frames differ only in that index 1 is
  // transparent in the first. Gray 140 alone becomes 102 although 153 is nearer: the mapping
  // rounds down, and a pixel needs 13 more to reach 153.
  TGIFFrame* frame = MakeFrame(image, 3, 2, {RGB(51, 102, 153), gray, gray}, {0, 1, 2, 0, 2, 1});
  TGIFFrame* opaque = MakeFrame(image, 3, 2, {RGB(51, 102, 153), gray, gray}, {0, 1, 2, 0, 2, 1});
  SetTransparentIndex(frame, 1);
  TBitmap* bitmap = frame->GetBitmap();
  ASSERT_NE(bitmap, nullptr);
  const TOwnedPalette web_palette(WebPalette());
  const std::vector<uint32_t> web = PaletteColors(web_palette.Get());
  const std::vector<uint32_t> colors = PaletteColors(bitmap->GetPalette());
  ASSERT_GE(colors.size(), 216u);
  // A web index is red * 36 + green * 6 + blue, with levels 0 to 5 in steps of 51. So (51, 102,
  // 153) is 36 + 12 + 3 = 51, and gray 102 is 72 + 12 + 2 = 86.
  EXPECT_EQ(std::vector<uint32_t>(colors.begin(), colors.begin() + 216), web);
  // Row 1 runs right to left; index 86 is web gray 102, also the fill of
  // the transparent gray.
  EXPECT_EQ(IndexRows(*bitmap), (TRows{{51, 86, 86}, {51, 86, 86}}));
  EXPECT_EQ(IndexRows(*opaque->GetBitmap()), (TRows{{51, 86, 129}, {51, 129, 86}}));
  EXPECT_EQ(MaskRows(frame->GetMask()), (std::vector<std::string>{".X.", "..X"}));
}

// Index 200 lies past the two-entry color map and has to come out as black, web index 0. The white
// before it matches web index 215 exactly, so it leaves no error that could lighten the black.
TEST(FrameBitmap, DitheredPixelsBeyondTheColorMapAreBlack) {
  TGIFImage image;
  image.FDithering = gdEnabled;
  TGIFFrame* frame = MakeFrame(image, 2, 1, {RGB(255, 255, 255), RGB(255, 255, 255)}, {1, 200});
  EXPECT_EQ(IndexRows(*frame->GetBitmap()), (TRows{{215, 0}}));
}

TEST(FramePalette, ResolutionOrder) {
  TGIFImage image;
  image.GetColorMap()->Add(RGB(1, 2, 3));
  TGIFFrame* local = MakeFrame(image, 1, 1, kThreeColors, {0});
  TGIFFrame* global = MakeFrame(image, 1, 1, {}, {0});

  const HPALETTE palette = local->GetPalette();
  EXPECT_EQ(local->GetPalette(), palette);
  EXPECT_EQ(local->GetLocalPalette(), palette);
  EXPECT_EQ(PaletteColors(palette), kThreeColors);
  EXPECT_EQ(global->GetPalette(), image.GetPalette());
  EXPECT_EQ(global->GetLocalPalette(), NullHandle);

  // With a bitmap, the bitmap's palette comes first.
  TBitmap* bitmap = local->GetBitmap();
  EXPECT_EQ(local->GetPalette(), bitmap->GetPalette());

  TGIFImage dithered;
  dithered.FDithering = gdEnabled;
  TGIFFrame* web = MakeFrame(dithered, 1, 1, kThreeColors, {0});
  const std::vector<uint32_t> colors = PaletteColors(web->GetPalette());
  ASSERT_EQ(colors.size(), 216u);
  // Blue is web index 5 but index 2 in the frame's own map, so this shows that dithering puts the
  // web palette ahead of the local colors.
  EXPECT_EQ(colors[5], RGB(0, 0, 255));
  EXPECT_EQ(web->GetLocalPalette(), web->GetPalette());
}

TEST(FramePalette, NewPaletteDropsADifferentBitmapAndReportsTheChange) {
  TGIFImage image;
  TGIFFrame* frame = MakeFrame(image, 2, 1, kThreeColors, {0, 1});
  int changes = 0;
  image.OnChange = [&](TObject*) { ++changes; };
  ASSERT_NE(frame->GetBitmap(), nullptr);
  frame->SetPalette(gif_test::MakePalette({RGB(9, 9, 9)}));
  EXPECT_FALSE(frame->GetHasBitmap());
  EXPECT_TRUE(image.GetPaletteModified());
  // The first rendering reported nothing, as no palette had been modified by then, so this one
  // change comes from SetPalette. The next rendering adds the second because it follows a modified
  // palette.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(PaletteColors(frame->GetPalette()), (std::vector<uint32_t>{RGB(9, 9, 9)}));

  // A changed color map discards the palette and, with it, the bitmap; the
  // next rendering reports the palette change as a redraw.
  ASSERT_NE(frame->GetBitmap(), nullptr);
  EXPECT_EQ(changes, 2);
  // Editing the color map also discards the palette set by hand, so the next bitmap takes its
  // colors from the map again and entry 0 comes out black, not RGB(9, 9, 9).
  frame->GetColorMap()->SetColor(0, RGB(0, 0, 0));
  EXPECT_FALSE(frame->GetHasBitmap());
  EXPECT_EQ(frame->GetLocalPalette(), NullHandle);
  TProgressLog log(image);
  TBitmap* bitmap = frame->GetBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(PaletteColors(bitmap->GetPalette())[0], RGB(0, 0, 0));
  EXPECT_TRUE(log.Records.back().redraw);
}

TEST(FrameBitmap, AssignToABitmapCopiesTheRendering) {
  TGIFImage image;
  TGIFFrame* frame = MakeFrame(image, 2, 1, kThreeColors, {2, 0});
  TBitmap copy;
  copy.Assign(frame);
  EXPECT_EQ(IndexRows(copy), (TRows{{2, 0}}));
  TStringList text;
  EXPECT_THROW(text.Assign(frame), EConvertError);
}

}  // namespace
}  // namespace gif
