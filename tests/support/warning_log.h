// Records the warnings a document reports, for tests that check sender,
// severity and message.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "support/message_table.h"

namespace gif_test {

struct TWarningRecord {
  host::TObject* sender;
  std::string sender_class;
  gif::TGIFSeverity severity;
  std::string message;
  std::optional<gif::TResourceString> message_id;  // as the document gave it during the handler
};

// Installs itself as the document's warning handler for its lifetime.
class TWarningLog {
 public:
  explicit TWarningLog(gif::TGIFImage& Image) : FImage(Image) {
    FImage.OnWarning = [this](host::TObject* Sender, gif::TGIFSeverity Severity, const std::string& Message) {
      Records.push_back(
          {Sender, Sender != nullptr ? Sender->ClassName() : "", Severity, Message, FImage.GetWarningMessageId()});
    };
  }
  ~TWarningLog() { FImage.OnWarning = nullptr; }
  TWarningLog(const TWarningLog&) = delete;
  TWarningLog& operator=(const TWarningLog&) = delete;

  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const auto& record : Records) messages.push_back(record.message);
    return messages;
  }

  std::vector<TWarningRecord> Records;

 private:
  gif::TGIFImage& FImage;
};

}  // namespace gif_test
