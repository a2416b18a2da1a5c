/*
 * Checks the count each stream read returns: a short record throws, while a missing single byte
 * becomes 0.
 */
#include "gif/format/byte_io.h"

#include "gif/format/error.h"

namespace gif {

void ReadCheck(host::TStream& Stream, void* Buffer, int32_t Size) {
  if (Stream.Read(Buffer, Size) < Size) Error(sOutOfData);
}

uint8_t ReadByte(host::TStream& Stream) {
  uint8_t b = 0;
  if (Stream.Read(&b, 1) != 1) return 0;
  return b;
}

void WriteByte(host::TStream& Stream, uint8_t B) { Stream.WriteBuffer(&B, 1); }

}  // namespace gif
