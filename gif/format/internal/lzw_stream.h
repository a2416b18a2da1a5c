// The LZW codec over the library's streams. DecompressLZW reads a frame's
// image data (the minimum code size byte and the data sub-block chain) from
// a host stream into the frame's pixel buffer, TLZWEncoder writes it, and
// TGIFBitReader is the codec's bit reader over a sub-block chain. Turns the
// codec's reports into the library's warnings and GIFException.
#pragma once

#include <cstdint>
#include <functional>

#include "gif/format/internal/gif_stream.h"
#include "gif/format/types.h"
#include "gif/lzw/lzw_decoder.h"
#include "gif/lzw/lzw_encoder.h"

namespace gif {

// Reads codes least significant bit first from the sub-block chain at the
// stream's position (TLZWBitReader over a TGIFReader of GIFFileBufferSize
// bytes). Owns the sub-block reader over the caller's stream, which it
// neither closes nor repositions, and routes that reader's warnings, and its
// own under-run warnings (sDecodeTooFewBits, from itself), to Warning: to
// FOnWarning unless a derived reader takes them.
class TGIFBitReader : public host::TObject, private TLZWSource {
 public:
  HOST_CLASS_NAME(TGIFBitReader)
  explicit TGIFBitReader(host::TStream& AStream);
  TGIFBitReader(const TGIFBitReader&) = delete;
  TGIFBitReader& operator=(const TGIFBitReader&) = delete;

  // The next code of Bits (1 to 15) bits, or -1 after an under-run warning.
  int32_t ReadBits(int32_t Bits) { return FCodes.ReadBits(Bits); }
  // Consumes the rest of the chain through its terminator.
  void SkipData();
  virtual void Warning(host::TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg);
  // The codec's reader, for DecodeLZW.
  TLZWBitReader& GetCodes() { return FCodes; }

  TGIFWarningChannel FOnWarning;

 private:
  // The sub-block reader, whose warnings go to its bit reader's Warning.
  class TChainReader final : public TGIFReader {
   public:
    TChainReader(host::TStream& Stream, TGIFBitReader& Owner);
    void Warning(host::TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg) override {
      FOwner.Warning(Sender, Severity, Msg);
    }

   private:
    TGIFBitReader& FOwner;
  };

  int32_t Read(uint8_t* Dest, int32_t Count) override { return FStream.Read(Dest, Count); }
  bool GetEOF() const override { return FStream.GetEOF(); }
  void TooFewBits() override { Warning(this, gsWarning, sDecodeTooFewBits); }

  TChainReader FStream;  // owned: the sub-block reader
  TLZWBitReader FCodes;
};

// The shape of the frame DecompressLZW decodes.
struct TLZWDecodeFrame {
  host::TObject* sender = nullptr;  // the frame: Sender of its own warnings
  int32_t width = 0, height = 0;    // final frame size
  bool interlaced = false;
  uint8_t fill = 0;   // the cleared value: pixels the data does not reach
  int32_t slack = 0;  // bytes after the pixels in the allocated buffer that may be overwritten (kLZWWriteSlack)
};

// What DecompressLZW needs from the frame it decodes, as plain calls.
class TLZWDecodeSink {
 public:
  // The width x height buffer, or nullptr when that is 0.
  virtual uint8_t* Allocate() = 0;
  // A running progress report is due.
  virtual void Progress(uint8_t Percent) = 0;
  // The warnings of the frame (from TLZWDecodeFrame::sender) and of the
  // readers of its data.
  virtual void Warning(host::TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg) = 0;

 protected:
  ~TLZWDecodeSink() = default;
};

// The same with the calls as functions, any of them empty.
struct TLZWDecodeTarget : TLZWDecodeFrame {
  TGIFWarningChannel warning;                     // the document's warning channel
  std::function<void(uint8_t Percent)> progress;  // a running progress report is due
  std::function<uint8_t*()> allocate;             // the width x height buffer, or nullptr when that is 0
};

// Reads the minimum code size byte and the data chain from Stream and fills
// the buffer that Sink.Allocate returns, in sequential or interlaced row
// order: every pixel, those the data does not reach with Frame.fill. A
// missing or invalid code size byte is only reported (nothing is allocated
// or consumed); otherwise the stream is left right after the chain's
// terminator. Short or damaged data ends decoding with the pixels decoded so
// far; a corrupt dictionary throws GIFException, also with every pixel set.
// Progress reports carry the stream's position as a percentage of its size.
void DecompressLZW(host::TStream& Stream, const TLZWDecodeFrame& Frame, TLZWDecodeSink& Sink);
// As above, through the functions of Target.
void DecompressLZW(host::TStream& Stream, const TLZWDecodeTarget& Target);

// Writes one image data block.
class TLZWEncoder : public host::TObject {
 public:
  HOST_CLASS_NAME(TLZWEncoder)

  // Writes the code size byte (ABitsPerPixel, at least 2), the pixels of
  // AData (AWidth x AHeight bytes, rows top to bottom, written in interlace
  // order when AInterlace) as codes in sub-blocks, and the terminator. A code
  // size above 12 throws sInvalidData before anything is written. A pixel
  // not below AMaxColor throws sInvalidColor; what was written stays, without
  // terminator.
  void Compress(host::TStream& AStream, int32_t ABitsPerPixel, int32_t AWidth, int32_t AHeight, bool AInterlace,
                const uint8_t* AData, int32_t AMaxColor);

  TGIFWarningChannel FOnWarning;  // the sub-block writer's
};

}  // namespace gif
