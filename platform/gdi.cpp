/*
 * Carries out GDI drawing calls in plain memory, with no window system behind them. Surfaces,
 * bitmaps, palettes, brushes and icons live in one process-wide handle table, and a public call
 * turns its handles into objects there, reporting most failures through SetLastError and a zero,
 * false or invalid-color result. Raster calls collect their arguments in a Blit, which clips the
 * rectangles, converts source pixels to the destination's format and applies the raster code row
 * by row. The table also holds the screen's depth, size, pixels and system palette, so changing
 * the depth affects screen surfaces and device bitmaps made afterwards. There is no locking around
 * this shared state.
 */
#include "platform/gdi.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace host {

namespace {

// --- Objects of the handle table ----------------------------------------------

enum class Kind : uint8_t { Surface, Bitmap, Palette, Brush, Icon };

// Base of what the handle table owns. The kind tag is what lets Table::Get cast down without RTTI,
// so a derived type has to pass the tag that matches it.
struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  // Stock objects are shared by all callers: DeleteObject reports success on them but leaves them
  // in the table, and the selection count of a stock bitmap is not kept.
  bool stock = false;
};

// Bitmaps store their rows top-down, each padded to 4 bytes.
struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  int32_t width = 0;
  int32_t height = 0;
  int32_t bpp = 0;
  int32_t stride = 0;
  bool dib = false;           // a DIB section (else a device bitmap)
  bool monochrome = false;    // 1-bit device bitmap: no colors of its own
  bool system_colors = false; // indexed device bitmap: colors of the system palette
  uint32_t compression = BI_RGB;
  uint32_t masks[3] = {};     // red, green, blue of 16- and 32-bit pixels
  std::vector<RGBQUAD> colors;  // color table of an indexed DIB section
  std::vector<uint8_t> pixels;
  int32_t selections = 0;  // surfaces it is selected into
  HICON owner = 0;  // the icon this bitmap belongs to

  // Address of row y, counted from the top. The index is not checked, so callers clip first.
  uint8_t* row(int32_t y) { return pixels.data() + size_t(y) * size_t(stride); }
  const uint8_t* row(int32_t y) const { return pixels.data() + size_t(y) * size_t(stride); }
  // At 8 bits or fewer a pixel value is an index into colors_of; above that it holds the color
  // itself, split up by masks.
  bool indexed() const { return bpp <= 8; }
};

struct Palette : Object {
  Palette() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

// The color has no effect with BS_NULL: FillRect then draws nothing, and a blit takes 0 as its
// pattern value.
struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  uint32_t style = BS_SOLID;
  TColor color = 0;
};

// The drawing state behind an HDC. A screen surface leaves bitmap at 0 and finds its pixels
// through Table::Screen on each use, so it survives a change of screen size or depth.
struct Surface : Object {
  Surface() : Object(Kind::Surface) {}
  bool screen = false;
  HBITMAP bitmap = 0;  // memory surfaces: the selected bitmap
  HPALETTE palette = 0;
  // Set by SelectPalette; while true, RealizePalette leaves the system palette as it is.
  bool force_background = false;
  HBRUSH brush = 0;
  // Text and background color double as the colors of monochrome copies: a monochrome source's 0
  // bits become the destination surface's text color and its 1 bits the background color. In the
  // other direction, source pixels equal to the source surface's bk become 1.
  TColor text = clBlack;
  TColor bk = clWhite;
};

// Both handles name private copies made by CreateIconIndirect. They carry the icon's handle as
// owner, which keeps DeleteObject from removing them, and DestroyIcon erases them together with
// the icon.
struct Icon : Object {
  Icon() : Object(Kind::Icon) {}
  HBITMAP mask = 0;
  HBITMAP color = 0;
};

// The 20 static colors. In a 256-entry palette the first ten go to the bottom (0 to 9) and the
// last ten to the top (246 to 255); realize relies on that split.
constexpr PALETTEENTRY kDefaultColors[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};

// Builds exactly 256 entries: 10 static colors, a 6x6x6 color cube (216), 20 grays and 10 more
// static colors. The total matters because realize works only on a system palette of 256 entries.
std::vector<PALETTEENTRY> halftone_colors() {
  std::vector<PALETTEENTRY> p;
  p.reserve(256);
  for (int i = 0; i < 10; ++i) p.push_back(kDefaultColors[i]);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0});
  // Grays between the cube's six levels.
  for (int i = 1; i <= 20; ++i) {
    // Runs from 12 (255 / 21) to 242 (5100 / 21), so black and white are not repeated here.
    const auto v = uint8_t(i * 255 / 21);
    p.push_back({v, v, v, 0});
  }
  for (int i = 10; i < 20; ++i) p.push_back(kDefaultColors[i]);
  return p;
}

// Owns every object and hands out the numbers that stand for them. It also keeps the screen
// settings, since a change of depth or size must drop the screen bitmap that was built from the
// old ones.
class Table {
 public:
  // Creates the stock objects first, so that new surfaces have a palette, a brush and a bitmap to
  // start with. The member initializers have already run, so the system palette is set up for the
  // default depth of 32 bits, which leaves it empty.
  Table() {
    auto palette = std::make_unique<Palette>();
    palette->entries.assign(std::begin(kDefaultColors), std::end(kDefaultColors));
    FDefaultPalette = AddStock(std::move(palette));
    // The position in this list is the index StockBrush takes: white through black at 0 to 4, then
    // the null brush at 5. GetStockObject passes its argument straight through, so the order must
    // agree with the stock constants.
    const TColor brush_colors[5] = {clWhite, 0xC0C0C0, 0x808080, 0x404040, clBlack};
    for (int i = 0; i < 5; ++i) {
      auto brush = std::make_unique<Brush>();
      brush->color = brush_colors[i];
      FStockBrushes[i] = AddStock(std::move(brush));
    }
    auto null_brush = std::make_unique<Brush>();
    null_brush->style = BS_NULL;
    FStockBrushes[5] = AddStock(std::move(null_brush));
    // The 1x1 monochrome bitmap that a new memory surface starts with. One pixel needs one bit,
    // but a row is padded to 4 bytes, hence the stride and the four bytes of pixels.
    auto one = std::make_unique<Bitmap>();
    one->width = one->height = 1;
    one->bpp = 1;
    one->stride = 4;
    one->monochrome = true;
    one->pixels.assign(4, 0);
    FDefaultBitmap = AddStock(std::move(one));
    ResetSystemPalette();
  }

  // Handles count up and an erased one is not put back into use, so an old handle does not soon
  // come to mean a different object.
  uint32_t Add(std::unique_ptr<Object> object) {
    const uint32_t handle = FNext++;
    FObjects.emplace(handle, std::move(object));
    return handle;
  }
  uint32_t AddStock(std::unique_ptr<Object> object) {
    object->stock = true;
    return Add(std::move(object));
  }
  // Looks a handle up whatever its kind and leaves the last error alone; callers that treat a miss
  // as an error set it themselves.
  Object* Find(uint32_t handle) {
    auto it = FObjects.find(handle);
    return it == FObjects.end() ? nullptr : it->second.get();
  }
  // Typed lookup: an unknown handle and one of another kind both give null with EBADF. T and kind
  // have to name the same type, because the cast relies on the tag alone.
  template <typename T>
  T* Get(uint32_t handle, Kind kind) {
    Object* object = Find(handle);
    if (object == nullptr || object->kind != kind) {
      SetLastError(EBADF);
      return nullptr;
    }
    return static_cast<T*>(object);
  }
  // Destroys the object at once, without looking at stock, selections or owner. Those rules are
  // kept by DeleteObject, DeleteDC and DestroyIcon.
  void Erase(uint32_t handle) { FObjects.erase(handle); }

  HPALETTE DefaultPalette() const { return FDefaultPalette; }
  HBITMAP DefaultBitmap() const { return FDefaultBitmap; }
  HBRUSH StockBrush(int i) const { return FStockBrushes[i]; }

  int32_t ScreenBits() const { return FScreenBits; }
  // The screen bitmap is dropped because its format is now wrong, and with it what was drawn on
  // it. The system palette starts afresh too, so colors realized earlier are lost.
  void SetScreenBits(int32_t bits) {
    FScreenBits = bits;
    DropScreen();
    ResetSystemPalette();
  }
  // Loses the screen's contents, but unlike a change of depth it keeps the system palette.
  void SetScreenSize(int32_t w, int32_t h) {
    FScreenWidth = w;
    FScreenHeight = h;
    DropScreen();
  }
  int32_t ScreenWidth() const { return FScreenWidth; }
  int32_t ScreenHeight() const { return FScreenHeight; }
  // The screen's pixels, made on first use.
  Bitmap* Screen();
  bool PaletteDevice() const { return FScreenBits <= 8; }
  std::vector<PALETTEENTRY>& SystemPalette() { return FSystemPalette; }

 private:
  // Raw pointers to the screen bitmap are invalid after this. Surfaces hold no such pointer, and
  // the next Screen call makes a new bitmap.
  void DropScreen() {
    if (FScreen != 0) Erase(FScreen);
    FScreen = 0;
  }
  // Only an 8-bit screen has system palette entries; at other depths the list is empty, which
  // GetSystemPaletteEntries reports as 0.
  void ResetSystemPalette() {
    FSystemPalette.clear();
    if (FScreenBits == 8) FSystemPalette = halftone_colors();
  }

  // The objects sit behind unique_ptr, so a pointer from Find or Get stays valid while others are
  // added and the map rehashes. It ends when its own handle is erased.
  std::unordered_map<uint32_t, std::unique_ptr<Object>> FObjects;
  // Starts above 0, which the calls use for "no object" or failure.
  uint32_t FNext = 0x100;
  HPALETTE FDefaultPalette = 0;
  HBITMAP FDefaultBitmap = 0;
  HBRUSH FStockBrushes[6] = {};
  int32_t FScreenBits = 32;
  int32_t FScreenWidth = 640;
  int32_t FScreenHeight = 480;
  HBITMAP FScreen = 0;
  std::vector<PALETTEENTRY> FSystemPalette;
};

// Built on first use, so it is ready even for a call made while other static objects are being
// constructed.
Table& table() {
  static Table instance;
  return instance;
}

