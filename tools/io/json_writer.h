// A small streaming JSON writer: compact output, commas placed by the writer.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// Writes one JSON value to a stream. Objects take Key() before each member's
// value; the writer inserts the separators. Strings are byte strings from
// files: valid UTF-8 is kept, every other byte is written as the code point
// of the same number (so the output is always valid JSON).
class TJsonWriter {
 public:
  explicit TJsonWriter(std::ostream& Out) : FOut(&Out) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view Name);

  void String(std::string_view Value);
  void Number(int64_t Value);
  void Bool(bool Value);
  void Null();

  // Key and value in one call.
  template <class T>
  void Field(std::string_view Name, const T& Value) {
    Key(Name);
    Write(Value);
  }

 private:
  void Write(std::string_view Value) { String(Value); }
  void Write(const std::string& Value) { String(Value); }
  void Write(const char* Value) { String(Value); }
  void Write(bool Value) { Bool(Value); }
  void Write(int32_t Value) { Number(Value); }
  void Write(uint32_t Value) { Number(Value); }
  void Write(int64_t Value) { Number(Value); }
  void Write(uint16_t Value) { Number(Value); }
  void Write(uint8_t Value) { Number(Value); }

  // Before a value: a comma when it is not the first in its container.
  void Separate();
  void Open(char Bracket);
  void Close(char Bracket);

  std::ostream* FOut;  // not owned
  // One entry per open container: whether it holds a value yet.
  std::vector<bool> FHasValue;
  bool FAfterKey = false;
};

// Value escaped and quoted as a JSON string.
std::string JsonQuote(std::string_view Value);

}  // namespace tool
