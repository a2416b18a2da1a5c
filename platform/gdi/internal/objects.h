// What the handles of the drawing interface stand for: the records of the
// handle table's objects and the table, shared by the sources of
// platform/gdi. Internal to the drawing interface.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gdi/brush.h"
#include "platform/gdi/dib_section.h"
#include "platform/gdi/palette.h"
#include "platform/handles.h"
#include "platform/sysutils.h"

namespace host::internal {

enum class Kind : uint8_t { Surface, Bitmap, Palette, Brush, Icon };

// What every record has. Each record names the handle type and the kind it
// is found under (Handle, kKind).
struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
};

// Bitmaps store their rows top-down, each padded to 4 bytes.
struct Bitmap : Object {
  using Handle = HBITMAP;
  static constexpr Kind kKind = Kind::Bitmap;
  Bitmap() : Object(kKind) {}
  int32_t width = 0;
  int32_t height = 0;
  int32_t bpp = 0;
  int32_t stride = 0;
  bool dib = false;            // a DIB section (else a device bitmap)
  bool monochrome = false;     // 1-bit device bitmap: no colors of its own
  bool system_colors = false;  // indexed device bitmap: colors of the system palette
  uint32_t compression = BI_RGB;
  uint32_t masks[3] = {};       // red, green, blue of 16- and 32-bit pixels
  std::vector<RGBQUAD> colors;  // color table of an indexed DIB section
  std::vector<uint8_t> pixels;
  int32_t selections = 0;    // surfaces it is selected into
  HICON owner = NullHandle;  // the icon this bitmap belongs to

  uint8_t* row(int32_t y) { return pixels.data() + size_t(y) * size_t(stride); }
  const uint8_t* row(int32_t y) const { return pixels.data() + size_t(y) * size_t(stride); }
  bool indexed() const { return bpp <= 8; }
};

struct Palette : Object {
  using Handle = HPALETTE;
  static constexpr Kind kKind = Kind::Palette;
  Palette() : Object(kKind) {}
  std::vector<PALETTEENTRY> entries;
};

struct Brush : Object {
  using Handle = HBRUSH;
  static constexpr Kind kKind = Kind::Brush;
  Brush() : Object(kKind) {}
  uint32_t style = BS_SOLID;
  TColor color = 0;
};

// Neither a screen surface nor a memory surface owns what is selected into it.
struct Surface : Object {
  using Handle = HDC;
  static constexpr Kind kKind = Kind::Surface;
  Surface() : Object(kKind) {}
  bool screen = false;
  HBITMAP bitmap = NullHandle;  // memory surfaces: the selected bitmap
  HPALETTE palette = NullHandle;
  bool force_background = false;
  HBRUSH brush = NullHandle;
  TColor text = clBlack;
  TColor bk = clWhite;
};

// Owns its mask and color bitmaps.
struct Icon : Object {
  using Handle = HICON;
  static constexpr Kind kKind = Kind::Icon;
  Icon() : Object(kKind) {}
  HBITMAP mask = NullHandle;
  HBITMAP color = NullHandle;
};

// The stock objects' handles (stock_objects.cpp makes them).
struct StockObjects {
  HPALETTE default_palette = NullHandle;
  HBITMAP default_bitmap = NullHandle;  // what a new memory surface has selected
  HBRUSH brushes[6] = {};               // WHITE_BRUSH .. NULL_BRUSH
};

// Owns every object; a handle names one until Erase. Any thread may add,
// find and erase objects at the same time: the map and the screen are
// guarded by one lock, held only inside these calls. A record found stays
// valid until its handle is erased, which only its owner does, so the
// objects of separate documents are used on their threads without the lock.
// The screen's size and depth are settings, changed before threads start.
class Table {
 public:
  Table();

  template <typename T>
  typename T::Handle Add(std::unique_ptr<T> object) {
    const std::lock_guard guard(FLock);
    return add_locked(std::move(object));
  }
  template <typename T>
  typename T::Handle AddStock(std::unique_ptr<T> object) {
    object->stock = true;
    return Add(std::move(object));
  }
  // The object behind a handle of any kind; nullptr when there is none.
  Object* Find(HGDIOBJ handle) {
    const std::lock_guard guard(FLock);
    return find_locked(uint32_t(handle));
  }
  // The record of a handle of T's kind; nullptr when there is none.
  template <typename T>
  T* Find(typename T::Handle handle) {
    Object* object = Find(ToObject(handle));
    return object != nullptr && object->kind == T::kKind ? static_cast<T*>(object) : nullptr;
  }
  // As Find, but a missing object sets the last error.
  template <typename T>
  T* Get(typename T::Handle handle) {
    T* object = Find<T>(handle);
    if (object == nullptr) SetLastError(EBADF);
    return object;
  }
  template <HandleType H>
  void Erase(H handle) {
    std::unique_ptr<Object> erased;  // freed after the lock is given back
    const std::lock_guard guard(FLock);
    if (auto it = FObjects.find(uint32_t(handle)); it != FObjects.end()) {
      erased = std::move(it->second);
      FObjects.erase(it);
    }
  }

  const StockObjects& Stock() const { return FStock; }

  int32_t ScreenBits() const { return FScreenBits; }
  void SetScreenBits(int32_t bits);
  void SetScreenSize(int32_t w, int32_t h);
  int32_t ScreenWidth() const { return FScreenWidth; }
  int32_t ScreenHeight() const { return FScreenHeight; }
  // The screen's pixels, made on first use.
  Bitmap* Screen();
  bool PaletteDevice() const { return FScreenBits <= 8; }
  // Calls Use with the system palette, under the lock: realizing a palette
  // on an 8-bit screen changes it.
  template <typename F>
  decltype(auto) WithSystemPalette(F&& Use) {
    const std::lock_guard guard(FLock);
    return Use(FSystemPalette);
  }

 private:
  template <typename T>
  typename T::Handle add_locked(std::unique_ptr<T> object) {
    const uint32_t handle = FNext++;
    FObjects.emplace(handle, std::move(object));
    return typename T::Handle(handle);
  }
  Object* find_locked(uint32_t handle) {
    auto it = FObjects.find(handle);
    return it == FObjects.end() ? nullptr : it->second.get();
  }
  void DropScreen();
  void ResetSystemPalette();

  std::mutex FLock;  // guards FObjects, FNext, FScreen and FSystemPalette
  std::unordered_map<uint32_t, std::unique_ptr<Object>> FObjects;
  uint32_t FNext = 0x100;
  StockObjects FStock;
  int32_t FScreenBits = 32;
  int32_t FScreenWidth = 640;
  int32_t FScreenHeight = 480;
  HBITMAP FScreen = NullHandle;
  std::vector<PALETTEENTRY> FSystemPalette;
};

Table& table();

// A generic handle as the handle of the kind its record is known to be.
template <ObjectHandle H>
H handle_as(HGDIOBJ object) {
  return H(uint32_t(object));
}

// The surface behind a handle; nullptr (last error set) when there is none.
Surface* surface(HDC dc);
// The bitmap a surface draws on: the screen's, or the selected one.
Bitmap* target_of(Surface& dc);

// Defined in stock_objects.cpp: adds the stock objects to a new table.
StockObjects add_stock_objects(Table& table);

// Defined in palette.cpp.
extern const PALETTEENTRY kDefaultColors[20];
// The 256 colors of the halftone palette.
std::vector<PALETTEENTRY> halftone_colors();

}  // namespace host::internal
