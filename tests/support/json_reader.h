// Reading JSON text back, for tests of programs that write it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gif_test {

// Parses JSON text into a tree of TJson values that tests look up by name or position. TJsonParser
// moves one shared offset, FPos, through the text: ParseValue calls itself for the contents of
// arrays and objects, and ParseString reads both member names and string values. Input that does
// not fit throws, with the offset in the message where Fail reports it. The parser holds a view,
// so the text must outlive it, and one parser object reads one document.
struct TJsonMember;

// A parsed JSON value; just enough of JSON to check what our programs write.
struct TJson {
  // The kind decides which field counts: boolean for Bool, integer for Number, text for String,
  // items for Array, members for Object. The others keep their defaults, so reading the wrong
  // field gives false, 0 or an empty value and no error.
  enum TKind { Null, Bool, Number, String, Array, Object };
  TKind kind = Null;
  bool boolean = false;
  int64_t integer = 0;
  std::string text;
  std::vector<TJson> items;
  std::vector<TJsonMember> members;  // in output order

  const TJson& operator[](std::string_view Key) const;
  // at() checks the range, so an index past the end, or into a value that is not an array, throws
  // std::out_of_range.
  const TJson& operator[](size_t Index) const { return items.at(Index); }
  std::vector<std::string> Keys() const;
  // An element that is not a string contributes an empty string, since its text was left unset.
  std::vector<std::string> Strings() const {
    std::vector<std::string> strings;
    for (const TJson& item : items) strings.push_back(item.text);
    return strings;
  }
};

// A member of an object: its name and value. Declared apart from TJson,
// which must be complete before a pair could hold it.
struct TJsonMember {
  std::string first;
  TJson second;
};

// Defined after TJsonMember because walking the members needs the complete type. When a name
// occurs twice, the first in the text is found.
inline const TJson& TJson::operator[](std::string_view Key) const {
  for (const auto& [name, value] : members)
    if (name == Key) return value;
  throw std::out_of_range("no member " + std::string(Key));
}

inline std::vector<std::string> TJson::Keys() const {
  std::vector<std::string> keys;
  for (const auto& member : members) keys.push_back(member.first);
  return keys;
}

// Parses exactly one JSON value followed by optional white space; anything
// else throws. Numbers are integers, which is all our programs write.
class TJsonParser {
 public:
  explicit TJsonParser(std::string_view Text) : FText(Text) {}

  TJson ParseDocument() {
    TJson value = ParseValue();
    SkipSpace();
    // This is where 1.5 is refused: ParseValue stops after the 1 and leaves the point behind.
    if (FPos != FText.size()) Fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& What) {
    throw std::runtime_error("JSON: " + What + " at offset " + std::to_string(FPos));
  }
  void SkipSpace() {
    while (FPos < FText.size() &&
           (FText[FPos] == ' ' || FText[FPos] == '\n' || FText[FPos] == '\r' || FText[FPos] == '\t'))
      ++FPos;
  }
  bool Take(std::string_view Word) {
    // FPos moves on a match alone, so after a failed Take the caller can try another word at the
    // same place.
    if (FText.substr(FPos, Word.size()) != Word) return false;
    FPos += Word.size();
    return true;
  }
  char Next() {
    if (FPos >= FText.size()) Fail("unexpected end");
    return FText[FPos++];
  }

  TJson ParseValue() {
    SkipSpace();
    TJson value;
    if (Take("null")) return value;
    if (Take("true")) {
      value.kind = TJson::Bool;
      value.boolean = true;
      return value;
    }
    if (Take("false")) {
      value.kind = TJson::Bool;
      return value;
    }
    if (FPos >= FText.size()) Fail("missing value");
    const char c = FText[FPos];
    if (c == '"') {
      value.kind = TJson::String;
      value.text = ParseString();
    } else if (c == '[') {
      value.kind = TJson::Array;
      ++FPos;
      SkipSpace();
      // The empty array is settled before the loop, which demands a value after every comma: [1,]
      // fails at the closing bracket.
      if (!Take("]")) {
        do value.items.push_back(ParseValue());
        while (SkipSpace(), Take(","));
        if (!Take("]")) Fail("expected ]");
      }
    } else if (c == '{') {
      value.kind = TJson::Object;
      ++FPos;
      SkipSpace();
      if (!Take("}")) {
        do {
          SkipSpace();
          std::string key = ParseString();
          SkipSpace();
          if (!Take(":")) Fail("expected :");
          value.members.push_back({std::move(key), ParseValue()});
        } while (SkipSpace(), Take(","));
        if (!Take("}")) Fail("expected }");
      }
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      value.kind = TJson::Number;
      const size_t start = FPos;
      if (c == '-') ++FPos;
      while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') ++FPos;
      // stoll throws for a minus sign without digits and for a value that does not fit 64 bits.
      value.integer = std::stoll(std::string(FText.substr(start, FPos - start)));
    } else {
      Fail("unexpected character");
    }
    return value;
  }

  std::string ParseString() {
    if (Next() != '"') Fail("expected a string");
    std::string text;
    for (;;) {
      const char c = Next();
      if (c == '"') return text;
      // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative and
      // count as a control character.
      if (uint8_t(c) < 0x20) Fail("raw control character in a string");
      if (c != '\\') {
        text += c;
        continue;
      }
      const char e = Next();
      switch (e) {
        case '"':
        case '\\':
        case '/':
          text += e;
          break;
        case 'n':
          text += '\n';
          break;
        case 'r':
          text += '\r';
          break;
        case 't':
          text += '\t';
          break;
        case 'b':
          text += '\b';
          break;
        case 'f':
          text += '\f';
          break;
        case 'u': {
          const uint32_t code = uint32_t(std::stoul(std::string(FText.substr(FPos, 4)), nullptr, 16));
          FPos += 4;
          if (code >= 0xD800 && code <= 0xDFFF) Fail("surrogates are not expected");
          AppendUtf8(text, code);
          break;
        }
        default:
          Fail("bad escape");
      }
    }
  }

  // Four hex digits reach 0xFFFF at most, so three bytes are enough. 0xE9 becomes C3 A9, and
  // 0x20AC becomes E2 82 AC.
  static void AppendUtf8(std::string& Text, uint32_t Code) {
    if (Code < 0x80) {
      Text += char(Code);
    } else if (Code < 0x800) {
      Text += char(0xC0 | (Code >> 6));
      Text += char(0x80 | (Code & 0x3F));
    } else {
      Text += char(0xE0 | (Code >> 12));
      Text += char(0x80 | ((Code >> 6) & 0x3F));
      Text += char(0x80 | (Code & 0x3F));
    }
  }

  std::string_view FText;
  size_t FPos = 0;
};

}  // namespace gif_test
