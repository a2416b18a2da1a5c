#include "gif/optimize/internal/pixel_choice.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gif/lzw/lzw_encoder.h"
#include "gif/optimize/internal/lossy_distance.h"

namespace gif {

namespace {

// What a pixel more in a string is worth against the squared distance of
// the color a choice takes, in thousandths of the bound squared.
constexpr int64_t kLengthWeight = 40;
// The scale of squared distances against that worth.
constexpr int64_t kDistanceWeight = 1000;

// The strings of the dictionary: (prefix code, pixel) to code, in an open
// addressing table that a new generation empties by its stamp alone.
class TDictionaryModel {
 public:
  static constexpr uint32_t kSlots = 1u << 13;  // twice the codes of a generation

  // A slot's key and code are read only once its stamp is the current one:
  // only the stamps start cleared.
  TDictionaryModel()
      : FKeys(std::make_unique_for_overwrite<uint32_t[]>(kSlots)),
        FCodes(std::make_unique_for_overwrite<uint16_t[]>(kSlots)),
        FStamps(kSlots, 0) {}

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

  std::unique_ptr<uint32_t[]> FKeys;   // owned
  std::unique_ptr<uint16_t[]> FCodes;  // owned
  std::vector<uint32_t> FStamps;
  uint32_t FStamp = 1;
};

// The indices pixel I may take, the own one first, then the transparent
// one, then the near colors.
class TCandidates {
 public:
  TCandidates(const uint8_t* Own, const uint8_t* Flexible, uint8_t Transparent, const int16_t* Wanted,
              const TNearColors* Near)
      : FOwn(Own),
        FFlexible(Flexible),
        FTransparent(Transparent),
        FWanted(Near != nullptr ? Wanted : nullptr),
        FNear(Wanted != nullptr ? Near : nullptr) {}

  // Calls Visit with each index pixel I may take and its squared distance
  // from the wanted color, scaled by kDistanceWeight, in turn, until it
  // returns true.
  template <typename F>
  void ForEach(int64_t I, F&& Visit) const {
    const uint8_t own = FOwn[I];
    if (Visit(own, 0)) return;
    const int32_t flexible = FFlexible[I];
    if (flexible != 0 && own != FTransparent &&
        Visit(FTransparent, (flexible - 1) * (flexible - 1) * int32_t(kDistanceWeight)))
      return;
    if (FWanted == nullptr || FWanted[I] < 0) return;
    for (const TNearColor& near : FNear->of[size_t(FWanted[I])])
      if (near.index != own && near.index != FTransparent && Visit(near.index, near.distance * kDistanceWeight)) return;
  }
  bool Single(int64_t I) const {
    return (FFlexible[I] == 0 || FOwn[I] == FTransparent) &&
           (FWanted == nullptr || FWanted[I] < 0 || FNear->of[size_t(FWanted[I])].empty());
  }
  int64_t LengthWeight() const { return FNear != nullptr ? FNear->length_weight : 1; }

