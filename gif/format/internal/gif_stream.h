// Data sub-block chains: the buffered reader and writer that turn a chain
// into a plain byte stream and back, and the chain as lines of text.
#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "gif/format/messages.h"
#include "gif/format/types.h"

namespace gif {

// Splits text that arrives sub-block by sub-block into lines at CR LF, CR or
// LF: a CR at the end of one block and an LF at the start of the next are
// one line end, and a zero byte inside a block cuts off the rest of that
// block. Each line goes to Emit as it ends.
class TLineSplitter {
 public:
  using TEmit = std::function<void(std::string_view Line)>;
  explicit TLineSplitter(TEmit Emit) : FEmit(std::move(Emit)) {}
  void Feed(const uint8_t* Block, size_t Length);
  // Emits the last line unless it is empty.
  void Finish();

 private:
  TEmit FEmit;
  std::string FLine;
  bool FAfterCR = false;
};

// A sub-block chain as text, split into lines as TLineSplitter does.
void ReadStrings(host::TStream& Stream, host::TStrings& Strings);
// The text of Strings (lines ended by CR LF) as a sub-block chain.
void WriteStrings(host::TStream& Stream, const host::TStrings& Strings);

// Common base of the two adapters: neither can be positioned, a reader cannot
// be written and a writer cannot be read (all throw sInvalidStream).
class TGIFStream : public host::TStream {
 public:
  HOST_CLASS_NAME(TGIFStream)
  using TProgressHandler = std::function<void(host::TObject* Sender)>;

  explicit TGIFStream(host::TStream& Stream) : FStream(&Stream) {}
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, host::TSeekOrigin Origin) override;
  int64_t GetSize() override;

  virtual void Warning(host::TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg);
  virtual void Progress(host::TObject* Sender);

  TGIFWarningChannel FOnWarning;
  TProgressHandler FOnProgress;

 protected:
  host::TStream* FStream;  // not owned: the stream that holds the chain
};

// Serves the data of a sub-block chain, pulling whole sub-blocks into a
// buffer of at least 255 bytes.
class TGIFReader : public TGIFStream {
 public:
  HOST_CLASS_NAME(TGIFReader)
  TGIFReader(host::TStream& Stream, int32_t ABufferSize);
  TGIFReader(const TGIFReader&) = delete;
  TGIFReader& operator=(const TGIFReader&) = delete;
  int32_t Read(void* Buffer, int32_t Count) override;
  bool GetEOF() const { return FEOF && FBufferCount == 0; }
  void GetData();
  void SkipData();

 private:
  // A buffer up to this size (that of the default GIFFileBufferSize) is
  // part of the reader, a larger one comes from the heap: a reader is made
  // for every frame, and small frames would otherwise pay for an allocation.
  static constexpr int32_t kInlineBufferSize = 4096;

  uint8_t* FBuffer;                        // FBufferSize bytes: FInlineBuffer or FHeapBuffer
  std::unique_ptr<uint8_t[]> FHeapBuffer;  // owned, when the buffer is larger than the inline one
  uint8_t* FData;                          // next unread byte in FBuffer
  int32_t FBufferSize;
  int32_t FBufferCount = 0;
  bool FEOF = false;
  int64_t FStreamSize;  // size of the host stream, which does not change while it is read
  uint8_t FInlineBuffer[kInlineBufferSize];
};

// Packs bytes into sub-blocks of up to 255 bytes. The last, partial block is
// written when the writer is destroyed; the terminator is the caller's.
class TGIFWriter : public TGIFStream {
 public:
  HOST_CLASS_NAME(TGIFWriter)
  explicit TGIFWriter(host::TStream& Stream) : TGIFStream(Stream) {}
  ~TGIFWriter() override;
  TGIFWriter(const TGIFWriter&) = delete;
  TGIFWriter& operator=(const TGIFWriter&) = delete;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int32_t WriteByte(uint8_t Value) { return Write(&Value, 1); }
  void FlushBuffer();

 private:
  uint8_t FBuffer[256];  // byte 0: length of the block being filled
  int32_t FBufferCount = 1;
  bool FNeedsFlush = false;
};

}  // namespace gif
