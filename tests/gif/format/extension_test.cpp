// The extension framework: class resolution through the label registry, the
// run of extension blocks in front of an image, copying, and extensions of
// labels without a registered class, which are kept verbatim.
#include "gif/format/extension.h"

#include <gtest/gtest.h>

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/messages.h"
#include "gif/format/text_extension.h"
#include "gif/format/unknown_extension.h"
#include "support/corpus.h"
#include "support/gif_builder.h"
#include "support/warning_log.h"

namespace gif {

using namespace host;
namespace {

using gif_test::TBytes;
using gif_test::TGIFBuilder;

// Gives the complete file form of one extension, from the '!' to the terminating zero, so it can
// be compared with hand-written bytes.
TBytes saved(TGIFExtension& Extension) {
  TMemoryStream out;
  Extension.SaveToStream(out);
  return out.Bytes();
}

// An empty result means that nothing was thrown. Exceptions of other types pass through and fail
// the test.
std::string error_of(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const GIFException& e) {
    return e.Message;
  }
  return "";
}

// Gives each test a fresh document with one frame and a warning log. The order of the members
// matters: they are initialized as declared, so the image has to exist before the frame and the
// log that refer to it, and it is destroyed after the log.
class ExtensionTest : public ::testing::Test {
 protected:
  // Reads a run of extension blocks into the frame; returns where it stopped.
  int64_t LoadExtensions(const TGIFBuilder& Builder) {
    // The builder holds bare extension blocks without a file header, so positions count from the
    // first '!'. Errors thrown by the read pass through to the test.
    TMemoryStream stream = Builder.Stream();
    frame->GetExtensions()->LoadFromStream(stream);
    return stream.GetPosition();
  }
  TGIFExtensionList& Extensions() { return *frame->GetExtensions(); }

