// Icons: building from bitmaps, drawing through the mask, copies and .ico
// streams.
#include "platform/icon.h"

#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/colors.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace host {
namespace {

// A 3 x 2 icon: red, green, blue on the top row, the bottom row transparent
// except its middle pixel (white).
std::unique_ptr<TIcon> sample() {
  // Both bitmaps are local and are destroyed on return, while the icon stays usable, so callers
  // need not keep them.
  TBitmap color, mask;
  color.SetPixelFormat(pf24bit);
  color.SetSize(3, 2);
  mask.SetPixelFormat(pf1bit);
  mask.SetSize(3, 2);
  TCanvas* c = color.GetCanvas();
  c->SetPixels(0, 0, clRed);
  c->SetPixels(1, 0, clLime);
  c->SetPixels(2, 0, clBlue);
  c->SetPixels(1, 1, clWhite);
  // White in the mask is a 1 bit and means transparent; the four pixels not set here stay black,
  // so the icon covers them.
  mask.GetCanvas()->SetPixels(0, 1, clWhite);
  mask.GetCanvas()->SetPixels(2, 1, clWhite);
  auto icon = std::make_unique<TIcon>();
  icon->AssignBitmaps(color, mask);
  return icon;
}

// Has the size of the sample icon, so that drawing the icon at (0, 0) covers it exactly and the
// uncovered color can be checked at the transparent pixels.
std::unique_ptr<TBitmap> background(TColor Color) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(3, 2);
  b->GetCanvas()->GetBrush()->SetColor(Color);
  b->GetCanvas()->FillRect(Rect(0, 0, 3, 2));
  return b;
}

// Back is the color expected at (0, 1) and (2, 1), where the mask lets the background through; the
// other four pixels must have the icon's own colors.
void expect_sample(TCanvas* C, TColor Back) {
  EXPECT_EQ(C->GetPixels(0, 0), clRed);
  EXPECT_EQ(C->GetPixels(1, 0), clLime);
  EXPECT_EQ(C->GetPixels(2, 0), clBlue);
  EXPECT_EQ(C->GetPixels(0, 1), Back);
  EXPECT_EQ(C->GetPixels(1, 1), clWhite);
  EXPECT_EQ(C->GetPixels(2, 1), Back);
}

TEST(Icon, BuiltFromBitmapsAndDrawnThroughItsMask) {
  auto icon = sample();
  EXPECT_EQ(icon->GetWidth(), 3);
  EXPECT_EQ(icon->GetHeight(), 2);
  EXPECT_TRUE(icon->GetTransparent());
  auto dst = background(clYellow);
  dst->GetCanvas()->Draw(0, 0, icon.get());
  expect_sample(dst->GetCanvas(), clYellow);

  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(icon->GetHandle(), &info));
  TBitmap mask;
  // The mask from GetIconInfo belongs to the caller; handing it to a bitmap lets its pixels be
  // read through a canvas.
  mask.SetBitmapHandle(info.hbmMask);
  EXPECT_EQ(mask.GetCanvas()->GetPixels(0, 1), clWhite);
  EXPECT_EQ(mask.GetCanvas()->GetPixels(1, 1), clBlack);
  // An icon's size is fixed by its image, so setting the width throws instead of stretching it.
  EXPECT_THROW(icon->SetWidth(4), EInvalidGraphicOperation);
}

TEST(Icon, CopiesAndBitmapConversion) {
  auto icon = sample();
  TIcon copy;
  copy.Assign(icon.get());
  // The copy has a handle of its own, yet must draw the same pixels with the same mask.
  EXPECT_NE(copy.GetHandle(), icon->GetHandle());
  auto dst = background(clGray);
  dst->GetCanvas()->Draw(0, 0, &copy);
  expect_sample(dst->GetCanvas(), clGray);

  TBitmap bitmap;
  // A bitmap keeps no mask here, so the two transparent pixels end up black.
  bitmap.Assign(icon.get());  // drawn over black
  EXPECT_EQ(bitmap.GetPixelFormat(), pf24bit);
  expect_sample(bitmap.GetCanvas(), clBlack);

  copy.Assign(nullptr);
  EXPECT_TRUE(copy.GetEmpty());
  TBitmap other;
  other.SetSize(2, 2);
  // The color bitmap is 3 x 2 and the mask 2 x 2; images of different sizes are refused.
  EXPECT_THROW(copy.AssignBitmaps(*dst, other), EInvalidGraphic);
}

TEST(Icon, IcoStreamRoundTripAndBrokenStreams) {
  auto icon = sample();
  TMemoryStream stream;
  icon->SaveToStream(stream);
  // Saving leaves the position at the end, so without going back to 0 the load would find nothing
  // to read.
  stream.SetPosition(0);
  TIcon back;
  back.LoadFromStream(stream);
  EXPECT_EQ(back.GetWidth(), 3);
  auto dst = background(clTeal);
  dst->GetCanvas()->Draw(0, 0, &back);
  expect_sample(dst->GetCanvas(), clTeal);

  std::vector<uint8_t> bytes = stream.Bytes();
  // The cuts fall in different parts: nothing at all, inside the 6-byte header, inside the 16-byte
  // directory entry that ends at 22, and inside the image data.
  for (size_t cut : {size_t(0), size_t(5), size_t(21), bytes.size() - 30}) {
    SCOPED_TRACE(cut);
    TMemoryStream s(std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(cut)));
    TIcon broken;
    EXPECT_THROW(broken.LoadFromStream(s), EInvalidGraphic);
  }
  auto png = bytes;
  // With one directory entry the image starts at 6 + 16 = 22. Writing the start of a PNG signature
  // there makes it a compressed image, which the loader rejects.
  png[22] = 0x89;
  png[23] = 'P';
  png[24] = 'N';
  png[25] = 'G';
  TMemoryStream s(png);
  EXPECT_THROW(back.LoadFromStream(s), EInvalidGraphic);
  EXPECT_EQ(back.GetWidth(), 3);  // unchanged
}

TEST(Icon, IcoFilesOpenInAnotherProgram) {
  if (!gif_test::HavePillow()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  const char* python = gif_test::kPillowPython;
  gif_test::TTempFolder folder;
  const std::string path = folder.File("sample.ico");
  sample()->SaveToFile(path);
  // The script prints the size, the color at (0, 0) and the alpha at (0, 1). Red must come out
  // opaque, and the pixel masked as transparent must have alpha 0.
  const auto r =
      gif_test::RunProgram(python, {"-c",
                                    "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGBA')\n"
                                    "print(im.size, im.getpixel((0, 0)), im.getpixel((0, 1))[3])",
                                    path});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "(3, 2) (255, 0, 0, 255) 0\n");
}

}  // namespace
}  // namespace host
