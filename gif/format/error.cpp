/*
 * Turns a message, a bad list index or a failed drawing call into the exception that reports it.
 */
#include "gif/format/error.h"

#include <string>

namespace gif {

void Error(const TGIFMessage& Message) { throw GIFException(Message); }

void ListIndexError(int64_t Index) {
  throw host::EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

uint32_t GDICheck(uint32_t Value) {
  if (Value != 0) return Value;
  // Fetched first, before another call can replace it.
  const uint32_t code = host::GetLastError();
  std::string text = code != 0 ? host::SysErrorMessage(code) : std::string();
  if (text.size() > 256) text.resize(256);
  if (text.empty()) text = SOutOfResources;
  throw host::EOutOfResources(text);
}

}  // namespace gif
