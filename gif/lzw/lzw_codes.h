// Code limits and the reports shared by the LZW decoder and encoder.
#pragma once

#include <cstdint>
#include <exception>

namespace gif {

inline constexpr int32_t GIFCodeBits = 12;                     // widest code of a dictionary generation
inline constexpr int32_t GIFCodeMax = (1 << GIFCodeBits) - 1;  // largest dictionary code
inline constexpr int32_t TableSize = GIFCodeMax + 1;           // dictionary entries, codes 0..GIFCodeMax

// What the codec reports, as a warning or as the failure a TLZWError
// carries; the caller gives each its text.
enum TLZWMessage : uint8_t {
  lmTooFewBits,    // the data ends inside a code
  lmInvalidData,   // a code the dictionary cannot have, a string too long, a code size too large
  lmCircular,      // a dictionary entry that is its own prefix
  lmInvalidColor,  // a pixel not in the color table
};

// The error the codec throws.
class TLZWError : public std::exception {
 public:
  explicit TLZWError(TLZWMessage Message) : FMessage(Message) {}
  TLZWMessage GetMessage() const { return FMessage; }
  const char* what() const noexcept override;

 private:
  TLZWMessage FMessage;
};

}  // namespace gif
