/*
 * Converts between GIF sub-block chains (a length byte and up to 255 data bytes, repeated until a
 * zero length) and plain bytes or lines of text. The reader refills its buffer with whole
 * sub-blocks and serves Read from it. The writer collects bytes behind a reserved length slot and
 * sends each block as it fills. It does not end the chain: its user flushes the last partial
 * block, then writes the zero byte.
 */
#include "gif/format/internal/gif_stream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "gif/format/byte_io.h"
#include "gif/format/error.h"

namespace gif {

using namespace host;

void TLineSplitter::Feed(const uint8_t* Block, size_t Length) {
  const auto* end = static_cast<const uint8_t*>(std::memchr(Block, 0, Length));
  for (const uint8_t* p = Block; p != (end ? end : Block + Length); ++p) {
    const char c = char(*p);
    // This LF completes a CR LF pair whose line already went out at the CR. The flag outlives the
    // call, so a block ending in CR and a next one starting with LF give no extra empty line.
    if (FAfterCR && c == '\n') {
      FAfterCR = false;
      continue;
    }
    FAfterCR = c == '\r';
    if (c == '\r' || c == '\n') {
      FEmit(FLine);
      FLine.clear();
    } else {
      FLine += c;
    }
  }
}

void TLineSplitter::Finish() {
  if (!FLine.empty()) FEmit(FLine);
  FLine.clear();
}

// The text is split into lines as it arrives, block by block, so a huge
// comment is never held twice.
void ReadStrings(TStream& Stream, TStrings& Strings) {
  Strings.Clear();
  TLineSplitter splitter([&](std::string_view Line) { Strings.Add(Line); });
  uint8_t length = 0;
  if (Stream.Read(&length, 1) != 1) return;
  uint8_t block[255];
  while (length != 0) {
    ReadCheck(Stream, block, length);
    splitter.Feed(block, length);
    if (Stream.Read(&length, 1) != 1) break;
  }
  splitter.Finish();
}

void WriteStrings(TStream& Stream, const TStrings& Strings) {
  const std::string text = Strings.GetText();
  size_t pos = 0;
  while (pos < text.size()) {
    // A text of 600 bytes becomes blocks of 255, 255 and 90; an empty one writes just the
    // terminator.
    const uint8_t n = uint8_t(std::min<size_t>(255, text.size() - pos));
    WriteByte(Stream, n);
    Stream.WriteBuffer(text.data() + pos, n);
    pos += n;
  }
  WriteByte(Stream, 0);
}

// TGIFStream

int32_t TGIFStream::Read(void*, int32_t) { Error(sInvalidStream); }
int32_t TGIFStream::Write(const void*, int32_t) { Error(sInvalidStream); }
int64_t TGIFStream::Seek(int64_t, TSeekOrigin) { Error(sInvalidStream); }
int64_t TGIFStream::GetSize() { Error(sInvalidStream); }

void TGIFStream::Warning(TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg) {
  if (FOnWarning) FOnWarning(Sender, Severity, Msg);
}

void TGIFStream::Progress(TObject* Sender) {
  if (FOnProgress) FOnProgress(Sender);
}

// TGIFReader

TGIFReader::TGIFReader(TStream& Stream, int32_t ABufferSize)
    : TGIFStream(Stream), FBufferSize(std::max(ABufferSize, 255)), FStreamSize(Stream.GetSize()) {
  // The minimum of 255 lets the longest sub-block fit an empty buffer, so a refill cannot stall.
  if (FBufferSize <= kInlineBufferSize) {
    FBuffer = FInlineBuffer;
  } else {
    FHeapBuffer = std::make_unique_for_overwrite<uint8_t[]>(size_t(FBufferSize));
    FBuffer = FHeapBuffer.get();
  }
  FData = FBuffer;
}

int32_t TGIFReader::Read(void* Buffer, int32_t Count) {
  auto* dest = static_cast<uint8_t*>(Buffer);
  int32_t result = 0;
  while (Count > 0) {
    if (FBufferCount > 0) {
      const int32_t n = std::min(FBufferCount, Count);
      std::memcpy(dest, FData, size_t(n));
      FData += n;
      dest += n;
      FBufferCount -= n;
      Count -= n;
      result += n;
    } else if (FEOF) {
      break;
    } else {
      // Either adds data or sets FEOF, so the loop ends. A result below Count means the chain is
      // used up.
      GetData();
    }
  }
  return result;
}

void TGIFReader::GetData() {
  // Unread bytes move to the front to make room; the ranges can overlap, hence memmove.
  if (FBufferCount > 0 && FData != FBuffer) std::memmove(FBuffer, FData, size_t(FBufferCount));
  FData = FBuffer;
  uint8_t* fill = FData + FBufferCount;
  while (!FEOF && FBufferCount < FBufferSize) {
    uint8_t length_byte = 0;
    if (FStream->Read(&length_byte, 1) != 1 || length_byte == 0) {
      FEOF = true;
      break;
    }
    int32_t length = length_byte;
    const int64_t remaining = FStreamSize - FStream->GetPosition();
    if (remaining < length) {
      Warning(this, gsWarning, sOutOfData);
      length = int32_t(std::max<int64_t>(remaining, 0));
    }
    // Sub-blocks are not split between refills. In 4096 bytes, sixteen full blocks take 4080 and a
    // seventeenth does not fit, so its length byte is put back for the next call.
    if (FBufferCount + length > FBufferSize) {
      FStream->Seek(-1, soCurrent);
      break;
    }
    const int32_t arrived = FStream->Read(fill, length);
    if (arrived < length) {
      length = arrived;
      Warning(this, gsWarning, sOutOfData);
    }
    fill += length;
    FBufferCount += length;
  }
}

void TGIFReader::SkipData() {
  // Buffered blocks were consumed whole, so the stream already stands at a length byte, or past
  // the terminator if that set FEOF.
  FBufferCount = 0;
  FData = FBuffer;
  if (!FEOF) {
    uint8_t length = 0;
    while (FStream->Read(&length, 1) == 1 && length != 0) FStream->Seek(length, soCurrent);
  }
  FEOF = true;
}

// TGIFWriter

TGIFWriter::~TGIFWriter() {
  // A failing host stream must not throw out of a destructor; Compress
  // flushes explicitly on its normal path, so this only runs on unwinding.
  try {
    FlushBuffer();
  } catch (...) {
  }
}

int32_t TGIFWriter::Write(const void* Buffer, int32_t Count) {
  FNeedsFlush = true;
  const auto* src = static_cast<const uint8_t*>(Buffer);
  int32_t remaining = Count;
  while (remaining > 0) {
    const int32_t n = std::min(256 - FBufferCount, remaining);
    std::memcpy(FBuffer + FBufferCount, src, size_t(n));
    FBufferCount += n;
    src += n;
    remaining -= n;
    if (FBufferCount == 256) FlushBuffer();
  }
  return Count;
}

void TGIFWriter::FlushBuffer() {
  // A count of 1 is just the length slot; writing it would emit a zero length, which ends the
  // chain.
  if (!FNeedsFlush || FBufferCount <= 1) return;
  FBuffer[0] = uint8_t(FBufferCount - 1);
  const int32_t count = FBufferCount;
  // Reset before the write, so that if it throws, the destructor does not send the same block
  // again.
  FBufferCount = 1;
  FStream->WriteBuffer(FBuffer, count);
}

}  // namespace gif
