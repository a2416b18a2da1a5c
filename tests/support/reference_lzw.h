// A literal LZW decoder for tests: prefix and suffix tables, an output
// stack, one ReadLZW call per pixel and the library's own bit reader, step by
// step as the decoder is meant to behave. The fast decoder must match it
// pixel for pixel, warning for warning and report for report.
#pragma once

#include "gif/format/internal/lzw_stream.h"

namespace gif_test {

void ReferenceDecompressLZW(host::TStream& Stream, const gif::TLZWDecodeTarget& Target);

}  // namespace gif_test
