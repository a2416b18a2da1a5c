// What a frame's pixels cost in a file, measured by encoding them.
#pragma once

#include <cstdint>

#include "platform/classes.h"

namespace gif {

// Counts the bytes written to it and keeps none.
class TCountingStream : public host::TStream {
 public:
  HOST_CLASS_NAME(TCountingStream)
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void*, int32_t Count) override {
    FSize += Count;
    return Count;
  }
  int64_t Seek(int64_t, host::TSeekOrigin) override { return FSize; }
  int64_t GetSize() override { return FSize; }

 private:
  int64_t FSize = 0;
};

// The bytes of the image data block of Width x Height pixels (rows top to
// bottom, not interlaced) drawn with a table of Colors entries: the code size
// byte, the codes in their sub-blocks and the terminator.
int64_t image_data_bytes(const uint8_t* Pixels, int32_t Width, int32_t Height, int32_t Colors);

// The bytes of a color table of Colors entries as a file stores it (0 for
// none).
inline int64_t color_table_bytes(int32_t Colors) {
  int32_t bits = 1;
  while ((int32_t{1} << bits) < Colors) ++bits;
  return Colors > 0 ? int64_t(3) << bits : 0;
}

}  // namespace gif
