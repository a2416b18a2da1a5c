/*
 * Records progress reports of a graphic and turns masks, 8-bit bitmaps and palettes into plain
 * vectors that tests can compare. TProgressLog works through a handler it installs on the graphic,
 * and can abort the operation from inside a report. MakePalette and PaletteOf go the other way,
 * from lists to palettes.
 */
#include "support/render_probe.h"

#include "platform/gdi.h"
#include "platform/sysutils.h"

namespace gif_test {

TProgressLog::TProgressLog(host::TGraphic& Graphic) : FGraphic(Graphic) {
  FGraphic.OnProgress = [this](host::TObject*, host::TProgressStage Stage, uint8_t Percent, bool Redraw,
                               const host::TRect&, const std::string& Message) {
    // Recorded before the abort, so the report that triggers it is in Records too.
    Records.push_back({Stage, Percent, Redraw, Message});
    if (Abort && Stage == AbortAt) {
      // Cleared first, so one setting aborts once and later reports pass. The call needs its
      // namespace, as the member Abort hides the function.
      Abort = false;
      host::Abort();
    }
  };
}

// The handler captures this, so it must be gone before the log is. The graphic therefore has to
// outlive the log.
TProgressLog::~TProgressLog() { FGraphic.OnProgress = nullptr; }

int TProgressLog::Count(host::TProgressStage Stage) const {
  int n = 0;
  for (const TProgressRecord& r : Records) n += r.stage == Stage;
  return n;
}

std::vector<std::string> MaskRows(host::HBITMAP Mask) {
  host::BITMAP info;
  // A handle that cannot be described gives no rows.
  if (host::GetObject(host::ToObject(Mask), sizeof(info), &info) == 0) return {};
  const host::TBitmapDC dc(Mask);
  std::vector<std::string> rows;
  for (int32_t y = 0; y < info.bmHeight; ++y) {
    std::string row;
    for (int32_t x = 0; x < info.bmWidth; ++x) row += host::GetPixel(dc.Get(), x, y) == host::clWhite ? 'X' : '.';
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::vector<uint8_t>> IndexRows(host::TBitmap& Bitmap) {
  std::vector<std::vector<uint8_t>> rows;
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
    // Copies just the width, which leaves out padding at the end of a scan line.
    rows.emplace_back(row, row + Bitmap.GetWidth());
  }
  return rows;
}

std::vector<uint32_t> PaletteColors(host::HPALETTE Palette) {
  host::PALETTEENTRY entries[256];
  const uint32_t count = host::GetPaletteEntries(Palette, 0, 256, entries);
  std::vector<uint32_t> colors;
  // Bounded by the returned count and by the array's size.
  for (uint32_t i = 0; i < count && i < 256; ++i)
    colors.push_back(host::RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue));
  return colors;
}

host::HPALETTE MakePalette(const std::vector<uint32_t>& Colors) {
  host::LOGPALETTE palette;
  palette.palNumEntries = uint16_t(Colors.size());
  for (size_t i = 0; i < Colors.size() && i < 256; ++i)
    palette.palPalEntry[i] = {host::GetRValue(Colors[i]), host::GetGValue(Colors[i]), host::GetBValue(Colors[i]), 0};
  return host::CreatePalette(&palette);
}

host::TOwnedPalette PaletteOf(const std::vector<host::PALETTEENTRY>& Entries) {
  host::LOGPALETTE palette;
  palette.palNumEntries = uint16_t(Entries.size());
  std::copy(Entries.begin(), Entries.end(), palette.palPalEntry);
  return host::TOwnedPalette(host::CreatePalette(&palette));
}

}  // namespace gif_test
