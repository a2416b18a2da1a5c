#include "gif/lzw/lzw_encoder.h"

#include <algorithm>
#include <cstring>

#include "gif/lzw/internal/little_endian.h"

namespace gif {

namespace {

// A free slot of THashTable: the key HashEmpty and every bit of the code set.
constexpr uint32_t kFreeSlot = uint32_t(HashEmpty) << 12 | uint32_t(GIFCodeMask);

}  // namespace

THashCode HashKey(THashKey Key) {
  const uint32_t key = uint32_t(Key);
  return THashCode(((key >> 4) ^ key) % uint32_t(HashSize));
}

THashCode HashDisplacement(THashCode HKey) { return HKey == 0 ? THashCode(1) : THashCode(HashSize - HKey); }

// THashTable

THashTable::THashTable() : FSlots(std::make_unique<std::array<uint32_t, HashSize>>()) { Clear(); }

void THashTable::Clear() { FSlots->fill(kFreeSlot); }

void THashTable::Insert(THashKey Key, THashCode Code) {
  THashCode slot = HashKey(Key);
  const THashCode disp = HashDisplacement(slot);
  while ((*FSlots)[size_t(slot)] != kFreeSlot) slot = NextHashKey(slot, disp);
  (*FSlots)[size_t(slot)] = uint32_t(Key) << 12 | (uint32_t(Code) & GIFCodeMask);
}

THashCode THashTable::Lookup(THashKey Key) const {
  THashCode slot = HashKey(Key);
  const THashCode disp = HashDisplacement(slot);
  // A full table has no free slot to end the search: stop after every slot.
  for (int32_t probes = 0; probes < HashSize; ++probes) {
    const uint32_t e = (*FSlots)[size_t(slot)];
    if ((e >> 12) == uint32_t(Key)) return THashCode(e & GIFCodeMask);
    if (e == kFreeSlot) return -1;
    slot = NextHashKey(slot, disp);
  }
  return -1;
}

int32_t LZWCodeSize(int32_t BitsPerPixel) {
  // A code size above GIFCodeBits cannot be decoded (and its codes would not
  // fit the bit bucket).
  if (BitsPerPixel > GIFCodeBits) throw TLZWError(lmInvalidData);
  return std::max(BitsPerPixel, 2);
}

namespace {

// The dictionary of the encoder. Every string of the current generation is a
// key (prefix << 8 | pixel) in FSlots, a power-of-two table probed linearly
// from a multiplicative hash; it has at least twice as many slots as the
// generation can have keys, so it never fills and probes stay short. Besides,
// each code keeps in FRecent the pixel and code of the string it last went on
// to: in flat content a string mostly goes on as it did before, and then one
// load answers the lookup. In large frames of 128 colors and more, where every
// string begins with a one-pixel string that has many children, the children
// of those go to a direct table instead (FRootChild, indexed by the key).
//
// Nothing is cleared in bulk where that can be avoided: a code's FRecent
// entry is written when the code is made, FSlotOf records where each key
// went, so a generation of few keys is forgotten key by key, and the keys
// entered in the direct table are listed in FRootKeys. The encoder's loop
// works on the fields directly.
struct TDictionary {
  static constexpr uint32_t kNoChild = 0xFFFF0000;  // a pixel field that no pixel matches
  static constexpr uint32_t kSlotFactor = 0x9E3779B1;
  static constexpr int32_t kMaxSlotBits = 13;
  static_assert(1 << kMaxSlotBits >= 2 * (TableMaxFill - 6), "room for twice the keys of a generation");

