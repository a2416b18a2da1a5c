// The host bitmap: formats and their conversion, rows, palettes,
// transparency, copies and handles.
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/canvas.h"
#include "platform/colors.h"
#include "support/bmp_fixture.h"
#include "support/render_probe.h"

namespace host {
namespace {

using gif_test::Bmp;
using gif_test::Entries;
using gif_test::Load;
using gif_test::MakePalette;
using gif_test::Pattern;
using gif_test::Put32;
using gif_test::Rows;

TEST(Bitmap, CreatedEmptyAndSizedAsADeviceBitmap) {
  TBitmap b;
  EXPECT_TRUE(b.GetEmpty());
  EXPECT_EQ(b.GetWidth(), 0);
  EXPECT_EQ(b.GetHandle(), NullHandle);
  EXPECT_EQ(b.GetPixelFormat(), pfDevice);
  EXPECT_EQ(b.GetPalette(), NullHandle);
  b.SetWidth(3);
  // A width of 3 with a height of 0 still holds no pixels, so the bitmap counts as empty until
  // both sides are nonzero.
  EXPECT_TRUE(b.GetEmpty());
  b.SetHeight(2);
  ASSERT_FALSE(b.GetEmpty());
  EXPECT_EQ(b.GetHandleType(), bmDDB);
  EXPECT_EQ(b.GetPixelFormat(), pfDevice);
  EXPECT_EQ(b.GetCanvas()->GetClipRect(), Rect(0, 0, 3, 2));
}

TEST(Bitmap, ResizingKeepsTheTopLeftPixels) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(2, 2);
  b.GetCanvas()->SetPixels(1, 1, clRed);
  b.SetSize(3, 3);
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 1), clRed);
  // The pixel gained by growing from 2 x 2 to 3 x 3 reads black, while (1, 1) keeps its red.
  EXPECT_EQ(b.GetCanvas()->GetPixels(2, 2), clBlack);
  EXPECT_EQ(b.GetPixelFormat(), pf24bit);
  // A zero width drops the pixels but not the chosen format, which still reads pf24bit once a
  // width is set again.
  b.SetSize(0, 3);
  EXPECT_TRUE(b.GetEmpty());
  b.SetWidth(1);
  EXPECT_EQ(b.GetPixelFormat(), pf24bit);

  // Every kind of bitmap keeps its kind: monochrome device bitmaps and
  // sections with masks of their own.
  TBitmap mono;
  mono.SetHandle(CreateBitmap(2, 2, 1, 1, nullptr));
  mono.SetSize(5, 1);
  EXPECT_TRUE(mono.GetMonochrome());
  std::vector<uint8_t> masks;
  // The masks come in the order red, green, blue. Red sits in the lowest byte here, so the pixel
  // bytes 7F 00 00 00 read as red 0x7F.
  Put32(masks, 0x0000FF);
  Put32(masks, 0x00FF00);
  Put32(masks, 0xFF0000);
  TBitmap custom;
  Load(custom, Bmp(1, 1, 32, BI_BITFIELDS, masks, {0x7F, 0, 0, 0}));
  custom.SetSize(2, 2);
  EXPECT_EQ(custom.GetPixelFormat(), pfCustom);
  EXPECT_EQ(custom.GetCanvas()->GetPixels(0, 0), RGB(0x7F, 0, 0));
  // Going through an empty size loses the custom masks: the next pixels come up as plain pf32bit,
  // unlike the direct resize above.
  custom.SetSize(0, 0);
  custom.SetSize(1, 1);
  EXPECT_EQ(custom.GetPixelFormat(), pf32bit);
}

