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
  if (FScreen != NullHandle)
    if (Bitmap* existing = Get<Bitmap>(FScreen)) return existing;
  auto screen = device_bitmap(FScreenWidth, FScreenHeight, false);
  if (!screen) return nullptr;
  Bitmap* result = screen.get();
  FScreen = AddStock(std::move(screen));
  return result;
}

void Table::DropScreen() {
  if (FScreen != NullHandle) Erase(FScreen);
  FScreen = NullHandle;
}

void Table::ResetSystemPalette() {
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