// Largest pixel block a bitmap may have.
constexpr int64_t kMaxPixelBytes = int64_t(1) << 30;

// Sets 5-5-5 masks for 16 bits and 8-8-8 for 24 and 32 bits. Indexed bitmaps keep zero masks.
// Device bitmaps of 16 bits change red and green to 5-6-5 afterwards, while DIB sections without
// masks of their own keep these.
void set_standard_masks(Bitmap& b) {
  if (b.bpp == 16) {
    b.masks[0] = 0x7C00;
    b.masks[1] = 0x03E0;
    b.masks[2] = 0x001F;
  } else if (b.bpp >= 24) {
    b.masks[0] = 0xFF0000;
    b.masks[1] = 0x00FF00;
    b.masks[2] = 0x0000FF;
  }
}

// Sets the size and row layout without allocating the pixels; false (last
// error set) when the size is impossible.
bool lay_out(Bitmap& b, int32_t width, int32_t height, int32_t bpp) {
  if (width <= 0 || height <= 0) {
    SetLastError(EINVAL);
    return false;
  }
  // Rounds the row's bits up to a multiple of 32: 10 pixels of 24 bits are 240 bits, rounded to
  // 256, which is 32 bytes. The 64-bit arithmetic keeps a large width from overflowing before the
  // limit is tested.
  const int64_t stride = ((int64_t(width) * bpp + 31) & ~int64_t(31)) / 8;
  if (stride * height > kMaxPixelBytes) {
    SetLastError(ENOMEM);
    return false;
  }
  // The fields change only after both tests have passed, so a refused size leaves the bitmap as it
  // was.
  b.width = width;
  b.height = height;
  b.bpp = bpp;
  b.stride = int32_t(stride);
  return true;
}

// Allocates the pixels (all 0); false (last error set) when the size is
// impossible.
bool allocate(Bitmap& b, int32_t width, int32_t height, int32_t bpp) {
  if (!lay_out(b, width, height, bpp)) return false;
  try {
    // The size is at most kMaxPixelBytes here, but the memory may still be lacking; that becomes
    // ENOMEM instead of an exception leaving a GDI call.
    b.pixels.assign(size_t(b.stride) * size_t(b.height), 0);
  } catch (const std::bad_alloc&) {
    SetLastError(ENOMEM);
    return false;
  }
  return true;
}

// Null when the pixels cannot be allocated; target_of passes that on, and the drawing call fails.
// The bitmap is stock, so DeleteObject cannot remove it from under the surfaces.
Bitmap* Table::Screen() {
  if (Bitmap* existing = FScreen != 0 ? Get<Bitmap>(FScreen, Kind::Bitmap) : nullptr) return existing;
  auto screen = std::make_unique<Bitmap>();
  if (!allocate(*screen, FScreenWidth, FScreenHeight, FScreenBits)) return nullptr;
  screen->system_colors = FScreenBits <= 8;
  set_standard_masks(*screen);
  // A 16-bit screen is 5-6-5: green takes a sixth bit and red moves up, while blue keeps the
  // standard mask.
  if (FScreenBits == 16) {
    screen->masks[0] = 0xF800;
    screen->masks[1] = 0x07E0;
  }
  Bitmap* result = screen.get();
  FScreen = AddStock(std::move(screen));
  return result;
}

// The bitmap a surface draws on: the screen's, or the selected one.
Bitmap* target_of(Surface& dc) {
  // Asked anew for each operation, since the screen bitmap may have been dropped after the surface
  // was made.
  if (dc.screen) return table().Screen();
  return table().Get<Bitmap>(dc.bitmap, Kind::Bitmap);
}

// Null with EBADF when the handle is not a surface, so callers only need to return their failure
// value.
Surface* surface(HDC dc) { return table().Get<Surface>(dc, Kind::Surface); }

// --- Colors of bitmaps ----------------------------------------------------------

RGBQUAD quad(const PALETTEENTRY& e) { return RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0}; }
// Drops the reserved byte, so two table entries that differ only there give the same color.
TColor color_of(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// The colors an indexed bitmap's pixel values stand for.
std::vector<RGBQUAD> colors_of(const Bitmap& b) {
  std::vector<RGBQUAD> colors;
  // A monochrome bitmap has no table: 0 is black and 1 is white. Copies to a color bitmap replace
  // these two with the surface's text and background color in Converter.
  if (b.monochrome) {
    colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  } else if (b.system_colors) {
    // Read at each call, so device bitmaps of an 8-bit screen change their look when
    // RealizePalette changes the system palette, without a change to their pixels.
    for (const auto& e : table().SystemPalette()) colors.push_back(quad(e));
  } else {
    colors = b.colors;
  }
  return colors;
}

// Index of the entry with the least squared distance in RGB. Among equals the lowest index wins,
// and an empty table gives 0. The largest distance, 3 * 255 * 255 = 195075, fits an int easily.
uint32_t nearest(const std::vector<RGBQUAD>& colors, TColor c) {
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  uint32_t best = 0;
  int best_distance = INT32_MAX;
  for (size_t i = 0; i < colors.size(); ++i) {
    const int dr = colors[i].rgbRed - r, dg = colors[i].rgbGreen - g, db = colors[i].rgbBlue - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = uint32_t(i);
      if (distance == 0) break;
    }
  }
  return best;
}

// One color channel of a direct-color pixel.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

// Finds where a mask's field starts and how many bits it has: 0x07E0 gives shift 5 and 6 bits. The
// early return for 0 is needed because the search for the lowest set bit would otherwise run past
// bit 31.
Channel channel(uint32_t mask) {
  Channel c{mask, 0, 0};
  if (mask == 0) return c;
  while (((mask >> c.shift) & 1) == 0) ++c.shift;
  while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1) != 0) ++c.bits;
  return c;
}

// Widens or narrows a field to 8 bits; a channel without bits reads as 0.
uint8_t decode(const Channel& c, uint32_t v) {
  if (c.bits == 0) return 0;
  uint32_t f = (v & c.mask) >> c.shift;
  // A field wider than 8 bits keeps its upper eight.
  if (c.bits >= 8) return uint8_t(f >> (c.bits - 8));
  // Repeat the field's bits so that the full field becomes 255.
  uint32_t out = 0;
  // For 5 bits, 31 becomes 31 * 32 + 31 = 1023 in ten bits, and shifting off the two extra bits
  // gives 255. Likewise 16 becomes 528 and then 132. Shifting alone would turn white into 248.
  int filled = 0;
  while (filled < 8) {
    out = (out << c.bits) | f;
    filled += c.bits;
  }
  return uint8_t(out >> (filled - 8));
}

// Keeps the upper bits of v without rounding. It undoes decode for fields of up to 8 bits: 132 >>
// 3 is 16 again, so reading a color and writing it back does not make it drift.
uint32_t encode(const Channel& c, uint8_t v) {
  if (c.bits == 0) return 0;
  const uint32_t f = c.bits >= 8 ? uint32_t(v) << (c.bits - 8) : uint32_t(v) >> (8 - c.bits);
  return (f << c.shift) & c.mask;
}

// The three channels of a direct-color bitmap, worked out once so that a loop over pixels need not
// search the masks each time. It makes sense only for bitmaps above 8 bits, since indexed ones
// have no masks.
struct DirectFormat {
  Channel r, g, b;
  explicit DirectFormat(const Bitmap& bm) : r(channel(bm.masks[0])), g(channel(bm.masks[1])), b(channel(bm.masks[2])) {}
  TColor Decode(uint32_t v) const { return RGB(decode(r, v), decode(g, v), decode(b, v)); }
  uint32_t Encode(TColor c) const { return encode(r, GetRValue(c)) | encode(g, GetGValue(c)) | encode(b, GetBValue(c)); }
};

// Equal masks mean that a pixel value stands for the same color on both bitmaps, even when one has
// 24 bits and the other 32.
bool same_masks(const Bitmap& a, const Bitmap& b) {
  return a.masks[0] == b.masks[0] && a.masks[1] == b.masks[1] && a.masks[2] == b.masks[2];
}

// Compares whole entries, the reserved byte included. This works because that byte is set to 0
// wherever colors enter: in quad, dib_section and SetDIBColorTable.
bool same_colors(const std::vector<RGBQUAD>& a, const std::vector<RGBQUAD>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(RGBQUAD)) == 0);
}

// Bits of a pixel value that the bitmap keeps.
uint32_t value_mask(const Bitmap& b) {
  // For 8 bits this is 255, for 1 bit it is 1. For direct color it is the union of the masks:
  // 0x7FFF for 5-5-5, and 0xFFFFFF for a standard 32-bit pixel, whose top byte belongs to no
  // channel.
  if (b.bpp <= 8) return (1u << b.bpp) - 1;
  return b.masks[0] | b.masks[1] | b.masks[2];
}

// The pixel value that stands for a color on a bitmap.
uint32_t value_of(const Bitmap& b, TColor c) {
  // The top byte of a TColor is not part of the color, and would spoil the comparisons that
  // follow.
  c &= 0xFFFFFF;
  // White from half brightness up: a gray of 128 sums to 384 and gives 1, a gray of 127 sums to
  // 381 and gives 0.
  if (b.monochrome) return GetRValue(c) + GetGValue(c) + GetBValue(c) >= 384 ? 1 : 0;
  // Builds the color table and searches it on every call. That suits single pixels and brushes;
  // copies go through Converter, which keeps tables and a cache.
  if (b.indexed()) return nearest(colors_of(b), c);
  return DirectFormat(b).Encode(c);
}

// The reverse of value_of. An index beyond a short color table counts as black, the same choice
// Converter makes.
TColor color_at(const Bitmap& b, uint32_t v) {
  if (b.indexed()) {
    const auto colors = colors_of(b);
    return v < colors.size() ? color_of(colors[v]) : clBlack;
  }
  return DirectFormat(b).Decode(v);
}

// --- Rows of pixel values -------------------------------------------------------

