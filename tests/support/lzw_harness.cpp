/*
 * Connects a decoder's callbacks to a TDecodeResult and runs it over a memory stream. Warnings and
 * progress reports go into one event list, which keeps their relative order, so two decoders can
 * be compared by comparing results. ImageData builds the matching input from a list of codes.
 */
#include "support/lzw_harness.h"

#include "gif/format/exception.h"

namespace gif_test {

namespace {

// Stands in for the frame that owns the pixels.
class TFrameStub : public host::TObject {
 public:
  HOST_CLASS_NAME(TGIFFrame)
};

}  // namespace

TDecodeResult Decode(TDecodeFunction Decoder, const TBytes& Data, int32_t Width, int32_t Height, bool Interlaced,
                     uint8_t Fill, int32_t Slack) {
  TDecodeResult result;
  TFrameStub frame;
  host::TMemoryStream stream(Data);
  gif::TLZWDecodeTarget target;
  target.sender = &frame;
  target.warning = [&](host::TObject* Sender, gif::TGIFSeverity Severity, const gif::TGIFMessage& Message) {
    // A missing sender is recorded as "none", so a decoder that drops it gives a different event.
    std::string who = Sender == nullptr ? "none" : Sender->ClassName();
    if (Sender == &frame) who = "TGIFFrame";
    const std::string kind = Severity == gif::gsWarning ? "warning " : "severity " + std::to_string(Severity) + " ";
    result.events.push_back(kind + who + ": " + Message.GetText());
  };
  target.progress = [&](uint8_t Percent) { result.events.push_back("progress " + std::to_string(Percent)); };
  // Not cleared: the decoder must set every pixel. The slack after them is
  // part of the allocation, so the sanitizers see a write beyond it.
  const size_t pixels = size_t(int64_t(Width) * Height);
  // Declared outside the callback so that the pointer handed out stays valid while the decoder
  // runs.
  std::vector<uint8_t> buffer;
  target.allocate = [&]() -> uint8_t* {
    result.allocated = true;
    if (pixels == 0) return nullptr;
    // The complement differs from Fill in every bit: with Fill 0, a pixel the decoder missed shows
    // up as 255.
    buffer.assign(pixels + size_t(Slack), uint8_t(~Fill));
    return buffer.data();
  };
  target.width = Width;
  target.height = Height;
  target.interlaced = Interlaced;
  target.fill = Fill;
  target.slack = Slack;
  try {
    Decoder(stream, target);
  } catch (const gif::GIFException& e) {
    result.exception = e.Message;
  }
  // The slack is cut off, so its contents do not affect comparisons.
  if (!buffer.empty()) result.pixels.assign(buffer.begin(), buffer.begin() + std::ptrdiff_t(pixels));
  result.position = stream.GetPosition();
  return result;
}

TBytes ImageData(int MinCodeSize, const std::vector<uint16_t>& Codes, int BlockSize) {
  TBytes data{uint8_t(MinCodeSize)};
  const TBytes chain = SubBlocks(PackCodes(Codes, MinCodeSize), BlockSize);
  data.insert(data.end(), chain.begin(), chain.end());
  return data;
}

}  // namespace gif_test
