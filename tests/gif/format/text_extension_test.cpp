// The comment and plain text extensions: text lines read from and written to
// a sub-block chain, and the plain text grid header.
#include "gif/format/text_extension.h"

#include <gtest/gtest.h>

#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/frame.h"
#include "gif/format/messages.h"
#include "support/corpus.h"
#include "support/gif_builder.h"
#include "support/warning_log.h"

namespace gif {

using namespace host;
namespace {

using gif_test::TBytes;
using gif_test::TextBytes;

// Each test gets its own document holding one empty frame. Extension bytes go straight into that
// frame's list, so no GIF header or image data is needed around them.
class TextExtensionTest : public ::testing::Test {
 protected:
  // Does not empty the list itself, so a caller that loads more than once clears it first;
  // otherwise the count of 1 fails. The cast gives null when the bytes made another kind of
  // extension, which is why callers assert the result before using it.
  template <class T>
  T* Load(const TBytes& Bytes) {
    TMemoryStream stream(Bytes);
    frame->GetExtensions()->LoadFromStream(stream);
    EXPECT_EQ(frame->GetExtensions()->GetCount(), 1);
    return dynamic_cast<T*>(frame->GetExtensions()->GetExtension(0));
  }
  static TBytes Saved(TGIFExtension& Extension) {
    TMemoryStream out;
    Extension.SaveToStream(out);
    return out.Bytes();
  }
  // Chain brings its own length bytes and closing 0. Nothing is added here, so a case can leave
  // the terminator out.
  static TBytes Comment(const TBytes& Chain) {
    TBytes bytes;
    bytes.reserve(2 + Chain.size());
    bytes.assign({33, 254});
    bytes.insert(bytes.end(), Chain.begin(), Chain.end());
    return bytes;
  }

