/*
 * Keeps a GIF color table of at most 256 entries, converts it to and from file bytes and host
 * palettes, and can reorder it by use. The storage in FColorMap may be longer than the table, so
 * FCount and not the vector's size says which entries are valid. Edits are reported through the
 * virtual Changed, by which a global map tells the image and a local map its frame; Clear and
 * LoadFromStream do not call it. Optimizing has a fixed order in DoOptimize: count the pixels,
 * rewrite them to the new indices, then move the entries and cut the unused ones.
 */
#include "gif/format/color_map.h"

#include <algorithm>
#include <cstring>

#include "gif/format/byte_io.h"
#include "gif/format/document.h"
#include "gif/format/error.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/header.h"
#include "platform/gdi.h"

namespace gif {

using namespace host;

int32_t Colors2bpp(int32_t Colors) {
  if (Colors <= 0) return 0;
  // For 5 colors the loop passes 2 and 4 and stops at 8, giving 3 bits; a single color still takes
  // 1.
  int32_t bits = 1;
  while ((int32_t{1} << bits) < Colors) ++bits;
  return bits;
}

void TGIFColorMap::SetCapacity(int32_t Size) {
  if (int32_t(FColorMap.size()) >= Size) return;
  // Growing in steps spares repeated Add calls a resize each time: a need for 10 gives 16, 17
  // gives 48, and for 230 the sum of 261 is cut to 256.
  int32_t capacity = Size <= InitColorMapSize ? InitColorMapSize : Size + DeltaColorMapSize - 1;
  capacity = std::min(capacity, 256);
  FColorMap.resize(size_t(capacity));
}

void TGIFColorMap::Clear() {
  // The storage stays for the next table (a document loaded again reads one
  // of the same size).
  FColorMap.clear();
  FCount = 0;
  FOptimized = false;
}

// Meant for the subclass destructors: once the base destructor runs, the override of Changed is
// gone. The owner must still be usable then, since Changed calls into it.
void TGIFColorMap::ClearAndNotify() {
  Clear();
  Changed();
}

TGraphicsColor TGIFColorMap::GetColor(int32_t Index) const {
  if (Index < 0 || Index >= FCount) {
    // Reporting changes nothing here; the warning channel names the map as
    // its (writable) Sender.
    const_cast<TGIFColorMap*>(this)->Warning(gsWarning, sBadColorIndex);
    if (FCount == 0) Error(sEmptyColorMap);
    Index = 0;
  }
  return RGB2Color(FColorMap[size_t(Index)]);
}

void TGIFColorMap::SetColor(int32_t Index, TGraphicsColor Value) {
  if (Index < 0 || Index >= FCount) Error(sBadColorIndex);
  FColorMap[size_t(Index)] = Color2RGB(Value);
  Changed();
}

int32_t TGIFColorMap::IndexOf(TGraphicsColor Color) const {
  const TGIFColor rgb = Color2RGB(Color);
  // Equal colors may occur more than once. In an optimized table the lowest index is the most used
  // one; otherwise the last match wins, so red, blue, red gives 2 for red.
  if (FOptimized) {
    for (int32_t i = 0; i < FCount; ++i)
      if (FColorMap[size_t(i)] == rgb) return i;
  } else {
    for (int32_t i = FCount - 1; i >= 0; --i)
      if (FColorMap[size_t(i)] == rgb) return i;
  }
  return -1;
}

int32_t TGIFColorMap::Add(TGraphicsColor Color) {
  if (FCount >= 256) Error(sTooManyColors);
  if (int32_t(FColorMap.size()) == FCount) SetCapacity(FCount + 1);
  FColorMap[size_t(FCount)] = Color2RGB(Color);
  const int32_t index = FCount++;
  // The new entry stands last whatever its use, so the table no longer counts as sorted by use.
  FOptimized = false;
  Changed();
  return index;
}

int32_t TGIFColorMap::AddUnique(TGraphicsColor Color) {
  // A color already present is found even in a full table and sends no change notice; only a new
  // one can make Add throw.
  const int32_t index = IndexOf(Color);
  return index >= 0 ? index : Add(Color);
}

void TGIFColorMap::Delete(int32_t Index) {
  if (Index < 0 || Index >= FCount) Error(sBadColorIndex);
  --FCount;
  // FCount is already lowered, so FCount + 1 is the old end: deleting entry 1 of 4 moves entries 2
  // and 3 down by one. Pixels are not remapped here.
  std::copy(FColorMap.begin() + Index + 1, FColorMap.begin() + FCount + 1, FColorMap.begin() + Index);
  FOptimized = false;
  Changed();
}

void TGIFColorMap::SaveToStream(TStream& Stream) const {
  if (FCount == 0) return;
  Stream.WriteBuffer(FColorMap.data(), FCount * 3);
  // A table in a file has a power of two entries. Five colors need 3 bits, so 8 - 5 = 3 black
  // entries, 9 bytes, follow.
  const int32_t filler = (1 << GetBitsPerPixel()) - FCount;
  if (filler > 0) {
    const uint8_t black[256 * 3] = {};
    Stream.WriteBuffer(black, filler * 3);
  }
}

void TGIFColorMap::LoadFromStream(TStream& Stream, int32_t ACount) {
  Clear();
  ACount = std::clamp(ACount, 0, 256);
  SetCapacity(ACount);
  ReadCheck(Stream, FColorMap.data(), ACount * 3);
  // Set only after the read, so that a stream that ends early leaves an empty map and not a
  // half-filled one.
  FCount = ACount;
}

void TGIFColorMap::ImportPalette(HPALETTE Palette) {
  Clear();
  PALETTEENTRY entries[256];
  // GetPaletteEntries returns 0 on failure, which leaves the map empty.
  const int32_t count = std::min<int32_t>(256, int32_t(GetPaletteEntries(Palette, 0, 256, entries)));
  if (count <= 0) return;
  SetCapacity(count);
  for (int32_t i = 0; i < count; ++i)
    FColorMap[size_t(i)] = TGIFColor{entries[i].peRed, entries[i].peGreen, entries[i].peBlue};
  FCount = count;
  Changed();
}

void TGIFColorMap::ImportColorMap(const TGIFColor* Map, int32_t ACount) {
  Clear();
  ACount = std::clamp(ACount, 0, 256);
  if (ACount == 0) return;
  SetCapacity(ACount);
  FCount = ACount;
  std::memcpy(FColorMap.data(), Map, size_t(ACount) * 3);
  Changed();
}

void TGIFColorMap::ImportColorTable(const void* Pal, int32_t ACount) {
  Clear();
  ACount = std::clamp(ACount, 0, 256);
  if (ACount == 0) return;
  SetCapacity(ACount);
  const auto* entry = static_cast<const uint8_t*>(Pal);
  // The source has 4 bytes an entry with blue first: 10, 20, 30, 0 becomes red 30, green 20, blue
  // 10.
  for (int32_t i = 0; i < ACount; ++i, entry += 4) FColorMap[size_t(i)] = TGIFColor{entry[2], entry[1], entry[0]};
  FCount = ACount;
  Changed();
}

void TGIFColorMap::ImportDIBColors(HDC Handle) {
  RGBQUAD table[256];
  const int32_t count = int32_t(GetDIBColorTable(Handle, 0, 256, table));
  ImportColorTable(table, std::max(count, 0));
  // ImportColorTable returns without a notice when there are no entries; this call covers that
  // case.
  Changed();
}

HPALETTE TGIFColorMap::ExportPalette() const {
  if (FCount == 0) return NullHandle;
  LOGPALETTE palette;
  palette.palVersion = 0x300;
  palette.palNumEntries = uint16_t(FCount);
  for (int32_t i = 0; i < FCount; ++i) {
    const TGIFColor& c = FColorMap[size_t(i)];
    // PC_NOCOLLAPSE asks the system to give the color a slot of its own instead of matching it to
    // one already in the system palette.
    palette.palPalEntry[i] = PALETTEENTRY{c.Red, c.Green, c.Blue, PC_NOCOLLAPSE};
  }
  return CreatePalette(&palette);
}

void TGIFColorMap::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TGIFColorMap*>(Source)) {
    ImportColorMap(source->FColorMap.data(), source->FCount);
    // ImportColorMap has reset the flag through Clear, so it can be copied only afterwards.
    FOptimized = source->FOptimized;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// Sorts by use, most used first. The exact steps fix the order of entries
// with equal counts, which callers see.
namespace {
// Recurses into the left part and loops on the right one. The order is not stable: two entries
// with equal counts change places, because the scans stop at counts equal to the pivot and swap
// them.
void quick_sort(TUsageCount* usage, int32_t iLo, int32_t iHi) {
  int32_t lo;
  do {
    lo = iLo;
    int32_t hi = iHi;
    const int32_t pivot = usage[(iLo + iHi) / 2].Count;
    do {
      while (usage[lo].Count > pivot) ++lo;
      while (usage[hi].Count < pivot) --hi;
      if (lo <= hi) {
        std::swap(usage[lo], usage[hi]);
        ++lo;
        --hi;
      }
    } while (lo <= hi);
    if (iLo < hi) quick_sort(usage, iLo, hi);
    iLo = lo;
  } while (lo < iHi);
}

// Every entry unused, each at its own position.
void reset_histogram(TColorMapHistogram& histogram) {
  for (int32_t i = 0; i < 256; ++i) histogram[i] = TUsageCount{0, i};
}

bool uses_map(const TGIFFrame* frame, const TGIFColorMap* map) { return frame->GetActiveColorMap() == map; }

void count_pixels(const TGIFFrame* frame, TColorMapHistogram& histogram) {
  const uint8_t* pixel = frame->GetData();
  if (pixel == nullptr) return;
  // The product is taken in 64 bits, as two 16-bit sides can exceed 32. The smaller of area and
  // data size bounds the loop when a frame holds fewer pixels than its size says.
  const int64_t n = int64_t(frame->GetWidth()) * frame->GetHeight();
  const int64_t available = std::min<int64_t>(n, frame->GetDataSize());
  for (int64_t i = 0; i < available; ++i) ++histogram[pixel[i]].Count;
}

void map_pixels(TGIFFrame* frame, const TColorMapReverse& map) {
  uint8_t* pixel = frame->GetData();
  if (pixel != nullptr) {
    const int64_t available = std::min<int64_t>(int64_t(frame->GetWidth()) * frame->GetHeight(), frame->GetDataSize());
    for (int64_t i = 0; i < available; ++i) pixel[i] = map[pixel[i]];
  }
  // An index past the table's end (files have them) maps to itself, and is
  // not set again: setting it would replace it by 0, a color in use.
  if (frame->GetTransparent()) {
    // The transparent index has to follow its entry, or another color would turn transparent. This
    // runs while the table still has its old count, so the new index is in range when it is set.
    auto* gce = frame->GetGraphicControlExtension();
    const uint8_t index = gce->GetTransparentColorIndex();
    if (map[index] != index) gce->SetTransparentColorIndex(map[index]);
  }
}
}  // namespace

bool TGIFColorMap::DoOptimize() {
  if (FCount <= 1) return false;
  TColorMapHistogram usage;
  BuildHistogram(usage);
  // Pixels at or above the count (only in malformed documents) show a color
  // that is not in the table; should the table lose every entry, the frames
  // would draw with another table instead. Such a map is left as it is.
  for (int32_t i = FCount; i < 256; ++i)
    if (usage[i].Count > 0) return false;
  FOptimized = true;
  // Only the valid entries are sorted; after this, usage[i].Index is the old position of the entry
  // that belongs at i.
  quick_sort(usage, 0, FCount - 1);
  // Positions at or above the count map to themselves, so every value stays
  // defined.
  TColorMapReverse reverse;
  for (int32_t i = 0; i < 256; ++i) reverse[i] = uint8_t(i);
  // Turns new-to-old into old-to-new. Counts 1, 0, 6 sort to old positions 2, 0, 1, so pixel value
  // 2 becomes 0, 0 becomes 1 and 1 becomes 2.
  for (int32_t i = 0; i < FCount; ++i) reverse[usage[i].Index] = uint8_t(i);
  MapImages(reverse);
  // Moving entries in place would overwrite some that are still to be moved, so they are read from
  // a copy.
  const TColorMap copy(FColorMap.begin(), FColorMap.begin() + FCount);
  for (int32_t i = 0; i < FCount; ++i) FColorMap[reverse[i]] = copy[size_t(i)];
  int32_t count = FCount;
  for (int32_t i = 0; i < FCount; ++i) {
    // After the sort the unused entries are at the end, so the first count of 0 marks the cut;
    // counts 6, 1, 0 keep two entries.
    if (usage[i].Count == 0) {
      count = i;
      break;
    }
  }
  FCount = count;
  Changed();
  return true;
}

// TGIFGlobalColorMap

TGIFGlobalColorMap::~TGIFGlobalColorMap() { ClearAndNotify(); }

void TGIFGlobalColorMap::Warning(TGIFSeverity Severity, const TGIFMessage& Msg) {
  FHeader->GetImage()->Warning(this, Severity, Msg);
}

void TGIFGlobalColorMap::BuildHistogram(TColorMapHistogram& Histogram) {
  reset_histogram(Histogram);
  auto* images = FHeader->GetImage()->GetImages();
  // MapImages applies the same test, so the frames counted are the ones rewritten; frames drawing
  // with another table stay as they are.
  for (int32_t i = 0; i < images->GetCount(); ++i)
    if (uses_map(images->GetFrame(i), this)) count_pixels(images->GetFrame(i), Histogram);
}

void TGIFGlobalColorMap::MapImages(TColorMapReverse& Map) {
  auto* images = FHeader->GetImage()->GetImages();
  for (int32_t i = 0; i < images->GetCount(); ++i)
    if (uses_map(images->GetFrame(i), this)) map_pixels(images->GetFrame(i), Map);
}

bool TGIFGlobalColorMap::Optimize() {
  // Without frames every count would be 0, and a table of two or more entries would be cut to
  // nothing.
  if (FHeader->GetImage()->GetImages()->GetCount() == 0) return false;
  return DoOptimize();
}

void TGIFGlobalColorMap::Changed() {
  // Several frames may draw with this table, so the notice goes to the image and not to one frame.
  FHeader->GetImage()->SetPalette(NullHandle);
  FHeader->GetImage()->FramesChanged();
}

// TGIFLocalColorMap

TGIFLocalColorMap::~TGIFLocalColorMap() { ClearAndNotify(); }

void TGIFLocalColorMap::Warning(TGIFSeverity Severity, const TGIFMessage& Msg) {
  FFrame->GetImage()->Warning(this, Severity, Msg);
}

void TGIFLocalColorMap::BuildHistogram(TColorMapHistogram& Histogram) {
  reset_histogram(Histogram);
  count_pixels(FFrame, Histogram);
}

void TGIFLocalColorMap::MapImages(TColorMapReverse& Map) { map_pixels(FFrame, Map); }

bool TGIFLocalColorMap::Optimize() { return DoOptimize(); }

void TGIFLocalColorMap::Changed() {
  // Only the owning frame draws with a local table, so its palette alone is dropped.
  FFrame->SetPalette(NullHandle);
  FFrame->Changed();
}

}  // namespace gif