  TGIFImage image;
  TGIFFrame* frame = &NewItem<TGIFFrame>(&image);  // owned by the document
  gif_test::TWarningLog log{image};
};

// The builder's code packing reproduces the 10 x 10 sample image that the
// format's own description encodes by hand.
TEST(GIFBuilder, PacksCodesWithTheDecoderWidthSchedule) {
  // The minimum code size is 2, so 4 is the clear code, 5 ends the data and codes start 3 bits
  // wide. Packed from the low end, 4, 1 and 6 give 4 + 8 + 384 = 0x18C, hence the first byte 0x8C.
  // The fifth code is the first one written with 4 bits, since by then the entries 6 and 7 are
  // taken.
  const std::vector<uint16_t> codes = {4, 1,  6, 6,  2,  9,  9,  7, 8,  10, 2,  12, 1,  14, 15, 6,  0,  21,
                                       0, 10, 7, 22, 23, 18, 26, 7, 10, 29, 13, 24, 12, 18, 16, 36, 12, 5};
  const TBytes expected = {0x8C, 0x2D, 0x99, 0x87, 0x2A, 0x1C, 0xDC, 0x33, 0xA0, 0x02, 0x75,
                           0xEC, 0x95, 0xFA, 0xA8, 0xDE, 0x60, 0x8C, 0x04, 0x91, 0x4C, 0x01};
  EXPECT_EQ(gif_test::PackCodes(codes, 2), expected);

  // Widths grow once the next free code reaches 2^width and stop at 12 bits;
  // a clear code starts over.
  std::vector<uint16_t> literals(5000, 0);
  // Puts a clear code at index 0, so the literals occupy 1 to 5000, the second clear code is at
  // 5001 and the last literal at 5002. With 258 as the first free entry, the literal at index k
  // adds entry 256 + k from k = 2 on; index 255 thus fills 511 and the next code needs 10 bits.
  literals.insert(literals.begin(), 256);
  literals.push_back(256);
  literals.push_back(0);
  const std::vector<int> widths = gif_test::CodeWidths(literals, 8);
  EXPECT_EQ(widths[1], 9);    // the first literal adds no entry
  EXPECT_EQ(widths[255], 9);  // the entry 511 has been assigned by the previous code
  EXPECT_EQ(widths[256], 10);
  EXPECT_EQ(widths[4999], 12);
  EXPECT_EQ(widths[5001], 12);  // the clear code itself is still read wide
  EXPECT_EQ(widths[5002], 9);
  // 300 bytes split into a full sub-block of 255 and one of 45, each with a length byte in front,
  // and one zero byte ends the chain: 303 in all.
  EXPECT_EQ(gif_test::SubBlocks(TBytes(300, 7), 255).size(), size_t(1 + 255 + 1 + 45 + 1));
}

TEST(ExtensionRegistry, MapsTheFourLabelsAndKeepsOneRegistry) {
  TExtensionList* registry = GetExtensionList();
  EXPECT_EQ(GetExtensionList(), registry);
  EXPECT_EQ(registry->FindExt(bsPlainTextExtension), &TGIFTextExtensionClass);
  EXPECT_EQ(registry->FindExt(bsGraphicControlExtension), &TGIFGraphicControlExtensionClass);
  EXPECT_EQ(registry->FindExt(bsCommentExtension), &TGIFCommentExtensionClass);
  EXPECT_EQ(registry->FindExt(bsApplicationExtension), &TGIFApplicationExtensionClass);
  // A label without a class gives null here, not the class for unknown extensions; FindExtension
  // is where that fallback appears.
  EXPECT_EQ(registry->FindExt(0), nullptr);
  EXPECT_EQ(registry->FindExt(2), nullptr);

  // Works on a list of its own, so the overriding entry does not reach the shared registry that
  // other tests and loads use.
  TExtensionList local;
  local.Add(bsGraphicControlExtension, &TGIFCommentExtensionClass);
  EXPECT_EQ(local.FindExt(bsGraphicControlExtension), &TGIFCommentExtensionClass);  // the last one wins
}

TEST(ExtensionRegistry, IsCreatedAgainAfterFinalization) {
  GetExtensionList();
  GetAppExtensionList();
  // Pointers obtained from the two getters before this call must not be used afterwards, because
  // the registries are freed and created anew on the next request.
  FreeExtensionRegistries();
  EXPECT_EQ(ExtensionList.load(), nullptr);
  EXPECT_EQ(AppExtensionList.load(), nullptr);
  // A second call finds both pointers null and has to do nothing.
  FreeExtensionRegistries();
  EXPECT_EQ(GetExtensionList()->FindExt(bsCommentExtension), &TGIFCommentExtensionClass);
}

// FindExtension stands right after the '!' and leaves the stream there.
TEST(ExtensionRegistry, ResolvesTheClassOfTheBlockAhead) {
  struct TCase {
    const char* name;
    TBytes bytes;
    const TGIFExtensionClass* expected;
  };
  // The declared block size is passed apart from the identifier, so a row can announce a length
  // that its bytes do not match or do not reach. The leading 255 is the application label.
  const auto app = [](uint8_t Size, std::string_view Ident, TBytes Data) {
    TBytes bytes;
    bytes.reserve(2 + Ident.size() + Data.size());
    bytes.assign({255, Size});
    bytes.insert(bytes.end(), Ident.begin(), Ident.end());
    bytes.insert(bytes.end(), Data.begin(), Data.end());
    return bytes;
  };
  const TCase cases[] = {
      {"plain text", {1, 12}, &TGIFTextExtensionClass},
      {"graphic control", {249, 4, 0, 0, 0, 0, 0}, &TGIFGraphicControlExtensionClass},
      {"comment", {254, 0}, &TGIFCommentExtensionClass},
      {"unregistered label", {2, 0}, &TGIFUnknownExtensionClass},
      {"label 0", {0}, &TGIFUnknownExtensionClass},
      {"no label", {}, nullptr},
      {"loop", app(11, "NETSCAPE2.0", {3, 1, 0, 0, 0}), &TGIFAppExtNSLoopClass},
      {"loop, other identifier", app(11, "ANIMEXTS1.0", {3, 1, 0, 0, 0}), &TGIFAppExtNSLoopClass},
      {"identifier in other case", app(11, "netscape2.0", {3, 1, 0, 0, 0}), &TGIFUnknownAppExtensionClass},
      {"unregistered identifier", app(11, "XMP DataXMP", {1, 0, 0}), &TGIFUnknownAppExtensionClass},
      {"block size 10", app(10, "NETSCAPE2.", {3, 1, 0, 0, 0}), &TGIFUnknownAppExtensionClass},
      {"block size 10, identifier cut off", app(10, "NETSC", {}), nullptr},
      {"block size 11, identifier cut off", app(11, "NETSC", {}), &TGIFApplicationExtensionClass},
      {"block size 9", app(9, "NETSCAPE2", {0}), &TGIFApplicationExtensionClass},
      {"block size 12", app(12, "NETSCAPE2.0!", {0}), &TGIFApplicationExtensionClass},
      {"application label only", {255}, nullptr},
  };
  // Block sizes 10 and 11 lead to a class chosen by the identifier, while 9 and 12 give the
  // application class itself. A cut identifier is treated differently at the two sizes: no class
  // at 10, the application class at 11.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream stream(c.bytes);
    EXPECT_EQ(TGIFExtension::FindExtension(stream), c.expected);
    // Holds for rows without a class too: looking ahead consumes nothing, so the extension that is
    // then created can read its block from the label on.
    EXPECT_EQ(stream.GetPosition(), 0);
  }
}

