// Application extensions: the identifier registry, the loop extension, and
// unregistered applications (XMP, ICC profiles, ...) kept byte for byte.
#include "gif/format/application_extension.h"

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

// BlockSize is written as given and never checked against Ident, so a test can announce more bytes
// than follow: app_block(4, "MB", {}) is 33, 255, 4, 'M', 'B' and ends there. Nothing is added
// after Data, which has to bring its own sub-block lengths and closing 0.
TBytes app_block(uint8_t BlockSize, std::string_view Ident, const TBytes& Data) {
  TBytes bytes;
  bytes.reserve(3 + Ident.size() + Data.size());
  bytes.assign({33, 255, BlockSize});
  bytes.insert(bytes.end(), Ident.begin(), Ident.end());
  bytes.insert(bytes.end(), Data.begin(), Data.end());
  return bytes;
}

// An XMP packet as applications store it: the raw text, then the "magic
// trailer" (1, 255, 254, ..., 1, 0) that makes any byte of the text read as
// a sub-block length land on the terminator.
TBytes xmp_like_data() {
  TBytes data = TextBytes(
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
      "<rdf:RDF><rdf:Description dc:format='image/gif'/></rdf:RDF></x:xmpmeta><?xpacket end='w'?>");
  data.push_back(1);
  // Each value v has exactly v bytes between itself and the final 0: the 3 is followed by 2, 1, 0
  // and then the terminator. The counter is an int because an unsigned byte would never fall below
  // 0 and the loop would not end.
  for (int b = 255; b >= 0; --b) data.push_back(uint8_t(b));
  data.push_back(0);
  return data;
}

// An ICC profile in sub-blocks of 255 bytes and a shorter last one.
TBytes icc_like_data() {
  // 600 bytes split as 255 + 255 + 90, which is where the 3 blocks expected of the ICC case come
  // from.
  TBytes profile(600);
  // 37 is odd, so 256 neighboring bytes all differ before the first is overwritten, and a lost or
  // shifted byte shows in the comparison.
  for (size_t i = 0; i < profile.size(); ++i) profile[i] = uint8_t(i * 37 + 11);
  profile[0] = 0;  // the profile size field starts with zero bytes
  return gif_test::SubBlocks(profile);
}

// Gives each test a fresh document with one frame. Load parses a block into that frame's extension
// list and Saved writes a single extension back, so a test can compare the bytes on both sides,
// while the log collects what the document warned about in between.
class ApplicationExtensionTest : public ::testing::Test {
 protected:
  // Also checks that the block was read to its last byte and became exactly one extension, so a
  // test that loads repeatedly has to clear the list first. The result is null when the extension
  // is of another class, and the list keeps the object.
  TGIFApplicationExtension* Load(const TBytes& Bytes) {
    TMemoryStream stream(Bytes);
    frame->GetExtensions()->LoadFromStream(stream);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
    EXPECT_EQ(frame->GetExtensions()->GetCount(), 1);
    return dynamic_cast<TGIFApplicationExtension*>(frame->GetExtensions()->GetExtension(0));
  }
  static TBytes Saved(TGIFExtension& Extension) {
    TMemoryStream out;
    Extension.SaveToStream(out);
    return out.Bytes();
  }

  // The order of these members matters: the frame and the log are both initialized from the image,
  // so it must be constructed before them and destroyed after them.
  TGIFImage image;
  TGIFFrame* frame = &NewItem<TGIFFrame>(&image);  // owned by the document
  gif_test::TWarningLog log{image};
};

