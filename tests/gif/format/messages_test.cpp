// The message table: a text for every identifier, translations and their reset.
#include "gif/format/messages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/message_table.h"

namespace gif {
namespace {

using gif_test::MessageAt;
using gif_test::TTranslation;

TEST(Messages, EveryIdentifierHasItsOwnDefaultTextAsItsCurrentText) {
  // Inserting into the set fails for a text already present, which exposes two identifiers that
  // share one.
  std::set<std::string> seen;
  for (size_t i = 0; i < MessageCount; ++i) {
    const std::string text = DefaultMessageText(MessageAt(i));
    EXPECT_FALSE(text.empty()) << i;
    EXPECT_TRUE(seen.insert(text).second) << "text of two identifiers: " << text;
    EXPECT_EQ(MessageAt(i).Text(), text);
  }
}

TEST(Messages, ATranslationReplacesTheCurrentTextsUntilTheyAreReset) {
  // This message is made before the translation starts, to show that later changes do not reach
  // it.
  const TGIFMessage before = sBadSignature;
  {
    // The helper translates the table while it lives and restores it when the scope ends, so other
    // tests see the default texts.
    TTranslation translation;
    SetMessageText(sBadSignature, "Falsche GIF-Signatur");
    const TGIFMessage during = sBadSignature;
    EXPECT_EQ(std::string(sBadSignature), "Falsche GIF-Signatur");
    EXPECT_EQ(sBadTrailer.Text(), "translated: Invalid Image trailer");
    // The default text is kept apart from the current one. That is what makes a reset possible.
    EXPECT_STREQ(DefaultMessageText(sBadSignature), "Invalid GIF signature");
    // A message takes the text current when it is made, and keeps its identifier.
    EXPECT_EQ(before.GetText(), "Invalid GIF signature");
    EXPECT_EQ(during.GetText(), "Falsche GIF-Signatur");
    EXPECT_EQ(before.GetId(), sBadSignature);
    EXPECT_EQ(during.GetId(), sBadSignature);
  }
  for (size_t i = 0; i < MessageCount; ++i) EXPECT_EQ(MessageAt(i).Text(), DefaultMessageText(MessageAt(i)));
}

TEST(Messages, PlainTextHasNoIdentifierEvenWhenItEqualsAnEntrysText) {
  EXPECT_FALSE(TGIFMessage("a caller's own text").GetId().has_value());
  // The identifier comes from how a message is made. It is not looked up by comparing texts.
  EXPECT_FALSE(TGIFMessage(sBadSignature.Text()).GetId().has_value());
  EXPECT_NE(sBadSignature, sBadTrailer);
}

}  // namespace
}  // namespace gif
