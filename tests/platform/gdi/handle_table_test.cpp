// The handle table: one type per kind of handle, selection returns what it
// replaced, selected bitmaps are not deleted, stock objects survive deletion.
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace host {
namespace {

// A handle of one kind does not pass for another, nor does a number.
static_assert(!std::is_convertible_v<HBITMAP, HPALETTE>);
static_assert(!std::is_convertible_v<HPALETTE, HBITMAP>);
static_assert(!std::is_convertible_v<HDC, HBITMAP>);
static_assert(!std::is_convertible_v<HBITMAP, HGDIOBJ>);
static_assert(!std::is_convertible_v<HGDIOBJ, HBITMAP>);
static_assert(!std::is_convertible_v<uint32_t, HBITMAP>);
static_assert(!std::is_invocable_v<decltype(&SelectPalette), HDC, HBITMAP, bool>);

TEST(Handles, TheGenericHandleConvertsBackOnlyToItsOwnKind) {
  const HBITMAP bitmap = CreateCompatibleBitmap(NullHandle, 1, 1);
  const HGDIOBJ object = ToObject(bitmap);
  EXPECT_EQ(GetObjectType(object), OBJ_BITMAP);
  EXPECT_EQ(HandleCast<HBITMAP>(object), bitmap);
  EXPECT_EQ(HandleCast<HPALETTE>(object), NullHandle);
  EXPECT_EQ(HandleCast<HBRUSH>(object), NullHandle);
  EXPECT_TRUE(DeleteObject(object));
  EXPECT_EQ(HandleCast<HBITMAP>(object), NullHandle);  // gone

  EXPECT_NE(HandleCast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), NullHandle);
  EXPECT_NE(HandleCast<HBRUSH>(GetStockObject(NULL_BRUSH)), NullHandle);
  EXPECT_EQ(HandleCast<HBITMAP>(NullHandle), NullHandle);
  // Both kinds of surface are surfaces.
  const HDC screen = GetDC(NullHandle), memory = CreateCompatibleDC(NullHandle);
  EXPECT_EQ(HandleCast<HDC>(ToObject(screen)), screen);
  EXPECT_EQ(HandleCast<HDC>(ToObject(memory)), memory);
  EXPECT_EQ(ReleaseDC(NullHandle, screen), 1);
  EXPECT_TRUE(DeleteDC(memory));
}

TEST(Handles, SelectReturnsWhatItReplacedAndSelectedBitmapsStay) {
  const HDC dc = CreateCompatibleDC(NullHandle);
  const HBITMAP a = CreateCompatibleBitmap(NullHandle, 2, 2);
  const HBITMAP b = CreateCompatibleBitmap(NullHandle, 2, 2);
  const HGDIOBJ original = SelectObject(dc, ToObject(a));
  ASSERT_NE(original, NullHandle);
  EXPECT_EQ(HandleCast<HBITMAP>(SelectObject(dc, ToObject(b))), a);
  EXPECT_FALSE(DeleteObject(ToObject(b)));
  EXPECT_EQ(HandleCast<HBITMAP>(SelectObject(dc, original)), b);
  EXPECT_TRUE(DeleteObject(ToObject(b)));
  EXPECT_TRUE(DeleteObject(ToObject(a)));
  EXPECT_FALSE(DeleteObject(ToObject(a)));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(SelectObject(dc, ToObject(a)), NullHandle);
  // The stock palette survives deletion.
  EXPECT_TRUE(DeleteObject(GetStockObject(DEFAULT_PALETTE)));
  EXPECT_EQ(GetPaletteEntries(HandleCast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 0, nullptr), 20u);
}

}  // namespace
}  // namespace host
