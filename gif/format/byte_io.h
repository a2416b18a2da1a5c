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

}  // namespace gif
