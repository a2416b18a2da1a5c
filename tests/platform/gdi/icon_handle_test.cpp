// Icon handles: their own bitmaps and drawing through the mask.
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include "support/gdi_surface.h"

namespace host {
namespace {

using gif_test::MonoBitmap;
using gif_test::TDibSurface;

TEST(Icons, InfoGivesTheIconsOwnBitmapsAndDrawingMasks) {
  TDibSurface color(2, 1, 32);
  SetPixel(color.dc, 0, 0, 0x0000FF);
  SetPixel(color.dc, 1, 0, clBlack);
  // A 0 in the mask lets the icon's color through, and a 1 keeps what is already on the
  // destination.
  const HBITMAP mask = MonoBitmap({"01"});
  ICONINFO info;
  info.hbmMask = mask;
  info.hbmColor = color.bitmap;
  const HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, NullHandle);
  // Deleting the source mask at once shows that the icon works from a copy of its own.
  DeleteObject(ToObject(mask));

  ICONINFO got;
  ASSERT_TRUE(GetIconInfo(icon, &got));
  EXPECT_NE(got.hbmMask, mask);
  EXPECT_FALSE(DeleteObject(ToObject(got.hbmMask)));  // still the icon's
  BITMAP bm;
  ASSERT_EQ(GetObject(ToObject(got.hbmMask), sizeof bm, &bm), int32_t(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(bm.bmWidth, 2);

  TDibSurface dst(2, 1, 32);
  dst.Fill(0x00FF00);
  ASSERT_TRUE(DrawIcon(dst.dc, 0, 0, icon));
  EXPECT_EQ(dst.At(0, 0), 0x0000FFu);
  // The icon's pixel here is black under a mask bit of 1, so the green background survives.
  EXPECT_EQ(dst.At(1, 0), 0x00FF00u);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(GetIconInfo(icon, &got));
}

}  // namespace
}  // namespace host
