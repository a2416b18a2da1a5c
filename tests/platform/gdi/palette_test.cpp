// Palettes: the stock and halftone palettes, entries, the nearest index and
// realization on a palette screen.
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include "support/gdi_surface.h"

namespace host {
namespace {

using gif_test::TDibSurface;

TEST(Palettes, StockAndHalftone) {
  PALETTEENTRY e[256];
  const HPALETTE stock = HandleCast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  ASSERT_EQ(GetPaletteEntries(stock, 0, 256, e), 20u);
  // Compares the three color components and ignores peFlags.
  auto is = [](const PALETTEENTRY& P, int R, int G, int B) { return P.peRed == R && P.peGreen == G && P.peBlue == B; };
  EXPECT_TRUE(is(e[0], 0, 0, 0));
  EXPECT_TRUE(is(e[1], 128, 0, 0));
  EXPECT_TRUE(is(e[7], 192, 192, 192));
  EXPECT_TRUE(is(e[8], 192, 220, 192));
  EXPECT_TRUE(is(e[12], 128, 128, 128));
  EXPECT_TRUE(is(e[13], 255, 0, 0));
  EXPECT_TRUE(is(e[19], 255, 255, 255));

  const HPALETTE halftone = CreateHalftonePalette(NullHandle);
  // A count of 0 with no buffer asks for the size of the palette and copies nothing.
  ASSERT_EQ(GetPaletteEntries(halftone, 0, 0, nullptr), 256u);
  ASSERT_EQ(GetPaletteEntries(halftone, 0, 256, e), 256u);
  EXPECT_TRUE(is(e[0], 0, 0, 0));
  EXPECT_TRUE(is(e[255], 255, 255, 255));
  // The color cube starts at index 10 with steps of 51 per component: red counts 36, green 6 and
  // blue 1. Here the steps are 1, 2 and 3, so the index is 10 + 36 + 12 + 3 = 61.
  EXPECT_EQ(GetNearestPaletteIndex(halftone, RGB(51, 102, 153)), 10u + 1 * 36 + 2 * 6 + 3);
  EXPECT_TRUE(DeleteObject(ToObject(halftone)));
}

TEST(Palettes, CreateEntriesAndNearestIndex) {
  LOGPALETTE lp;
  lp.palNumEntries = 4;
  lp.palPalEntry[0] = {0, 0, 0, 0};
  lp.palPalEntry[1] = {100, 100, 100, 0};
  lp.palPalEntry[2] = {100, 100, 100, PC_NOCOLLAPSE};
  lp.palPalEntry[3] = {200, 200, 200, 0};
  const TOwnedPalette owned(CreatePalette(&lp));
  const HPALETTE p = owned.Get();
  ASSERT_NE(p, NullHandle);
  EXPECT_EQ(GetNearestPaletteIndex(p, RGB(100, 100, 100)), 1u);  // equal colors: lowest index
  // 150 lies 50 away from both 100 and 200, and the tie goes to the lower index; 151 is 51 away
  // from 100 but 49 from 200, so it takes entry 3.
  EXPECT_EQ(GetNearestPaletteIndex(p, RGB(150, 150, 150)), 1u);  // equally far from 1 and 3
  EXPECT_EQ(GetNearestPaletteIndex(p, RGB(151, 151, 151)), 3u);
  EXPECT_EQ(GetNearestPaletteIndex(HPALETTE{0x7FFFFFF0}, 0), CLR_INVALID);

  PALETTEENTRY e[4];
  // Four entries are asked for from index 2, but just 2 and 3 exist, so two are copied and e[0]
  // holds entry 2. Starting at 4, one past the end, copies none.
  EXPECT_EQ(GetPaletteEntries(p, 2, 4, e), 2u);
  EXPECT_EQ(e[0].peFlags, PC_NOCOLLAPSE);
  EXPECT_EQ(GetPaletteEntries(p, 4, 1, e), 0u);

  lp.palVersion = 0x200;
  EXPECT_EQ(CreatePalette(&lp), NullHandle);
  // The accepted version is put back so that the entry count alone makes the next two calls fail:
  // 0 is too few, 257 one too many.
  lp.palVersion = 0x300;
  lp.palNumEntries = 0;
  EXPECT_EQ(CreatePalette(&lp), NullHandle);
  lp.palNumEntries = 257;
  EXPECT_EQ(CreatePalette(&lp), NullHandle);
}

// The screen depth is shared by the whole process, so it is set back to 32 bits after each test,
// even one that stopped at a failed assertion.
class PaletteScreen : public ::testing::Test {
 protected:
  void SetUp() override { SetScreenBitsPerPixel(8); }
  void TearDown() override { SetScreenBitsPerPixel(32); }
};

TEST_F(PaletteScreen, RealizedColorsAreShownExactly) {
  const TScreenDC owned_screen(GetDC(NullHandle));
  const HDC screen = owned_screen.Get();
  // Made to match the 8-bit screen, so its colors pass through the system palette.
  TDibSurface target(CreateCompatibleBitmap(screen, 2, 1));
  const TColor odd = RGB(10, 20, 30);
  // Before realization the nearest system color stands in.
  EXPECT_NE(SetPixel(target.dc, 0, 0, odd), odd);

  LOGPALETTE lp;
  lp.palNumEntries = 2;
  lp.palPalEntry[0] = {10, 20, 30, 0};
  lp.palPalEntry[1] = {255, 255, 255, 0};  // a static color: needs no entry
  const TOwnedPalette owned(CreatePalette(&lp));
  const HPALETTE p = owned.Get();
  // The palette is selected into the screen surface, not into the target; realizing it there
  // changes what the target can show.
  const HPALETTE old = SelectPalette(screen, p, false);
  EXPECT_EQ(old, HandleCast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
  // The result counts the entries that had to be mapped: (10, 20, 30) needs a place, white is
  // already there, so 1.
  EXPECT_EQ(RealizePalette(screen), 1u);
  EXPECT_EQ(SetPixel(target.dc, 1, 0, odd), odd);
  EXPECT_EQ(target.At(1, 0), odd);
  // Realizing in the background changes nothing.
  SelectPalette(screen, p, true);
  EXPECT_EQ(RealizePalette(screen), 0u);
  // The old palette goes back before the scope ends, because owned is destroyed before
  // owned_screen and would otherwise delete a palette that is still selected.
  SelectPalette(screen, old, false);
}

}  // namespace
}  // namespace host