// Reads the values of pixels xs[0..n) of row y.
void read_values(const Bitmap& b, int32_t y, const int32_t* xs, int32_t n, uint32_t* out) {
  const uint8_t* row = b.row(y);
  switch (b.bpp) {
    case 1:
      // The leftmost pixel is the highest bit of its byte: pixel 10 is in byte 1, shifted down by
      // 7 - 2 = 5.
      for (int32_t i = 0; i < n; ++i) out[i] = (row[xs[i] >> 3] >> (7 - (xs[i] & 7))) & 1u;
      break;
    case 4:
      // The even pixel of a pair is in the high half of the byte, the odd one in the low half.
      for (int32_t i = 0; i < n; ++i) out[i] = (row[xs[i] >> 1] >> ((xs[i] & 1) ? 0 : 4)) & 0xFu;
      break;
    case 8:
      for (int32_t i = 0; i < n; ++i) out[i] = row[xs[i]];
      break;
    case 16:
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = row + 2 * xs[i];
        // Put together byte by byte, low byte first, so the result depends neither on the
        // machine's byte order nor on alignment.
        out[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
      }
      break;
    case 24:
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = row + 3 * xs[i];
        out[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
      }
      break;
    default:
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = row + 4 * xs[i];
        out[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
      }
      break;
  }
}

// Writes values to pixels x0..x0+n of row y.
void write_values(Bitmap& b, int32_t y, int32_t x0, int32_t n, const uint32_t* v) {
  uint8_t* row = b.row(y);
  switch (b.bpp) {
    case 1:
      for (int32_t i = 0; i < n; ++i) {
        // Pixels that share a byte are changed one at a time, so neighbors outside the run keep
        // their bits.
        const int32_t x = x0 + i;
        const auto bit = uint8_t(0x80u >> (x & 7));
        row[x >> 3] = uint8_t((v[i] & 1u) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
      }
      break;
    case 4:
      for (int32_t i = 0; i < n; ++i) {
        const int32_t x = x0 + i;
        uint8_t& p = row[x >> 1];
        p = (x & 1) ? uint8_t((p & 0xF0) | (v[i] & 0x0F)) : uint8_t((p & 0x0F) | ((v[i] & 0x0F) << 4));
      }
      break;
    case 8:
      for (int32_t i = 0; i < n; ++i) row[x0 + i] = uint8_t(v[i]);
      break;
    case 16:
      for (int32_t i = 0; i < n; ++i) {
        uint8_t* p = row + 2 * (x0 + i);
        p[0] = uint8_t(v[i]);
        p[1] = uint8_t(v[i] >> 8);
      }
      break;
    case 24:
      for (int32_t i = 0; i < n; ++i) {
        uint8_t* p = row + 3 * (x0 + i);
        p[0] = uint8_t(v[i]);
        p[1] = uint8_t(v[i] >> 8);
        p[2] = uint8_t(v[i] >> 16);
      }
      break;
    default:
      for (int32_t i = 0; i < n; ++i) {
        uint8_t* p = row + 4 * (x0 + i);
        p[0] = uint8_t(v[i]);
        p[1] = uint8_t(v[i] >> 8);
        p[2] = uint8_t(v[i] >> 16);
        p[3] = uint8_t(v[i] >> 24);
      }
      break;
  }
}

// --- Raster codes -----------------------------------------------------------------

// One row of a ternary raster code: bit (P*4 + S*2 + D) of Code is the result
// for pattern bit P, source bit S and destination bit D. Instantiated for
// every code, so each blit calls one straight loop.
template <unsigned Code>
void rop_row(uint32_t* d, const uint32_t* s, uint32_t p, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t D = d[i];
    // s is null when the code does not depend on the source; the 0 is then a filler that cannot
    // change the result.
    const uint32_t S = s != nullptr ? s[i] : 0;
    uint32_t r = 0;
    // Each set bit of Code adds one combination of P, S and D, and the unset ones vanish at
    // compile time. 0xCC has bits 2, 3, 6 and 7, the four with S set, so the result is S. The
    // terms work on all 32 bits at once, and bits the pixel lacks are masked off by Blit::Run.
    if constexpr ((Code & 0x01) != 0) r |= ~p & ~S & ~D;
    if constexpr ((Code & 0x02) != 0) r |= ~p & ~S & D;
    if constexpr ((Code & 0x04) != 0) r |= ~p & S & ~D;
    if constexpr ((Code & 0x08) != 0) r |= ~p & S & D;
    if constexpr ((Code & 0x10) != 0) r |= p & ~S & ~D;
    if constexpr ((Code & 0x20) != 0) r |= p & ~S & D;
    if constexpr ((Code & 0x40) != 0) r |= p & S & ~D;
    if constexpr ((Code & 0x80) != 0) r |= p & S & D;
    d[i] = r;
  }
}

using RopRow = void (*)(uint32_t*, const uint32_t*, uint32_t, int32_t);

// Expands the sequence 0 to 255 into the addresses of the 256 instances, in order, so that the
// raster code is the index.
template <size_t... I>
constexpr std::array<RopRow, 256> make_rops(std::index_sequence<I...>) {
  return {&rop_row<unsigned(I)>...};
}

constexpr std::array<RopRow, 256> kRops = make_rops(std::make_index_sequence<256>{});

// Tests whether flipping S can change the result, by comparing each bit of the code with the one
// two places up. 0xCC shifted gives 0x33, which differs from it under the mask 0x33, so the source
// matters; 0xF0 gives 0x3C, equal under the mask, so it does not.
bool uses_source(unsigned code) { return (((code >> 2) ^ code) & 0x33) != 0; }
// The same test for D, whose partner is one bit away. For 0xCC it gives 0, so a plain copy need
// not read the destination.
bool uses_dest(unsigned code) { return (((code >> 1) ^ code) & 0x55) != 0; }
// The same test for P, whose partner is four bits away.
bool uses_pattern(unsigned code) { return (((code >> 4) ^ code) & 0x0F) != 0; }

// --- Source-to-destination pixel conversion ---------------------------------------

// Turns source pixel values into destination pixel values; the kind of
// conversion is chosen once per blit.
class Converter {
 public:
  // Picks the cheapest way that gives the right values. The bitmaps are held by reference and must
  // outlive the converter, while color tables are copied here, so a palette changed later is not
  // seen.
  Converter(const Bitmap& src, TColor src_bk, const Bitmap& dst, TColor dst_text, TColor dst_bk)
      : FSrc(src), FDst(dst) {
    // Bits are copied as they are between monochrome bitmaps; text and background color play no
    // part.
    if (src.monochrome && dst.monochrome) {
      FKind = Identity;
    } else if (src.monochrome) {
      FKind = Lookup;
      // Entry 0 is the destination's text color and entry 1 its background color, already turned
      // into destination values.
      FTable = {value_of(dst, dst_text), value_of(dst, dst_bk)};
    } else if (src.indexed()) {
      const auto colors = colors_of(src);
      // One entry for each value the depth can hold, though the bitmap's own table may be shorter.
      // Pixels can then index it directly, with 0 for what is not filled in.
      FTable.resize(size_t(1) << src.bpp, 0);
      // A source color equal to the source surface's background becomes 1, the others 0. This is
      // how a mask is made from a picture with one transparent color.
      if (dst.monochrome) {
        for (size_t i = 0; i < colors.size() && i < FTable.size(); ++i)
          FTable[i] = (color_of(colors[i]) == (src_bk & 0xFFFFFF)) ? 1 : 0;
        // Values beyond the color table count as black, so they match a black background.
        if (colors.size() < FTable.size() && (src_bk & 0xFFFFFF) == clBlack)
          std::fill(FTable.begin() + ptrdiff_t(colors.size()), FTable.end(), 1u);
        FKind = Lookup;
      } else if (dst.indexed() && src.bpp == dst.bpp && same_colors(colors, colors_of(dst))) {
        FKind = Identity;
      } else {
        for (size_t i = 0; i < FTable.size(); ++i)
          FTable[i] = value_of(dst, i < colors.size() ? color_of(colors[i]) : clBlack);
        FKind = Lookup;
      }
    } else if (dst.monochrome) {
      // The background color is turned into a source pixel value once, so each pixel needs just a
      // comparison. On a 5-5-5 source, backgrounds that differ only in the low three bits of a
      // channel therefore match the same pixels.
      FKind = MatchBackground;
      FBackground = DirectFormat(src).Encode(src_bk);
    } else if (dst.indexed()) {
      FKind = Nearest;
      FColors = colors_of(dst);
    } else if (same_masks(src, dst)) {
      // Holds for 24 to 32 bits as well, since the values agree although the pixel sizes do not.
      // The row-moving shortcut in Blit::Run therefore compares the depths separately.
      FKind = Identity;
    } else {
      FKind = Direct;
    }
  }

  bool IsIdentity() const { return FKind == Identity; }

  // Converts n values in place; the caller reads them from the source and writes them to the
  // destination.
  void Convert(uint32_t* v, int32_t n) {
    switch (FKind) {
      case Identity:
        break;
      case Lookup: {
        const uint32_t* t = FTable.data();
        const auto size = uint32_t(FTable.size());
        for (int32_t i = 0; i < n; ++i) v[i] = v[i] < size ? t[v[i]] : 0;
        break;
      }
      case MatchBackground: {
        // Bits outside the channels, such as the fourth byte of a 32-bit pixel, must not spoil the
        // match.
        const uint32_t keep = value_mask(FSrc);
        for (int32_t i = 0; i < n; ++i) v[i] = (v[i] & keep) == FBackground ? 1 : 0;
        break;
      }
      case Direct: {
        const DirectFormat from(FSrc), to(FDst);
        for (int32_t i = 0; i < n; ++i) v[i] = to.Encode(from.Decode(v[i]));
        break;
      }
      case Nearest: {
        const DirectFormat from(FSrc);
        for (int32_t i = 0; i < n; ++i) v[i] = NearestCached(from.Decode(v[i]));
        break;
      }
    }
  }

 private:
  enum KindOf : uint8_t { Identity, Lookup, MatchBackground, Direct, Nearest };

  // Remembers recent colors, since pictures repeat them and a search costs up to 256 comparisons.
  // Each color has one slot, taken from the top 12 bits of a multiplicative hash; a different
  // color in that slot is simply replaced. The cache is allocated at the first call, so other
  // kinds of conversion do not pay for it.
  uint32_t NearestCached(TColor c) {
    if (FCache.empty()) FCache.assign(kCacheSize, CacheEntry{});
    CacheEntry& e = FCache[(c * 2654435761u) >> (32 - kCacheBits)];
    if (!e.used || e.color != c) e = CacheEntry{c, nearest(FColors, c), true};
    return e.index;
  }