TEST(AppExtensionRegistry, MapsExactIdentifiersToTheLoopExtension) {
  TAppExtensionList* registry = GetAppExtensionList();
  // Two calls give the same object, so the registry is shared, and a test that changed it would
  // affect the others. That is why Add is tried on a local list below.
  EXPECT_EQ(GetAppExtensionList(), registry);
  EXPECT_EQ(registry->FindExt(ApplicationRec("NETSCAPE2.0")), &TGIFAppExtNSLoopClass);
  EXPECT_EQ(registry->FindExt(ApplicationRec("ANIMEXTS1.0")), &TGIFAppExtNSLoopClass);
  EXPECT_EQ(registry->FindExt(ApplicationRec("NETSCAPE2.1")), nullptr);
  EXPECT_EQ(registry->FindExt(ApplicationRec("Netscape2.0")), nullptr);

  TAppExtensionList local;
  local.Add(ApplicationRec("NETSCAPE2.0"), &TGIFUnknownAppExtensionClass);
  EXPECT_EQ(local.FindExt(ApplicationRec("NETSCAPE2.0")), &TGIFUnknownAppExtensionClass);
}

TEST_F(ApplicationExtensionTest, ReadsLoopExtensionsAndWritesThemInTheirOwnForm) {
  struct TCase {
    const char* name;
    TBytes block;
    int loops;
    uint32_t buffer_size;
    TBytes written;  // empty: the block itself
  };
  // Numbers are stored low byte first: 0x34, 0x12 is a loop count of 0x1234, and 1, 2, 3, 4 is a
  // buffer size of 0x04030201. On writing, the loop count always gets a sub-block of length 3 and
  // type 1, even if none was read, and the buffer size follows only if it is not 0. Unknown
  // sub-blocks and surplus bytes are dropped.
  const TCase cases[] = {
      {"endless", app_block(11, "NETSCAPE2.0", {3, 1, 0, 0, 0}), 0, 0, {}},
      {"other identifier", app_block(11, "ANIMEXTS1.0", {3, 1, 3, 0, 0}), 3, 0, {}},
      {"with buffer size",
       app_block(11, "NETSCAPE2.0", {3, 1, 0x34, 0x12, 5, 2, 1, 2, 3, 4, 0}),
       0x1234,
       0x04030201,
       {}},
      {"type 9 is a loop count", app_block(11, "NETSCAPE2.0", {3, 9, 2, 0, 0}), 2, 0,
       app_block(11, "NETSCAPE2.0", {3, 1, 2, 0, 0})},
      {"unknown sub-block skipped", app_block(11, "NETSCAPE2.0", {4, 3, 9, 9, 9, 3, 1, 5, 0, 0}), 5, 0,
       app_block(11, "NETSCAPE2.0", {3, 1, 5, 0, 0})},
      {"longer loop sub-block", app_block(11, "NETSCAPE2.0", {5, 1, 7, 0, 8, 8, 0}), 7, 0,
       app_block(11, "NETSCAPE2.0", {3, 1, 7, 0, 0})},
      {"no sub-block", app_block(11, "NETSCAPE2.0", {0}), 0, 0, app_block(11, "NETSCAPE2.0", {3, 1, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame->GetExtensions()->Clear();
    auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(Load(c.block));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->GetLoops(), c.loops);
    EXPECT_EQ(loop->GetBufferSize(), c.buffer_size);
    EXPECT_EQ(Saved(*loop), c.written.empty() ? c.block : c.written);
  }
  // Even the forms that are not written back as read, such as the missing sub-block, load without
  // a warning.
  EXPECT_TRUE(log.Records.empty());
}

TEST_F(ApplicationExtensionTest, ANewLoopExtensionIsNetscape) {
  TGIFAppExtNSLoop loop(frame);
  EXPECT_EQ(loop.GetIdent(), ApplicationRec("NETSCAPE2.0"));
  EXPECT_EQ(Saved(loop), app_block(11, "NETSCAPE2.0", {3, 1, 0, 0, 0}));
  // 65535 is the largest count that fits the two bytes. A nonzero buffer size brings in the second
  // sub-block: length 5, type 2, then the four bytes 1, 0, 0, 0.
  loop.SetLoops(65535);
  loop.SetBufferSize(1);
  EXPECT_EQ(Saved(loop), app_block(11, "NETSCAPE2.0", {3, 1, 255, 255, 5, 2, 1, 0, 0, 0, 0}));
}

// Unregistered applications survive reading and writing unchanged.
TEST_F(ApplicationExtensionTest, KeepsUnregisteredApplicationsByteForByte) {
  struct TCase {
    const char* name;
    TBytes block;
    size_t blocks;
  };
  TBytes data_4_255 = {4, 1, 2, 3, 4, 255};
  // The list above ends with the length byte 255, so exactly 255 filler bytes must follow before
  // the closing 0. This is the longest sub-block a length byte can announce.
  data_4_255.resize(data_4_255.size() + 255, 0xAB);
  data_4_255.push_back(0);
  // The lower-case identifier carries a valid loop body and must still load as an unknown
  // application. The zero identifier passes its length of 11, because a view made from the bare
  // literal would stop at the first zero and be empty.
  const TCase cases[] = {
      {"XMP", app_block(11, "XMP DataXMP", xmp_like_data()), 0},
      {"ICC profile", app_block(11, "ICCRGBG1012", icc_like_data()), 3},
      {"sub-blocks of 4 and 255", app_block(11, "UNKNOWN!ABC", data_4_255), 2},
      {"identifier differs in case", app_block(11, "netscape2.0", {3, 1, 0, 0, 0}), 1},
      {"zero identifier, no data", app_block(11, std::string_view("\0\0\0\0\0\0\0\0\0\0\0", 11), {0}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame->GetExtensions()->Clear();
    auto* unknown = dynamic_cast<TGIFUnknownAppExtension*>(Load(c.block));
    ASSERT_NE(unknown, nullptr);
    // A 0 in the table leaves the count unchecked. For XMP it depends on which bytes of the text
    // happen to be read as lengths, so only the bytes written back matter.
    if (c.blocks > 0) {
      EXPECT_EQ(unknown->GetBlocks().GetCount(), c.blocks);
    }
    EXPECT_EQ(Saved(*unknown), c.block);
  }
  EXPECT_TRUE(log.Records.empty());
}

// Size 10 is an identifier with two authentication characters (the third
// becomes 0) and is written at size 11; blocks of any other size are kept as
// read, so that a long block that starts like a loop extension never reads
// back as one, and sizes below 10 are reported.
TEST_F(ApplicationExtensionTest, ReadsOtherBlockSizesAndWritesThemAsRead) {
  struct TCase {
    const char* name;
    TBytes bytes;
    TGIFApplicationRec ident;
    TBytes saved;  // empty: as read
    bool warns;
  };
  // An identifier shorter than 11 bytes is filled up with zeros, so MBPW gets seven of them. With
  // size 12 the first 11 bytes are a loop identifier, yet the class is the unknown one, and the
  // twelfth byte, '!', has to come back on saving.
  const TCase cases[] = {
      {"size 10", app_block(10, "ABCDEFGH12", {2, 7, 7, 0}), ApplicationRec("ABCDEFGH12\0"),
       app_block(11, std::string_view("ABCDEFGH12\0", 11), {2, 7, 7, 0}), false},
      {"size 12 after a loop identifier", app_block(12, "NETSCAPE2.0!", {2, 7, 7, 0}), ApplicationRec("NETSCAPE2.0"),
       {}, false},
      {"size 4", app_block(4, "MBPW", {2, 7, 7, 0}), ApplicationRec("MBPW\0\0\0\0\0\0\0"), {}, true},
      {"size 0: no data at all", {33, 255, 0}, ApplicationRec("\0\0\0\0\0\0\0\0\0\0\0"), {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame->GetExtensions()->Clear();
    // Warnings are counted for each case, so those of the case before must go.
    log.Records.clear();
    auto* extension = dynamic_cast<TGIFUnknownAppExtension*>(Load(c.bytes));
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->GetIdent(), c.ident);
    const TBytes saved = Saved(*extension);
    EXPECT_EQ(saved, c.saved.empty() ? c.bytes : c.saved);
    // An assertion rather than an expectation, since the next check reads the first record.
    ASSERT_EQ(log.Records.size(), c.warns ? 1u : 0u);
    if (c.warns) {
      EXPECT_EQ(log.Records[0].message, sBadBlockSize.Text());
    }
    frame->GetExtensions()->Clear();
    // What was saved must load as an unknown application again. This comes after the log was
    // checked because a second load of a bad size may add warnings of its own.
    EXPECT_NE(dynamic_cast<TGIFUnknownAppExtension*>(Load(saved)), nullptr);
  }
}

TEST_F(ApplicationExtensionTest, FailsOnBlocksThatCannotBeRead) {
  struct TCase {
    const char* name;
    TBytes bytes;
    TResourceString error;
  };
  // The error depends on where reading stops: a cut 10-byte identifier is an unknown extension, a
  // cut 11-byte one is out of data. In the last two cases no byte is missing but the sub-block is
  // too short for its type: length 2 leaves one byte for the two of the loop count, and length 4
  // leaves three for the four of the buffer size.
  const TCase cases[] = {
      {"stream ends inside a 4-byte header", app_block(4, "MB", {}), sOutOfData},
      {"stream ends after the label", {33, 255}, sUnknownExtension},
      {"stream ends inside a 10-byte identifier", app_block(10, "NETS", {}), sUnknownExtension},
      {"stream ends inside an 11-byte identifier", app_block(11, "NETS", {}), sOutOfData},
      {"stream ends inside a raw sub-block", app_block(11, "XMP DataXMP", {20, 1, 2}), sOutOfData},
      {"stream ends inside the loop count", app_block(11, "NETSCAPE2.0", {3, 1, 0}), sOutOfData},
      {"stream ends inside the buffer size", app_block(11, "NETSCAPE2.0", {5, 2, 0, 0}), sOutOfData},
      {"loop sub-block too short", app_block(11, "NETSCAPE2.0", {2, 1, 0, 0}), sInvalidData},
      {"buffer sub-block too short", app_block(11, "NETSCAPE2.0", {4, 2, 0, 0, 0, 0}), sInvalidData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Load is not used here, as it expects one extension and a stream read to its end.
    TMemoryStream stream(c.bytes);
    try {
      frame->GetExtensions()->LoadFromStream(stream);
      ADD_FAILURE() << "no error";
    } catch (const GIFException& e) {
      EXPECT_EQ(e.Message, c.error.Text());
    }
    // An extension that failed halfway must not stay in the list. This also leaves the list empty
    // for the next case.
    EXPECT_EQ(frame->GetExtensions()->GetCount(), 0);
  }
}

// Application blocks written by other programs come back unchanged when the
// document is saved.
TEST(ApplicationExtensionCorpus, SavesTheApplicationBlocksOfOtherWriters) {
  const char* files[] = {"xmp-data.gif",
                         "xmp-data-empty.gif",
                         "icc-color-profile.gif",
                         "icc-color-profile-empty.gif",
                         "unknown-application-extension.gif",
                         "nul-application-extension.gif",
                         "loop-buffer.gif",
                         "loop-animexts.gif"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const auto path = gif_test::CorpusFile(std::string("robert-ancell-gif-test-suite/") + file);
    // The skip leaves the whole test, so one missing file also ends the check of those after it.
    if (!path) GTEST_SKIP() << "corpus not found in " << gif_test::CorpusDir();
    TMemoryStream original;
    original.LoadFromFile(*path);
    TGIFImage image;
    gif_test::TWarningLog log(image);
    image.LoadFromStream(original);
    EXPECT_TRUE(log.Records.empty());
    TMemoryStream saved;
    image.SaveToStream(saved);
    // The blocks are taken from the raw bytes of both files and compared in order. Whole files are
    // not compared, so a difference outside the extensions does not fail this test.
    const std::vector<TBytes> blocks = gif_test::ExtensionBlocks(original.Bytes());
    // Without this, two empty lists would compare equal and the test would pass without having
    // checked a block.
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(gif_test::ExtensionBlocks(saved.Bytes()), blocks);
  }
}

}  // namespace
}  // namespace gif