  // A table for up to Keys keys per generation, all slots free, for a frame
  // of Pixels pixels whose strings start from Roots one-pixel codes.
  void Prepare(int64_t Keys, int64_t Pixels, int32_t Roots) {
    int32_t bits = 6;
    while (bits < kMaxSlotBits && (int64_t(1) << bits) < 2 * Keys) ++bits;
    FSlotMask = (uint32_t(1) << bits) - 1;
    std::fill_n(FSlots, FSlotMask + 1, 0u);
    // The direct table costs two bytes a key to clear: worth it from a pixel
    // a key on.
    if (Roots >= 128 && Pixels >= int64_t(Roots) << 8) FRootChild = std::make_unique<uint16_t[]>(size_t(Roots) << 8);
  }
  // The first slot of a key's probe in the largest table; smaller ones keep
  // its low bits.
  static uint32_t SlotOfKey(uint32_t Key) { return (Key * kSlotFactor) >> (32 - kMaxSlotBits); }
  // Forgets the codes First up to FreeEntry (exclusive) and the strings that
  // the Roots single-pixel codes went on to.
  void Reset(int32_t First, int32_t FreeEntry, int32_t Roots) {
    for (int32_t i = 0; i < FRootKeyCount; ++i) FRootChild[FRootKeys[i]] = 0;
    const int32_t hashed = FreeEntry - First - FRootKeyCount;
    if (int64_t(hashed) * 8 < int64_t(FSlotMask) + 1) {
      for (int32_t code = First; code < FreeEntry; ++code) FSlots[FSlotOf[code]] = 0;
    } else {
      std::fill_n(FSlots, FSlotMask + 1, 0u);
    }
    FRootKeyCount = 0;
    std::fill_n(FRecent, Roots, kNoChild);
  }

  uint32_t FRecent[TableSize];         // (pixel << 16) | code, or kNoChild
  uint16_t FSlotOf[TableSize];         // the slot of each entered code's key; 0 for the direct table's keys
                                       // (clearing slot 0 with the others does no harm)
  uint32_t FSlots[1 << kMaxSlotBits];  // (key << 12) | code; 0 is free, since entered codes are at least 6
  uint32_t FSlotMask = 0;
  std::unique_ptr<uint16_t[]> FRootChild;  // owned, or none: the code of each key of a one-pixel prefix, or 0
  uint16_t FRootKeys[TableSize];           // the keys of this generation in FRootChild
  int32_t FRootKeyCount = 0;
};

// Packs Code, Bits wide, above the BucketBits pending bits of Bucket: stores
// four bytes at Out and moves Out past the complete ones (at most three: 7
// pending bits and 12), keeping the rest pending.
inline void pack_code(uint32_t& Bucket, int32_t& BucketBits, uint8_t*& Out, uint32_t Code, int32_t Bits) {
  Bucket |= Code << BucketBits;
  BucketBits += Bits;
  store_le32(Out, Bucket);
  Out += BucketBits >> 3;
  Bucket >>= BucketBits & ~7;
  BucketBits &= 7;
}

// Codes widen after the code written once the next free code no longer
// fits them; at GIFCodeBits they stay.
inline void widen(int32_t FreeEntry, int32_t& Bits, int32_t& MaxCode) {
  if (FreeEntry <= MaxCode) return;
  ++Bits;
  MaxCode = Bits == GIFCodeBits ? TableMaxMaxCode : (1 << Bits) - 1;
}

// The number of pixels from P on, of Count, before the first that is not
// below MaxColor.
int64_t valid_pixels(const uint8_t* P, int64_t Count, int32_t MaxColor) {
  if (MaxColor > 255) return Count;
  const uint8_t limit = uint8_t(std::max(MaxColor, 0));
  // Blocks without such a pixel are passed whole, in a loop that vectorizes.
  constexpr int64_t kBlock = 64;
  int64_t i = 0;
  for (; i + kBlock <= Count; i += kBlock) {
    uint8_t any = 0;
    for (int64_t j = 0; j < kBlock; ++j) any |= uint8_t(P[i + j] >= limit);
    if (any != 0) break;
  }
  while (i < Count && P[i] < limit) ++i;
  return i;
}

// One Encode call: the state of the codes and the bytes not yet handed to
// the sink, in one place.
class TEncoder {
 public:
  TEncoder(TLZWSink& Sink, int32_t CodeSize, int32_t MaxColor)
      : FSink(Sink),
        FMaxColor(MaxColor),
        FInitialBits(CodeSize + 1),
        FClearCode(1 << CodeSize),
        FEOFCode(FClearCode + 1),
        FBits(FInitialBits),
        FMaxCode((1 << FInitialBits) - 1) {}
  TEncoder(const TEncoder&) = delete;
  TEncoder& operator=(const TEncoder&) = delete;

