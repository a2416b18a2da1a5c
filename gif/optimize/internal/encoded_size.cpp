/*
 * Measures an image data block by encoding into a sink that only adds up byte counts.
 */
#include "gif/optimize/internal/encoded_size.h"

#include "gif/format/color_map.h"
#include "gif/lzw/lzw_encoder.h"

namespace gif {

namespace {

class TCountingSink final : public TLZWSink {
 public:
  void Write(const uint8_t*, int32_t Count) override { FBytes += Count; }
  int64_t GetBytes() const { return FBytes; }

 private:
  int64_t FBytes = 0;
};

}  // namespace

int64_t image_data_bytes(const uint8_t* Pixels, int32_t Width, int32_t Height, int32_t Colors) {
  TCountingSink sink;
  EncodeLZW(sink, LZWCodeSize(Colors2bpp(Colors)), Width, Height, false, Pixels, 256);
  const int64_t codes = sink.GetBytes();
  // Each sub-block carries up to 255 bytes behind a length byte: 256 code bytes give 1 + 256 + 2 +
  // 1 = 260.
  return 1 + codes + (codes + 254) / 255 + 1;
}

}  // namespace gif
