/*
 * Makes the palette, brushes and 1x1 bitmap that surfaces start from or share, and returns their
 * handles in a TStockObjects, which new surfaces and GetStockObject later read through the table.
 */
#include "platform/gdi/stock_objects.h"

#include <iterator>

#include "platform/gdi/internal/objects.h"

namespace host {

namespace internal {

TStockObjects add_stock_objects(TObjectTable& Table) {
  TStockObjects stock;
  auto palette = std::make_unique<TPaletteRecord>();
  palette->entries.assign(std::begin(kDefaultColors), std::end(kDefaultColors));
  stock.default_palette = Table.AddStock(std::move(palette));
  // In the order of WHITE_BRUSH (0) to BLACK_BRUSH (4), since GetStockObject indexes the array
  // directly; index 2, GRAY_BRUSH, is 0x808080.
  const TColor brush_colors[5] = {clWhite, 0xC0C0C0, 0x808080, 0x404040, clBlack};
  for (int i = 0; i < 5; ++i) {
    auto brush = std::make_unique<TBrushRecord>();
    brush->color = brush_colors[i];
    stock.brushes[i] = Table.AddStock(std::move(brush));
  }
  auto null_brush = std::make_unique<TBrushRecord>();
  null_brush->style = BS_NULL;
  stock.brushes[NULL_BRUSH] = Table.AddStock(std::move(null_brush));
  auto one = std::make_unique<TBitmapRecord>();
  one->width = one->height = 1;
  one->bpp = 1;
  // One 1-bit pixel still takes a full 32-bit row.
  one->stride = 4;
  one->monochrome = true;
  one->pixels.assign(4, 0);
  stock.default_bitmap = Table.AddStock(std::move(one));
  return stock;
}

}  // namespace internal

HGDIOBJ GetStockObject(int32_t Index) {
  const internal::TStockObjects& stock = internal::table().Stock();
  // Needs the brush indexes to stay contiguous from 0 to 5.
  if (Index >= WHITE_BRUSH && Index <= NULL_BRUSH) return ToObject(stock.brushes[Index]);
  if (Index == DEFAULT_PALETTE) return ToObject(stock.default_palette);
  SetLastError(EINVAL);
  return NullHandle;
}

}  // namespace host
