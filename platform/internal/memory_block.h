// Reading and seeking over bytes held in one block of memory: what the
// memory streams share. Internal to the host layer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/classes.h"

namespace host::internal {

// Copies up to Count bytes of Block from Position into Buffer, moves
// Position past them and returns how many there were.
inline int32_t read_block(const std::vector<uint8_t>& Block, int64_t& Position, void* Buffer, int32_t Count) {
  const auto size = int64_t(Block.size());
  if (Count <= 0 || Position >= size) return 0;
  const int64_t n = std::min<int64_t>(Count, size - Position);
  // Readers of block structure take most bytes one at a time.
  if (n == 1)
    *static_cast<uint8_t*>(Buffer) = Block[size_t(Position)];
  else
    std::memcpy(Buffer, Block.data() + Position, size_t(n));
  Position += n;
  return int32_t(n);
}

// Where a seek by Offset from Origin goes in a block of Size bytes read at
// Position; never before the start.
inline int64_t seek_block(int64_t Position, int64_t Size, int64_t Offset, TSeekOrigin Origin) {
  int64_t base = 0;
  if (Origin == soCurrent) base = Position;
  if (Origin == soEnd) base = Size;
  return std::max<int64_t>(0, base + Offset);
}

}  // namespace host::internal