  struct CacheEntry {
    TColor color = 0;
    uint32_t index = 0;
    // Tells an empty slot from a cached black, which has the color value 0 too.
    bool used = false;
  };
  static constexpr int kCacheBits = 12;
  static constexpr size_t kCacheSize = size_t(1) << kCacheBits;

  const Bitmap& FSrc;
  const Bitmap& FDst;
  KindOf FKind = Identity;
  std::vector<uint32_t> FTable;
  std::vector<RGBQUAD> FColors;
  std::vector<CacheEntry> FCache;
  uint32_t FBackground = 0;
};

// --- The raster copy ---------------------------------------------------------------

struct Blit {
  // One raster copy, filled in by do_blit or DrawIcon and carried out by Run. It borrows the
  // bitmaps and the brush. Run normalizes the rectangle fields in place, so their values after it
  // need not be those that were set.
  Bitmap* dst = nullptr;
  TColor dst_text = clBlack;
  TColor dst_bk = clWhite;
  const Brush* brush = nullptr;
  int32_t x = 0, y = 0, w = 0, h = 0;
  const Bitmap* src = nullptr;
  TColor src_bk = clWhite;
  // The source rectangle may differ in size from the destination, which stretches, and in the
  // signs of its extents, which mirrors. It is used only when a raster code depends on the source.
  int32_t sx = 0, sy = 0, sw = 0, sh = 0;
  const Bitmap* mask = nullptr;
  int32_t mx = 0, my = 0;
  uint32_t rop = 0;  // the four-operand code; bits 16-23 alone without a mask

  bool Run();
};

// Maps destination offsets 0..n to source coordinates: nearest neighbour,
// mirrored when the signs of the two extents differ.
std::vector<int32_t> coordinate_map(int32_t n, int32_t src_start, int32_t src_extent, bool mirror) {
  std::vector<int32_t> map(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    // Stretching 2 source pixels over 4 gives 0, 0, 1, 1, and mirrored 1, 1, 0, 0. Shrinking 4 to
    // 2 gives 0, 2. The product is taken in 64 bits because both factors can be close to 2^30.
    auto j = int32_t(int64_t(i) * src_extent / n);
    if (mirror) j = src_extent - 1 - j;
    map[size_t(i)] = src_start + j;
  }
  return map;
}

// The offsets [first, last) of a coordinate run that land inside both the
// destination (start + i in [0, dst_size)) and the source (map in [0, src_size)).
std::pair<int32_t, int32_t> visible(int32_t start, int32_t n, int32_t dst_size, const std::vector<int32_t>* map,
                                    int32_t src_size) {
  int32_t first = 0, last = n;
  // Destination positions rise with i, and mapped source positions move in one direction only, so
  // the visible offsets are one unbroken run. Trimming both ends is enough to find it; when
  // nothing is visible, first and last meet.
  auto inside = [&](int32_t i) {
    const int64_t d = int64_t(start) + i;
    if (d < 0 || d >= dst_size) return false;
    return map == nullptr || ((*map)[size_t(i)] >= 0 && (*map)[size_t(i)] < src_size);
  };
  while (first < last && !inside(first)) ++first;
  while (last > first && !inside(last - 1)) --last;
  return {first, last};
}

// Coordinates and extents a raster copy accepts; sums of two stay in range.
constexpr int32_t kCoordinateLimit = 0x3FFFFFFF;

// Returns false only for invalid arguments, and finds those before it writes a pixel, so a refused
// copy leaves the destination unchanged. Empty and fully clipped rectangles succeed without
// drawing.
bool Blit::Run() {
  for (int32_t v : {x, y, w, h, sx, sy, sw, sh, mx, my})
    if (v > kCoordinateLimit || v < -kCoordinateLimit) {
      SetLastError(EINVAL);
      return false;
    }
  // The foreground code applies where the mask is 1, the background code where it is 0. Without a
  // mask both are the same, so the tests on either code below need no special case.
  const unsigned fore = (rop >> 16) & 0xFF;
  const unsigned back = mask != nullptr ? (rop >> 24) & 0xFF : fore;
  const bool need_source = uses_source(fore) || uses_source(back);
  if (need_source && src == nullptr) {
    SetLastError(EINVAL);
    return false;
  }
  // Normalize the rectangles; differing signs of extents mirror.
  bool mirror_x = false, mirror_y = false;
  // x = 10 with w = -4 becomes x = 6 with w = 4: the same strip, walked the other way.
  if (w < 0) {
    x += w;
    w = -w;
    mirror_x = !mirror_x;
  }
  if (h < 0) {
    y += h;
    h = -h;
    mirror_y = !mirror_y;
  }
  // A second flip cancels the first, so equal negative extents on both sides copy without
  // mirroring. Source extents are left alone when unused, as PatBlt passes zeros for them.
  if (need_source) {
    if (sw < 0) {
      sx += sw;
      sw = -sw;
      mirror_x = !mirror_x;
    }
    if (sh < 0) {
      sy += sh;
      sh = -sh;
      mirror_y = !mirror_y;
    }
    if (sw == 0 || sh == 0) return true;
  }
  if (w == 0 || h == 0) return true;

  // The maps cover the whole unclipped rectangle. Clipping then just narrows the range of offsets,
  // so a stretched picture cut by an edge keeps the same pixels as an uncut one.
  std::vector<int32_t> xs, ys;
  if (need_source) {
    xs = coordinate_map(w, sx, sw, mirror_x);
    ys = coordinate_map(h, sy, sh, mirror_y);
  }
  const auto [x0, x1] = visible(x, w, dst->width, need_source ? &xs : nullptr, need_source ? src->width : 0);
  const auto [y0, y1] = visible(y, h, dst->height, need_source ? &ys : nullptr, need_source ? src->height : 0);
  if (x0 >= x1 || y0 >= y1) return true;
  const int32_t n = x1 - x0;

  // The mask follows the source: mask pixel (mx + (px - sx), my + (py - sy)).
  std::vector<int32_t> mask_xs;
  if (mask != nullptr) {
    if (mask->bpp != 1) {
      SetLastError(EINVAL);
      return false;
    }
    // Mask columns are worked out for the visible pixels only, and all of them must exist; a mask
    // that is too small is an error and is not clipped. Without a source the mask follows the
    // destination offset.
    mask_xs.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      mask_xs[size_t(i)] = mx + (need_source ? xs[size_t(x0 + i)] - sx : x0 + i);
      if (mask_xs[size_t(i)] < 0 || mask_xs[size_t(i)] >= mask->width) {
        SetLastError(EINVAL);
        return false;
      }
    }
    // The same demand for the rows, made here so that the copy cannot stop halfway.
    for (int32_t j = y0; j < y1; ++j) {
      const int32_t m = my + (need_source ? ys[size_t(j)] - sy : j);
      if (m < 0 || m >= mask->height) {
        SetLastError(EINVAL);
        return false;
      }
    }
  }

  const uint32_t keep = value_mask(*dst);
  // One value serves the whole copy because brushes are solid. A null or missing brush counts as
  // 0, which is not necessarily black on an indexed bitmap.
  const bool need_pattern = uses_pattern(fore) || uses_pattern(back);
  const uint32_t pattern =
      (need_pattern && brush != nullptr && brush->style == BS_SOLID) ? value_of(*dst, brush->color) : 0;
  std::unique_ptr<Converter> convert;
  if (need_source) convert = std::make_unique<Converter>(*src, src_bk, *dst, dst_text, dst_bk);

  // A plain copy between equal formats moves whole rows.
  const bool contiguous = need_source && !mirror_x && sw == w;
  // 0xCC is the code whose result is the source alone. The depth must be a whole number of bytes
  // because memmove cannot start inside one. Rows are still looked up through ys, so vertical
  // stretching or mirroring may take this path too.
  if (mask == nullptr && fore == 0xCC && contiguous && convert->IsIdentity() && src->bpp == dst->bpp &&
      src->bpp % 8 == 0) {
    const int32_t bytes = src->bpp / 8;
    // Scrolling a bitmap down onto itself has to start at the bottom: moving rows 0 to 2 to rows 1
    // to 3 from the top would overwrite row 1 before it is read. Overlap within one row is left to
    // memmove.
    const bool upward = src == dst && y > sy;
    for (int32_t k = 0; k < y1 - y0; ++k) {
      const int32_t j = upward ? y1 - 1 - k : y0 + k;
      std::memmove(dst->row(y + j) + size_t(x + x0) * bytes, src->row(ys[size_t(j)]) + size_t(xs[size_t(x0)]) * bytes,
                   size_t(n) * bytes);
    }
    return true;
  }

  const RopRow fore_row = kRops[fore];
  const RopRow back_row = kRops[back];
  // A mask needs the destination as well. When it is not read, out still holds the previous row's
  // results, which does no harm because these codes ignore D.
  const bool need_dest = uses_dest(fore) || uses_dest(back) || mask != nullptr;
  // Each buffer holds one row of pixel values and is reused for all rows; those a copy does not
  // need stay empty.
  std::vector<uint32_t> source(need_source ? size_t(n) : 0), out(static_cast<size_t>(n)), second(mask ? size_t(n) : 0),
      bits(mask ? size_t(n) : 0);
  const bool upward = src == dst && y > sy;
  const int32_t* src_xs = need_source ? xs.data() + x0 : nullptr;
  std::vector<int32_t> dest_xs(need_dest ? size_t(n) : 0);
  for (size_t i = 0; i < dest_xs.size(); ++i) dest_xs[i] = x + x0 + int32_t(i);
  for (int32_t k = 0; k < y1 - y0; ++k) {
    const int32_t j = upward ? y1 - 1 - k : y0 + k;
    if (need_source) {
      // The source row is fully in the buffer before anything is written, so overlap within a row
      // is harmless here as well.
      read_values(*src, ys[size_t(j)], src_xs, n, source.data());
      convert->Convert(source.data(), n);
    }
    if (need_dest) read_values(*dst, y + j, dest_xs.data(), n, out.data());
    const uint32_t* s = need_source ? source.data() : nullptr;
    if (mask == nullptr) {
      fore_row(out.data(), s, pattern, n);
    } else {
      // The row functions overwrite their destination, and both codes must start from the original
      // pixels, so the copy is made before the first one runs.
      std::copy(out.begin(), out.end(), second.begin());
      fore_row(out.data(), s, pattern, n);
      back_row(second.data(), s, pattern, n);
      const int32_t m = my + (need_source ? ys[size_t(j)] - sy : j);
      read_values(*mask, m, mask_xs.data(), n, bits.data());
      for (int32_t i = 0; i < n; ++i)
        if (bits[size_t(i)] == 0) out[size_t(i)] = second[size_t(i)];
    }
    // Codes with a negation set all 32 bits. Those outside the format are cleared, so a 32-bit
    // pixel gets a zero fourth byte here, while the row-moving path above copies that byte along.
    for (int32_t i = 0; i < n; ++i) out[size_t(i)] &= keep;
    write_values(*dst, y + j, x + x0, n, out.data());
  }
  return true;
}


