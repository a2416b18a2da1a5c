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

enum TObjectKind : uint8_t { okSurface, okBitmap, okPalette, okBrush, okIcon };

// What every record has. Each record names the handle type and the kind it
// is found under (Handle, kKind).
struct TObjectRecord {
  explicit TObjectRecord(TObjectKind K) : kind(K) {}
  virtual ~TObjectRecord() = default;
  TObjectKind kind;
  bool stock = false;
};

// Bitmaps store their rows top-down, each padded to 4 bytes.
struct TBitmapRecord : TObjectRecord {
  using THandle = HBITMAP;
  static constexpr TObjectKind kKind = okBitmap;
  TBitmapRecord() : TObjectRecord(kKind) {}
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

  uint8_t* Row(int32_t Y) { return pixels.data() + size_t(Y) * size_t(stride); }
  const uint8_t* Row(int32_t Y) const { return pixels.data() + size_t(Y) * size_t(stride); }
  bool Indexed() const { return bpp <= 8; }
};

struct TPaletteRecord : TObjectRecord {
  using THandle = HPALETTE;
  static constexpr TObjectKind kKind = okPalette;
  TPaletteRecord() : TObjectRecord(kKind) {}
  std::vector<PALETTEENTRY> entries;
};

struct TBrushRecord : TObjectRecord {
  using THandle = HBRUSH;
  static constexpr TObjectKind kKind = okBrush;
  TBrushRecord() : TObjectRecord(kKind) {}
  uint32_t style = BS_SOLID;
  TColor color = 0;
};

// Neither a screen surface nor a memory surface owns what is selected into it.
struct TSurfaceRecord : TObjectRecord {
  using THandle = HDC;
  static constexpr TObjectKind kKind = okSurface;
  TSurfaceRecord() : TObjectRecord(kKind) {}
  bool screen = false;
  HBITMAP bitmap = NullHandle;  // memory surfaces: the selected bitmap
  HPALETTE palette = NullHandle;
  bool force_background = false;
  HBRUSH brush = NullHandle;
  TColor text = clBlack;
  TColor bk = clWhite;
};

// Owns its mask and color bitmaps.
struct TIconRecord : TObjectRecord {
  using THandle = HICON;
  static constexpr TObjectKind kKind = okIcon;
  TIconRecord() : TObjectRecord(kKind) {}
  HBITMAP mask = NullHandle;
  HBITMAP color = NullHandle;
};

// The stock objects' handles (stock_objects.cpp makes them).
struct TStockObjects {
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
class TObjectTable {
 public:
  TObjectTable();

  template <typename T>
  typename T::THandle Add(std::unique_ptr<T> Object) {
    const std::lock_guard guard(FLock);
    return AddLocked(std::move(Object));
  }
  template <typename T>
  typename T::THandle AddStock(std::unique_ptr<T> Object) {
    Object->stock = true;
    return Add(std::move(Object));
  }
  // The object behind a handle of any kind; nullptr when there is none.
  TObjectRecord* Find(HGDIOBJ Handle) {
    const std::lock_guard guard(FLock);
    return FindLocked(uint32_t(Handle));
  }
  // The record of a handle of T's kind; nullptr when there is none.
  template <typename T>
  T* Find(typename T::THandle Handle) {
    TObjectRecord* object = Find(ToObject(Handle));
    return object != nullptr && object->kind == T::kKind ? static_cast<T*>(object) : nullptr;
  }
  // As Find, but a missing object sets the last error.
  template <typename T>
  T* Get(typename T::THandle Handle) {
    T* object = Find<T>(Handle);
    if (object == nullptr) SetLastError(EBADF);
    return object;
  }
  template <HandleType H>
  void Erase(H Handle) {
    std::unique_ptr<TObjectRecord> erased;  // freed after the lock is given back
    const std::lock_guard guard(FLock);
    if (auto it = FObjects.find(uint32_t(Handle)); it != FObjects.end()) {
      erased = std::move(it->second);
      FObjects.erase(it);
    }
  }

  const TStockObjects& Stock() const { return FStock; }

  int32_t ScreenBits() const { return FScreenBits; }
  void SetScreenBits(int32_t Bits);
  void SetScreenSize(int32_t W, int32_t H);
  int32_t ScreenWidth() const { return FScreenWidth; }
  int32_t ScreenHeight() const { return FScreenHeight; }
  // The screen's pixels, made on first use.
  TBitmapRecord* Screen();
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
  typename T::THandle AddLocked(std::unique_ptr<T> Object) {
    const uint32_t handle = FNext++;
    FObjects.emplace(handle, std::move(Object));
    return typename T::THandle(handle);
  }
  TObjectRecord* FindLocked(uint32_t Handle) {
    auto it = FObjects.find(Handle);
    return it == FObjects.end() ? nullptr : it->second.get();
  }
  void DropScreen();
  void ResetSystemPalette();

  std::mutex FLock;  // guards FObjects, FNext, FScreen and FSystemPalette
  std::unordered_map<uint32_t, std::unique_ptr<TObjectRecord>> FObjects;
  uint32_t FNext = 0x100;
  TStockObjects FStock;
  int32_t FScreenBits = 32;
  int32_t FScreenWidth = 640;
  int32_t FScreenHeight = 480;
  HBITMAP FScreen = NullHandle;
  std::vector<PALETTEENTRY> FSystemPalette;
};

TObjectTable& table();

// A generic handle as the handle of the kind its record is known to be.
template <ObjectHandle H>
H handle_as(HGDIOBJ Object) {
  return H(uint32_t(Object));
}

// The surface behind a handle; nullptr (last error set) when there is none.
TSurfaceRecord* surface(HDC Dc);
// The bitmap a surface draws on: the screen's, or the selected one.
TBitmapRecord* target_of(TSurfaceRecord& Dc);

// Defined in stock_objects.cpp: adds the stock objects to a new table.
TStockObjects add_stock_objects(TObjectTable& Table);

// Defined in palette.cpp.
extern const PALETTEENTRY kDefaultColors[20];
// The 256 colors of the halftone palette.
std::vector<PALETTEENTRY> halftone_colors();

}  // namespace host::internal
