/*
 * Wraps loading and saving so that a library exception becomes a recorded message instead of
 * ending a sweep over many files.
 */
#include "support/document_load.h"

namespace gif_test {

std::vector<std::string> TLoadOutcome::WarningMessages() const {
  std::vector<std::string> messages;
  for (const TWarningRecord& record : warnings) messages.push_back(record.message);
  return messages;
}

TLoadOutcome LoadGif(const TBytes& Bytes) {
  TLoadOutcome outcome;
  outcome.image = std::make_unique<gif::TGIFImage>();
  // Attached before loading starts, so that warnings raised while reading are caught.
  TWarningLog log(*outcome.image);
  host::TMemoryStream stream(Bytes);
  try {
    outcome.image->LoadFromStream(stream);
  } catch (const host::Exception& e) {
    // The image stays in the outcome; exceptions not derived from host::Exception still reach the
    // caller.
    outcome.error = e.Message;
  }
  outcome.warnings = log.Records;
  return outcome;
}

std::optional<TBytes> SaveGif(gif::TGIFImage& Image, std::string* Error) {
  host::TMemoryStream stream;
  try {
    Image.SaveToStream(stream);
  } catch (const host::Exception& e) {
    if (Error != nullptr) *Error = e.Message;
    return std::nullopt;
  }
  return stream.Bytes();
}

}  // namespace gif_test
