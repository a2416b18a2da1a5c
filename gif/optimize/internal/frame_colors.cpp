/*
 * Maps colors to positions through a hash table with linear probing, which compact_colors fills to
 * give the colors a frame uses consecutive indices.
 */
#include "gif/optimize/internal/frame_colors.h"

namespace gif {

TColorIndex::TColorIndex() : FKeys(kSlots), FPositions(kSlots), FStamps(kSlots, 0) {}

void TColorIndex::Reset() {
  // A slot counts as filled only while its stamp equals FStamp, so raising FStamp empties the
  // table without touching the arrays.
  ++FStamp;
  FColors.clear();
  FLastColor = 0;
  FLastPosition = -1;
}

int32_t TColorIndex::FindSlow(uint32_t Color) const {
  // The probe ends at a free slot at the latest, since at most 257 of the 1024 are filled.
  for (uint32_t slot = Slot(Color);; slot = (slot + 1) & (kSlots - 1)) {
    if (FStamps[slot] != FStamp) return -1;
    if (FKeys[slot] == Color) {
      FLastColor = Color;
      FLastPosition = FPositions[slot];
      return FLastPosition;
    }
  }
}

void TColorIndex::AddSlow(uint32_t Color) {
  if (FColors.size() > 256) return;
  uint32_t slot = Slot(Color);
  for (; FStamps[slot] == FStamp; slot = (slot + 1) & (kSlots - 1))
    if (FKeys[slot] == Color) {
      FLastColor = Color;
      FLastPosition = FPositions[slot];
      return;
    }
  FLastColor = Color;
  FLastPosition = int32_t(FColors.size());
  FStamps[slot] = FStamp;
  FKeys[slot] = Color;
  FPositions[slot] = uint16_t(FColors.size());
  FColors.push_back(Color);
}

TFrameColors compact_colors(std::vector<uint8_t>& Pixels, const uint32_t* Colors, int32_t Count, int32_t Transparent) {
  bool used[256] = {};
  for (const uint8_t pixel : Pixels) used[pixel] = true;
  TColorIndex index;
  uint8_t renumber[256] = {};
  for (int32_t v = 0; v < 256; ++v) {
    if (!used[v] || v == Transparent || v >= Count) continue;
    index.Add(Colors[v]);
    // Equal colors share a position: used entries 2, 5 and 7 showing A, B and A become 0, 1 and 0,
    // and a used transparent index becomes 2.
    renumber[v] = uint8_t(index.Find(Colors[v]));
  }
  TFrameColors result;
  result.colors = index.Colors();
  result.transparent = Transparent >= 0 && used[Transparent];
  if (result.transparent) renumber[Transparent] = uint8_t(result.colors.size());
  for (uint8_t& pixel : Pixels) pixel = renumber[pixel];
  return result;
}

}  // namespace gif
