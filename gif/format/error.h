// Throwing the library's errors, for code that needs no stream.
#pragma once

#include <cstdint>

#include "gif/format/exception.h"
#include "gif/format/messages.h"
#include "platform/handles.h"

namespace gif {

// Throws GIFException with the text of Message and, when Message comes from
// the message table, its identifier.
[[noreturn]] void Error(const TGIFMessage& Message);
// Throws host::EListError for an index outside a list, with the host list's
// text.
[[noreturn]] void ListIndexError(int64_t Index);
// Value when not 0; otherwise throws EOutOfResources with the system's text
// of the last error, or SOutOfResources when the system has none.
uint32_t GDICheck(uint32_t Value);
// The same for a handle of the drawing interface: Handle when it is not
// NullHandle.
template <host::ObjectHandle H>
H GDICheck(H Handle) {
  GDICheck(uint32_t(Handle));
  return Handle;
}

}  // namespace gif