TEST(Bitmap, ScanLineZeroIsTheTopRow) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(2, 3);
  auto* top = static_cast<uint8_t*>(b.ScanLine(0));
  top[0] = 0x30;  // blue
  top[1] = 0x20;  // green
  top[2] = 0x10;  // red
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), RGB(0x10, 0x20, 0x30));
  // Two pixels of 3 bytes take 6 bytes, padded to 8. The positive difference also shows that lower
  // rows lie at higher addresses.
  EXPECT_EQ(static_cast<uint8_t*>(b.ScanLine(1)) - top, 8);  // rows padded to 4 bytes
  EXPECT_THROW(b.ScanLine(3), EInvalidGraphicOperation);
  EXPECT_THROW(b.ScanLine(-1), EInvalidGraphicOperation);

  // A device bitmap becomes a section of the same depth.
  TBitmap device;
  device.SetSize(1, 1);
  device.GetCanvas()->SetPixels(0, 0, RGB(1, 2, 3));
  // Asking for a row is what converts the bitmap, even when the row is only read: pixel access
  // needs a section, which a device bitmap is not. Bytes run blue, green, red, so RGB(1, 2, 3)
  // gives px[0] = 3 and px[2] = 1.
  const auto* px = static_cast<const uint8_t*>(device.ScanLine(0));
  EXPECT_EQ(device.GetHandleType(), bmDIB);
  EXPECT_EQ(device.GetPixelFormat(), pf32bit);
  EXPECT_EQ(px[0], 3);
  EXPECT_EQ(px[2], 1);
}

TEST(Bitmap, PixelFormatConversionKeepsColorsOrTakesTheNearest) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(3, 1);
  b.GetCanvas()->SetPixels(0, 0, RGB(255, 0, 0));
  b.GetCanvas()->SetPixels(1, 0, RGB(0, 0, 250));
  b.GetCanvas()->SetPixels(2, 0, RGB(52, 101, 150));

  // Each color moves to its closest table entry: 250 goes to 255, and 52, 101, 150 go to 51, 102,
  // 153.
  b.SetPixelFormat(pf8bit);  // the halftone colors
  EXPECT_EQ(b.GetPixelFormat(), pf8bit);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), RGB(0, 0, 255));
  EXPECT_EQ(b.GetCanvas()->GetPixels(2, 0), RGB(51, 102, 153));
  EXPECT_EQ(Entries(b.GetPalette()).size(), 256u);

  // Widening does not bring the first colors back. The third pixel stays at the 51, 102, 153 it
  // was rounded to.
  b.SetPixelFormat(pf32bit);
  EXPECT_EQ(b.GetCanvas()->GetPixels(2, 0), RGB(51, 102, 153));
  b.SetPixelFormat(pf15bit);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), RGB(255, 0, 0));
  // Pure red differs from black in one channel and from white in two, so black is the nearer of
  // the two colors.
  b.SetPixelFormat(pf1bit);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clBlack);
  // pfCustom only describes masks a bitmap already has. It names no layout to convert to, so
  // asking for it throws.
  EXPECT_THROW(b.SetPixelFormat(pfCustom), EInvalidGraphic);
}

TEST(Bitmap, MoreBitsKeepTheIndicesAndColorTable) {
  TBitmap b;
  // The palette is set before there is a format or a size, and has to survive both calls to color
  // the pixels below.
  b.SetPalette(MakePalette({clRed, clLime, clBlue}));
  b.SetPixelFormat(pf4bit);
  b.SetSize(3, 1);
  // In 4-bit rows the high nibble is the left pixel: 0x21 holds index 2 and then index 1, and the
  // next byte gives index 0 for the third pixel.
  static_cast<uint8_t*>(b.ScanLine(0))[0] = 0x21;
  static_cast<uint8_t*>(b.ScanLine(0))[1] = 0x00;
  // The indices are carried over as they are instead of being matched by color, so index 2 still
  // picks the third entry, blue.
  b.SetPixelFormat(pf8bit);
  const auto* row = static_cast<const uint8_t*>(b.ScanLine(0));
  EXPECT_EQ(row[0], 2);
  EXPECT_EQ(row[1], 1);
  EXPECT_EQ(row[2], 0);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clBlue);
}

