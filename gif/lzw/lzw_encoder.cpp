#include "gif/lzw/lzw_encoder.h"

#include <algorithm>
#include <cstring>

#include "gif/format/byte_io.h"
#include "gif/format/error.h"
#include "gif/format/messages.h"
#include "platform/byte_order.h"
#include "platform/scope_exit.h"

namespace gif {

using namespace host;

namespace {

constexpr uint32_t free_slot = 0xFFFFFFFF;

inline int32_t hash_slot(uint32_t Key) { return int32_t(((Key >> 4) ^ Key) % uint32_t(HashSize)); }

// Adds Value, Width bits wide, above the Bits pending bits of Bucket and
// moves the complete bytes, lowest first, to Out; returns how many.
inline int32_t pack_code(uint32_t& Bucket, int32_t& Bits, int32_t Value, int32_t Width, uint8_t* Out) {
  Bucket = (Bucket & ((1u << Bits) - 1)) | uint32_t(Value) << Bits;
  Bits += Width;
  int32_t count = 0;
  while (Bits >= 8) {
    Out[count++] = uint8_t(Bucket);
    Bucket >>= 8;
    Bits -= 8;
  }
  return count;
}

}  // namespace

THashCode HashKey(THashKey Key) { return THashCode(hash_slot(uint32_t(Key))); }

THashCode HashDisplacement(THashCode HKey) { return HKey == 0 ? THashCode(1) : THashCode(HashSize - HKey); }

// THashTable

THashTable::THashTable() : HashTable(std::make_unique<std::array<uint32_t, HashSize>>()) { Clear(); }

void THashTable::Clear() { std::memset(HashTable->data(), 0xFF, sizeof(uint32_t) * HashSize); }

void THashTable::Insert(THashKey Key, THashCode Code) {
  THashCode slot = HashKey(Key);
  const THashCode disp = HashDisplacement(slot);
  while ((*HashTable)[size_t(slot)] != free_slot) slot = NextHashKey(slot, disp);
  (*HashTable)[size_t(slot)] = uint32_t(Key) << 12 | (uint32_t(Code) & GIFCodeMask);
}

THashCode THashTable::Lookup(THashKey Key) const {
  THashCode slot = HashKey(Key);
  const THashCode disp = HashDisplacement(slot);
  // A full table has no free slot to end the search: stop after every slot.
  for (int32_t probes = 0; probes < HashSize; ++probes) {
    const uint32_t e = (*HashTable)[size_t(slot)];
    if ((e >> 12) == uint32_t(Key)) return THashCode(e & GIFCodeMask);
    if (e == free_slot) return -1;
    slot = NextHashKey(slot, disp);
  }
  return -1;
}

// TGIFEncoder

void TGIFEncoder::Compress(TStream& AStream, int32_t ABitsPerPixel, int32_t AWidth, int32_t AHeight, bool AInterlace,
                           const uint8_t* AData, int32_t AMaxColor) {
  // A code size above 12 cannot be decoded (and its codes would not fit the
  // bit bucket).
  if (ABitsPerPixel > GIFCodeBits) Error(sInvalidData);
  MaxColor = AMaxColor;
  BitsPerPixel = uint8_t(std::max(ABitsPerPixel, 2));
  Stream = &AStream;
  Width = AWidth;
  Height = AHeight;
  Interlace = AInterlace;
  Data = AData;
  InitialBitsPerCode = BitsPerPixel + 1;
  WriteByte(AStream, BitsPerPixel);

  BitsPerCode = InitialBitsPerCode;
  MaxCode = MaxCodesFromBits(BitsPerCode);
  ClearCode = THashCode(1 << (InitialBitsPerCode - 1));
  EOFCode = THashCode(ClearCode + 1);
  OutputBucket = 0;
  OutputBits = 0;
  CX = Interlace ? int64_t(Width) : int64_t(Width) * Height;
  Y = 0;
  Pass = 0;

  // The writer goes on every exit; on the way out of an exception it writes
  // its partly filled sub-block, and no terminator follows.
  ScopeExit free_writer([this] { GIFStream.reset(); });
  GIFStream = std::make_unique<TGIFWriter>(AStream);
  GIFStream->FOnWarning = FOnWarning;
  // An empty image is the end code alone, without a clear code.
  if (Data != nullptr && Height > 0 && Width > 0) DoCompress();
  Output(EOFCode);
  GIFStream->FlushBuffer();
  GIFStream.reset();
  WriteByte(AStream, 0);
}

void TGIFEncoder::Output(int32_t Value) {
  uint8_t bytes[4];
  const int32_t count = pack_code(OutputBucket, OutputBits, Value, BitsPerCode, bytes);
  if (count > 0) GIFStream->Write(bytes, count);
  if (Value == EOFCode) {
    while (OutputBits > 0) {
      GIFStream->WriteByte(uint8_t(OutputBucket));
      OutputBucket >>= 8;
      OutputBits -= 8;
    }
  }
}

void TGIFEncoder::Clear() {
  ClearFlag = true;
  Output(ClearCode);
}

bool TGIFEncoder::BumpPixel() {
  if (--CX > 0) return true;
  if (!Interlace) return false;
  CX = Width;
  // Passes: rows 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, 5, ...
  static constexpr int32_t steps[4] = {8, 8, 4, 2};
  static constexpr int32_t starts[4] = {0, 4, 2, 1};
  Y += steps[Pass];
  while (Y >= Height && Pass < 3) {
    ++Pass;
    Y = starts[Pass];
  }
  if (Y >= Height) return false;
  Pixel = Data + int64_t(Y) * Width;
  return true;
}

// TLZWEncoder

// The dictionary of TLZWEncoder. Every string of the current generation is a
// key (prefix << 8 | pixel) in Slots, a power-of-two table probed linearly
// from a multiplicative hash; it has at least twice as many slots as the
// generation can have keys, so it never fills and probes stay short. Besides,
// each code keeps in Recent the pixel and code of the string it last went on
// to: in flat content a string mostly goes on as it did before, and then one
// load answers the lookup.
//
// Nothing is cleared in bulk where that can be avoided: a code's Recent
// entry is written when the code is made, and SlotOf records where each key
// went, so a generation of few keys is forgotten key by key.
struct TLZWDictionary {
  static constexpr uint32_t NoChild = 0xFFFF0000;  // a pixel field that no pixel matches
  static constexpr uint32_t SlotFactor = 0x9E3779B1;
  static constexpr int32_t MaxSlotBits = 13;
  static_assert(1 << MaxSlotBits >= 2 * (TableMaxFill - 6), "room for twice the keys of a generation");

