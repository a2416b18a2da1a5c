#include "gif/format/internal/lzw_stream.h"

#include "gif/format/byte_io.h"
#include "gif/format/error.h"
#include "gif/format/messages.h"
#include "gif/format/settings.h"
#include "platform/sysutils.h"

namespace gif {

using namespace host;

namespace {

// The text of each report of the codec.
TResourceString message_of(TLZWMessage Message) {
  switch (Message) {
    case lmTooFewBits:
      return sDecodeTooFewBits;
    case lmCircular:
      return sDecodeCircular;
    case lmInvalidColor:
      return sInvalidColor;
    case lmInvalidData:
      break;
  }
  return sInvalidData;
}

// The codec's failure as the library's exception.
[[noreturn]] void raise(const TLZWError& Failure) { Error(message_of(Failure.GetMessage())); }

// The bit reader whose warnings go to a sink.
class TSinkBitReader final : public TGIFBitReader {
 public:
  TSinkBitReader(TStream& Stream, TLZWDecodeSink& Sink) : TGIFBitReader(Stream), FSink(Sink) {}
  void Warning(TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg) override {
    FSink.Warning(Sender, Severity, Msg);
  }

 private:
  TLZWDecodeSink& FSink;
};

// The decoder's calls on a sink: progress as the stream's position, and
// warnings from the frame.
class TSinkOutput final : public TLZWOutput {
 public:
  TSinkOutput(TStream& Stream, const TLZWDecodeFrame& Frame, TLZWDecodeSink& Sink)
      : FStream(Stream), FFrame(Frame), FSink(Sink) {}
  uint8_t* Allocate() override { return FSink.Allocate(); }
  void Progress() override { FSink.Progress(PercentOf(FStream.GetPosition(), FStream.GetSize())); }
  void Warning(TLZWMessage Warning) override { FSink.Warning(FFrame.sender, gsWarning, message_of(Warning)); }

 private:
  TStream& FStream;
  const TLZWDecodeFrame& FFrame;
  TLZWDecodeSink& FSink;
};

// The functions of a target as a sink; an empty one does nothing (allocates
// nothing).
class TTargetSink final : public TLZWDecodeSink {
 public:
  explicit TTargetSink(const TLZWDecodeTarget& Target) : FTarget(Target) {}
  uint8_t* Allocate() override { return FTarget.allocate ? FTarget.allocate() : nullptr; }
  void Progress(uint8_t Percent) override {
    if (FTarget.progress) FTarget.progress(Percent);
  }
  void Warning(TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg) override {
    if (FTarget.warning) FTarget.warning(Sender, Severity, Msg);
  }

 private:
  const TLZWDecodeTarget& FTarget;
};

// The packed codes into the sub-block writer.
class TWriterSink final : public TLZWSink {
 public:
  explicit TWriterSink(TGIFWriter& Writer) : FWriter(Writer) {}
  void Write(const uint8_t* Data, int32_t Count) override { FWriter.Write(Data, Count); }

 private:
  TGIFWriter& FWriter;
};

}  // namespace

// TGIFBitReader

TGIFBitReader::TChainReader::TChainReader(TStream& Stream, TGIFBitReader& Owner)
    : TGIFReader(Stream, GIFFileBufferSize), FOwner(Owner) {}

TGIFBitReader::TGIFBitReader(TStream& AStream) : FStream(AStream, *this), FCodes(*this) {}

void TGIFBitReader::SkipData() {
  FStream.SkipData();
  FCodes.EndData();
}

void TGIFBitReader::Warning(TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg) {
  if (FOnWarning) FOnWarning(Sender, Severity, Msg);
}

// DecompressLZW

void DecompressLZW(TStream& Stream, const TLZWDecodeFrame& Frame, TLZWDecodeSink& Sink) {
  uint8_t min_code_size = 0;
  if (Stream.Read(&min_code_size, 1) != 1) {
    Sink.Warning(Frame.sender, gsWarning, sOutOfData);
    return;
  }
  if (min_code_size > GIFCodeBits) {
    Sink.Warning(Frame.sender, gsWarning, sInvalidData);
    return;
  }
  TSinkBitReader reader(Stream, Sink);
  TSinkOutput output(Stream, Frame, Sink);
  TLZWFrame frame;
  frame.width = Frame.width;
  frame.height = Frame.height;
  frame.interlaced = Frame.interlaced;
  frame.fill = Frame.fill;
  frame.slack = Frame.slack;
  try {
    DecodeLZW(reader.GetCodes(), min_code_size, frame, output);
  } catch (const TLZWError& e) {
    raise(e);
  }
  // Whatever codes or sub-blocks remain (the end code, further codes, more
  // blocks) are skipped without a report.
  reader.SkipData();
}

void DecompressLZW(TStream& Stream, const TLZWDecodeTarget& Target) {
  TTargetSink sink(Target);
  DecompressLZW(Stream, Target, sink);
}

// TLZWEncoder

void TLZWEncoder::Compress(TStream& AStream, int32_t ABitsPerPixel, int32_t AWidth, int32_t AHeight, bool AInterlace,
                           const uint8_t* AData, int32_t AMaxColor) {
  try {
    const int32_t code_size = LZWCodeSize(ABitsPerPixel);
    WriteByte(AStream, uint8_t(code_size));
    // On the way out of an exception the writer writes its partly filled
    // sub-block, and no terminator follows.
    TGIFWriter writer(AStream);
    writer.FOnWarning = FOnWarning;
    TWriterSink sink(writer);
    EncodeLZW(sink, code_size, AWidth, AHeight, AInterlace, AData, AMaxColor);
    writer.FlushBuffer();
  } catch (const TLZWError& e) {
    raise(e);
  }
  WriteByte(AStream, 0);
}

}  // namespace gif
