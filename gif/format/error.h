// Throwing the library's errors, for code that needs no stream.
#pragma once

#include <cstdint>

#include "gif/format/exception.h"
#include "gif/format/messages.h"

namespace gif {

// Throws GIFException with the text of Message and, when Message comes from
// the message table, its identifier.
[[noreturn]] void Error(const TGIFMessage& Message);
// Value when not 0; otherwise throws EOutOfResources with the system's text
// of the last error, or SOutOfResources when the system has none.
uint32_t GDICheck(uint32_t Value);

}  // namespace gif
