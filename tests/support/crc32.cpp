/*
 * Computes the checksum one byte at a time from a table built on the first call.
 */
#include "support/crc32.h"

#include <array>

namespace gif_test {

uint32_t Crc32(std::span<const uint8_t> Bytes, uint32_t Crc) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> entries{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  // Undoes the closing inversion of an earlier call so that chained calls continue it; 0 becomes
  // the all-ones start.
  Crc = ~Crc;
  for (const uint8_t byte : Bytes) Crc = table[(Crc ^ byte) & 0xFF] ^ (Crc >> 8);
  return ~Crc;
}

}  // namespace gif_test
