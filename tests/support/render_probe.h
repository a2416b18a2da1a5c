// Looking at what rendering and import produce: progress reports, the
// pixels of monochrome masks and of 8-bit bitmaps, and palette entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/graphic.h"

namespace gif_test {

struct TProgressRecord {
  host::TProgressStage stage;
  int percent;
  bool redraw;
  std::string message;
  friend bool operator==(const TProgressRecord&, const TProgressRecord&) = default;
};

// Installs itself as the graphic's progress handler for its lifetime.
// AbortAt, when set, throws EAbort at the first report of that stage.
class TProgressLog {
 public:
  explicit TProgressLog(host::TGraphic& Graphic);
  ~TProgressLog();
  TProgressLog(const TProgressLog&) = delete;
  TProgressLog& operator=(const TProgressLog&) = delete;

  int Count(host::TProgressStage Stage) const;

  std::vector<TProgressRecord> Records;
  bool Abort = false;
  host::TProgressStage AbortAt = host::psRunning;

 private:
  host::TGraphic& FGraphic;
};

// A monochrome bitmap's rows as text: 'X' for a 1 bit, '.' for a 0 bit.
std::vector<std::string> MaskRows(host::HBITMAP Mask);

// The rows of an 8-bit bitmap, one index a pixel.
std::vector<std::vector<uint8_t>> IndexRows(host::TBitmap& Bitmap);

// The entries of a palette as 0x00BBGGRR colors.
std::vector<uint32_t> PaletteColors(host::HPALETTE Palette);

// A new palette of the colors (0x00BBGGRR), owned by the caller.
host::HPALETTE MakePalette(const std::vector<uint32_t>& Colors);

// A new palette of the entries.
host::TOwnedPalette PaletteOf(const std::vector<host::PALETTEENTRY>& Entries);

}  // namespace gif_test
