// The core helpers the library leans on: text lists, streams, rounding
// multiply-divide and rectangles.
#include "platform/classes.h"

#include <gtest/gtest.h>

#include "platform/sysutils.h"

namespace host {
namespace {

// SetText ends a line at CR LF, a lone CR or a lone LF, and GetText puts CR LF after each line,
// the last included. A line end closes a line and opens no new one, so "a\r\nb\r\n" gives two
// lines. In "b\n\r" the LF ends "b" and the CR then ends an empty line.
TEST(Strings, TextIsWrittenWithCrLfAndReadWithAnyLineEnd) {
  TStringList list;
  struct TCase {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\n\r\nb\n\r", {"a", "", "b", ""}},
      {"", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    // One list serves all the cases, so SetText must replace the old lines; the empty text must
    // leave none.
    list.SetText(c.text);
    EXPECT_EQ(list.Lines(), c.lines);
  }
  list.SetText("x\ny");
  EXPECT_EQ(list.GetText(), "x\r\ny\r\n");
  TStringList copy;
  copy.Assign(&list);
  EXPECT_EQ(copy.Lines(), list.Lines());
  EXPECT_THROW(list.Get(2), EStringListError);
}

// Lines are packed into one buffer: a list longer than one index step, with
// lines long enough for a length of several bytes, reads back line by line
// and edits like a vector of strings.
TEST(Strings, ManyLinesOfAnyLengthReadAndEditLikeAVector) {
  std::vector<std::string> expected;
  TStringList list;
  for (int i = 0; i < 200; ++i) {
    expected.push_back(std::string(size_t(i % 7 == 0 ? 300 + i : i % 5), char('a' + i % 26)));
    list.Add(expected.back());
  }
  for (int i : {0, 63, 64, 65, 127, 128, 199}) EXPECT_EQ(list.Get(i), expected[size_t(i)]) << i;
  EXPECT_EQ(list.IndexOf(expected[140]), 140);
  EXPECT_EQ(list.IndexOf("absent"), -1);
  list.Insert(64, "inserted");
  expected.insert(expected.begin() + 64, "inserted");
  list.Delete(3);
  expected.erase(expected.begin() + 3);
  list.Put(150, "put");
  expected[150] = "put";
  EXPECT_EQ(list.Lines(), expected);
  EXPECT_EQ(list.Count(), 200);
  TStringList reread;
  // The round trip holds because no line contains a line end, and an empty line still gets its own
  // CR LF.
  reread.SetText(list.GetText());
  EXPECT_EQ(reread.Lines(), expected);
}

// The quotient is rounded to nearest: 200 / 3 gives 67, and -7 / -2 = 3.5 gives 4. A zero divisor
// or a result beyond 32 bits gives -1, which a caller cannot tell from a true -1. Only the result
// must fit, not the product: INT32_MAX * 2 / 2 is exact.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
  struct TCase {
    int32_t a, b, c, expected;
  } cases[] = {
      {1, 1, 2, 1},
      {-1, 1, 2, -1},
      {1, -1, 2, -1},
      {3, 1, 2, 2},
      {5, 0, 0, -1},
      {0, 5, 7, 0},
      {1, 2, 3, 1},
      {1, 1, 3, 0},
      {32, 100, 100, 32},
      {2, 100, 3, 67},
      {1, 100, 3, 33},
      {-7, 1, -2, 4},
      {INT32_MAX, 2, 2, INT32_MAX},
      {INT32_MAX, 2, 1, -1},
  };
  for (const TCase& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

// Hexadecimal is read as a 32-bit pattern, so "$FFFFFFFF" is -1, while the decimal "2147483648" is
// out of range. Leading spaces are accepted, trailing ones refused.
TEST(StrToInt, ReadsDecimalAndHexadecimalAndRefusesTheRest) {
  const struct {
    const char* text;
    int32_t value;
  } good[] = {{"0", 0},
              {"  -12", -12},
              {"+7", 7},
              {"2147483647", INT32_MAX},
              {"-2147483648", INT32_MIN},
              {"$1F", 31},
              {"0xff", 255},
              {"$FFFFFFFF", -1},
              {"-$10", -16}};
  for (const auto& c : good) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  for (const char* bad : {"", " ", "-", "$", "1.5", "12 ", "abc", "2147483648", "-2147483649", "$100000000", "0x"}) {
    try {
      StrToInt(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, std::string("'") + bad + "' is not a valid integer value");
    }
  }
}

TEST(Rects, IntersectionAndEquality) {
  TRect r;
  EXPECT_TRUE(IntersectRect(r, Rect(0, 0, 10, 10), Rect(5, 5, 20, 20)));
  EXPECT_EQ(r, Rect(5, 5, 10, 10));
  // The right edge is exclusive, so the two share no pixel at x = 5. The result is then zeroed and
  // does not keep the earlier intersection.
  EXPECT_FALSE(IntersectRect(r, Rect(0, 0, 5, 5), Rect(5, 0, 10, 5)));  // edges touch only
  EXPECT_EQ(r, TRect{});
  EXPECT_TRUE(EqualRect(Rect(1, 2, 3, 4), Rect(1, 2, 3, 4)));
  EXPECT_FALSE(EqualRect(Rect(1, 2, 3, 4), Rect(1, 2, 3, 5)));
}

TEST(Streams, MemoryStreamsReadWhatWasWritten) {
  TMemoryStream s;
  const uint8_t data[] = {1, 2, 3, 4, 5};
  s.WriteBuffer(data, 5);
  // Writing left the position at 5; one step back makes the next read return the last byte.
  s.Seek(-1, soCurrent);
  uint8_t last = 0;
  EXPECT_EQ(s.Read(&last, 1), 1);
  EXPECT_EQ(last, 5);
  s.SetPosition(1);
  uint8_t buf[8] = {};
  // Only four bytes remain after position 1. Read reports the short count, whereas ReadBuffer
  // throws when it cannot fill the request.
  EXPECT_EQ(s.Read(buf, 8), 4);
  EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);
}

}  // namespace
}  // namespace host
