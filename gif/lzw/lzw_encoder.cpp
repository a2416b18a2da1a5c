#include "gif/lzw/lzw_encoder.h"

#include <algorithm>
#include <cstring>

#include "gif/format/byte_io.h"
#include "gif/format/error.h"
#include "gif/format/messages.h"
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
  HashTable->Clear();
  FreeEntry = THashCode(ClearCode + 2);
}

void TLZWEncoder::DoCompress() {
  ScopeExit free_table([this] { HashTable.reset(); });
  HashTable = std::make_unique<THashTable>();
  Clear();
  Pixel = Data;
  Prefix = *Pixel++;
  if (Prefix >= MaxColor) Error(sInvalidColor);

  // The loop below is Output and the dictionary probe on local copies of the
  // state, with output bytes collected locally and handed to the writer in
  // runs (the sub-blocks come out the same). The state goes back to the
  // members, and the bytes to the writer, before anything else runs.
  uint32_t* const slots = HashTable->HashTable->data();
  uint32_t bucket = OutputBucket;
  int32_t bucket_bits = OutputBits;
  int32_t code_bits = BitsPerCode;
  int32_t max_code = MaxCode;
  int32_t free_entry = FreeEntry;
  int32_t prefix = Prefix;
  const int32_t max_color = MaxColor;
  uint8_t out[1024];
  int32_t out_count = 0;
  const auto save = [&] {
    if (out_count > 0) GIFStream->Write(out, out_count);
    out_count = 0;
    OutputBucket = bucket;
    OutputBits = bucket_bits;
    BitsPerCode = code_bits;
    MaxCode = THashCode(max_code);
    FreeEntry = THashCode(free_entry);
    Prefix = THashCode(prefix);
  };
  const auto load = [&] {
    bucket = OutputBucket;
    bucket_bits = OutputBits;
    code_bits = BitsPerCode;
    max_code = MaxCode;
    free_entry = FreeEntry;
  };

  const uint8_t* p = Pixel;
  // Pixels the loop reads before BumpPixel ends the current run.
  int64_t count = CX - 1;
  for (;;) {
    for (; count > 0; --count) {
      const int32_t color = *p++;
      if (color >= max_color) {
        save();
        Error(sInvalidColor);
      }
      const uint32_t key = uint32_t(prefix) << 8 | uint32_t(color);
      int32_t slot = hash_slot(key);
      uint32_t e = slots[slot];
      if ((e >> 12) == key) {
        prefix = int32_t(e & GIFCodeMask);
        continue;
      }
      if (e != free_slot) {
        const int32_t disp = slot == 0 ? 1 : HashSize - slot;
        do {
          slot -= disp;
          if (slot < 0) slot += HashSize;
          e = slots[slot];
        } while ((e >> 12) != key && e != free_slot);
        if (e != free_slot) {
          prefix = int32_t(e & GIFCodeMask);
          continue;
        }
      }
      // The string ends: write its code, start a new one with this pixel and
      // enter the new string, or start a new dictionary when it is full.
      out_count += pack_code(bucket, bucket_bits, prefix, code_bits, out + out_count);
      if (free_entry > max_code) {
        ++code_bits;
        max_code = code_bits == GIFCodeBits ? TableMaxMaxCode : (1 << code_bits) - 1;
      }
      prefix = color;
      if (free_entry < TableMaxFill) {
        slots[slot] = key << 12 | uint32_t(free_entry);
        ++free_entry;
      } else {
        save();
        Clear();
        load();
      }
      if (out_count > int32_t(sizeof(out)) - 4) {
        GIFStream->Write(out, out_count);
        out_count = 0;
      }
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
