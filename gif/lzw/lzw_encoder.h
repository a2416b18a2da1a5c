// The LZW encoder of frame pixel data: writes the minimum code size byte,
// the codes packed into data sub-blocks, and the block terminator.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "gif/format/gif_stream.h"
#include "gif/format/types.h"
#include "gif/lzw/lzw_codes.h"

namespace gif {

inline constexpr int32_t GIFCodeMask = 4095;      // low 12 bits of a hash entry: the code
inline constexpr int32_t HashSize = 8009;         // slots of the hash table, a prime
inline constexpr int32_t HashEmpty = 0xFFFFF;     // key field of a free slot
inline constexpr int32_t TableMaxMaxCode = 4096;  // code limit once codes are 12 bits wide
inline constexpr int32_t TableMaxFill = 4095;     // the dictionary is reset instead of assigning this code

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

// A dictionary of (prefix code, pixel) strings: an open-addressing table of
// (key, code) pairs. Each slot holds the 20-bit key in bits 12-31 and the
// code in bits 0-11; a free slot has every bit set. Owns its slot array.
// TLZWEncoder keeps the same strings in a dictionary of its own, shaped for
// its loop (the remainder by the prime HashSize would sit on the chain from
// one pixel to the next); what is in the dictionary, and so the output, is
// the same.
class THashTable : public host::TObject {
 public:
  HOST_CLASS_NAME(THashTable)
  THashTable();
  void Clear();
  // Stores Code for Key in the first free slot of Key's probe sequence. The
  // table must not be full (the encoder keeps at most 4093 keys).
  void Insert(THashKey Key, THashCode Code);
  // The code stored for Key, or -1.
  THashCode Lookup(THashKey Key) const;

 private:
  friend class TLZWEncoder;
  std::unique_ptr<std::array<uint32_t, HashSize>> HashTable;  // owned
};

// Writes one image data block. Serves one Compress call.
class TGIFEncoder : public host::TObject {
 public:
  HOST_CLASS_NAME(TGIFEncoder)
  TGIFEncoder() = default;
  TGIFEncoder(const TGIFEncoder&) = delete;
  TGIFEncoder& operator=(const TGIFEncoder&) = delete;

  // Writes the code size byte (ABitsPerPixel, at least 2), the pixels of
  // AData (AWidth x AHeight bytes, rows top to bottom, written in interlace
  // order when AInterlace) as codes in sub-blocks, and the terminator. A pixel
  // not below AMaxColor throws sInvalidColor; what was written stays, without
  // terminator.
  void Compress(host::TStream& AStream, int32_t ABitsPerPixel, int32_t AWidth, int32_t AHeight, bool AInterlace,
                const uint8_t* AData, int32_t AMaxColor);

  TGIFWarningChannel FOnWarning;

 protected:
  static THashCode MaxCodesFromBits(int32_t Bits) { return THashCode((1 << Bits) - 1); }
  // Packs Value with the current width; the end code also flushes the bits.
  virtual void Output(int32_t Value);
  // Writes a clear code; the code after it starts over at the initial width.
  virtual void Clear();
  virtual void DoCompress() = 0;
  // Moves to the next pixel (CX counts the pixels left in the current run,
  // the whole image or one row); false when the image is done.
  bool BumpPixel();

  int32_t MaxColor = 0;
  uint8_t BitsPerPixel = 0;
  host::TStream* Stream = nullptr;  // not owned: the caller's output stream
  int32_t Width = 0, Height = 0;
  bool Interlace = false;
  const uint8_t* Data = nullptr;          // not owned: the pixels
  std::unique_ptr<TGIFWriter> GIFStream;  // owned during Compress
  uint32_t OutputBucket = 0;
  int32_t OutputBits = 0;
  bool ClearFlag = false;
  int32_t BitsPerCode = 0;
  int32_t InitialBitsPerCode = 0;
  THashCode MaxCode = 0;
  THashCode ClearCode = 0;
  THashCode EOFCode = 0;
  const uint8_t* Pixel = nullptr;
  int64_t CX = 0;
  int32_t Y = 0;
  int32_t Pass = 0;
};

struct TLZWDictionary;

// The encoder with a hashed dictionary of (prefix code, pixel) strings.
class TLZWEncoder final : public TGIFEncoder {
 public:
  HOST_CLASS_NAME(TLZWEncoder)
  TLZWEncoder();
  ~TLZWEncoder() override;

 protected:
  void Output(int32_t Value) override;
  void Clear() override;
  void DoCompress() override;

 private:
  THashCode Prefix = 0;
  THashCode FreeEntry = 0;
  std::unique_ptr<TLZWDictionary> HashTable;  // owned during DoCompress
};

}  // namespace gif