// A new device bitmap like the screen's (or monochrome).
std::unique_ptr<Bitmap> device_bitmap(int32_t width, int32_t height, bool monochrome) {
  auto b = std::make_unique<Bitmap>();
  const int32_t bits = monochrome ? 1 : table().ScreenBits();
  // Null, with the last error already set by allocate, for an impossible size or lack of memory.
  if (!allocate(*b, width, height, bits)) return nullptr;
  b->monochrome = monochrome;
  b->system_colors = !monochrome && bits <= 8;
  set_standard_masks(*b);
  // Gives the bitmap the same 5-6-5 layout as the screen, so copies between the two need no
  // conversion.
  if (bits == 16) {
    b->masks[0] = 0xF800;
    b->masks[1] = 0x07E0;
  }
  return b;
}

// A new bitmap of the same format and colors as Model.
std::unique_ptr<Bitmap> bitmap_like(const Bitmap& model, int32_t width, int32_t height) {
  auto b = std::make_unique<Bitmap>();
  if (!allocate(*b, width, height, model.bpp)) return nullptr;
  // Selections and owner are left at 0: the new bitmap is selected nowhere and belongs to no icon,
  // even if the model does.
  b->dib = model.dib;
  b->monochrome = model.monochrome;
  b->system_colors = model.system_colors;
  b->compression = model.compression;
  std::copy(std::begin(model.masks), std::end(model.masks), std::begin(b->masks));
  b->colors = model.colors;
  return b;
}

// Equal width and depth give an equal stride, so the pixel block can be copied whole. Null when
// the bitmap cannot be allocated.
std::unique_ptr<Bitmap> copy_of(const Bitmap& model) {
  auto b = bitmap_like(model, model.width, model.height);
  if (b) b->pixels = model.pixels;
  return b;
}

// The DIB section Info describes, laid out but without pixel memory; null
// (last error set) when CreateDIBSection would refuse Info.
std::unique_ptr<Bitmap> dib_section(const BITMAPINFO* Info, uint32_t Usage) {
  if (Info == nullptr || Usage != DIB_RGB_COLORS) {
    SetLastError(EINVAL);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = Info->bmiHeader;
  // Masks of the caller's choosing are accepted only at 16 and 32 bits. The height may be
  // negative, meaning top-down rows, but not INT32_MIN, which has no positive counterpart for the
  // negation below.
  const int32_t bpp = h.biBitCount;
  const bool valid_depth = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
  const bool valid_compression =
      h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32));
  if (h.biSize < 40 || h.biPlanes != 1 || !valid_depth || !valid_compression || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == INT32_MIN) {
    SetLastError(EINVAL);
    return nullptr;
  }
  auto b = std::make_unique<Bitmap>();
  if (!lay_out(*b, h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, bpp)) return nullptr;
  b->dib = true;
  b->compression = h.biCompression;
  if (bpp <= 8) {
    const uint32_t full = 1u << bpp;
    // Zero means a full table, and a larger count is cut to what the depth can address: at 8 bits,
    // 0 and 300 both give 256. The caller's BITMAPINFO must have that many colors behind its
    // header.
    const uint32_t count = h.biClrUsed == 0 ? full : std::min(h.biClrUsed, full);
    b->colors.assign(Info->bmiColors, Info->bmiColors + count);
    for (auto& c : b->colors) c.rgbReserved = 0;
  } else if (h.biCompression == BI_BITFIELDS) {
    // With BI_BITFIELDS the three masks stand where a color table would start. Each must have at
    // least one bit, and at 16 bits none may reach beyond the pixel.
    std::memcpy(b->masks, Info->bmiColors, sizeof b->masks);
    const uint32_t limit = bpp == 16 ? 0xFFFF : 0xFFFFFFFF;
    if ((b->masks[0] | b->masks[1] | b->masks[2]) > limit || b->masks[0] == 0 || b->masks[1] == 0 ||
        b->masks[2] == 0) {
      SetLastError(EINVAL);
      return nullptr;
    }
  } else {
    set_standard_masks(*b);
  }
  return b;
}

// Null when the selected brush has been deleted, which DeleteObject permits because brushes,
// unlike bitmaps, do not count their selections. The blit then uses 0 as its pattern.
const Brush* brush_of(Surface& dc) {
  return table().Get<Brush>(dc.brush, Kind::Brush);
}

bool do_blit(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC source, int32_t sx, int32_t sy, int32_t sw,
             int32_t sh, HBITMAP mask, int32_t mx, int32_t my, uint32_t rop, bool masked) {
  // The common path of the public raster calls: resolves the handles, takes the colors from the
  // two surfaces and fills in a Blit. A bad handle ends it before anything is drawn.
  Surface* d = surface(dest);
  if (d == nullptr) return false;
  Blit blit;
  blit.dst = target_of(*d);
  if (blit.dst == nullptr) return false;
  blit.dst_text = d->text;
  blit.dst_bk = d->bk;
  blit.brush = brush_of(*d);
  blit.x = x;
  blit.y = y;
  blit.w = w;
  blit.h = h;
  // The public codes carry more than the ternary byte. Without a mask only bits 16 to 23 count;
  // with one, bits 24 to 31 are the background code.
  blit.rop = masked ? rop : (rop & 0x00FF0000);
  if (masked && mask != 0) {
    blit.mask = table().Get<Bitmap>(mask, Kind::Bitmap);
    if (blit.mask == nullptr) return false;
    blit.mx = mx;
    blit.my = my;
  } else {
    blit.rop &= 0x00FFFFFF;
  }
  // The source handle is looked up only if a code depends on the source, so pattern fills may pass
  // 0 for it.
  const unsigned fore = (blit.rop >> 16) & 0xFF;
  const unsigned back = blit.mask != nullptr ? (blit.rop >> 24) & 0xFF : fore;
  if (uses_source(fore) || uses_source(back)) {
    Surface* s = surface(source);
    if (s == nullptr) return false;
    blit.src = target_of(*s);
    if (blit.src == nullptr) return false;
    // The background color of the source surface, used when a color source is copied to a
    // monochrome destination.
    blit.src_bk = s->bk;
    blit.sx = sx;
    blit.sy = sy;
    blit.sw = sw;
    blit.sh = sh;
  }
  return blit.Run();
}

// Maps a logical palette into the system palette of an 8-bit screen: in the
// foreground its colors replace the free (non-static) entries in order.
uint32_t realize(const Palette& palette, bool background) {
  auto& system = table().SystemPalette();
  // Nothing to do unless the screen has 8 bits, and a background palette leaves the entries to
  // others.
  if (system.size() != 256 || background) return 0;
  auto present = [&](const PALETTEENTRY& e, size_t limit_low, size_t limit_high) {
    for (size_t i = 0; i < system.size(); ++i) {
      if (i >= limit_low && i < limit_high) continue;
      if (system[i].peRed == e.peRed && system[i].peGreen == e.peGreen && system[i].peBlue == e.peBlue) return true;
    }
    return false;
  };
  uint32_t changed = 0;
  // Slots 10 to 245 are free, 236 in all, between the two blocks of static colors. Entries left
  // over when they run out are skipped, and drawing then finds them the nearest color.
  size_t slot = 10;
  for (const auto& e : palette.entries) {
    if (slot >= 246) break;
    // Static colors and colors already placed by this palette need no slot.
    if (present(e, 10, 246)) continue;
    // Looks only at the slots filled in this call, so a color listed twice takes one slot. Colors
    // left further up by an earlier palette do not count, since they may be overwritten next.
    bool placed = false;
    for (size_t i = 10; i < slot; ++i)
      if (system[i].peRed == e.peRed && system[i].peGreen == e.peGreen && system[i].peBlue == e.peBlue) placed = true;
    if (placed) continue;
    // Copies the color without the flags of the logical entry. Only slots whose color really
    // differs are counted, so realizing the same palette twice returns 0 the second time.
    PALETTEENTRY entry{e.peRed, e.peGreen, e.peBlue, 0};
    if (system[slot].peRed != entry.peRed || system[slot].peGreen != entry.peGreen ||
        system[slot].peBlue != entry.peBlue)
      ++changed;
    system[slot++] = entry;
  }
  return changed;
}

}  // namespace

// --- The screen -------------------------------------------------------------------

void SetScreenBitsPerPixel(int32_t Bits) {
  // An unsupported depth throws instead of setting the last error, and leaves the screen as it
  // was. A change of depth clears the screen and resets the system palette.
  if (Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32)
    throw EInvalidGraphicOperation("Unsupported screen depth: " + std::to_string(Bits));
  table().SetScreenBits(Bits);
}

int32_t GetScreenBitsPerPixel() { return table().ScreenBits(); }

void SetScreenSize(int32_t Width, int32_t Height) {
  // At most 2^26 pixels, which is 256 MiB at 32 bits and so within kMaxPixelBytes. The product is
  // taken in 64 bits so that it cannot wrap around to a small number.
  if (Width <= 0 || Height <= 0 || int64_t(Width) * Height > (int64_t(1) << 26))
    throw EInvalidGraphicOperation("Invalid screen size");
  table().SetScreenSize(Width, Height);
}