TEST(Bitmap, PaletteSetTakesOwnershipAndRecolorsIndexedPixels) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(2, 1);
  // Only an index is written here. The color of this pixel is decided by the palette set
  // afterwards, as is that of pixel 0, whose index is 0.
  static_cast<uint8_t*>(b.ScanLine(0))[1] = 1;
  const HPALETTE p = MakePalette({clWhite, clRed});
  b.SetPalette(p);
  // The very handle passed in comes back: the bitmap owns p from here on, and the caller must not
  // delete it.
  EXPECT_EQ(b.GetPalette(), p);
  EXPECT_TRUE(b.GetPaletteModified());
  EXPECT_EQ(static_cast<const uint8_t*>(b.ScanLine(0))[1], 1);
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), clRed);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clWhite);

  TBitmap rgb;
  rgb.SetPixelFormat(pf24bit);
  rgb.SetSize(1, 1);
  rgb.SetPalette(MakePalette({clRed}));  // kept, but the pixels are RGB
  EXPECT_NE(rgb.GetPalette(), NullHandle);
  // Releasing reverses the ownership. The bitmap forgets the palette, and the caller has to delete
  // it.
  const HPALETTE released = rgb.ReleasePalette();
  EXPECT_EQ(rgb.GetPalette(), NullHandle);
  EXPECT_TRUE(DeleteObject(ToObject(released)));
}

TEST(Bitmap, TransparentColorIsTheBottomLeftPixelUnlessSet) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(2, 2);
  // With a height of 2, the bottom-left pixel is (0, 1).
  b.GetCanvas()->SetPixels(0, 1, clLime);
  EXPECT_EQ(b.GetTransparentMode(), tmAuto);
  EXPECT_EQ(b.GetTransparentColor(), clLime);
  // Setting a color switches the mode to fixed by itself, and a system color is read back as the
  // RGB value it stands for.
  b.SetTransparentColor(clBtnFace);
  EXPECT_EQ(b.GetTransparentMode(), tmFixed);
  EXPECT_EQ(b.GetTransparentColor(), ColorToRGB(clBtnFace));
  // In automatic mode the fixed color no longer counts, and the corner pixel is read again.
  b.SetTransparentMode(tmAuto);
  EXPECT_EQ(b.GetTransparentColor(), clLime);
}

TEST(Bitmap, MaskAndTransparentDrawing) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(2, 2);
  b.GetCanvas()->SetPixels(0, 0, clRed);
  b.GetCanvas()->SetPixels(1, 0, clBlue);
  b.GetCanvas()->SetPixels(0, 1, clBlue);  // bottom-left: the transparent color
  b.GetCanvas()->SetPixels(1, 1, clRed);
  const HBITMAP mask = b.GetMaskHandle();
  ASSERT_NE(mask, NullHandle);
  BITMAP bm;
  GetObject(ToObject(mask), sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);

  TBitmap dst;
  dst.SetPixelFormat(pf32bit);
  dst.SetSize(4, 4);
  dst.GetCanvas()->GetBrush()->SetColor(clLime);
  dst.GetCanvas()->FillRect(Rect(0, 0, 4, 4));
  // From here on drawing leaves out the blue pixels, so the lime below shows through at (1, 0) and
  // (0, 1). The pixel at (2, 0) stays lime because it lies outside the 2 x 2 source.
  b.SetTransparent(true);
  dst.GetCanvas()->Draw(0, 0, &b);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(0, 0), clRed);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(1, 0), clLime);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(0, 1), clLime);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(2, 0), clLime);

  // Each source pixel covers 2 x 2 pixels: (1, 1) comes from the red (0, 0), (3, 3) from the red
  // (1, 1), and (3, 1) falls on the blue (1, 0), which is skipped.
  dst.GetCanvas()->StretchDraw(Rect(0, 0, 4, 4), &b);  // doubled
  EXPECT_EQ(dst.GetCanvas()->GetPixels(1, 1), clRed);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(3, 1), clLime);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(3, 3), clRed);

  b.SetTransparent(false);
  // Drawn at (2, 2), the blue corner (0, 1) lands on (2, 3), and is now copied like any other
  // pixel.
  dst.GetCanvas()->Draw(2, 2, &b);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(2, 3), clBlue);
}