 private:
  const uint8_t* FOwn;
  const uint8_t* FFlexible;
  const uint8_t FTransparent;
  const int16_t* FWanted;
  const TNearColors* FNear;
};

// How far ahead of pixel From the dictionary matches the string of code
// Start goes on, taking at each pixel the first choice it holds; at most
// Limit.
int32_t match_ahead(const TDictionaryModel& Dictionary, const TCandidates& Candidates, uint32_t Start, int64_t From,
                    int64_t Count, int32_t Limit) {
  int32_t length = 0;
  uint32_t code = Start;
  for (int64_t i = From; i < Count && length < Limit; ++i, ++length) {
    int32_t next = -1;
    Candidates.ForEach(i, [&](uint8_t Index, int32_t) {
      next = Dictionary.Find(code, Index);
      return next >= 0;
    });
    if (next < 0) break;
    code = uint32_t(next);
  }
  return length;
}

constexpr int32_t kLookAhead = 24;

}  // namespace

TNearColors near_colors(const uint32_t* Colors, int32_t Count, int32_t Bound, int32_t Most) {
  TNearColors near;
  near.of.resize(size_t(std::max(Count, 0)));
  near.length_weight = std::max<int64_t>(1, int64_t(Bound) * Bound * kLengthWeight);
  const int32_t bound_squared = Bound * Bound;
  std::vector<std::pair<int32_t, uint8_t>> found;
  for (int32_t k = 0; k < Count; ++k) {
    found.clear();
    for (int32_t j = 0; j < Count; ++j) {
      if (j == k) continue;
      const int32_t distance = lossy_distance_squared(reinterpret_cast<const uint8_t*>(Colors + k),
                                                      reinterpret_cast<const uint8_t*>(Colors + j));
      if (distance <= bound_squared) found.emplace_back(distance, uint8_t(j));
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    if (int32_t(found.size()) > Most) found.resize(size_t(Most));
    for (const auto& entry : found) near.of[size_t(k)].push_back({entry.second, entry.first});
  }
  return near;
}

void choose_pixels(const uint8_t* Own, const uint8_t* Flexible, int64_t Count, int32_t CodeSize, uint8_t Transparent,
                   uint8_t* Out, const int16_t* Wanted, const TNearColors* Near) {
  if (Count <= 0) return;
  const TCandidates candidates(Own, Flexible, Transparent, Wanted, Near);
  const int64_t weight = candidates.LengthWeight();
  auto dictionary = std::make_unique<TDictionaryModel>();
  const int32_t first_code = (1 << CodeSize) + 2;
  int32_t next_code = first_code;
  uint8_t last = Own[0];
  Out[0] = last;
  uint32_t prefix = last;
  for (int64_t i = 1; i < Count; ++i) {
    const uint8_t own = Own[i];
    if (candidates.Single(i)) {
      Out[i] = own;
      last = own;
      const int32_t code = dictionary->Find(prefix, own);
      if (code >= 0) {
        prefix = uint32_t(code);
        continue;
      }
    } else {
      // The string goes on with a choice the dictionary holds; with
      // several, the one worth most: the string matching further ahead,
      // less the squared distance of its color, the pixel before's index
      // on a tie.
      int32_t chosen_code = -1;
      uint8_t chosen = own;
      int32_t chosen_distance = 0;
      int64_t chosen_worth = -1;
      int32_t continuing = 0;
      candidates.ForEach(i, [&](uint8_t Index, int32_t Distance) {
        const int32_t code = dictionary->Find(prefix, Index);
        if (code < 0) return false;
        if (++continuing == 1) {
          chosen_code = code;
          chosen = Index;
          chosen_distance = Distance;
          return false;
        }
        if (chosen_worth < 0)
          chosen_worth =
              match_ahead(*dictionary, candidates, uint32_t(chosen_code), i + 1, Count, kLookAhead) * weight -
              chosen_distance;
        const int64_t worth =
            match_ahead(*dictionary, candidates, uint32_t(code), i + 1, Count, kLookAhead) * weight - Distance;
        if (worth > chosen_worth || (worth == chosen_worth && Index == last && chosen != last)) {
          chosen_code = code;
          chosen = Index;
          chosen_worth = worth;
        }
        return false;
      });
      if (continuing > 0) {
        Out[i] = last = chosen;
        prefix = uint32_t(chosen_code);
        continue;
      }
      // The string ends here either way: the next starts with the choice
      // worth most, its own index when none is worth more.
      int64_t best_worth = INT64_MIN;
      candidates.ForEach(i, [&](uint8_t Index, int32_t Distance) {
        const int64_t worth = match_ahead(*dictionary, candidates, Index, i + 1, Count, kLookAhead) * weight - Distance;
        if (worth > best_worth) {
          best_worth = worth;
          Out[i] = Index;
        }
        return false;
      });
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

void flexible_runs(const uint8_t* Flexible, int64_t Count, int32_t Most, uint8_t* Out) {
  for (int64_t i = 0; i < Count;) {
    if (Flexible[i] == 0) {
      Out[i++] = 0;
      continue;
    }
    int64_t end = i;
    while (end < Count && Flexible[end] != 0) ++end;
    const uint8_t length = uint8_t(std::min<int64_t>(end - i, Most));
    std::fill(Out + i, Out + end, length);
    i = end;
  }
}

void transparent_where_runs(const uint8_t* Own, const uint8_t* Runs, int64_t Count, int32_t MinRun, uint8_t Transparent,
                            uint8_t* Out) {
  for (int64_t i = 0; i < Count; ++i) Out[i] = Runs[i] >= MinRun ? Transparent : Own[i];
}

}  // namespace gif
