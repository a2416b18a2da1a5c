// Test helpers for the message table: GoogleTest shows an identifier by its
// default text, and TTranslation replaces every text while it lives.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "gif/format/messages.h"

namespace gif {

inline void PrintTo(TResourceString Message, std::ostream* Out) { *Out << '"' << DefaultMessageText(Message) << '"'; }

}  // namespace gif

namespace gif_test {

// The entry at Index of the table.
inline gif::TResourceString MessageAt(std::size_t Index) { return gif::TResourceString{gif::TMessageId(Index)}; }

// Installs "translated: " + the default text as the text of every entry, and
// restores the defaults when destroyed.
class TTranslation {
 public:
  TTranslation() {
    for (std::size_t i = 0; i < gif::MessageCount; ++i) gif::SetMessageText(MessageAt(i), Translated(MessageAt(i)));
  }
  ~TTranslation() { gif::ResetMessageTexts(); }
  TTranslation(const TTranslation&) = delete;
  TTranslation& operator=(const TTranslation&) = delete;

  static std::string Translated(gif::TResourceString Message) {
    return std::string("translated: ") + gif::DefaultMessageText(Message);
  }
};

}  // namespace gif_test