TEST_F(ExtensionTest, ReadsTheRunOfExtensionsInFileOrderUpToTheImage) {
  // Two graphic controls of 8 bytes each, then a comment of 8: introducer, label, length, four
  // letters and terminator. The delays 5 and 7 differ so that the checks can tell the controls
  // apart.
  const auto builder =
      TGIFBuilder().GraphicControl(0x01, 5, 2).GraphicControl(0x00, 7, 0).Comment("note").Image(0, 0, 1, 1);
  const int64_t stop = LoadExtensions(builder);

  EXPECT_EQ(stop, 8 + 8 + 8);  // in front of the ','
  ASSERT_EQ(Extensions().GetCount(), 3);
  auto* first = dynamic_cast<TGIFGraphicControlExtension*>(Extensions().GetExtension(0));
  auto* second = dynamic_cast<TGIFGraphicControlExtension*>(Extensions().GetExtension(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(dynamic_cast<TGIFCommentExtension*>(Extensions().GetExtension(2)), nullptr);
  EXPECT_EQ(first->GetDelay(), 5);
  EXPECT_EQ(second->GetDelay(), 7);
  EXPECT_EQ(frame->GetGraphicControlExtension(), first);  // the first stays in charge
  ASSERT_EQ(log.Records.size(), 1u);
  // The surplus control is the one that reports, and it stays in the list; it just does not govern
  // the frame.
  EXPECT_EQ(log.Records[0].sender, second);
  EXPECT_EQ(log.Records[0].severity, gsWarning);
  EXPECT_EQ(log.Records[0].message, sMultipleGCE.Text());
  EXPECT_EQ(frame->GetVersion(), gv89a);
}

// Where the run ends and what it reports, with one comment read before:
// the stream is left in front of the byte that ended the run.
TEST_F(ExtensionTest, EndsTheRunAtTheFirstByteThatIsNotAnExtension) {
  struct TCase {
    const char* name;
    TBytes after;
    bool warns;
  };
  const TCase cases[] = {
      {"image", {','}, false},       {"trailer", {';'}, false},   {"end of stream", {}, false},
      {"zero byte", {0, ','}, true}, {"other byte", {'x'}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share the fixture's frame and loading appends to its list, so what the previous row
    // left has to go first.
    Extensions().Clear();
    log.Records.clear();
    // An empty comment takes 3 bytes: introducer, label and the zero that ends its data. Position
    // 3 therefore means that the byte behind it was examined but not consumed, and the caller can
    // still read it as an image or a trailer.
    EXPECT_EQ(LoadExtensions(TGIFBuilder().Comment("").Bytes(c.after)), 3);
    EXPECT_EQ(Extensions().GetCount(), 1);
    // A zero byte is reported here because it directly follows an extension. Zero bytes between
    // images pass quietly when a document is loaded.
    if (c.warns) {
      ASSERT_EQ(log.Records.size(), 1u);
      EXPECT_EQ(log.Records[0].sender, &Extensions());
      EXPECT_EQ(log.Records[0].message, sBadExtensionLabel.Text());
    } else {
      EXPECT_TRUE(log.Records.empty());
    }
  }
  Extensions().Clear();
  EXPECT_EQ(LoadExtensions(TGIFBuilder()), 0);  // an empty stream reads nothing
  EXPECT_EQ(Extensions().GetCount(), 0);
}

TEST_F(ExtensionTest, FailsOnBlocksThatCannotBeRead) {
  struct TCase {
    const char* name;
    TBytes bytes;
    TResourceString error;
  };
  // An introducer with nothing behind it cannot name a class and gives its own error; the other
  // rows have a class and run out of data inside their block.
  const TCase cases[] = {
      {"introducer at the end", {'!'}, sUnknownExtension},
      {"comment cut inside a sub-block", {'!', 254, 5, 'a', 'b'}, sOutOfData},
      {"unknown label cut inside a sub-block", {'!', 0x2A, 5, 'H', 'e'}, sOutOfData},
      {"plain text header cut", {'!', 1, 12, 0, 0}, sOutOfData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Extensions().Clear();
    log.Records.clear();
    // The intact comment in front shows that an error discards only the extension being read.
    const auto builder = TGIFBuilder().Comment("kept").Bytes(c.bytes);
    EXPECT_EQ(error_of([&] { LoadExtensions(builder); }), c.error.Text());
    // The failing extension is freed and leaves the list; the earlier stays.
    ASSERT_EQ(Extensions().GetCount(), 1);
    EXPECT_NE(dynamic_cast<TGIFCommentExtension*>(Extensions().GetExtension(0)), nullptr);
    // The failure is reported by the exception alone, with no warning beside it. During a document
    // load it is the image list that turns running out of data into a warning when complete frames
    // exist.
    EXPECT_TRUE(log.Records.empty());
  }
}

TEST_F(ExtensionTest, KeepsAnExtensionOfAnUnregisteredLabelVerbatim) {
  const TBytes block = {'!', 0x2A, 5, 'H', 'e', 'l', 'l', 'o', 5, 'W', 'o', 'r', 'l', 'd', 0};
  LoadExtensions(TGIFBuilder().Bytes(block).Image(0, 0, 1, 1));

  ASSERT_EQ(Extensions().GetCount(), 1);
  auto* unknown = dynamic_cast<TGIFUnknownExtension*>(Extensions().GetExtension(0));
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->GetExtensionType(), 0x2A);
  // Sub-block boundaries are kept as read: two blocks of 5 bytes are not joined into one of 10.
  ASSERT_EQ(unknown->GetBlocks().GetCount(), 2u);
  EXPECT_EQ(unknown->GetBlocks()[1]->GetSize(), 5);
  EXPECT_EQ(unknown->GetVersion(), gv89a);
  // Covers the introducer, the label, both length bytes and the terminator, so saving does not
  // lose data the library cannot interpret.
  EXPECT_EQ(saved(*unknown), block);
  ASSERT_EQ(log.Records.size(), 1u);
  EXPECT_EQ(log.Records[0].sender, unknown);
  EXPECT_EQ(log.Records[0].severity, gsWarning);
  EXPECT_EQ(log.Records[0].message, sUnknownExtension.Text());
}

TEST_F(ExtensionTest, ChecksTheLeadInOfTheBlockItReads) {
  // Lives on the stack although it joins the frame's list. That works because its destructor takes
  // it out of the list again, before the fixture destroys the frame.
  TGIFCommentExtension comment(frame);
  TMemoryStream bad_introducer(TBytes{'?', 254, 0});
  EXPECT_EQ(error_of([&] { comment.LoadFromStream(bad_introducer); }), sBadExtensionLabel.Text());
  // A well-formed block of another kind is refused as well: label 249 does not belong to a
  // comment, so an extension created for the wrong block cannot read it as its own.
  TMemoryStream other_label(TBytes{'!', 249, 4, 0, 0, 0, 0, 0});
  EXPECT_EQ(error_of([&] { comment.LoadFromStream(other_label); }), sBadExtensionInstance.Text());
  TMemoryStream short_lead_in(TBytes{'!'});
  // Calls the reading step directly with one byte where the lead-in needs two, the introducer and
  // the label.
  EXPECT_EQ(error_of([&] { comment.DoReadFromStream(short_lead_in); }), sOutOfData.Text());
}

TEST_F(ExtensionTest, JoinsItsFrameOnCreationAndLeavesOnDestruction) {
  auto* comment = &NewItem<TGIFCommentExtension>(frame);
  auto* loop = &NewItem<TGIFAppExtNSLoop>(frame);
  EXPECT_EQ(Extensions().IndexOf(comment), 0);
  EXPECT_EQ(Extensions().IndexOf(loop), 1);
  EXPECT_EQ(comment->GetImage(), &image);
  EXPECT_EQ(Extensions().GetImage(), &image);
  // Deleting an extension is enough to remove it from its list. The ones behind it move up, so
  // indexes held across a deletion become wrong.
  delete comment;
  ASSERT_EQ(Extensions().GetCount(), 1);
  EXPECT_EQ(Extensions().GetExtension(0), loop);
}

TEST_F(ExtensionTest, CopiesAnExtensionOfTheSameKindThroughItsFileForm) {
  auto* source = &NewItem<TGIFCommentExtension>(frame);
  source->GetText().Add("first");
  source->GetText().Add("second");
  auto* copy = &NewItem<TGIFCommentExtension>(frame);
  copy->Assign(source);
  EXPECT_EQ(copy->GetText().Lines(), source->GetText().Lines());

  auto* gce = &NewItem<TGIFGraphicControlExtension>(frame);
  // A different extension class is refused with the library's own error, while an object that is
  // no extension at all gives the host's conversion error, as the last check shows.
  EXPECT_EQ(error_of([&] { gce->Assign(source); }), sBadExtensionInstance.Text());
  TStringList text;
  EXPECT_THROW(gce->Assign(&text), EConvertError);
}

TEST_F(ExtensionTest, AppendsCopiesOfAnotherListAfterItsOwnExtensions) {
  auto* other = &NewItem<TGIFFrame>(&image);
  auto* gce = &NewItem<TGIFGraphicControlExtension>(other);
  gce->SetDelay(42);
  auto* loop = &NewItem<TGIFAppExtNSLoop>(other);
  loop->SetLoops(3);
  auto* own = &NewItem<TGIFCommentExtension>(frame);

  // Assign on the list adds to what is there and does not clear it first, so assigning twice would
  // duplicate the extensions. The order of the source is kept behind the frame's own comment.
  Extensions().Assign(other->GetExtensions());
  ASSERT_EQ(Extensions().GetCount(), 3);
  EXPECT_EQ(Extensions().GetExtension(0), own);
  auto* gce_copy = dynamic_cast<TGIFGraphicControlExtension*>(Extensions().GetExtension(1));
  auto* loop_copy = dynamic_cast<TGIFAppExtNSLoop*>(Extensions().GetExtension(2));
  ASSERT_NE(gce_copy, nullptr);
  ASSERT_NE(loop_copy, nullptr);
  EXPECT_EQ(gce_copy->GetDelay(), 42);
  EXPECT_EQ(loop_copy->GetLoops(), 3);
  // The frame had no graphic control before, so the copied one takes charge of it at once.
  EXPECT_EQ(frame->GetGraphicControlExtension(), gce_copy);
  // The source keeps its two extensions: the list receives copies and takes nothing over.
  EXPECT_EQ(other->GetExtensions()->GetCount(), 2);
}

// An unregistered label between a graphic control extension and its image
// neither aborts the load nor takes the frame's graphic control away.
TEST(UnknownExtensionDocument, KeepsTheGraphicControlOfItsFrame) {
  // A complete block with the unregistered label 2: one sub-block of 3 bytes and the terminator.
  // It stands between the control and the image, where stopping at it would separate the two.
  const TBytes unknown_block = {'!', 0x02, 3, 1, 2, 3, 0};
  const TBytes file = TGIFBuilder()
                          .Header()
                          .Screen(2, 1, 0x80)
                          .ColorTable({0x000000, 0xFFFFFF})
                          .GraphicControl(0x01, 10, 1)
                          .Bytes(unknown_block)
                          .Frame(2, 1, {0, 1})
                          .Trailer()
                          .Data();
  TGIFImage image;
  gif_test::TWarningLog log(image);
  TMemoryStream in(file);
  image.LoadFromStream(in);

  ASSERT_EQ(image.GetImages()->GetCount(), 1);
  TGIFFrame* frame = image.GetImages()->GetFrame(0);
  ASSERT_EQ(frame->GetExtensions()->GetCount(), 2);
  EXPECT_EQ(frame->GetGraphicControlExtension(), frame->GetExtensions()->GetExtension(0));
  // Flag bit 0 of the control marks index 1 as transparent, so this shows the control still acting
  // on the image and not just present in the list.
  EXPECT_TRUE(frame->GetTransparent());
  EXPECT_FALSE(frame->GetEmpty());
  EXPECT_EQ(frame->GetPixel(1, 0), 1);
  EXPECT_EQ(log.Messages(), std::vector<std::string>{sUnknownExtension.Text()});

  TMemoryStream out;
  image.SaveToStream(out);
  const std::vector<TBytes> blocks = gif_test::ExtensionBlocks(out.Bytes());
  ASSERT_EQ(blocks.size(), 2u);
  // Block 0 is the graphic control, so the unknown block is saved in its original place as well as
  // with its original bytes.
  EXPECT_EQ(blocks[1], unknown_block);
}

TEST(UnknownExtensionDocument, CorpusFileLoadsWithOneWarningAndSavesItsBlock) {
  const auto path = gif_test::CorpusFile("robert-ancell-gif-test-suite/unknown-extension.gif");
  // The corpus is optional: a checkout without it skips the test instead of failing.
  if (!path) GTEST_SKIP() << "corpus not found in " << gif_test::CorpusDir();
  TMemoryStream original;
  original.LoadFromFile(*path);

  TGIFImage image;
  gif_test::TWarningLog log(image);
  image.LoadFromStream(original);
  ASSERT_EQ(log.Records.size(), 1u);
  EXPECT_EQ(log.Records[0].message, sUnknownExtension.Text());
  EXPECT_STREQ(log.Records[0].sender_class.c_str(), "TGIFUnknownExtension");
  ASSERT_EQ(image.GetImages()->GetCount(), 1);

  TMemoryStream saved;
  image.SaveToStream(saved);
  const std::vector<TBytes> blocks = gif_test::ExtensionBlocks(saved.Bytes());
  // Compares just the extension blocks, since the rest of the file, such as the compressed image
  // data, may be encoded differently when saved.
  EXPECT_EQ(blocks, gif_test::ExtensionBlocks(original.Bytes()));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].size(), 15u);
}

}  // namespace
}  // namespace gif
