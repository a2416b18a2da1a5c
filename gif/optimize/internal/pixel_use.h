// Which color indices a frame's pixels use.
#pragma once

#include <algorithm>
#include <cstdint>

#include "gif/format/frame.h"

namespace gif {

// True when some pixel of Frame holds Index.
inline bool uses_index(const TGIFFrame& Frame, uint8_t Index) {
  const uint8_t* data = Frame.GetData();
  const int32_t count = Frame.GetDataSize();
  return count > 0 && std::find(data, data + count, Index) != data + count;
}

}  // namespace gif
