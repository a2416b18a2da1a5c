/*
 * Reads, walks and writes chains of length-prefixed blocks: ReadBlocks empties the chain, then
 * appends blocks until a zero length or the end of the stream, and WriteBlocks walks them and adds
 * the zero.
 */
#include "gif/format/sub_blocks.h"

#include <string>

#include "gif/format/byte_io.h"
#include "gif/format/error.h"

namespace gif {

using namespace host;

// TGIFBlock

void TGIFBlock::SaveToStream(TStream& Stream) const { Stream.WriteBuffer(FBytes, 1 + int32_t(GetSize())); }

// TGIFBlocks

TGIFBlock TGIFBlocks::operator[](size_t Index) const {
  // The iterator checks no bounds, so the index must be checked before the walk.
  if (Index >= FCount) ListIndexError(int64_t(Index));
  TIterator it = begin();
  for (size_t i = 0; i < Index; ++i) ++it;
  return *it;
}

void TGIFBlocks::Clear() {
  FBytes.clear();
  FBytes.shrink_to_fit();
  FCount = 0;
}

void TGIFBlocks::Read(TStream& Stream, uint8_t Size) {
  const size_t start = FBytes.size();
  FBytes.resize(start + 1 + Size);
  FBytes[start] = Size;
  try {
    ReadCheck(Stream, FBytes.data() + start + 1, Size);
  } catch (...) {
    // Drops the half-read block, so that stepping by length bytes still lands exactly on end().
    FBytes.resize(start);
    throw;
  }
  ++FCount;
}

void ReadBlocks(TStream& Stream, TGIFBlocks& Blocks) {
  Blocks.Clear();
  uint8_t length = 0;
  while (Stream.Read(&length, 1) == 1 && length != 0) Blocks.Read(Stream, length);
}

void WriteBlocks(TStream& Stream, const TGIFBlocks& Blocks) {
  for (const TGIFBlock block : Blocks) block.SaveToStream(Stream);
  WriteByte(Stream, 0);
}

}  // namespace gif
