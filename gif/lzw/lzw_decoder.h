// The LZW decoder of frame pixel data: the bit reader that takes variable
// width codes out of the data of a sub-block chain, and DecodeLZW, which
// turns that data into a frame's pixel buffer. The chain itself (length
// bytes, terminator) is the source's.
#pragma once

#include <array>
#include <cstdint>

#include "gif/lzw/lzw_codes.h"

namespace gif {

inline constexpr int32_t StackSize = 2 * TableSize;  // pixels a decoded string may hold

// The decoder writes every string in chunks of 8 and 16 bytes, up to 15
// bytes past its end, wherever the buffer has this many bytes of slack after
// the pixels (and otherwise byte by byte).
inline constexpr int32_t kLZWWriteSlack = 16;

// The data of a sub-block chain, handed out a buffer at a time, and where
// the bit reader reports an under-run.
class TLZWSource {
 public:
  // Up to Count bytes of data into Dest: fewer only where the data ends.
  virtual int32_t Read(uint8_t* Dest, int32_t Count) = 0;
  // True once every byte of data has been read.
  virtual bool GetEOF() const = 0;
  // A code lacks bits (lmTooFewBits).
  virtual void TooFewBits() = 0;

 protected:
  ~TLZWSource() = default;
};

// Reads codes least significant bit first from a source, refilling its
// window 254 bytes at a time.
//
// The window FBuffer holds the last two bytes of the previous fill in bytes 0
// and 1 and the current fill from byte 2 on; bits [FStartBit, FLastBit) are
// unread. A code of n bits is taken as soon as n bits are unread, so a code
// that ends exactly on the last bit of data without an end code is still
// decoded, as other readers do (no-eoi.gif of the corpus's Ancell suite,
// LZWDecoder.LastCodeEndingOnLastBitIsDecoded); only a code that lacks bits
// is an under-run, reported as lmTooFewBits.
class TLZWBitReader {
 public:
  explicit TLZWBitReader(TLZWSource& Source) : FSource(Source) { FBuffer[0] = FBuffer[1] = 0; }
  TLZWBitReader(const TLZWBitReader&) = delete;
  TLZWBitReader& operator=(const TLZWBitReader&) = delete;

  // The next code of Bits (1 to 15) bits, or -1 after an under-run warning.
  int32_t ReadBits(int32_t Bits);
  // The source has skipped the rest of the data: every further read is an
  // under-run.
  void EndData() { FEOF = true; }

  // Direct access for a decoder that takes codes in place: while
  // GetLastBit() - GetStartBit() >= n, the n bits from GetStartBit() on may be
  // read from GetBuffer() (which has 4 readable bytes from any unread bit on)
  // and the start moved past them with SetStartBit; otherwise ReadBits
  // decides.
  const uint8_t* GetBuffer() const { return FBuffer.data(); }
  int32_t GetStartBit() const { return FStartBit; }
  int32_t GetLastBit() const { return FLastBit; }
  void SetStartBit(int32_t Value) { FStartBit = Value; }

 private:
  TLZWSource& FSource;
  // 256 bytes of window and 4 more, so that a code can be gathered with one
  // 4-byte read wherever it starts: each fill zeroes the 4 bytes after its
  // data, and no byte beyond them is read (a reader is made for every frame,
  // and clearing all of them would cost more than most small frames' fills).
  std::array<uint8_t, 260> FBuffer;
  int32_t FStartBit = 0;
  int32_t FLastBit = 0;
  int32_t FLastByte = 2;
  bool FEOF = false;
};

// Where the frame DecodeLZW fills comes from, and what it reports on the
// way: plain calls, as they come for every frame of a document.
class TLZWOutput {
 public:
  // The width x height buffer, or nullptr.
  virtual uint8_t* Allocate() = 0;
  // A running progress report is due.
  virtual void Progress() = 0;
  // lmInvalidData: a code beyond the dictionary ends the data.
  virtual void Warning(TLZWMessage Warning) = 0;

 protected:
  ~TLZWOutput() = default;
};

// The shape of the frame DecodeLZW fills.
struct TLZWFrame {
  int32_t width = 0, height = 0;
  bool interlaced = false;
  uint8_t fill = 0;   // the cleared value: pixels the data does not reach
  int32_t slack = 0;  // bytes after the pixels in allocate's buffer that may be overwritten
};

// Decodes the codes of Reader, whose minimum code size (0 to GIFCodeBits) is
// MinCodeSize, into the buffer Output.Allocate returns, in sequential or
// interlaced row order: every pixel, those the data does not reach with
// Frame.fill. Short or damaged data ends decoding with the pixels decoded so
// far; a corrupt dictionary throws TLZWError, also with every pixel set. The
// codes after the last pixel are left to the caller.
//
// Progress is due after every 10001 pixels of a sequential frame, and after
// a row of an interlaced frame once 10000 pixels have passed since the last
// report.
void DecodeLZW(TLZWBitReader& Reader, int32_t MinCodeSize, const TLZWFrame& Frame, TLZWOutput& Output);

}  // namespace gif