  // The order of these members matters: frame and log are both initialized from image, and they go
  // away in reverse order, the log before the document it was given.
  TGIFImage image;
  TGIFFrame* frame = &NewItem<TGIFFrame>(&image);  // owned by the document
  gif_test::TWarningLog log{image};
};

TEST_F(TextExtensionTest, ReadsACommentChainAsLines) {
  struct TCase {
    const char* name;
    TBytes chain;
    std::vector<std::string> lines;
  };
  // CR, LF and CR LF each end one line, even when the CR closes one sub-block and the LF opens the
  // next. A zero byte drops only the rest of its own sub-block: 'a', 0, 'x', 'y' leaves "a", and
  // the "b" of the next one joins it to give "ab". A missing terminator counts as the end of the
  // chain.
  const TCase cases[] = {
      {"one word", {5, 'H', 'e', 'l', 'l', 'o', 0}, {"Hello"}},
      {"no text", {0}, {}},
      {"CR, LF and CR LF", {9, 'a', '\r', 'b', '\n', 'c', '\r', '\n', 'd', '\n', 0}, {"a", "b", "c", "d"}},
      {"line across sub-blocks", {2, 'a', 'b', 2, 'c', '\r', 1, '\n', 0}, {"abc"}},
      {"zero byte cuts its sub-block", {4, 'a', 0, 'x', 'y', 1, 'b', 0}, {"ab"}},
      {"only a zero byte", {1, 0, 0}, {}},
      {"chain ends before a length byte", {3, 'a', 'b', 'c'}, {"abc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame->GetExtensions()->Clear();
    auto* comment = Load<TGIFCommentExtension>(Comment(c.chain));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->GetText().Lines(), c.lines);
  }
  // Checked after all the cases, so the chain without a terminator must also load without a
  // warning.
  EXPECT_TRUE(log.Records.empty());
}

TEST_F(TextExtensionTest, WritesLinesEndedByCRLFInSubBlocksOf255) {
  struct TCase {
    const char* name;
    std::vector<std::string> lines;
    TBytes chain;
  };
  const std::string long_line(300, 'x');
  TBytes long_chain = gif_test::SubBlocks(TextBytes(long_line + "\r\n"));
  // The last line gets its CR LF too, so "Hello" takes 5 + 2 = 7 bytes. No line and one empty line
  // stay distinct: a bare terminator against a sub-block of 2.
  const TCase cases[] = {
      {"one word", {"Hello"}, {7, 'H', 'e', 'l', 'l', 'o', '\r', '\n', 0}},
      {"no line", {}, {0}},
      {"empty line", {""}, {2, '\r', '\n', 0}},
      {"two lines", {"a", "b"}, {6, 'a', '\r', '\n', 'b', '\r', '\n', 0}},
      {"300 characters", {long_line}, long_chain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TGIFCommentExtension comment(frame);
    for (const auto& line : c.lines) comment.GetText().Add(line);
    EXPECT_EQ(Saved(comment), Comment(c.chain));
  }
  // Checks the expected chain itself, since a helper built it: 300 characters and CR LF are 302
  // bytes, split into 255 and 47. With two length bytes and the terminator that makes 305, and the
  // second length byte is at index 256.
  ASSERT_EQ(long_chain.size(), 1u + 255 + 1 + 47 + 1);
  EXPECT_EQ(long_chain[256], 47);
}

// Loaded text goes back as it came, also after its lines were read; once
// the lines change, they are written in the lines' form.
TEST_F(TextExtensionTest, KeepsLoadedTextByteForByteUntilItsLinesChange) {
  struct TCase {
    const char* name;
    TBytes chain;
    TBytes edited;  // after a line "z" is added
  };
  // In the last case the first sub-block is cut to "a", losing its CR as well, and the LF of the
  // second ends that line. Once edited, the hidden bytes and the odd block sizes are gone.
  const TCase cases[] = {
      {"no line end", {11, 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', 0},
       gif_test::SubBlocks(TextBytes("hello world\r\nz\r\n"))},
      {"LF between lines", {11, 'l', 'i', 'n', 'e', '1', '\n', 'l', 'i', 'n', 'e', '2', 0},
       gif_test::SubBlocks(TextBytes("line1\r\nline2\r\nz\r\n"))},
      {"zero bytes and blocks of any size", {4, 'a', 0, 'x', '\r', 1, '\n', 2, 0, 0, 0},
       gif_test::SubBlocks(TextBytes("a\r\nz\r\n"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame->GetExtensions()->Clear();
    auto* comment = Load<TGIFCommentExtension>(Comment(c.chain));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(Saved(*comment), Comment(c.chain));
    const TGIFCommentExtension& read_only = *comment;
    EXPECT_FALSE(read_only.GetText().Lines().empty());
    // The same read through the non-const object, which could also change the lines: asking for
    // them must not count as a change.
    comment->GetText().Lines();
    EXPECT_EQ(Saved(*comment), Comment(c.chain));
    comment->GetText().Add("z");
    EXPECT_EQ(Saved(*comment), Comment(c.edited));
  }
}

TEST_F(TextExtensionTest, ReadsAndWritesThePlainTextGrid) {
  // The 12 header bytes are four 16-bit values, low byte first (0x34, 0x12 is 0x1234), then four
  // single bytes. The text already ends its lines with CR LF in one sub-block, so saving must give
  // the same block.
  const TBytes block = {33, 1, 12, 0x34, 0x12, 2,   0,    40,   0,   8,    0,    5,
                        8,  1, 0,  7,    'H',  'i', '\r', '\n', 'X', '\r', '\n', 0};
  auto* text = Load<TGIFTextExtension>(block);
  ASSERT_NE(text, nullptr);
  const TGIFPlainTextExtensionRec& grid = text->GetPlainTextExtension();
  EXPECT_EQ(grid.BlockSize, 12);
  EXPECT_EQ(grid.Left, 0x1234);
  EXPECT_EQ(grid.Top, 2);
  EXPECT_EQ(grid.Width, 40);
  EXPECT_EQ(grid.Height, 8);
  EXPECT_EQ(grid.CellWidth, 5);
  EXPECT_EQ(grid.CellHeight, 8);
  EXPECT_EQ(grid.TextFGColorIndex, 1);
  EXPECT_EQ(grid.TextBGColorIndex, 0);
  EXPECT_EQ(text->GetText().Lines(), (std::vector<std::string>{"Hi", "X"}));
  EXPECT_EQ(Saved(*text), block);

  // An extension that was never loaded still writes its size byte 12, followed by twelve zero grid
  // bytes and the terminator of an empty chain.
  TGIFTextExtension fresh(frame);
  EXPECT_EQ(Saved(fresh), (TBytes{33, 1, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(TextExtensionTest, FailsOnACutHeaderOrSubBlock) {
  struct TCase {
    const char* name;
    TBytes bytes;
  };
  // Unlike a missing length byte, which ends a chain quietly, bytes that were announced but are
  // not there are an error: the last case promises 200 and holds 2.
  const TCase cases[] = {
      {"plain text header", {33, 1, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"plain text sub-block", {33, 1, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 'a'}},
      {"comment sub-block", {33, 254, 200, 'a', 'b'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream stream(c.bytes);
    try {
      frame->GetExtensions()->LoadFromStream(stream);
      // Reached only when loading returns normally; without it a load that throws nothing would go
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const GIFException& e) {
      EXPECT_EQ(e.Message, sOutOfData.Text());
    }
    // The failed extension must not stay behind in the list. This also leaves the list empty for
    // the next case.
    EXPECT_EQ(frame->GetExtensions()->GetCount(), 0);
  }
}

// Comments from another writer: their text is read as lines.
TEST(TextExtensionCorpus, ReadsTheTextOfCommentAndPlainTextFiles) {
  struct TCase {
    const char* file;
    std::vector<std::string> lines;
  };
  const TCase cases[] = {
      {"comment.gif", {"Hello World!"}},
      {"nul-comment.gif", {}},
      {"plain-text.gif", {"Hello"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto path = gif_test::CorpusFile(std::string("robert-ancell-gif-test-suite/") + c.file);
    if (!path) GTEST_SKIP() << "corpus not found in " << gif_test::CorpusDir();
    TGIFImage image;
    gif_test::TWarningLog log(image);
    image.LoadFromFile(*path);
    EXPECT_TRUE(log.Records.empty());
    ASSERT_EQ(image.GetImages()->GetCount(), 1);
    TGIFExtensionList* extensions = image.GetImages()->GetFrame(0)->GetExtensions();
    ASSERT_EQ(extensions->GetCount(), 1);
    // Stays null if the extension is of neither kind, which the assertion below catches before the
    // lines are read.
    TStrings* text = nullptr;
    if (auto* comment = dynamic_cast<TGIFCommentExtension*>(extensions->GetExtension(0))) text = &comment->GetText();
    if (auto* plain = dynamic_cast<TGIFTextExtension*>(extensions->GetExtension(0))) text = &plain->GetText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Lines(), c.lines);
  }
}

}  // namespace
}  // namespace gif
