/*
 * Maps the code a TLZWError carries to static text for std::exception handlers.
 */
#include "gif/lzw/lzw_codes.h"

namespace gif {

const char* TLZWError::what() const noexcept {
  switch (FMessage) {
    case lmTooFewBits:
      return "LZW data ends inside a code";
    case lmInvalidData:
      return "invalid LZW data";
    case lmCircular:
      return "circular LZW dictionary entry";
    case lmInvalidColor:
      return "pixel not in the color table";
  }
  // Reached only for values outside the enumerators.
  return "LZW error";
}

}  // namespace gif
