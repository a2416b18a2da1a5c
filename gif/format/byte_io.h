// Reading and writing single bytes and fixed-size records of a host stream,
// the helpers every block reader and writer uses.
#pragma once

#include <cstdint>

#include "platform/classes.h"

namespace gif {

// Reads Size bytes or throws GIFException with sOutOfData.
void ReadCheck(host::TStream& Stream, void* Buffer, int32_t Size);
// One byte; 0 when the stream has none left (which ends every 0-terminated walk).
uint8_t ReadByte(host::TStream& Stream);
void WriteByte(host::TStream& Stream, uint8_t B);
// Sets or clears the bits of Flag in the packed field Packed.
inline void SetFlag(uint8_t& Packed, uint8_t Flag, bool Value) {
  if (Value)
    Packed |= Flag;
  else
    Packed &= uint8_t(~Flag);
}

}  // namespace gif