// --- Surfaces -----------------------------------------------------------------------

HDC GetDC(HANDLE Window) {
  // There are no windows here, so 0, the whole screen, is the one handle accepted. Each call makes
  // a separate surface with its own colors and brush, but they all draw on the same screen bitmap.
  if (Window != 0) {
    SetLastError(EBADF);
    return 0;
  }
  auto dc = std::make_unique<Surface>();
  dc->screen = true;
  dc->palette = table().DefaultPalette();
  dc->brush = table().StockBrush(WHITE_BRUSH);
  return table().Add(std::move(dc));
}

// Ends a surface made by GetDC and ignores the window. A memory surface is refused with 0 because
// its bitmap's selection count has to be lowered, which DeleteDC does.
int32_t ReleaseDC(HANDLE, HDC DC) {
  Surface* dc = surface(DC);
  if (dc == nullptr || !dc->screen) return 0;
  table().Erase(DC);
  return 1;
}

// Describes the screen for any valid surface, even a memory surface whose bitmap has another
// depth. Unknown indexes give 0, the same as a bad handle.
int32_t GetDeviceCaps(HDC DC, int32_t Index) {
  if (surface(DC) == nullptr) return 0;
  const Table& t = table();
  switch (Index) {
    case HORZRES:
      return t.ScreenWidth();
    case VERTRES:
      return t.ScreenHeight();
    case BITSPIXEL:
      return t.ScreenBits();
    case PLANES:
      return 1;
    case NUMCOLORS:
      // A palette screen counts just its static colors here; deeper screens answer -1.
      return t.PaletteDevice() ? 20 : -1;
    case RASTERCAPS:
      return t.PaletteDevice() ? RC_PALETTE : 0;
    case SIZEPALETTE:
      return t.PaletteDevice() ? 256 : 0;
    case NUMRESERVED:
      return t.PaletteDevice() ? 20 : 0;
    default:
      return 0;
  }
}

HDC CreateCompatibleDC(HDC DC) {
  // The handle is only checked; nothing is taken over from it. The new surface starts on the
  // shared 1x1 monochrome bitmap, so a real bitmap has to be selected before drawing on it is of
  // use.
  if (DC != 0 && surface(DC) == nullptr) return 0;
  auto dc = std::make_unique<Surface>();
  dc->bitmap = table().DefaultBitmap();
  dc->palette = table().DefaultPalette();
  dc->brush = table().StockBrush(WHITE_BRUSH);
  return table().Add(std::move(dc));
}

bool DeleteDC(HDC DC) {
  Surface* dc = surface(DC);
  if (dc == nullptr) return false;
  // Gives the selected bitmap free, which DeleteObject refuses to delete while its count is above
  // 0. The bitmap itself stays in the table.
  if (!dc->screen)
    if (Object* b = table().Find(dc->bitmap); b != nullptr && b->kind == Kind::Bitmap && !b->stock)
      --static_cast<Bitmap*>(b)->selections;
  table().Erase(DC);
  return true;
}

uint32_t GetObjectType(HGDIOBJ Object) {
  const auto* o = table().Find(Object);
  // An unknown handle gives 0 without setting the last error.
  if (o == nullptr) return 0;
  switch (o->kind) {
    case Kind::Surface:
      return static_cast<const Surface*>(o)->screen ? OBJ_DC : OBJ_MEMDC;
    case Kind::Bitmap:
      return OBJ_BITMAP;
    case Kind::Palette:
      return OBJ_PAL;
    case Kind::Brush:
      return OBJ_BRUSH;
    case Kind::Icon:
      return OBJ_ICON;
  }
  return 0;
}

// Returns the handle selected before, so that the caller can put it back. Brushes can go into any
// surface, bitmaps only into memory surfaces; a palette is refused here and goes through
// SelectPalette.
HGDIOBJ SelectObject(HDC DC, HGDIOBJ Object) {
  Surface* dc = surface(DC);
  if (dc == nullptr) return 0;
  auto* o = table().Find(Object);
  if (o == nullptr) {
    SetLastError(EBADF);
    return 0;
  }
  if (o->kind == Kind::Brush) return std::exchange(dc->brush, Object);
  if (o->kind != Kind::Bitmap || dc->screen) {
    SetLastError(EINVAL);
    return 0;
  }
  auto* b = static_cast<Bitmap*>(o);
  // Selecting the same bitmap again must not count it twice, or it could not be deleted later.
  if (Object == dc->bitmap) return Object;
  // The old bitmap gives up a selection and the new one gains it. A bitmap may be selected into
  // several surfaces at once, so this is a count and not a flag. Stock bitmaps are left out on
  // both sides.
  if (auto* old = table().Find(dc->bitmap); old != nullptr && old->kind == Kind::Bitmap && !old->stock)
    --static_cast<Bitmap*>(old)->selections;
  if (!b->stock) ++b->selections;
  return std::exchange(dc->bitmap, Object);
}

HGDIOBJ GetCurrentObject(HDC DC, uint32_t ObjectType) {
  Surface* dc = surface(DC);
  if (dc == nullptr) return 0;
  switch (ObjectType) {
    case OBJ_BITMAP:
      // A screen surface has no bitmap of its own to hand out.
      return dc->screen ? 0 : dc->bitmap;
    case OBJ_PAL:
      return dc->palette;
    case OBJ_BRUSH:
      return dc->brush;
    default:
      SetLastError(EINVAL);
      return 0;
  }
}

bool DeleteObject(HGDIOBJ Object) {
  auto* o = table().Find(Object);
  // Surfaces and icons have cleanup of their own, in DeleteDC, ReleaseDC and DestroyIcon, and are
  // refused here.
  if (o == nullptr || o->kind == Kind::Surface || o->kind == Kind::Icon) {
    SetLastError(EBADF);
    return false;
  }
  if (o->stock) return true;
  if (o->kind == Kind::Bitmap) {
    const auto* b = static_cast<const Bitmap*>(o);
    // A bitmap still selected somewhere, or part of an icon, stays: deleting it would leave a
    // surface or an icon with a handle to nothing.
    if (b->selections != 0 || b->owner != 0) {
      SetLastError(EINVAL);
      return false;
    }
  }
  table().Erase(Object);
  return true;
}

HGDIOBJ GetStockObject(int32_t Index) {
  // The index is used as the position in the table's brush list, so the constants from WHITE_BRUSH
  // to NULL_BRUSH must run from 0 to 5.
  if (Index >= WHITE_BRUSH && Index <= NULL_BRUSH) return table().StockBrush(Index);
  if (Index == DEFAULT_PALETTE) return table().DefaultPalette();
  SetLastError(EINVAL);
  return 0;
}

// A null Buffer asks for the size needed, and a buffer that is too small gives 0. Otherwise the
// result is the number of bytes described.
int32_t GetObject(HGDIOBJ Object, int32_t Size, void* Buffer) {
  auto* o = table().Find(Object);
  if (o == nullptr) {
    SetLastError(EBADF);
    return 0;
  }
  switch (o->kind) {
    case Kind::Palette: {
      if (Buffer == nullptr) return 2;
      if (Size < 2) return 0;
      // A palette reports just its number of entries, as 16 bits; GetPaletteEntries gives the
      // colors.
      const auto count = uint16_t(static_cast<const Palette*>(o)->entries.size());
      std::memcpy(Buffer, &count, 2);
      return 2;
    }
    case Kind::Brush: {
      if (Buffer == nullptr) return int32_t(sizeof(LOGBRUSH));
      if (Size < int32_t(sizeof(LOGBRUSH))) return 0;
      const auto* b = static_cast<const Brush*>(o);
      LOGBRUSH lb{b->style, b->color, 0};
      std::memcpy(Buffer, &lb, sizeof lb);
      return int32_t(sizeof lb);
    }
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o);
      const int32_t full = b->dib ? int32_t(sizeof(DIBSECTION)) : int32_t(sizeof(BITMAP));
      if (Buffer == nullptr) return full;
      if (Size < int32_t(sizeof(BITMAP))) return 0;
      BITMAP bm;
      bm.bmWidth = b->width;
      bm.bmHeight = b->height;
      bm.bmWidthBytes = b->stride;
      bm.bmBitsPixel = uint16_t(b->bpp);
      // A DIB section shows its pixel memory, which stays in place until the bitmap is deleted. A
      // device bitmap keeps its pixels to itself.
      bm.bmBits = b->dib ? b->pixels.data() : nullptr;
      // A caller that offers a DIBSECTION for a device bitmap gets the rest zeroed, so it can tell
      // the two apart by the returned size or the empty header.
      if (!b->dib && Size >= int32_t(sizeof(DIBSECTION))) {
        std::memset(Buffer, 0, sizeof(DIBSECTION));
        std::memcpy(Buffer, &bm, sizeof bm);
        return int32_t(sizeof bm);
      }
      if (!b->dib || Size < int32_t(sizeof(DIBSECTION))) {
        std::memcpy(Buffer, &bm, sizeof bm);
        return int32_t(sizeof bm);
      }
      DIBSECTION ds;
      ds.dsBm = bm;
      ds.dsBmih.biWidth = b->width;
      // Negative because rows are stored top-down, whatever sign the height had when the section
      // was created.
      ds.dsBmih.biHeight = -b->height;
      ds.dsBmih.biBitCount = uint16_t(b->bpp);
      ds.dsBmih.biCompression = b->compression;
      ds.dsBmih.biSizeImage = uint32_t(b->pixels.size());
      ds.dsBmih.biClrUsed = uint32_t(b->colors.size());
      if (b->bpp > 8) std::copy(std::begin(b->masks), std::end(b->masks), std::begin(ds.dsBitfields));
      std::memcpy(Buffer, &ds, sizeof ds);
      return int32_t(sizeof ds);
    }
    default:
      SetLastError(EINVAL);
      return 0;
  }
}

int32_t GetClipBox(HDC DC, TRect* Rect) {
  Surface* dc = surface(DC);
  if (dc == nullptr || Rect == nullptr) return 0;
  // There is no clipping region, so the box is the whole target bitmap; for a fresh memory surface
  // that is 1x1.
  const Bitmap* b = target_of(*dc);
  if (b == nullptr) return 0;
  *Rect = TRect{0, 0, b->width, b->height};
  return SIMPLEREGION;
}

