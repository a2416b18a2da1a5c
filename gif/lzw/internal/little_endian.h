// Unaligned little-endian loads and stores of the codec's bit windows,
// independent of the host's byte order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace gif {

inline uint32_t load_le32(const uint8_t* Source) {
  uint32_t value;
  std::memcpy(&value, Source, 4);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
  return value;
}

inline void store_le32(uint8_t* Dest, uint32_t Value) {
  if constexpr (std::endian::native == std::endian::big) Value = __builtin_bswap32(Value);
  std::memcpy(Dest, &Value, 4);
}

inline void store_le64(uint8_t* Dest, uint64_t Value) {
  if constexpr (std::endian::native == std::endian::big) Value = __builtin_bswap64(Value);
  std::memcpy(Dest, &Value, 8);
}

}  // namespace gif
