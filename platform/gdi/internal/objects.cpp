/*
 * Holds the process-wide handle table and the screen bitmap that lives in it. A change of screen
 * size or depth erases that bitmap, and the next Screen call makes a new one from the current
 * settings. surface and target_of resolve handles to records through the same table.
 */
#include "platform/gdi/internal/objects.h"

#include "platform/gdi/internal/bitmaps.h"

namespace host::internal {

Table::Table() {
  FStock = add_stock_objects(*this);
  ResetSystemPalette();
}

void Table::SetScreenBits(int32_t bits) {
  FScreenBits = bits;
  DropScreen();
  ResetSystemPalette();
}

void Table::SetScreenSize(int32_t w, int32_t h) {
  FScreenWidth = w;
  FScreenHeight = h;
  DropScreen();
}

Bitmap* Table::Screen() {
  // FLock is not recursive, so the code below uses find_locked and add_locked; Find or Add would
  // lock it a second time.
  const std::lock_guard guard(FLock);
  if (FScreen != NullHandle)
    if (Object* existing = find_locked(uint32_t(FScreen)); existing != nullptr && existing->kind == Kind::Bitmap)
      return static_cast<Bitmap*>(existing);
  auto screen = device_bitmap(FScreenWidth, FScreenHeight, false);
  if (!screen) return nullptr;
  screen->stock = true;
  Bitmap* result = screen.get();
  FScreen = add_locked(std::move(screen));
  return result;
}

void Table::DropScreen() {
  if (FScreen != NullHandle) Erase(FScreen);
  FScreen = NullHandle;
}

void Table::ResetSystemPalette() {
  const std::lock_guard guard(FLock);
  FSystemPalette.clear();
  if (FScreenBits == 8) FSystemPalette = halftone_colors();
}

Table& table() {
  static Table instance;
  return instance;
}

Surface* surface(HDC dc) { return table().Get<Surface>(dc); }

Bitmap* target_of(Surface& dc) {
  if (dc.screen) return table().Screen();
  return table().Get<Bitmap>(dc.bitmap);
}

}  // namespace host::internal
