// Data sub-block chains kept as raw bytes: the blocks of unregistered
// application extensions and the text of comments as loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/classes.h"

namespace gif {

// One raw data sub-block of 1 to 255 bytes, seen inside the chain that
// holds it (TGIFBlocks owns the bytes).
class TGIFBlock {
 public:
  // Bytes: the length byte, then the data.
  explicit TGIFBlock(const uint8_t* Bytes) : FBytes(Bytes) {}

  // The length byte, then the data.
  void SaveToStream(host::TStream& Stream) const;
  uint8_t GetSize() const { return FBytes[0]; }
  const uint8_t* GetData() const { return FBytes + 1; }
  // A block reads as the element of a list of block pointers would.
  const TGIFBlock* operator->() const { return this; }

 private:
  const uint8_t* FBytes;  // not owned: within the chain's buffer
};

// Sub-blocks in chain order, kept in one buffer exactly as the file has them
// (each length byte followed by its data, no terminator), so that a chain
// of tiny blocks costs no more memory than its bytes.
class TGIFBlocks {
 public:
  class TIterator {
   public:
    explicit TIterator(const uint8_t* At) : FAt(At) {}
    TGIFBlock operator*() const { return TGIFBlock(FAt); }
    TIterator& operator++() {
      FAt += 1 + size_t(FAt[0]);
      return *this;
    }
    friend bool operator==(const TIterator&, const TIterator&) = default;

   private:
    const uint8_t* FAt;
  };

  size_t GetCount() const { return FCount; }
  bool GetEmpty() const { return FCount == 0; }
  // Lower case for range-for.
  TIterator begin() const { return TIterator(FBytes.data()); }
  TIterator end() const { return TIterator(FBytes.data() + FBytes.size()); }
  // The block at Index, found by walking from the first.
  TGIFBlock operator[](size_t Index) const;
  void Clear();
  // Appends a block of Size (1 to 255) bytes read from Stream; a short read
  // throws sOutOfData and appends nothing.
  void Read(host::TStream& Stream, uint8_t Size);

 private:
  std::vector<uint8_t> FBytes;
  size_t FCount = 0;
};

// Replaces Blocks by the chain at the stream position, through its
// terminator. The chain ends quietly where the stream ends before a length
// byte; a sub-block cut short throws sOutOfData.
void ReadBlocks(host::TStream& Stream, TGIFBlocks& Blocks);
// The blocks in order, then the terminator.
void WriteBlocks(host::TStream& Stream, const TGIFBlocks& Blocks);

}  // namespace gif
