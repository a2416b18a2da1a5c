/*
 * Fills sixteen digits from the right, four bits each, so small values keep leading zeros.
 */
#include "tools/fnv1a.h"

namespace tool {

std::string HashToHex(uint64_t Hash) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i) {
    text[size_t(i)] = digits[Hash & 15];
    Hash >>= 4;
  }
  return text;
}

}  // namespace tool
