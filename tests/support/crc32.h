// The CRC-32 of PNG chunks and zip files (reflected, polynomial 0xEDB88320),
// for the tests that write PNG files and those that compare pixels with
// published checksums.
#pragma once

#include <cstdint>
#include <span>

namespace gif_test {

// The CRC-32 of Bytes; given the CRC of what came before them, the CRC of
// the whole.
uint32_t Crc32(std::span<const uint8_t> Bytes, uint32_t Crc = 0);

}  // namespace gif_test
