#include "gif/format/messages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace gif {

namespace {

constexpr std::array<const char*, MessageCount> default_texts = {
#define GIFSMITH_MESSAGE_TEXT(Name, Text) Text,
    GIFSMITH_MESSAGE_TABLE(GIFSMITH_MESSAGE_TEXT)
#undef GIFSMITH_MESSAGE_TEXT
};
// No identifier may lack a text: std::array accepts fewer initializers than
// its size without a word and fills the rest with nullptr.
static_assert(std::ranges::none_of(default_texts, [](const char* text) { return text == nullptr || *text == '\0'; }),
              "every message needs a default text");

std::array<std::string, MessageCount>& current_texts() {
  static std::array<std::string, MessageCount> texts = [] {
    std::array<std::string, MessageCount> t;
    std::ranges::copy(default_texts, t.begin());
    return t;
  }();
  return texts;
}

size_t index_of(TResourceString Message) { return size_t(Message.Id); }

}  // namespace

TResourceString::operator const std::string&() const { return current_texts().at(index_of(*this)); }

const char* DefaultMessageText(TResourceString Message) { return default_texts.at(index_of(Message)); }

void SetMessageText(TResourceString Message, std::string Text) {
  current_texts().at(index_of(Message)) = std::move(Text);
}

void ResetMessageTexts() { std::ranges::copy(default_texts, current_texts().begin()); }

}  // namespace gif
