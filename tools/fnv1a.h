// The 64-bit FNV-1a hash, with which the tool fingerprints pixel buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tool {

inline constexpr uint64_t FNV1a64OffsetBasis = 0xcbf29ce484222325ULL;
inline constexpr uint64_t FNV1a64Prime = 0x100000001b3ULL;

constexpr uint64_t FNV1a64(const uint8_t* Data, size_t Size, uint64_t Hash = FNV1a64OffsetBasis) {
  for (size_t i = 0; i < Size; ++i) {
    Hash ^= Data[i];
    Hash *= FNV1a64Prime;
  }
  return Hash;
}

// 16 lowercase hex digits, most significant first.
std::string HashToHex(uint64_t Hash);

}  // namespace tool
