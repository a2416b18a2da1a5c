// GIF color tables (global and local): entries, file form, lookup, editing,
// exchange with host palettes, and optimization by use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif/format/types.h"

namespace gif {

class TGIFHeader;
class TGIFFrame;

#pragma pack(push, 1)
// One color table entry, exactly as stored in a file.
struct TGIFColor {
  uint8_t Red;
  uint8_t Green;
  uint8_t Blue;
  friend bool operator==(const TGIFColor&, const TGIFColor&) = default;
};
#pragma pack(pop)
static_assert(sizeof(TGIFColor) == 3);

// The entry storage. A plain value: copying a TColorMap copies the entries.
using TColorMap = std::vector<TGIFColor>;

struct TUsageCount {
  int32_t Count;
  int32_t Index;
};
using TColorMapHistogram = TUsageCount[256];
using TColorMapReverse = uint8_t[256];

inline constexpr int32_t InitColorMapSize = 16;
inline constexpr int32_t DeltaColorMapSize = 32;

// Bits per pixel needed for Colors entries: 0 for none, else the smallest
// n >= 1 with 2^n >= Colors.
int32_t Colors2bpp(int32_t Colors);

// A color table of at most 256 entries. The owner (header or frame) frees it;
// the subclasses route warnings and change notifications to that owner.
class TGIFColorMap : public host::TPersistent {
 public:
  HOST_CLASS_NAME(TGIFColorMap)
  TGIFColorMap() = default;
  TGIFColorMap(const TGIFColorMap&) = delete;
  TGIFColorMap& operator=(const TGIFColorMap&) = delete;

  static TGIFColor Color2RGB(TGraphicsColor Color) {
    return TGIFColor{uint8_t(Color), uint8_t(Color >> 8), uint8_t(Color >> 16)};
  }
  static TGraphicsColor RGB2Color(TGIFColor Color) {
    return TGraphicsColor(Color.Red) | (TGraphicsColor(Color.Green) << 8) | (TGraphicsColor(Color.Blue) << 16);
  }

  void Clear();
  int32_t GetCount() const { return FCount; }
  int32_t GetBitsPerPixel() const { return Colors2bpp(FCount); }
  bool GetOptimized() const { return FOptimized; }
  // An index outside the map warns and reads entry 0; an empty map throws
  // sEmptyColorMap.
  TGraphicsColor GetColor(int32_t Index) const;
  void SetColor(int32_t Index, TGraphicsColor Value);
  int32_t IndexOf(TGraphicsColor Color) const;
  int32_t Add(TGraphicsColor Color);
  int32_t AddUnique(TGraphicsColor Color);
  void Delete(int32_t Index);
  // The valid entries (FCount of them).
  const TGIFColor* Data() const { return FColorMap.data(); }
  const TGIFColor& Entry(int32_t Index) const { return FColorMap.at(size_t(Index)); }

  void SaveToStream(host::TStream& Stream) const;
  void LoadFromStream(host::TStream& Stream, int32_t ACount);

  // The entries of Palette, which stays the caller's.
  void ImportPalette(host::HPALETTE Palette);
  void ImportColorMap(const TGIFColor* Map, int32_t ACount);
  // ACount entries of blue, green, red, reserved.
  void ImportColorTable(const void* Pal, int32_t ACount);
  void ImportDIBColors(host::HDC Handle);
  // A new host palette of the entries (the caller owns it), or NullHandle
  // when empty.
  host::HPALETTE ExportPalette() const;

  void Assign(host::TPersistent* Source) override;

  virtual void Warning(TGIFSeverity Severity, const TGIFMessage& Msg) = 0;
  virtual void BuildHistogram(TColorMapHistogram& Histogram) = 0;
  virtual void MapImages(TColorMapReverse& Map) = 0;
  virtual bool Optimize() = 0;
  virtual void Changed() = 0;

 protected:
  // The destructor of each subclass empties the map and notifies its owner.
  void ClearAndNotify();
  bool DoOptimize();
  void SetCapacity(int32_t Size);

 private:
  TColorMap FColorMap;  // capacity: FColorMap.size(), between FCount and 256
  int32_t FCount = 0;
  bool FOptimized = false;
};

class TGIFGlobalColorMap : public TGIFColorMap {
 public:
  HOST_CLASS_NAME(TGIFGlobalColorMap)
  explicit TGIFGlobalColorMap(TGIFHeader* HeaderItem) : FHeader(HeaderItem) {}
  ~TGIFGlobalColorMap() override;
  void Warning(TGIFSeverity Severity, const TGIFMessage& Msg) override;
  void BuildHistogram(TColorMapHistogram& Histogram) override;
  void MapImages(TColorMapReverse& Map) override;
  bool Optimize() override;
  void Changed() override;

 private:
  TGIFHeader* FHeader;  // not owned: the header that owns this map
};

class TGIFLocalColorMap : public TGIFColorMap {
 public:
  HOST_CLASS_NAME(TGIFLocalColorMap)
  explicit TGIFLocalColorMap(TGIFFrame* AFrame) : FFrame(AFrame) {}
  ~TGIFLocalColorMap() override;
  void Warning(TGIFSeverity Severity, const TGIFMessage& Msg) override;
  void BuildHistogram(TColorMapHistogram& Histogram) override;
  void MapImages(TColorMapReverse& Map) override;
  bool Optimize() override;
  void Changed() override;

 private:
  TGIFFrame* FFrame;  // not owned: the frame that owns this map
};

}  // namespace gif
