// Error and GDICheck: the exceptions the library throws, and the message
// identifier a GIFException keeps beside its text.
#include "gif/format/error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/message_table.h"

namespace gif {
namespace {

TEST(Error, ThrowsGIFExceptionWithTheTextAndTheIdentifierOfItsMessage) {
  // The last two rows separate text from identity. A message made from a string has no identifier
  // even when its wording equals a table entry, so code that needs the identifier must pass the
  // entry itself and not its Text().
  struct TCase {
    const char* name;
    TGIFMessage message;
    std::string text;
    std::optional<TResourceString> id;
  } cases[] = {
      {"entry of the table", sBadSize, "Invalid image size", sBadSize},
      {"plain text", "a caller's own text", "a caller's own text", std::nullopt},
      {"plain text equal to an entry's", sBadSize.Text(), "Invalid image size", std::nullopt},
  };
  for (const TCase& c : cases) {
    try {
      Error(c.message);
    } catch (const GIFException& e) {
      EXPECT_EQ(e.Message, c.text) << c.name;
      EXPECT_EQ(e.GetMessageId(), c.id) << c.name;
    }
  }
}

TEST(Error, ATranslatedMessageKeepsItsIdentifier) {
  gif_test::TTranslation translation;
  try {
    Error(sInvalidColor);
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message, "translated: Color not in color table");
    EXPECT_EQ(e.GetMessageId(), sInvalidColor);
  }
}

TEST(GDICheck, ZeroThrowsOutOfResources) {
  // A nonzero handle comes back unchanged, which lets the check wrap a call in place.
  EXPECT_EQ(GDICheck(5), 5u);
  // Clears any code left by an earlier system call, since the expected text is the general one
  // without a system error.
  host::SetLastError(0);
  try {
    GDICheck(0);
    FAIL();
  } catch (const host::EOutOfResources& e) {
    EXPECT_STREQ(e.what(), "Out of system resources");
  }
}

}  // namespace
}  // namespace gif
