// Code limits shared by the LZW decoder and encoder.
#pragma once

#include <cstdint>

namespace gif {

inline constexpr int32_t GIFCodeBits = 12;   // widest code of a dictionary generation
inline constexpr int32_t GIFCodeMax = 4095;  // largest dictionary code

}  // namespace gif
