// Loading a GIF from bytes and saving a document, with whatever happened on
// the way recorded, for tests that sweep many files.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "support/gif_builder.h"
#include "support/warning_log.h"

namespace gif_test {

struct TLoadOutcome {
  // What was read; after a failure, the part the library kept.
  std::unique_ptr<gif::TGIFImage> image;
  // In the order they arrived; the senders live as long as Image.
  std::vector<TWarningRecord> warnings;
  // The message of the exception that ended loading; none after success.
  std::optional<std::string> error;

  std::vector<std::string> WarningMessages() const;
};

TLoadOutcome LoadGif(const TBytes& Bytes);

// The bytes SaveToStream writes; none when it throws, with the message in
// *Error when given.
std::optional<TBytes> SaveGif(gif::TGIFImage& Image, std::string* Error = nullptr);

}  // namespace gif_test