// --- Palettes -----------------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE* Palette) {
  if (Palette == nullptr || Palette->palVersion != LOGPALETTE_VERSION || Palette->palNumEntries == 0 ||
      Palette->palNumEntries > 256) {
    SetLastError(EINVAL);
    return 0;
  }
  // The parameter named Palette hides the type of that name, hence the host:: prefix; the same
  // happens in other calls here.
  auto p = std::make_unique<host::Palette>();
  p->entries.assign(Palette->palPalEntry, Palette->palPalEntry + Palette->palNumEntries);
  return table().Add(std::move(p));
}

HPALETTE CreateHalftonePalette(HDC DC) {
  // The handle is only checked; the palette does not depend on the surface.
  if (DC != 0 && surface(DC) == nullptr) return 0;
  auto p = std::make_unique<Palette>();
  p->entries = halftone_colors();
  return table().Add(std::move(p));
}

uint32_t GetPaletteEntries(HPALETTE Palette, uint32_t Start, uint32_t Count, PALETTEENTRY* Entries) {
  const auto* p = table().Get<host::Palette>(Palette, Kind::Palette);
  if (p == nullptr) return 0;
  const auto size = uint32_t(p->entries.size());
  // Without a buffer the call answers how many entries there are.
  if (Entries == nullptr) return size;
  if (Start >= size) return 0;
  // Cut to what is left: from entry 18 of 20, a request for 5 gives 2. Subtracting from the size
  // avoids the overflow that Start + Count could have.
  const uint32_t n = std::min(Count, size - Start);
  std::copy_n(p->entries.begin() + Start, n, Entries);
  return n;
}

uint32_t SetPaletteEntries(HPALETTE Palette, uint32_t Start, uint32_t Count, const PALETTEENTRY* Entries) {
  auto* p = table().Get<host::Palette>(Palette, Kind::Palette);
  // The default palette is shared by all surfaces and so cannot be changed. New entries reach an
  // 8-bit screen only at the next RealizePalette.
  if (p == nullptr || Entries == nullptr || p->stock) return 0;
  const auto size = uint32_t(p->entries.size());
  if (Start >= size) return 0;
  const uint32_t n = std::min(Count, size - Start);
  std::copy_n(Entries, n, p->entries.begin() + Start);
  return n;
}

uint32_t GetNearestPaletteIndex(HPALETTE Palette, TColor Color) {
  const auto* p = table().Get<host::Palette>(Palette, Kind::Palette);
  if (p == nullptr) return CLR_INVALID;
  // Converted to the other byte order so that nearest can search it; the flags of the entries play
  // no part.
  std::vector<RGBQUAD> colors;
  colors.reserve(p->entries.size());
  for (const auto& e : p->entries) colors.push_back(quad(e));
  return nearest(colors, Color & 0xFFFFFF);
}

HPALETTE SelectPalette(HDC DC, HPALETTE Palette, bool ForceBackground) {
  Surface* dc = surface(DC);
  if (dc == nullptr || table().Get<host::Palette>(Palette, Kind::Palette) == nullptr) return 0;
  // Just remembers the palette and the mode. The system palette changes in RealizePalette, which
  // therefore has to follow.
  dc->force_background = ForceBackground;
  return std::exchange(dc->palette, Palette);
}

uint32_t RealizePalette(HDC DC) {
  Surface* dc = surface(DC);
  if (dc == nullptr) return GDI_ERROR;
  // The default palette holds only static colors, which an 8-bit screen has already, so there is
  // nothing to place.
  if (!table().PaletteDevice() || dc->palette == table().DefaultPalette()) return 0;
  const auto* p = table().Get<Palette>(dc->palette, Kind::Palette);
  if (p == nullptr) return GDI_ERROR;
  return realize(*p, dc->force_background);
}

uint32_t GetSystemPaletteEntries(HDC DC, uint32_t Start, uint32_t Count, PALETTEENTRY* Entries) {
  if (surface(DC) == nullptr) return 0;
  const auto& system = table().SystemPalette();
  const auto size = uint32_t(system.size());
  if (Entries == nullptr) return size;
  if (Start >= size) return 0;
  const uint32_t n = std::min(Count, size - Start);
  std::copy_n(system.begin() + Start, n, Entries);
  return n;
}

// --- Bitmaps ------------------------------------------------------------------------

HBITMAP CreateBitmap(int32_t Width, int32_t Height, uint32_t Planes, uint32_t BitCount, const void* Bits) {
  // Device bitmaps exist only as monochrome or in the screen's current depth; other formats need a
  // DIB section.
  if (Planes != 1 || (BitCount != 1 && int32_t(BitCount) != table().ScreenBits())) {
    SetLastError(EINVAL);
    return 0;
  }
  auto b = device_bitmap(Width, Height, BitCount == 1);
  if (!b) return 0;
  if (Bits != nullptr) {
    const auto* in = static_cast<const uint8_t*>(Bits);
    // The caller's rows are padded to 2 bytes, the stored ones to 4. Three pixels of 24 bits use 9
    // bytes, stand 10 apart in the input and 12 apart here. Copying only the used bytes leaves the
    // padding at 0.
    const size_t row_bytes = size_t((int64_t(Width) * BitCount + 15) / 16 * 2);
    const size_t used = size_t((int64_t(Width) * BitCount + 7) / 8);
    for (int32_t y = 0; y < Height; ++y) std::memcpy(b->row(y), in + size_t(y) * row_bytes, used);
  }
  return table().Add(std::move(b));
}

HBITMAP CreateCompatibleBitmap(HDC DC, int32_t Width, int32_t Height) {
  std::unique_ptr<Bitmap> b;
  if (DC == 0) {
    b = device_bitmap(Width, Height, false);
  } else {
    Surface* dc = surface(DC);
    if (dc == nullptr) return 0;
    if (dc->screen) {
      b = device_bitmap(Width, Height, false);
    } else {
      // The new bitmap takes the format of the one selected. For a memory surface fresh from
      // CreateCompatibleDC that is the monochrome default, so a caller who wants colors passes the
      // screen surface or 0.
      const Bitmap* model = target_of(*dc);
      if (model == nullptr) return 0;
      b = bitmap_like(*model, Width, Height);
    }
  }
  if (!b) return 0;
  return table().Add(std::move(b));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* Info, uint32_t Usage, void** Bits, HANDLE, uint32_t) {
  // Cleared first, so that a failure leaves no stale pointer with the caller.
  if (Bits != nullptr) *Bits = nullptr;
  auto b = dib_section(Info, Usage);
  if (!b || !allocate(*b, b->width, b->height, b->bpp)) return 0;
  // The address stays good after the bitmap moves into the table, since only its owner changes
  // hands. Rows in this memory are top-down even if biHeight is positive.
  if (Bits != nullptr) *Bits = b->pixels.data();
  return table().Add(std::move(b));
}

HBITMAP CreateDIBSectionFromBits(const BITMAPINFO* Info, std::vector<uint8_t>& Bits, size_t Offset) {
  // Takes over the caller's pixel block instead of allocating another. A refusal leaves Bits
  // untouched; success leaves it empty.
  auto b = dib_section(Info, DIB_RGB_COLORS);
  if (!b) return 0;
  const size_t stride = size_t(b->stride);
  const size_t size = stride * size_t(b->height);
  // Written as a subtraction after the first test, so a large Offset cannot wrap around. The rows
  // must be padded to 4 bytes, as the stride assumes.
  if (Offset > Bits.size() || Bits.size() - Offset < size) {
    SetLastError(EINVAL);
    return 0;
  }
  Bitmap* section = b.get();
  // Added before the pixels are touched, because adding may throw and Bits must then still be
  // whole. The raw pointer stays valid, since the table owns the object by pointer.
  const HBITMAP handle = table().Add(std::move(b));
  // Nothing can fail from here on: the rows move to the front of the block and
  // into top-down order in place, and the block becomes the section's.
  uint8_t* rows = Bits.data();
  // The old and new place of the rows may overlap, which memmove allows and memcpy does not.
  if (Offset != 0) std::memmove(rows, rows + Offset, size);
  if (Info->bmiHeader.biHeight > 0)
    for (size_t top = 0, bottom = size_t(section->height) - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(rows + top * stride, rows + (top + 1) * stride, rows + bottom * stride);
  // Cuts off what followed the rows, so that the block has exactly the size the layout promises.
  Bits.resize(size);
  section->pixels = std::move(Bits);
  // A vector that was moved from is valid but its contents are not specified; clearing it makes it
  // empty for certain.
  Bits.clear();
  return handle;
}

uint32_t GetDIBColorTable(HDC DC, uint32_t Start, uint32_t Count, RGBQUAD* Colors) {
  Surface* dc = surface(DC);
  if (dc == nullptr || Colors == nullptr) return 0;
  const Bitmap* b = target_of(*dc);
  // Only indexed DIB sections have a table of their own; device bitmaps take their colors from the
  // system palette or are monochrome.
  if (b == nullptr || !b->dib || b->colors.empty()) return 0;
  const auto size = uint32_t(b->colors.size());
  if (Start >= size) return 0;
  const uint32_t n = std::min(Count, size - Start);
  std::copy_n(b->colors.begin() + Start, n, Colors);
  return n;
}

uint32_t SetDIBColorTable(HDC DC, uint32_t Start, uint32_t Count, const RGBQUAD* Colors) {
  Surface* dc = surface(DC);
  if (dc == nullptr || Colors == nullptr) return 0;
  Bitmap* b = target_of(*dc);
  if (b == nullptr || !b->dib || b->colors.empty()) return 0;
  const auto size = uint32_t(b->colors.size());
  if (Start >= size) return 0;
  const uint32_t n = std::min(Count, size - Start);
  // Recolors the picture without touching its pixels, which hold just the indexes.
  std::copy_n(Colors, n, b->colors.begin() + Start);
  // The reserved byte has to be 0, or same_colors would see a difference between equal tables and
  // copies would lose their identity shortcut.
  for (uint32_t i = Start; i < Start + n; ++i) b->colors[i].rgbReserved = 0;
  return n;
}

// --- Brushes and colors of a surface ---------------------------------------------

HBRUSH CreateSolidBrush(TColor Color) {
  LOGBRUSH lb{BS_SOLID, Color, 0};
  return CreateBrushIndirect(&lb);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* Brush) {
  // Hatched and patterned brushes are refused; Blit works with one pattern value for the whole
  // copy.
  if (Brush == nullptr || (Brush->lbStyle != BS_SOLID && Brush->lbStyle != BS_NULL)) {
    SetLastError(EINVAL);
    return 0;
  }
  auto b = std::make_unique<host::Brush>();
  b->style = Brush->lbStyle;
  b->color = Brush->lbColor & 0xFFFFFF;
  return table().Add(std::move(b));
}

TColor SetTextColor(HDC DC, TColor Color) {
  Surface* dc = surface(DC);
  if (dc == nullptr) return CLR_INVALID;
  // Returns the previous color so that the caller can restore it.
  return std::exchange(dc->text, Color & 0xFFFFFF);
}

TColor SetBkColor(HDC DC, TColor Color) {
  Surface* dc = surface(DC);
  if (dc == nullptr) return CLR_INVALID;
  return std::exchange(dc->bk, Color & 0xFFFFFF);
}

TColor GetTextColor(HDC DC) {
  Surface* dc = surface(DC);
  return dc == nullptr ? CLR_INVALID : dc->text;
}

TColor GetBkColor(HDC DC) {
  Surface* dc = surface(DC);
  return dc == nullptr ? CLR_INVALID : dc->bk;
}

// --- Raster copies ------------------------------------------------------------------

bool BitBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t SrcX, int32_t SrcY,
            uint32_t Rop) {
  // The source gets the same extents, signs included, so a negative width or height flips both
  // sides and the picture is not mirrored.
  return do_blit(Dest, X, Y, Width, Height, Source, SrcX, SrcY, Width, Height, 0, 0, 0, Rop, false);
}

