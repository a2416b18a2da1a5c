// The library's exception class.
#pragma once

#include <string>

#include "platform/sysutils.h"

namespace gif {

class GIFException : public host::EInvalidGraphic {
 public:
  using host::EInvalidGraphic::EInvalidGraphic;
};

}  // namespace gif
