// Owners and guards of handles: what they hold goes back on every exit,
// exceptions included.
#include "platform/gdi/owned_handle.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "platform/gdi.h"

namespace host {
namespace {

// Asks the handle table, so a test can check a handle after its owner is gone; a deleted handle
// has object type 0.
bool alive(HGDIOBJ Object) { return GetObjectType(Object) != 0; }

TEST(OwnedHandles, DeleteWhatTheyOwnUnlessItIsReleased) {
  // Plain copies of the handles, declared outside the try block so that they can still be looked
  // up once the owners inside it are destroyed.
  HPALETTE palette = NullHandle;
  HBITMAP bitmap = NullHandle;
  HDC memory = NullHandle, screen = NullHandle;
  try {
    TOwnedPalette owned_palette(CreateHalftonePalette(NullHandle));
    const TOwnedBitmap owned_bitmap(CreateCompatibleBitmap(NullHandle, 1, 1));
    const TOwnedDC owned_memory(CreateCompatibleDC(NullHandle));
    const TScreenDC owned_screen(GetDC(NullHandle));
    palette = owned_palette.Get();
    bitmap = owned_bitmap.Get();
    memory = owned_memory.Get();
    screen = owned_screen.Get();
    // The move leaves the source holding null, so when both owners are unwound the palette is
    // deleted once, by the new owner.
    const TOwnedPalette moved(std::move(owned_palette));
    EXPECT_EQ(owned_palette.Get(), NullHandle);
    EXPECT_EQ(moved.Get(), palette);
    throw std::runtime_error("leaving the scope");
  } catch (const std::runtime_error&) {
  }
  // The handler has run by now, so the destructors of the four kinds of owner have finished:
  // palette, bitmap, memory surface and screen surface must be gone.
  for (const HGDIOBJ gone : {ToObject(palette), ToObject(bitmap), ToObject(memory), ToObject(screen)})
    EXPECT_FALSE(alive(gone));

  TOwnedBitmap owner(CreateCompatibleBitmap(NullHandle, 1, 1));
  const HBITMAP first = owner.Get();
  // Reset deletes the bitmap held so far and takes the new one.
  owner.Reset(CreateCompatibleBitmap(NullHandle, 1, 1));
  EXPECT_FALSE(alive(ToObject(first)));
  // Release gives the handle up without deleting it, so the test must delete it itself, and the
  // owner has nothing left to delete.
  const HBITMAP released = owner.Release();
  EXPECT_EQ(owner.Get(), NullHandle);
  EXPECT_TRUE(DeleteObject(ToObject(released)));  // still alive: the caller's now

  HICON icon_handle = NullHandle;
  {
    const TOwnedBitmap color(CreateCompatibleBitmap(NullHandle, 1, 1));
    const TOwnedBitmap mask(CreateBitmap(1, 1, 1, 1, nullptr));
    ICONINFO info;
    // The structure just carries the two handles; color and mask go on owning their bitmaps and
    // delete them after the icon, which is declared last, has gone.
    info.hbmColor = color.Get();
    info.hbmMask = mask.Get();
    const TOwnedIcon icon(CreateIconIndirect(&info));
    icon_handle = icon.Get();
    ASSERT_TRUE(alive(ToObject(icon_handle)));
  }
  EXPECT_FALSE(alive(ToObject(icon_handle)));
}

TEST(SelectionGuards, PutBackWhatTheSelectionReplacedOnEveryExit) {
  // The owners stand outside the try block and the guards inside it, so the guards end first. The
  // other way round the bitmap's owner would try to delete it while still selected, which the
  // table refuses.
  const TOwnedDC dc(CreateCompatibleDC(NullHandle));
  const TOwnedBitmap bitmap(CreateCompatibleBitmap(NullHandle, 2, 2));
  const TOwnedBrush brush(CreateSolidBrush(clBlack));
  const TOwnedPalette palette(CreateHalftonePalette(NullHandle));
  // Taken before anything is selected, as the values the guards must bring back.
  const HGDIOBJ first_bitmap = GetCurrentObject(dc.Get(), OBJ_BITMAP);
  const HGDIOBJ first_brush = GetCurrentObject(dc.Get(), OBJ_BRUSH);
  try {
    const TObjectSelection bitmap_selection(dc.Get(), bitmap.Get());
    const TObjectSelection brush_selection(dc.Get(), brush.Get());
    const TPaletteSelection palette_selection(dc.Get(), palette.Get(), true);
    EXPECT_TRUE(bitmap_selection.Selected() && brush_selection.Selected() && palette_selection.Selected());
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), ToObject(bitmap.Get()));
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BRUSH), ToObject(brush.Get()));
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PAL), ToObject(palette.Get()));
    EXPECT_FALSE(DeleteObject(ToObject(bitmap.Get())));  // selected
    throw std::runtime_error("leaving the scope");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), first_bitmap);
  EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BRUSH), first_brush);
  EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PAL), GetStockObject(DEFAULT_PALETTE));

  // A selection that fails puts nothing back; a palette of none selects nothing.
  {
    // This number names no object, so the selection fails and the guard has no earlier object to
    // restore.
    const TObjectSelection failed(dc.Get(), HBITMAP{0x7FFFFFF0});
    const TPaletteSelection none(dc.Get(), NullHandle, false);
    EXPECT_FALSE(failed.Selected());
    EXPECT_FALSE(none.Selected());
  }
  EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), first_bitmap);
  EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
}

TEST(SelectionGuards, ABitmapSurfaceLetsGoOfItsBitmapAndGoes) {
  // A plain handle, because the test itself deletes the bitmap to find out whether the surface has
  // let go of it.
  const HBITMAP bitmap = CreateCompatibleBitmap(NullHandle, 2, 2);
  HDC surface = NullHandle;
  {
    const TBitmapDC dc(bitmap);
    surface = dc.Get();
    EXPECT_EQ(GetCurrentObject(surface, OBJ_BITMAP), ToObject(bitmap));
  }
  EXPECT_FALSE(alive(ToObject(surface)));
  EXPECT_TRUE(DeleteObject(ToObject(bitmap)));  // selected nowhere any more
  // The bitmap was deleted on the line above, so the constructor has nothing to select and throws.
  EXPECT_THROW(TBitmapDC{bitmap}, EOutOfResources);
  EXPECT_THROW(CheckHandle<HPALETTE>(NullHandle), EOutOfResources);
}

}  // namespace
}  // namespace host
