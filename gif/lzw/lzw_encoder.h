// The LZW encoder of frame pixel data: EncodeLZW packs a frame's pixels as
// codes into a byte sink; the code size byte and the sub-block chain around
// the codes are the caller's. Beside it, THashTable: the standalone hashed
// dictionary of (prefix code, pixel) strings.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "gif/lzw/lzw_codes.h"

namespace gif {

inline constexpr int32_t GIFCodeMask = GIFCodeMax;            // low 12 bits of a hash entry: the code
inline constexpr int32_t HashSize = 8009;                     // slots of the hash table, a prime
inline constexpr int32_t HashEmpty = 0xFFFFF;                 // key field of a free slot
inline constexpr int32_t TableMaxMaxCode = 1 << GIFCodeBits;  // code limit once codes are 12 bits wide
inline constexpr int32_t TableMaxFill = GIFCodeMax;           // the dictionary is reset instead of assigning this code

using THashKey = int32_t;   // (prefix code << 8) | pixel
using THashCode = int16_t;  // a code, or a slot number

// Slot where the probe for Key starts: ((Key >> 4) ^ Key) % HashSize.
THashCode HashKey(THashKey Key);
// The probe step of a sequence that starts at slot HKey (HashSize - HKey, or
// 1 for slot 0). The step stays fixed for the whole sequence, which, since
// HashSize is prime, visits every slot before it repeats one.
THashCode HashDisplacement(THashCode HKey);
// The slot after HKey in a sequence with the step Disp.
inline THashCode NextHashKey(THashCode HKey, THashCode Disp) {
  const int32_t next = HKey - Disp;
  return THashCode(next < 0 ? next + HashSize : next);
}

// A standalone dictionary of (prefix code, pixel) strings: an
// open-addressing table of (key, code) pairs. Each slot holds the 20-bit key
// in bits 12-31 and the code in bits 0-11; a free slot has every bit set.
// Owns its slot array.
//
// EncodeLZW does not use it: the encoder keeps the same strings in a
// dictionary of its own, shaped for its loop (the remainder by the prime
// HashSize would sit on the chain from one pixel to the next); what is in
// the dictionary, and so the output, is the same.
class THashTable {
 public:
  THashTable();
  void Clear();
  // Stores Code for Key in the first free slot of Key's probe sequence. The
  // table must not be full (the encoder keeps at most 4093 keys).
  void Insert(THashKey Key, THashCode Code);
  // The code stored for Key, or -1.
  THashCode Lookup(THashKey Key) const;

 private:
  std::unique_ptr<std::array<uint32_t, HashSize>> FSlots;  // owned
};

// Where EncodeLZW puts the packed codes, a buffer at a time.
class TLZWSink {
 public:
  virtual void Write(const uint8_t* Data, int32_t Count) = 0;

 protected:
  ~TLZWSink() = default;
};

// The code size of pixels of BitsPerPixel bits: at least 2. Above
// GIFCodeBits it throws TLZWError(lmInvalidData): such codes could not be
// decoded.
int32_t LZWCodeSize(int32_t BitsPerPixel);

// Writes the pixels of Data (Width x Height bytes, rows top to bottom,
// written in interlace order when Interlace) as codes of CodeSize (from
// LZWCodeSize) to Sink, packed least significant bit first: a clear code, the
// strings, the end code and the last partial byte. An empty image (no Data,
// or no pixels) is the end code alone. A pixel not below MaxColor throws
// TLZWError(lmInvalidColor) once Sink has every complete byte before it.
void EncodeLZW(TLZWSink& Sink, int32_t CodeSize, int32_t Width, int32_t Height, bool Interlace, const uint8_t* Data,
               int32_t MaxColor);

}  // namespace gif