TEST(Bitmap, AssignIsAFullCopy) {
  auto a = Pattern(pf8bit, 3, 2);
  a->SetTransparentColor(clRed);
  a->SetTransparent(true);
  TBitmap b;
  b.Assign(a.get());
  EXPECT_NE(b.GetHandle(), a->GetHandle());
  EXPECT_EQ(Rows(b), Rows(*a));
  EXPECT_EQ(b.GetPixelFormat(), pf8bit);
  EXPECT_TRUE(b.GetTransparent());
  EXPECT_EQ(b.GetTransparentColor(), clRed);
  // XOR with 0xFF changes the byte whatever its value was, so equal rows afterwards would mean
  // shared pixels.
  static_cast<uint8_t*>(b.ScanLine(0))[0] ^= 0xFF;
  EXPECT_NE(Rows(b), Rows(*a));

  TBitmap device;
  device.SetSize(2, 1);
  device.GetCanvas()->SetPixels(1, 0, clAqua);
  TBitmap copy;
  copy.Assign(&device);
  EXPECT_EQ(copy.GetHandleType(), bmDDB);
  EXPECT_EQ(copy.GetCanvas()->GetPixels(1, 0), clAqua);

  // Assigning null is a valid way to clear a bitmap, whereas an object that is not a graphic is
  // refused with EConvertError.
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.GetEmpty());
  TStringList not_a_graphic;
  EXPECT_THROW(copy.Assign(&not_a_graphic), EConvertError);
}

TEST(Bitmap, ChangesAreReported) {
  TBitmap b;
  int changes = 0;
  b.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &b);
    ++changes;
  };
  b.SetPixelFormat(pf24bit);
  b.SetSize(2, 2);
  // How many reports the setup gives is left open. Only the single drawing call that follows must
  // add exactly one.
  const int after_size = changes;
  EXPECT_GT(after_size, 0);
  b.GetCanvas()->FillRect(Rect(0, 0, 1, 1));
  EXPECT_EQ(changes, after_size + 1);
  EXPECT_TRUE(b.GetModified());
}

TEST(Bitmap, HandlesTakenBorrowedAndReleased) {
  const HBITMAP foreign = CreateCompatibleBitmap(NullHandle, 3, 2);
  {
    TBitmap b;
    // SetBitmapHandle borrows the handle while SetHandle, used further down, takes it over. The
    // bitmap therefore may draw into this one but must not delete it.
    b.SetBitmapHandle(foreign);
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_EQ(b.GetHandle(), foreign);
    b.GetCanvas()->SetPixels(0, 0, clRed);  // draws into the borrowed bitmap
    TBitmap copy;
    copy.Assign(&b);
    EXPECT_EQ(copy.GetCanvas()->GetPixels(0, 0), clRed);
    b.SetPixelFormat(pf8bit);  // moves to a handle of its own
    EXPECT_NE(b.GetHandle(), foreign);
  }
  BITMAP bm;
  EXPECT_NE(GetObject(ToObject(foreign), sizeof bm, &bm), 0);  // still alive

  {
    TBitmap b;
    b.SetHandle(foreign);
    // Releasing gives up both the pixels and the duty to delete them, so the handle survives the
    // end of this block.
    EXPECT_EQ(b.ReleaseHandle(), foreign);
    EXPECT_TRUE(b.GetEmpty());
  }
  EXPECT_NE(GetObject(ToObject(foreign), sizeof bm, &bm), 0);
  {
    TBitmap b;
    b.SetHandle(foreign);
  }
  EXPECT_EQ(GetObject(ToObject(foreign), sizeof bm, &bm), 0);  // owned and deleted
  TBitmap b;
  // A handle value that names no bitmap is refused at once instead of failing at a later use.
  EXPECT_THROW(b.SetHandle(HBITMAP{0x7FFFFFF0}), EInvalidGraphic);
}

TEST(Bitmap, MonochromeDeviceBitmapsReadAsOneBit) {
  // The highest bit is the left pixel: 0x40 is 01 in its top two bits, so pixel 0 is black and
  // pixel 1 white. CreateBitmap expects rows padded to 16 bits, hence the second byte.
  const uint8_t bits[] = {0x40, 0};
  TBitmap b;
  b.SetHandle(CreateBitmap(2, 1, 1, 1, bits));
  EXPECT_TRUE(b.GetMonochrome());
  EXPECT_EQ(b.GetPixelFormat(), pf1bit);
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), clWhite);
  b.SetPixelFormat(pf8bit);  // black and white stay 0 and 1
  const auto* row = static_cast<const uint8_t*>(b.ScanLine(0));
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[1], 1);
}

}  // namespace
}  // namespace host
