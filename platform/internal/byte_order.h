// Little-endian access to 16- and 32-bit fields of file records (GIF blocks,
// BMP headers), independent of the host's own byte order.
#pragma once

#include <cstdint>

namespace host {

inline uint16_t get_le16(const uint8_t* At) { return uint16_t(At[0] | (At[1] << 8)); }
inline uint32_t get_le32(const uint8_t* At) {
  return uint32_t(At[0]) | (uint32_t(At[1]) << 8) | (uint32_t(At[2]) << 16) | (uint32_t(At[3]) << 24);
}
inline void put_le16(uint8_t* At, uint16_t Value) {
  At[0] = uint8_t(Value);
  At[1] = uint8_t(Value >> 8);
}
inline void put_le32(uint8_t* At, uint32_t Value) {
  At[0] = uint8_t(Value);
  At[1] = uint8_t(Value >> 8);
  At[2] = uint8_t(Value >> 16);
  At[3] = uint8_t(Value >> 24);
}

}  // namespace host
