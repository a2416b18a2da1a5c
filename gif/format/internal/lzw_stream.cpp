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

void frame_warning(const TLZWDecodeTarget& Target, const TGIFMessage& Message) {
  if (Target.warning) Target.warning(Target.sender, gsWarning, Message);
}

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

TGIFBitReader::TGIFBitReader(TStream& AStream)
    : FStream(AStream, GIFFileBufferSize),
      FCodes(*this, [this](TLZWMessage) { Warning(this, gsWarning, sDecodeTooFewBits); }) {
  FStream.FOnWarning = [this](TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg) {
    Warning(Sender, Severity, Msg);
  };
}

void TGIFBitReader::SkipData() {
  FStream.SkipData();
  FCodes.EndData();
}

void TGIFBitReader::Warning(TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg) {
  if (FOnWarning) FOnWarning(Sender, Severity, Msg);
}

// DecompressLZW

void DecompressLZW(TStream& Stream, const TLZWDecodeTarget& Target) {
  uint8_t min_code_size = 0;
  if (Stream.Read(&min_code_size, 1) != 1) {
    frame_warning(Target, sOutOfData);
    return;
  }
  if (min_code_size > GIFCodeBits) {
    frame_warning(Target, sInvalidData);
    return;
  }
  TGIFBitReader reader(Stream);
  reader.FOnWarning = Target.warning;
  TLZWFrame frame;
  frame.allocate = [&Target]() -> uint8_t* { return Target.allocate ? Target.allocate() : nullptr; };
  if (Target.progress)
    frame.progress = [&Target, &Stream] { Target.progress(PercentOf(Stream.GetPosition(), Stream.GetSize())); };
  frame.warning = [&Target](TLZWMessage Warning) { frame_warning(Target, message_of(Warning)); };
  frame.width = Target.width;
  frame.height = Target.height;
  frame.interlaced = Target.interlaced;
  frame.fill = Target.fill;
  frame.slack = Target.slack;
  try {
    DecodeLZW(reader.GetCodes(), min_code_size, frame);
  } catch (const TLZWError& e) {
    raise(e);
  }
  // Whatever codes or sub-blocks remain (the end code, further codes, more
  // blocks) are skipped without a report.
  reader.SkipData();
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
