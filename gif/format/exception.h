// The library's exception class.
#pragma once

#include <optional>

#include "gif/format/messages.h"
#include "platform/sysutils.h"

namespace gif {

// Carries the identifier of its message beside the text when it was thrown
// from the message table, so a caller can tell errors apart by identifier
// whatever translation is installed.
class GIFException : public host::EInvalidGraphic {
 public:
  // The text of Message, and its identifier when it has one.
  explicit GIFException(const TGIFMessage& Message)
      : host::EInvalidGraphic(Message.GetText()), FMessageId(Message.GetId()) {}

  // The identifier of the message this exception was thrown with;
  // std::nullopt when it was made from plain text.
  std::optional<TResourceString> GetMessageId() const { return FMessageId; }

 private:
  std::optional<TResourceString> FMessageId;
};

}  // namespace gif
