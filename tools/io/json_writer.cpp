/*
 * Writes JSON text straight to a stream, with no document tree in between. Each value, key or
 * opening bracket first goes through Separate(), which decides on a comma from a stack with one
 * flag per open container and from the mark a key leaves behind. Calls must therefore nest
 * properly, and text goes through JsonQuote(), which repairs bytes that are not UTF-8.
 */
#include "tools/io/json_writer.h"

namespace tool {

namespace {

// Length of the well-formed UTF-8 sequence at Text[Pos], or 0 when the bytes
// there do not form one (overlong forms, surrogates and values above
// U+10FFFF included).
size_t utf8_sequence_length(std::string_view Text, size_t Pos) {
  const auto byte = [&](size_t i) { return uint8_t(Text[i]); };
  const uint8_t lead = byte(Pos);
  size_t length = 0;
  uint32_t min_value = 0;
  uint32_t value = 0;
  // C0 and C1 could only begin overlong forms, and leads from F5 up only values above U+10FFFF, so
  // neither starts a sequence.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    min_value = 0x80;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    min_value = 0x800;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    min_value = 0x10000;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (Pos + length > Text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const uint8_t next = byte(Pos + i);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  // The bytes ED A0 80 give 0xD800, a surrogate, and E0 80 80 give 0, below the three-byte minimum
  // of 0x800; both are refused.
  if (value < min_value || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

// Writes at most two bytes, so Value must stay below 0x800; the caller passes a single byte.
void append_code_point(std::string& Out, uint32_t Value) {
  if (Value < 0x80) {
    Out += char(Value);
  } else {
    Out += char(0xC0 | (Value >> 6));
    Out += char(0x80 | (Value & 0x3F));
  }
}

}  // namespace

std::string JsonQuote(std::string_view Value) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(Value.size() + 2);
  out += '"';
  for (size_t i = 0; i < Value.size();) {
    const uint8_t c = uint8_t(Value[i]);
    if (c >= 0x80) {
      const size_t length = utf8_sequence_length(Value, i);
      if (length > 0) {
        out.append(Value.substr(i, length));
        i += length;
      } else {
        // A lone E9 becomes C3 A9. Only one byte is consumed, so a valid sequence right after a
        // bad byte is still recognized.
        append_code_point(out, c);
        ++i;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += char(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

// A value right after its key takes no comma, since Key() has already separated the member. At the
// top level the stack is empty and nothing is written.
void TJsonWriter::Separate() {
  if (FAfterKey) {
    FAfterKey = false;
    return;
  }
  if (!FHasValue.empty()) {
    if (FHasValue.back()) *FOut << ',';
    FHasValue.back() = true;
  }
}

void TJsonWriter::Open(char Bracket) {
  Separate();
  *FOut << Bracket;
  FHasValue.push_back(false);
}

void TJsonWriter::Close(char Bracket) {
  // Needs a matching Open(), as popping an empty stack is undefined. The parent was marked as
  // holding a value when this container opened, so a following sibling gets its comma.
  FHasValue.pop_back();
  *FOut << Bracket;
}

void TJsonWriter::BeginObject() { Open('{'); }
void TJsonWriter::EndObject() { Close('}'); }
void TJsonWriter::BeginArray() { Open('['); }
void TJsonWriter::EndArray() { Close(']'); }

void TJsonWriter::Key(std::string_view Name) {
  Separate();
  *FOut << JsonQuote(Name) << ':';
  FAfterKey = true;
}

void TJsonWriter::String(std::string_view Value) {
  Separate();
  *FOut << JsonQuote(Value);
}

void TJsonWriter::Number(int64_t Value) {
  Separate();
  *FOut << Value;
}

void TJsonWriter::Bool(bool Value) {
  Separate();
  *FOut << (Value ? "true" : "false");
}

void TJsonWriter::Null() {
  Separate();
  *FOut << "null";
}

}  // namespace tool
