/*
 * Creates the shared built-in objects once per table and hands out the brushes and the default
 * palette by index. The handles are kept in a StockObjects record, which GetStockObject reads. The
 * 1x1 bitmap has no index there.
 */
#include "platform/gdi/stock_objects.h"

#include <iterator>

#include "platform/gdi/internal/objects.h"

namespace host {

namespace internal {

StockObjects add_stock_objects(Table& table) {
  StockObjects stock;
  auto palette = std::make_unique<Palette>();
  palette->entries.assign(std::begin(kDefaultColors), std::end(kDefaultColors));
  stock.default_palette = table.AddStock(std::move(palette));
  const TColor brush_colors[5] = {clWhite, 0xC0C0C0, 0x808080, 0x404040, clBlack};
  // The colors follow the order of WHITE_BRUSH (0) to BLACK_BRUSH (4), because those constants
  // index stock.brushes directly.
  for (int i = 0; i < 5; ++i) {
    auto brush = std::make_unique<Brush>();
    brush->color = brush_colors[i];
    stock.brushes[i] = table.AddStock(std::move(brush));
  }
  auto null_brush = std::make_unique<Brush>();
  null_brush->style = BS_NULL;
  stock.brushes[NULL_BRUSH] = table.AddStock(std::move(null_brush));
  auto one = std::make_unique<Bitmap>();
  one->width = one->height = 1;
  one->bpp = 1;
  // One pixel needs a single bit, but the row takes 4 bytes, so pixels holds 4.
  one->stride = 4;
  one->monochrome = true;
  one->pixels.assign(4, 0);
  stock.default_bitmap = table.AddStock(std::move(one));
  return stock;
}

}  // namespace internal

HGDIOBJ GetStockObject(int32_t Index) {
  const internal::StockObjects& stock = internal::table().Stock();
  if (Index >= WHITE_BRUSH && Index <= NULL_BRUSH) return ToObject(stock.brushes[Index]);
  if (Index == DEFAULT_PALETTE) return ToObject(stock.default_palette);
  SetLastError(EINVAL);
  return NullHandle;
}

}  // namespace host
