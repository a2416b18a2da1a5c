#include "gif/optimize/internal/pixel_choice.h"

#include <memory>
#include <vector>

#include "gif/lzw/lzw_encoder.h"

namespace gif {

namespace {

// The strings of the dictionary: (prefix code, pixel) to code, in an open
// addressing table that a new generation empties by its stamp alone.
class TDictionaryModel {
 public:
  static constexpr uint32_t kSlots = 1u << 13;  // twice the codes of a generation

  TDictionaryModel() : FKeys(kSlots), FCodes(kSlots), FStamps(kSlots, 0) {}

  void Reset() { ++FStamp; }

  int32_t Find(uint32_t Prefix, uint8_t Pixel) const {
    const uint32_t key = Prefix << 8 | Pixel;
    for (uint32_t slot = Slot(key);; slot = (slot + 1) & (kSlots - 1)) {
      if (FStamps[slot] != FStamp) return -1;
      if (FKeys[slot] == key) return FCodes[slot];
    }
  }

  void Insert(uint32_t Prefix, uint8_t Pixel, uint16_t Code) {
    const uint32_t key = Prefix << 8 | Pixel;
    uint32_t slot = Slot(key);
    while (FStamps[slot] == FStamp) slot = (slot + 1) & (kSlots - 1);
    FStamps[slot] = FStamp;
    FKeys[slot] = key;
    FCodes[slot] = Code;
  }

 private:
  static uint32_t Slot(uint32_t Key) { return (Key * 0x9E3779B1u) >> 19; }

  std::vector<uint32_t> FKeys;
  std::vector<uint16_t> FCodes;
  std::vector<uint32_t> FStamps;
  uint32_t FStamp = 1;
};

// How far ahead of pixel From the dictionary matches the string of code
// Start goes on, taking at each pixel whichever choice it holds; at most Limit.
int32_t match_ahead(const TDictionaryModel& Dictionary, uint32_t Start, const uint8_t* Own, const uint8_t* Flexible,
                    int64_t From, int64_t Count, uint8_t Transparent, int32_t Limit) {
  int32_t length = 0;
  uint32_t code = Start;
  for (int64_t i = From; i < Count && length < Limit; ++i, ++length) {
    int32_t next = Dictionary.Find(code, Own[i]);
    if (next < 0 && Flexible[i] != 0) next = Dictionary.Find(code, Transparent);
    if (next < 0) break;
    code = uint32_t(next);
  }
  return length;
}

constexpr int32_t kLookAhead = 24;

}  // namespace

void choose_pixels(const uint8_t* Own, const uint8_t* Flexible, int64_t Count, int32_t CodeSize, uint8_t Transparent,
                   uint8_t* Out) {
  if (Count <= 0) return;
  auto dictionary = std::make_unique<TDictionaryModel>();
  const int32_t first_code = (1 << CodeSize) + 2;
  int32_t next_code = first_code;
  uint8_t last = Own[0];
  Out[0] = last;
  uint32_t prefix = last;
  for (int64_t i = 1; i < Count; ++i) {
    const uint8_t own = Own[i];
    if (Flexible[i] == 0) {
      Out[i] = own;
      last = own;
      const int32_t code = dictionary->Find(prefix, own);
      if (code >= 0) {
        prefix = uint32_t(code);
        continue;
      }
    } else {
      const int32_t with_own = dictionary->Find(prefix, own);
      const int32_t with_transparent = dictionary->Find(prefix, Transparent);
      if (with_own >= 0 || with_transparent >= 0) {
        // The string goes on; when it can either way, with the choice
        // whose string matches further ahead.
        bool transparent = with_own < 0;
        if (with_own >= 0 && with_transparent >= 0) {
          const int32_t ahead_own =
              match_ahead(*dictionary, uint32_t(with_own), Own, Flexible, i + 1, Count, Transparent, kLookAhead);
          const int32_t ahead_transparent = match_ahead(*dictionary, uint32_t(with_transparent), Own, Flexible, i + 1,
                                                        Count, Transparent, kLookAhead);
          transparent = ahead_transparent > ahead_own || (ahead_transparent == ahead_own && last == Transparent);
        }
        Out[i] = last = transparent ? Transparent : own;
        prefix = uint32_t(transparent ? with_transparent : with_own);
        continue;
      }
      // The string ends here either way: the next starts with the choice
      // that matches further, transparent when neither does.
      const int32_t ahead_own = match_ahead(*dictionary, own, Own, Flexible, i + 1, Count, Transparent, kLookAhead);
      const int32_t ahead_transparent =
          match_ahead(*dictionary, Transparent, Own, Flexible, i + 1, Count, Transparent, kLookAhead);
      Out[i] = ahead_transparent > ahead_own ? Transparent : own;
    }
    // The encoder writes the code of the string and enters the string with
    // this pixel, or starts a new generation once the codes run out.
    if (next_code >= TableMaxFill) {
      dictionary->Reset();
      next_code = first_code;
    } else {
      dictionary->Insert(prefix, Out[i], uint16_t(next_code++));
    }
    last = Out[i];
    prefix = last;
  }
}

void transparent_runs(const uint8_t* Own, const uint8_t* Flexible, int64_t Count, int32_t MinRun, uint8_t Transparent,
                      uint8_t* Out) {
  for (int64_t i = 0; i < Count;) {
    if (Flexible[i] == 0) {
      Out[i] = Own[i];
      ++i;
      continue;
    }
    int64_t end = i;
    while (end < Count && Flexible[end] != 0) ++end;
    const bool transparent = end - i >= MinRun;
    for (; i < end; ++i) Out[i] = transparent ? Transparent : Own[i];
  }
}

}  // namespace gif
