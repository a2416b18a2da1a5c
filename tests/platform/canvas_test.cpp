// Canvases: brushes, fills, copies under the copy mode, drawing graphics and
// change notification.
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "platform/colors.h"

namespace host {
namespace {

// Builds a bitmap of one color by painting through its own canvas, so that the tests start from
// known pixels. Format and size come before the fill, since the fill needs pixels to land on. The
// brush keeps Color afterwards.
std::unique_ptr<TBitmap> filled(int32_t W, int32_t H, TColor Color) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(W, H);
  b->GetCanvas()->GetBrush()->SetColor(Color);
  b->GetCanvas()->FillRect(Rect(0, 0, W, H));
  return b;
}

TEST(Colors, SystemColorsOfTheLightTheme) {
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0u);
  EXPECT_EQ(ColorToRGB(clHighlight), RGB(0, 120, 215));
  // clRed and clNone name no system color, so both come back unchanged.
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(GetSysColor(99), clBlack);
}

TEST(Canvas, FillRectUsesTheBrushAndSystemColors) {
  auto b = filled(3, 3, clRed);
  TCanvas* c = b->GetCanvas();
  EXPECT_EQ(c->GetPixels(2, 2), clRed);
  c->GetBrush()->SetColor(clBtnFace);
  // Right and bottom edges are exclusive: this covers the single pixel (1, 1), and (2, 1) stays
  // red.
  c->FillRect(Rect(1, 1, 2, 2));
  EXPECT_EQ(c->GetPixels(1, 1), ColorToRGB(clBtnFace));
  EXPECT_EQ(c->GetPixels(2, 1), clRed);
  c->GetBrush()->SetStyle(bsClear);
  // A clear brush paints nothing, so the red survives although the brush was last set to
  // clBtnFace.
  c->FillRect(Rect(0, 0, 3, 3));
  EXPECT_EQ(c->GetPixels(0, 0), clRed);
  EXPECT_EQ(c->GetClipRect(), Rect(0, 0, 3, 3));
}

TEST(Canvas, CopyRectStretchesUnderTheCopyMode) {
  auto src = filled(2, 2, clBlue);
  src->GetCanvas()->SetPixels(0, 0, clWhite);
  auto dst = filled(4, 4, clLime);
  TCanvas* c = dst->GetCanvas();
  EXPECT_EQ(c->GetCopyMode(), SRCCOPY);
  // Doubling the size turns each source pixel into a 2 x 2 block: (1, 1) comes from the white
  // source pixel (0, 0), and (3, 3) from the blue (1, 1).
  c->CopyRect(Rect(0, 0, 4, 4), src->GetCanvas(), Rect(0, 0, 2, 2));
  EXPECT_EQ(c->GetPixels(1, 1), clWhite);
  EXPECT_EQ(c->GetPixels(3, 3), clBlue);

  c->SetCopyMode(SRCINVERT);
  // The stretched copy left this whole corner white, so each pixel becomes white XOR its source
  // pixel.
  c->CopyRect(Rect(0, 0, 2, 2), src->GetCanvas(), Rect(0, 0, 2, 2));
  EXPECT_EQ(c->GetPixels(0, 0), clBlack);           // white ^ white
  EXPECT_EQ(c->GetPixels(1, 1), clWhite ^ clBlue);  // white ^ blue
  c->SetCopyMode(PATCOPY);
  c->GetBrush()->SetColor(clYellow);
  // PATCOPY takes the brush and ignores the source: the result is yellow although the source pixel
  // is white.
  c->CopyRect(Rect(0, 0, 1, 1), src->GetCanvas(), Rect(0, 0, 1, 1));
  EXPECT_EQ(c->GetPixels(0, 0), clYellow);
}

TEST(Canvas, DrawAndStretchDrawGraphics) {
  auto src = filled(2, 1, clRed);
  auto dst = filled(4, 2, clBlack);
  TCanvas* c = dst->GetCanvas();
  // The 2 x 1 source covers x = 1 and 2 of row 1, so both ends of that row stay black.
  c->Draw(1, 1, src.get());
  EXPECT_EQ(c->GetPixels(0, 1), clBlack);
  EXPECT_EQ(c->GetPixels(2, 1), clRed);
  EXPECT_EQ(c->GetPixels(3, 1), clBlack);
  c->StretchDraw(Rect(0, 0, 4, 2), src.get());
  EXPECT_EQ(c->GetPixels(3, 1), clRed);
  c->StretchDraw(Rect(0, 0, 4, 2), nullptr);  // nothing
  c->Draw(0, 0, nullptr);
  EXPECT_EQ(c->GetPixels(3, 1), clRed);
}

TEST(Canvas, ChangesAreNotified) {
  auto b = filled(2, 2, clRed);
  TCanvas* c = b->GetCanvas();
  int changing = 0, changed = 0;
  // The handlers are set after filled() has painted, so its own fill is not counted. The fill and
  // the pixel write below raise one pair of events each.
  c->OnChanging = [&](TObject* S) {
    EXPECT_EQ(S, c);
    ++changing;
  };
  c->OnChange = [&](TObject* S) {
    EXPECT_EQ(S, c);
    ++changed;
  };
  c->FillRect(Rect(0, 0, 1, 1));
  c->SetPixels(1, 1, clBlue);
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 2);
}

TEST(Canvas, APlainCanvasBorrowsItsContext) {
  TCanvas none;
  EXPECT_THROW(none.GetHandle(), EInvalidGraphicOperation);
  const TScreenDC screen(GetDC(NullHandle));
  {
    // The inner scope destroys the canvas before the pixel is read again through the context.
    TCanvas c(screen.Get());
    EXPECT_EQ(c.GetHandle(), screen.Get());
    c.GetBrush()->SetColor(clAqua);
    c.FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(c.GetPixels(1, 1), clAqua);
  }
  EXPECT_EQ(GetPixel(screen.Get(), 1, 1), clAqua);  // the context outlives the canvas
}

}  // namespace
}  // namespace host