bool StretchBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t SrcX,
                int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight, uint32_t Rop) {
  // Extents of different sign mirror the picture, and different sizes repeat or drop pixels
  // without blending.
  return do_blit(Dest, X, Y, Width, Height, Source, SrcX, SrcY, SrcWidth, SrcHeight, 0, 0, 0, Rop, false);
}

bool MaskBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t SrcX, int32_t SrcY,
             HBITMAP Mask, int32_t MaskX, int32_t MaskY, uint32_t Rop) {
  // Negative extents are refused here, although the unmasked copies accept them. A Mask of 0 is
  // allowed: the foreground code then applies everywhere.
  if (Width < 0 || Height < 0) {
    SetLastError(EINVAL);
    return false;
  }
  return do_blit(Dest, X, Y, Width, Height, Source, SrcX, SrcY, Width, Height, Mask, MaskX, MaskY, Rop, true);
}

bool PatBlt(HDC DC, int32_t X, int32_t Y, int32_t Width, int32_t Height, uint32_t Rop) {
  // There is no source to read, so a code that depends on one is an error. The source arguments
  // passed on are zeros that the blit ignores.
  if (uses_source((Rop >> 16) & 0xFF)) {
    SetLastError(EINVAL);
    return false;
  }
  return do_blit(DC, X, Y, Width, Height, 0, 0, 0, 0, 0, 0, 0, 0, Rop, false);
}

int32_t FillRect(HDC DC, const TRect& Rect, HBRUSH Brush) {
  Surface* dc = surface(DC);
  const auto* brush = table().Get<host::Brush>(Brush, Kind::Brush);
  if (dc == nullptr || brush == nullptr) return 0;
  // Filling with the null brush counts as success without drawing; passed on, it would fill with
  // the value 0.
  if (brush->style == BS_NULL) return 1;
  // PatBlt paints with the surface's brush, so the given one is put in for the call and the old
  // one restored afterwards, also when the fill fails.
  const HBRUSH old = std::exchange(dc->brush, Brush);
  const bool ok = PatBlt(DC, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), PATCOPY);
  dc->brush = old;
  return ok ? 1 : 0;
}

TColor GetPixel(HDC DC, int32_t X, int32_t Y) {
  Surface* dc = surface(DC);
  if (dc == nullptr) return CLR_INVALID;
  const Bitmap* b = target_of(*dc);
  // Outside the bitmap there is no pixel, and the answer is the same invalid color as for a bad
  // surface.
  if (b == nullptr || X < 0 || Y < 0 || X >= b->width || Y >= b->height) return CLR_INVALID;
  uint32_t v = 0;
  read_values(*b, Y, &X, 1, &v);
  return color_at(*b, v);
}

TColor SetPixel(HDC DC, int32_t X, int32_t Y, TColor Color) {
  Surface* dc = surface(DC);
  if (dc == nullptr) return CLR_INVALID;
  Bitmap* b = target_of(*dc);
  if (b == nullptr || X < 0 || Y < 0 || X >= b->width || Y >= b->height) return CLR_INVALID;
  const uint32_t v = value_of(*b, Color);
  write_values(*b, Y, X, 1, &v);
  // Gives back the color that was really stored, which may differ from the one asked for: on a
  // 5-6-5 bitmap a green of 100 is kept as 25 and reads as 101.
  return color_at(*b, v);
}

// --- Icons ------------------------------------------------------------------------

HICON CreateIconIndirect(const ICONINFO* Info) {
  if (Info == nullptr) {
    SetLastError(EINVAL);
    return 0;
  }
  // Both bitmaps are required and must agree in size, since DrawIcon lays one over the other pixel
  // by pixel.
  const auto* mask = table().Get<Bitmap>(Info->hbmMask, Kind::Bitmap);
  const auto* color = table().Get<Bitmap>(Info->hbmColor, Kind::Bitmap);
  if (mask == nullptr || color == nullptr) return 0;
  if (mask->bpp != 1 || mask->width != color->width || mask->height != color->height) {
    SetLastError(EINVAL);
    return 0;
  }
  // The icon works on copies, so the caller keeps its own bitmaps and may delete them. The mask
  // copy is a monochrome device bitmap even if the original is a 1-bit DIB section with colors of
  // its own, because DrawIcon needs plain black and white.
  auto mask_copy = device_bitmap(mask->width, mask->height, true);
  auto color_copy = copy_of(*color);
  if (!mask_copy || !color_copy) return 0;
  // Both have 1 bit per pixel and the same width, so their rows are padded alike and the block can
  // be copied whole.
  mask_copy->pixels = mask->pixels;
  auto icon = std::make_unique<Icon>();
  Icon* raw = icon.get();
  // The icon goes into the table first because the copies need its handle as their owner. The raw
  // pointer remains usable to fill in their handles.
  const HICON handle = table().Add(std::move(icon));
  mask_copy->owner = handle;
  color_copy->owner = handle;
  raw->mask = table().Add(std::move(mask_copy));
  raw->color = table().Add(std::move(color_copy));
  return handle;
}

bool DestroyIcon(HICON Icon) {
  const auto* icon = table().Get<host::Icon>(Icon, Kind::Icon);
  if (icon == nullptr) return false;
  // Erased directly, since DeleteObject refuses bitmaps with an owner. The icon goes last because
  // its fields are read for the other two.
  table().Erase(icon->mask);
  table().Erase(icon->color);
  table().Erase(Icon);
  return true;
}

bool GetIconInfo(HICON Icon, ICONINFO* Info) {
  const auto* icon = table().Get<host::Icon>(Icon, Kind::Icon);
  if (icon == nullptr || Info == nullptr) return false;
  // The handles handed out are the icon's own bitmaps, not copies: DeleteObject refuses them, and
  // they end with the icon. The hot spot is the middle, (16, 16) for a 32x32 icon.
  const auto* color = table().Get<Bitmap>(icon->color, Kind::Bitmap);
  *Info = ICONINFO{true, uint32_t(color->width / 2), uint32_t(color->height / 2), icon->mask, icon->color};
  return true;
}

bool DrawIcon(HDC DC, int32_t X, int32_t Y, HICON Icon) {
  Surface* dc = surface(DC);
  const auto* icon = table().Get<host::Icon>(Icon, Kind::Icon);
  if (dc == nullptr || icon == nullptr) return false;
  Bitmap* dst = target_of(*dc);
  const auto* mask = table().Get<Bitmap>(icon->mask, Kind::Bitmap);
  const auto* color = table().Get<Bitmap>(icon->color, Kind::Bitmap);
  if (dst == nullptr || mask == nullptr || color == nullptr) return false;
  // The mask keeps the destination under its 1 bits and clears it under its
  // 0 bits (a monochrome source gives black for 0 and white for 1 here).
  Blit and_mask;
  // Fills in the Blit directly, as the icon's bitmaps are on no surface. The default black text
  // and white background turn the mask into all 0 and all 1 bits on direct-color targets.
  and_mask.dst = dst;
  and_mask.x = X;
  and_mask.y = Y;
  and_mask.w = and_mask.sw = mask->width;
  and_mask.h = and_mask.sh = mask->height;
  and_mask.src = mask;
  and_mask.rop = SRCAND & 0x00FF0000;
  // The second step combines the color bitmap by exclusive or. Where the mask was 0 the
  // destination is now 0 and takes the icon's color; where it was 1, a black icon pixel leaves the
  // destination as it is. The order matters: the mask has to clear the ground first.
  Blit xor_color = and_mask;
  xor_color.src = color;
  xor_color.rop = SRCINVERT & 0x00FF0000;
  return and_mask.Run() && xor_color.Run();
}

// --- Other calls --------------------------------------------------------------------

bool GdiFlush() { return true; }

void* GlobalAllocPtr(uint32_t Flags, size_t Bytes) {
  // malloc may return null for 0 bytes, which a caller would take for a lack of memory, so at
  // least one byte is requested.
  if (Bytes == 0) Bytes = 1;
  return (Flags & GMEM_ZEROINIT) != 0 ? std::calloc(1, Bytes) : std::malloc(Bytes);
}

// Pairs with GlobalAllocPtr, whose blocks come from malloc or calloc; null is accepted and
// ignored.
void GlobalFreePtr(void* Block) { std::free(Block); }

}  // namespace host
