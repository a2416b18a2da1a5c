// The LZW decoder of frame pixel data: the bit reader that takes variable
// width codes out of a data sub-block chain, and DecompressLZW, which turns a
// frame's image data into its pixel buffer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "gif/format/gif_stream.h"
#include "gif/format/types.h"
#include "gif/lzw/lzw_codes.h"

namespace gif {

inline constexpr int32_t TableSize = 4096;  // dictionary entries, codes 0..4095
inline constexpr int32_t StackSize = 8192;  // pixels a decoded string may hold

// Reads codes least significant bit first from a sub-block chain. Owns the
// sub-block reader over the caller's stream (which it neither closes nor
// repositions) and routes that reader's warnings to its own handler.
//
// The window FBuffer holds the last two bytes of the previous fill in bytes 0
// and 1 and the current fill from byte 2 on; bits [FStartBit, FLastBit) are
// unread. A code of n bits is taken as soon as n bits are unread, so a code
// that ends exactly on the last bit of data without an end code is still
// decoded, as other readers do (no-eoi.gif of the corpus's Ancell suite,
// LZWDecoder.LastCodeEndingOnLastBitIsDecoded); only a code that lacks bits
// is an under-run.
class TGIFBitReader : public host::TObject {
 public:
  HOST_CLASS_NAME(TGIFBitReader)
  explicit TGIFBitReader(host::TStream& AStream);
  TGIFBitReader(const TGIFBitReader&) = delete;
  TGIFBitReader& operator=(const TGIFBitReader&) = delete;

  // The next code of Bits (1 to 15) bits, or -1 after an under-run warning.
  int32_t ReadBits(int32_t Bits);
  // Consumes the rest of the chain through its terminator.
  void SkipData();
  void Warning(host::TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg);

  // Direct access for a decoder that takes codes in place: while
  // GetLastBit() - GetStartBit() >= n, the n bits from GetStartBit() on may be
  // read from GetBuffer() (which has 4 readable bytes from any unread bit on)
  // and the start moved past them with SetStartBit; otherwise ReadBits
  // decides.
  const uint8_t* GetBuffer() const { return FBuffer.data(); }
  int32_t GetStartBit() const { return FStartBit; }
  int32_t GetLastBit() const { return FLastBit; }
  void SetStartBit(int32_t Value) { FStartBit = Value; }

  TGIFWarningChannel FOnWarning;

 private:
  TGIFReader FStream;  // owned: the sub-block reader
  // 256 bytes of window and 4 zero bytes, so that a code can be gathered with
  // one 4-byte read wherever it starts.
  std::array<uint8_t, 260> FBuffer{};
  int32_t FStartBit = 0;
  int32_t FLastBit = 0;
  int32_t FLastByte = 2;
  bool FEOF = false;
};

// What DecompressLZW needs from the frame it decodes.
struct TLZWDecodeTarget {
  host::TObject* Sender;                          // the frame: Sender of its own warnings
  TGIFWarningChannel Warning;                     // the document's warning channel
  std::function<void(uint8_t Percent)> Progress;  // a running progress report is due
  std::function<uint8_t*()> Allocate;             // the Width x Height buffer, or nullptr when that is 0
  int32_t Width, Height;                          // final frame size
  bool Interlaced;
  uint8_t Fill = 0;   // the cleared value: pixels the data does not reach
  int32_t Slack = 0;  // bytes after the pixels in Allocate's buffer that may be overwritten
};

// The slack with which the decoder writes every string in whole chunks, up
// to the last pixel.
inline constexpr int32_t LZWWriteSlack = 16;

// Reads the minimum code size byte and the data chain from Stream and fills
// the buffer that Target.Allocate returns, in sequential or interlaced row
// order: every pixel, those the data does not reach with Target.Fill. A
// missing or invalid code size byte is only reported (nothing is allocated
// or consumed); otherwise the stream is left right after the chain's
// terminator. Short or damaged data ends decoding with the pixels decoded so
// far; a corrupt dictionary throws GIFException, also with every pixel set.
void DecompressLZW(host::TStream& Stream, const TLZWDecodeTarget& Target);

}  // namespace gif