  void EncodeImage(int32_t Width, int32_t Height, bool Interlace, const uint8_t* Data);
  // The end code and the last partial byte, and every byte to the sink.
  void Finish();

 private:
  // Bytes beyond which the buffer goes to the sink: about sixteen
  // sub-blocks. Each code stores four bytes and keeps the complete ones, so
  // the buffer has slack behind the limit.
  static constexpr int32_t kOutputLimit = 16 * 255;

  void Output(uint32_t Code) {
    pack_code(FBucket, FBucketBits, FOut, Code, FBits);
    if (FOut - FBuffer > kOutputLimit) Flush();
  }
  void Flush() {
    if (FOut != FBuffer) FSink.Write(FBuffer, int32_t(FOut - FBuffer));
    FOut = FBuffer;
  }
  // Writes a clear code and starts a new generation at the initial width.
  void Clear();
  [[noreturn]] void InvalidColor() {
    Flush();
    throw TLZWError(lmInvalidColor);
  }
  void EncodeRun(const uint8_t* Pixel, int64_t Count);
  template <bool Direct>
  bool EncodePixels(const uint8_t*& Pixel, const uint8_t* End);

  TLZWSink& FSink;
  const int32_t FMaxColor;
  const int32_t FInitialBits, FClearCode, FEOFCode;
  uint32_t FBucket = 0;  // the pending bits, fewer than 8
  int32_t FBucketBits = 0;
  int32_t FBits;
  int32_t FMaxCode;
  int32_t FFreeEntry = 0;
  uint32_t FPrefix = 0;                      // the code of the string being matched
  std::unique_ptr<TDictionary> FDictionary;  // owned, for an image with pixels
  uint8_t* FOut = FBuffer;                   // the next byte of FBuffer
  uint8_t FBuffer[kOutputLimit + 4];
};

void TEncoder::Clear() {
  Output(uint32_t(FClearCode));
  FBits = FInitialBits;
  FMaxCode = (1 << FBits) - 1;
  FDictionary->Reset(FClearCode + 2, FFreeEntry, FClearCode);
  FFreeEntry = FClearCode + 2;
}

void TEncoder::Finish() {
  pack_code(FBucket, FBucketBits, FOut, uint32_t(FEOFCode), FBits);
  if (FBucketBits > 0) *FOut++ = uint8_t(FBucket);
  Flush();
}

// Encodes the pixels from Pixel up to End, all in the color table, on local
// copies of the fields it changes, and moves Pixel on. Stops early, and
// returns true, after the code that found the dictionary full; the caller
// clears it before it goes on. Direct: the dictionary has a direct table for
// the children of the one-pixel strings. Not inlined: in the caller, with its
// state around, the compiler kept the pixel pointer on the stack.
template <bool Direct>
[[gnu::noinline]] bool TEncoder::EncodePixels(const uint8_t*& Pixel, const uint8_t* End) {
  TDictionary& dictionary = *FDictionary;
  const uint8_t* p = Pixel;
  const uint32_t roots = uint32_t(FClearCode);
  const uint32_t slot_mask = dictionary.FSlotMask;
  uint16_t* const root_child = dictionary.FRootChild.get();
  uint32_t prefix = FPrefix;
  uint32_t bucket = FBucket;
  int32_t bucket_bits = FBucketBits;
  int32_t bits = FBits;
  int32_t max_code = FMaxCode;
  int32_t free_entry = FFreeEntry;
  uint8_t* out = FOut;
  bool full = false;
  while (p != End) {
    const uint32_t color = *p++;
    const uint32_t key = prefix << 8 | color;
    const bool root = Direct && prefix < roots;
    uint32_t slot = 0;
    if (root) {
      if (const uint32_t child = root_child[key]; child != 0) {
        prefix = child;
        continue;
      }
    } else {
      // The string went on with this pixel before: the common case in flat
      // content, one load from prefix to prefix.
      const uint32_t last = dictionary.FRecent[prefix];
      if ((last >> 16) == color) {
        prefix = last & 0xFFFF;
        continue;
      }
      slot = TDictionary::SlotOfKey(key) & slot_mask;
      uint32_t entry;
      while ((entry = dictionary.FSlots[slot]) != 0 && (entry >> 12) != key) slot = (slot + 1) & slot_mask;
      if (entry != 0) {
        const uint32_t code = entry & GIFCodeMask;
        dictionary.FRecent[prefix] = color << 16 | code;
        prefix = code;
        continue;
      }
    }
    // The string ends: write its code, start a new one with this pixel and
    // enter the new string, unless the dictionary is full.
    pack_code(bucket, bucket_bits, out, prefix, bits);
    if (out - FBuffer > kOutputLimit) {
      FSink.Write(FBuffer, int32_t(out - FBuffer));
      out = FBuffer;
    }
    widen(free_entry, bits, max_code);
    if (free_entry >= TableMaxFill) {
      prefix = color;
      full = true;
      break;
    }
    if (root) {
      root_child[key] = uint16_t(free_entry);
      dictionary.FRootKeys[dictionary.FRootKeyCount++] = uint16_t(key);
      dictionary.FSlotOf[free_entry] = 0;
    } else {
      dictionary.FSlots[slot] = key << 12 | uint32_t(free_entry);
      dictionary.FSlotOf[free_entry] = uint16_t(slot);
      dictionary.FRecent[prefix] = color << 16 | uint32_t(free_entry);
    }
    dictionary.FRecent[free_entry] = TDictionary::kNoChild;
    ++free_entry;
    prefix = color;
  }
  FPrefix = prefix;
  FBucket = bucket;
  FBucketBits = bucket_bits;
  FBits = bits;
  FMaxCode = max_code;
  FFreeEntry = free_entry;
  FOut = out;
  Pixel = p;
  return full;
}

// Count pixels from Pixel on. The run is checked ahead, so that the loop has
// no test per pixel; it stops at the first pixel that is not in the color
// table.
void TEncoder::EncodeRun(const uint8_t* Pixel, int64_t Count) {
  const int64_t valid = valid_pixels(Pixel, Count, FMaxColor);
  const uint8_t* const end = Pixel + valid;
  const auto encode = FDictionary->FRootChild ? &TEncoder::EncodePixels<true> : &TEncoder::EncodePixels<false>;
  while ((this->*encode)(Pixel, end)) Clear();
  if (valid < Count) InvalidColor();
}

void TEncoder::EncodeImage(int32_t Width, int32_t Height, bool Interlace, const uint8_t* Data) {
  FDictionary = std::make_unique_for_overwrite<TDictionary>();
  // A generation has at most one key per pixel after the first.
  const int64_t pixels = int64_t(Width) * Height;
  FDictionary->Prepare(std::min(pixels - 1, int64_t(TableMaxFill - (FClearCode + 2))), pixels, FClearCode);
  Clear();
  FPrefix = *Data;
  if (int32_t(FPrefix) >= FMaxColor) InvalidColor();
  if (!Interlace) {
    EncodeRun(Data + 1, pixels - 1);
  } else {
    // Passes: rows 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, 5, ...
    static constexpr int32_t kStarts[4] = {0, 4, 2, 1};
    static constexpr int32_t kSteps[4] = {8, 8, 4, 2};
    EncodeRun(Data + 1, Width - 1);
    for (int32_t pass = 0; pass < 4; ++pass) {
      for (int32_t y = kStarts[pass] + (pass == 0 ? kSteps[0] : 0); y < Height; y += kSteps[pass])
        EncodeRun(Data + int64_t(y) * Width, Width);
    }
  }
  Output(FPrefix);
  widen(FFreeEntry, FBits, FMaxCode);
}

}  // namespace

void EncodeLZW(TLZWSink& Sink, int32_t CodeSize, int32_t Width, int32_t Height, bool Interlace, const uint8_t* Data,
               int32_t MaxColor) {
  TEncoder encoder(Sink, CodeSize, MaxColor);
  if (Data != nullptr && Height > 0 && Width > 0) encoder.EncodeImage(Width, Height, Interlace, Data);
  encoder.Finish();
}

}  // namespace gif
