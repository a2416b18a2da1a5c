/*
 * Holds the program's one object table and the screen bitmap that lives in it. Changing the
 * screen's size or depth erases that bitmap, and the next Screen call makes another under a new
 * handle. Drawing code gets from a surface handle to its record through surface, then to the
 * pixels through target_of.
 */
#include "platform/gdi/internal/objects.h"

#include "platform/gdi/internal/bitmaps.h"

namespace host::internal {

TObjectTable::TObjectTable() {
  // The table passes itself because table() cannot be entered again while its static instance is
  // still being constructed.
  FStock = add_stock_objects(*this);
  ResetSystemPalette();
}

void TObjectTable::SetScreenBits(int32_t Bits) {
  FScreenBits = Bits;
  DropScreen();
  ResetSystemPalette();
}

void TObjectTable::SetScreenSize(int32_t W, int32_t H) {
  FScreenWidth = W;
  FScreenHeight = H;
  DropScreen();
}

TBitmapRecord* TObjectTable::Screen() {
  const std::lock_guard guard(FLock);
  if (FScreen != NullHandle)
    if (TObjectRecord* existing = FindLocked(uint32_t(FScreen)); existing != nullptr && existing->kind == okBitmap)
      return static_cast<TBitmapRecord*>(existing);
  auto screen = device_bitmap(FScreenWidth, FScreenHeight, false);
  if (!screen) return nullptr;
  screen->stock = true;
  TBitmapRecord* result = screen.get();
  FScreen = AddLocked(std::move(screen));
  return result;
}

void TObjectTable::DropScreen() {
  // Erase takes FLock itself, so this must not run with the lock held.
  if (FScreen != NullHandle) Erase(FScreen);
  FScreen = NullHandle;
}

void TObjectTable::ResetSystemPalette() {
  const std::lock_guard guard(FLock);
  FSystemPalette.clear();
  if (FScreenBits == 8) FSystemPalette = halftone_colors();
}

TObjectTable& table() {
  static TObjectTable instance;
  return instance;
}

TSurfaceRecord* surface(HDC Dc) { return table().Get<TSurfaceRecord>(Dc); }

TBitmapRecord* target_of(TSurfaceRecord& Dc) {
  if (Dc.screen) return table().Screen();
  return table().Get<TBitmapRecord>(Dc.bitmap);
}

}  // namespace host::internal