  // A table for up to Keys keys per generation, all slots free.
  void Prepare(int64_t Keys) {
    int32_t bits = 6;
    while (bits < MaxSlotBits && (int64_t(1) << bits) < 2 * Keys) ++bits;
    SlotMask = (uint32_t(1) << bits) - 1;
    std::fill_n(Slots, SlotMask + 1, 0u);
  }
  // The first slot of a key's probe in the largest table; smaller ones keep
  // its low bits.
  static uint32_t SlotOfKey(uint32_t Key) { return (Key * SlotFactor) >> (32 - MaxSlotBits); }
  // Forgets the codes First up to FreeEntry (exclusive) and the strings that
  // the Roots single-pixel codes went on to.
  void Reset(int32_t First, int32_t FreeEntry, int32_t Roots) {
    if (int64_t(FreeEntry - First) * 8 < int64_t(SlotMask) + 1) {
      for (int32_t code = First; code < FreeEntry; ++code) Slots[SlotOf[code]] = 0;
    } else {
      std::fill_n(Slots, SlotMask + 1, 0u);
    }
    std::fill_n(Recent, Roots, NoChild);
  }

  uint32_t Recent[GIFCodeMax + 1];   // (pixel << 16) | code, or NoChild
  uint16_t SlotOf[GIFCodeMax + 1];   // the slot of each entered code's key
  uint32_t Slots[1 << MaxSlotBits];  // (key << 12) | code; 0 is free, since entered codes are at least 6
  uint32_t SlotMask = 0;
};

namespace {

// The part of the encoder's state that its loop changes, with the output
// bytes not yet handed to the writer. Each code stores four bytes and keeps
// the complete ones (at most three: 7 pending bits and 12), so the buffer has
// slack behind its limit.
struct TEncodeLoop {
  static constexpr int32_t OutLimit = 4096;
  uint32_t Prefix;
  uint32_t Bucket;
  int32_t BucketBits;
  int32_t CodeBits;
  int32_t MaxCode;
  int32_t FreeEntry;
  uint8_t* Out;  // the next byte of Buffer
  uint8_t Buffer[OutLimit + 4];
};

// Encodes the pixels from Pixel up to End, all in the color table, on local
// copies of Loop's fields, and moves Pixel on. Stops early, and returns
// true, after the code that found the dictionary full; the caller clears it
// before it goes on. Not inlined: in the caller, with its state around, the
// compiler kept the pixel pointer on the stack.
[[gnu::noinline]] bool encode_pixels(TLZWDictionary& Dictionary, TEncodeLoop& Loop, const uint8_t*& Pixel,
                                     const uint8_t* End, TGIFWriter& Writer) {
  const uint8_t* p = Pixel;
  const uint32_t slot_mask = Dictionary.SlotMask;
  uint32_t prefix = Loop.Prefix;
  uint32_t bucket = Loop.Bucket;
  int32_t bucket_bits = Loop.BucketBits;
  int32_t code_bits = Loop.CodeBits;
  int32_t max_code = Loop.MaxCode;
  int32_t free_entry = Loop.FreeEntry;
  uint8_t* out = Loop.Out;
  bool full = false;
  while (p != End) {
    const uint32_t color = *p++;
    // The string went on with this pixel before: the common case in flat
    // content, one load from prefix to prefix.
    const uint32_t last = Dictionary.Recent[prefix];
    if ((last >> 16) == color) {
      prefix = last & 0xFFFF;
      continue;
    }
    const uint32_t key = prefix << 8 | color;
    uint32_t slot = Dictionary.SlotOfKey(key) & slot_mask;
    uint32_t entry;
    while ((entry = Dictionary.Slots[slot]) != 0 && (entry >> 12) != key) slot = (slot + 1) & slot_mask;
    if (entry != 0) {
      const uint32_t code = entry & GIFCodeMask;
      Dictionary.Recent[prefix] = color << 16 | code;
      prefix = code;
      continue;
    }
    // The string ends: write its code, start a new one with this pixel and
    // enter the new string, unless the dictionary is full.
    bucket |= prefix << bucket_bits;
    bucket_bits += code_bits;
    PutLE32(out, bucket);
    out += bucket_bits >> 3;
    bucket >>= bucket_bits & ~7;
    bucket_bits &= 7;
    if (out - Loop.Buffer > TEncodeLoop::OutLimit) {
      Writer.Write(Loop.Buffer, int32_t(out - Loop.Buffer));
      out = Loop.Buffer;
    }
    if (free_entry > max_code) {
      ++code_bits;
      max_code = code_bits == GIFCodeBits ? TableMaxMaxCode : (1 << code_bits) - 1;
    }
    if (free_entry == TableMaxFill) {
      prefix = color;
      full = true;
      break;
    }
    Dictionary.Slots[slot] = key << 12 | uint32_t(free_entry);
    Dictionary.SlotOf[free_entry] = uint16_t(slot);
    Dictionary.Recent[prefix] = color << 16 | uint32_t(free_entry);
    Dictionary.Recent[free_entry] = TLZWDictionary::NoChild;
    ++free_entry;
    prefix = color;
  }
  Loop.Prefix = prefix;
  Loop.Bucket = bucket;
  Loop.BucketBits = bucket_bits;
  Loop.CodeBits = code_bits;
  Loop.MaxCode = max_code;
  Loop.FreeEntry = free_entry;
  Loop.Out = out;
  Pixel = p;
  return full;
}

// The number of pixels from P on, of Count, before the first that is not
// below MaxColor.
int64_t valid_pixels(const uint8_t* P, int64_t Count, int32_t MaxColor) {
  if (MaxColor > 255) return Count;
  const uint8_t limit = uint8_t(std::max(MaxColor, 0));
  // Blocks without such a pixel are passed whole, in a loop that vectorizes.
  constexpr int64_t Block = 64;
  int64_t i = 0;
  for (; i + Block <= Count; i += Block) {
    uint8_t any = 0;
    for (int64_t j = 0; j < Block; ++j) any |= uint8_t(P[i + j] >= limit);
    if (any != 0) break;
  }
  while (i < Count && P[i] < limit) ++i;
  return i;
}

}  // namespace

TLZWEncoder::TLZWEncoder() = default;
TLZWEncoder::~TLZWEncoder() = default;

void TLZWEncoder::Output(int32_t Value) {
  TGIFEncoder::Output(Value);
  if (FreeEntry > MaxCode || ClearFlag) {
    if (ClearFlag) {
      BitsPerCode = InitialBitsPerCode;
      MaxCode = MaxCodesFromBits(BitsPerCode);
      ClearFlag = false;
    } else {
      ++BitsPerCode;
      MaxCode = BitsPerCode == GIFCodeBits ? THashCode(TableMaxMaxCode) : MaxCodesFromBits(BitsPerCode);
    }
  }
}

void TLZWEncoder::Clear() {
  TGIFEncoder::Clear();
  HashTable->Reset(ClearCode + 2, FreeEntry, ClearCode);
  FreeEntry = THashCode(ClearCode + 2);
}

void TLZWEncoder::DoCompress() {
  ScopeExit free_table([this] { HashTable.reset(); });
  HashTable = std::make_unique_for_overwrite<TLZWDictionary>();
  // A generation has at most one key per pixel after the first.
  HashTable->Prepare(std::min(int64_t(Width) * Height - 1, int64_t(TableMaxFill - (ClearCode + 2))));
  FreeEntry = 0;
  Clear();
  Pixel = Data;
  Prefix = *Pixel++;
  if (Prefix >= MaxColor) Error(sInvalidColor);

  // The loop runs on a copy of the state that it changes. The members get it
  // back, and the writer the bytes, before anything else runs: Clear and
  // Output work on the members.
  TEncodeLoop loop;
  const auto load = [&] {
    loop.Prefix = uint32_t(Prefix);
    loop.Bucket = OutputBucket;
    loop.BucketBits = OutputBits;
    loop.CodeBits = BitsPerCode;
    loop.MaxCode = MaxCode;
    loop.FreeEntry = FreeEntry;
    loop.Out = loop.Buffer;
  };
  const auto save = [&] {
    if (loop.Out != loop.Buffer) GIFStream->Write(loop.Buffer, int32_t(loop.Out - loop.Buffer));
    Prefix = THashCode(loop.Prefix);
    OutputBucket = loop.Bucket;
    OutputBits = loop.BucketBits;
    BitsPerCode = loop.CodeBits;
    MaxCode = THashCode(loop.MaxCode);
    FreeEntry = THashCode(loop.FreeEntry);
  };
  load();
  const uint8_t* p = Pixel;
  // Pixels left in the current run before BumpPixel ends it.
  int64_t count = CX - 1;
  for (;;) {
    // The run is checked ahead, so that the loop has no test per pixel; it
    // stops at the first pixel that is not in the color table.
    const int64_t valid = valid_pixels(p, count, MaxColor);
    const uint8_t* const end = p + valid;
    while (encode_pixels(*HashTable, loop, p, end, *GIFStream)) {
      save();
      Clear();
      load();
    }
    if (valid < count) {
      save();
      Error(sInvalidColor);
    }
    CX = 1;
    Pixel = p;
    if (!BumpPixel()) break;
    p = Pixel;
    count = CX;
  }
  save();
  Output(Prefix);
}

}  // namespace gif
