/*
 * Exercises whole GIF documents: the tests assemble bytes with a builder, load them into a
 * TGIFImage through a memory stream, then look at the frames, the recorded warnings and, in
 * several tests, the bytes saved back. Recoverable damage is expected to arrive as warnings in a
 * log attached before the load, while unusable input is expected as a GIFException. A few tests
 * change global settings that documents read, so those values have to be put back before other
 * tests run. The closing groups cover registration with host pictures and the clipboard, rendering
 * during the load, and the palette.
 */
#include "gif/format/document.h"
#include "gif/format/graphic_control_extension.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gif/format/extension.h"
#include "gif/format/settings.h"
#include "gif/format/text_extension.h"
#include "platform/gdi.h"
#include "platform/scope_exit.h"
#include "support/gif_builder.h"
#include "support/warning_log.h"

namespace gif {

using namespace host;
namespace {

using gif_test::TBytes;
using gif_test::TGIFBuilder;
using gif_test::TWarningLog;

// Leaves the trailer off so that callers can append blocks, more frames or damage before finishing
// the file. The layout gives the offsets used below: 6 bytes of header, 7 of screen descriptor,
// then 6 of color table, because 0x80 sets the global table flag with size bits 0, meaning 2
// entries. The first image block therefore starts at offset 19.
TGIFBuilder one_pixel_file(std::string_view Version = "89a") {
  TGIFBuilder b;
  b.Header(Version).Screen(1, 1, 0x80).ColorTable({0x000000, 0xFFFFFF}).Frame(1, 1, {1});
  return b;
}

TBytes save(TGIFImage& Image) {
  TMemoryStream out;
  Image.SaveToStream(out);
  return out.Bytes();
}

// An empty result means the load did not throw. Warnings do not show up here, since no handler is
// attached and the document is discarded.
std::string load_error(const TBytes& Bytes) {
  TGIFImage image;
  TMemoryStream stream(Bytes);
  try {
    image.LoadFromStream(stream);
  } catch (const GIFException& e) {
    return e.what();
  }
  return "";
}

TEST(Document, NewDocumentIsEmptyWithDefaults) {
  TGIFImage image;
  EXPECT_TRUE(image.GetEmpty());
  EXPECT_EQ(image.GetWidth(), 0);
  // 0x77 is 0111 0111 in binary: bit 7, the global color table flag, is clear even though the size
  // bits hold 7.
  EXPECT_EQ(image.GetHeader()->GetLogicalScreenDescriptor().PackedFields, 0x77);
  EXPECT_EQ(image.GetVersion(), gvUnknown);
  EXPECT_TRUE(image.GetTransparent());
  EXPECT_EQ(image.GetAnimationSpeed(), 100);
  EXPECT_EQ(image.FDrawBackgroundColor, clNone);
}

TEST(Document, DefaultsAreReadWhenADocumentIsCreated) {
  TGIFImage before;
  // The global is changed only around the construction of the second document and put back before
  // the checks, so a failed expectation cannot leave 50 behind for later tests.
  GIFImageDefaultAnimationSpeed = 50;
  TGIFImage after;
  GIFImageDefaultAnimationSpeed = 100;
  EXPECT_EQ(before.GetAnimationSpeed(), 100);
  EXPECT_EQ(after.GetAnimationSpeed(), 50);
}

TEST(Document, MinimalFileLoadsAndSavesAs87a) {
  auto stream = one_pixel_file().Trailer().Stream();
  TGIFImage image;
  TWarningLog log(image);
  image.LoadFromStream(stream);
  EXPECT_TRUE(log.Records.empty());
  ASSERT_EQ(image.GetImages()->GetCount(), 1);
  auto* frame = image.GetImages()->GetFrame(0);
  EXPECT_EQ(frame->GetPixel(0, 0), 1);
  EXPECT_EQ(image.GetColorMap()->GetCount(), 2);
  const TBytes saved = save(image);
  // The input header says 89a, yet the file comes back as 87a: the saved version follows what the
  // document contains, and a plain frame without extensions needs nothing newer.
  // VersionFollowsTheFrames shows the opposite case.
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 6), "GIF87a");
  EXPECT_EQ(saved.back(), ';');
}

TEST(Document, SignatureChecks) {
  // The prefix is junk placed in front of the signature. Four bytes are still skipped over and
  // five are not, so these two rows pin the limit from both sides. The version characters may be
  // anything, as "x!z" shows.
  struct TCase {
    const char* name;
    TBytes prefix;
    std::string_view version;
    const char* error;
  } cases[] = {
      {"lower case", {}, "89a", ""},
      {"any version", {}, "x!z", ""},
      {"four leading bytes", {1, 2, 3, 4}, "89a", ""},
      {"five leading bytes", {1, 2, 3, 4, 5}, "89a", "Invalid GIF signature"},
  };
  for (const TCase& c : cases) {
    TGIFBuilder b;
    b.Bytes(c.prefix);
    auto file = one_pixel_file(c.version).Trailer().Data();
    // Changes only the letters at offsets 0 and 2, giving "gIf", so the row covers mixed case as
    // well. The prefix of this row is empty.
    if (std::string(c.name) == "lower case") file[0] = 'g', file[2] = 'f';
    b.Bytes(file);
    EXPECT_EQ(load_error(b.Data()), c.error) << c.name;
  }
}

TEST(Document, TruncatedHeaderOrGlobalTableFails) {
  const TBytes full = one_pixel_file().Trailer().Data();
  // Each size cuts a different part: 3 ends inside the 6-byte header, 10 inside the screen
  // descriptor at offsets 6 to 12, and 15 inside the color table at offsets 13 to 18. None of
  // these leaves a frame to keep, so the load throws instead of warning.
  for (size_t size : {size_t(3), size_t(10), size_t(15)}) {
    TBytes cut(full.begin(), full.begin() + size);
    EXPECT_EQ(load_error(cut), "Premature end of data") << size;
  }
}

TEST(Document, ZeroBytesBetweenBlocksAndMissingTrailerAreQuiet) {
  // Two zero bytes stand between the images and one after the last, and the data then ends without
  // a ';'. Neither condition may produce a warning or an additional frame.
  auto bytes = one_pixel_file().Byte(0).Byte(0).Frame(1, 1, {0}).Byte(0).Data();
  TMemoryStream stream(bytes);
  TGIFImage image;
  TWarningLog log(image);
  image.LoadFromStream(stream);
  EXPECT_TRUE(log.Records.empty());
  EXPECT_EQ(image.GetImages()->GetCount(), 2);
}

TEST(Document, BytesAfterTheTrailerAreLeftUnread) {
  auto bytes = one_pixel_file().Trailer().Bytes({1, 2, 3}).Data();
  TMemoryStream stream(bytes);
  TGIFImage image;
  image.LoadFromStream(stream);
  // The load stops directly behind the ';', so a caller can go on reading other data from the same
  // stream.
  EXPECT_EQ(stream.GetPosition(), int64_t(bytes.size()) - 3);
}

TEST(Document, TrailingCommentBecomesAnImagelessFrameAndIsSavedBack) {
  auto bytes = one_pixel_file().Comment("bye").Trailer().Data();
  TMemoryStream stream(bytes);
  TGIFImage image;
  image.LoadFromStream(stream);
  ASSERT_EQ(image.GetImages()->GetCount(), 2);
  auto* last = image.GetImages()->GetFrame(1);
  // Extensions belong to a frame, so a comment with no image after it needs a frame of its own,
  // one that reports itself empty. Code that walks the frames has to expect such entries.
  EXPECT_TRUE(last->GetEmpty());
  ASSERT_EQ(last->GetExtensions()->GetCount(), 1);
  const TBytes saved = save(image);
  const TBytes tail = TGIFBuilder().Comment("bye").Trailer().Data();
  ASSERT_GE(saved.size(), tail.size());
  // Compares the last 8 bytes: 7 for the comment block (introducer, label, length, three letters,
  // terminator) and 1 for the trailer. This shows that the comment is written once more behind the
  // image and not moved in front of it.
  EXPECT_EQ(TBytes(saved.end() - long(tail.size()), saved.end()), tail);
}

// A graphic control block, a stray zero byte, then an image with its own:
// the first block sits in a frame without an image and controls nothing.
// Saved, it would control the image instead (a 12 s pause that was never
// shown), so it goes, with a warning; a comment beside it stays.
TEST(Document, AGraphicControlWithoutAnImageIsNotSaved) {
  const TBytes bytes = TGIFBuilder()
                           .Header()
                           .Screen(1, 1, 0x80)
                           .ColorTable({0x000000, 0xFFFFFF})
                           .GraphicControl(0, 1200, 0)
                           .Comment("kept")
                           .Byte(0)
                           .GraphicControl(0, 10, 0)
                           .Frame(1, 1, {1})
                           .Trailer()
                           .Data();
  TMemoryStream stream(bytes);
  TGIFImage image;
  TWarningLog log(image);
  image.LoadFromStream(stream);
  ASSERT_EQ(image.GetImages()->GetCount(), 2);
  ASSERT_TRUE(image.GetImages()->GetFrame(0)->GetEmpty());
  // Discards what the load reported, so that the count below covers the save alone.
  log.Records.clear();
  const TBytes saved = save(image);
  ASSERT_EQ(log.Records.size(), 1u);
  EXPECT_EQ(log.Records[0].message, sControlWithoutImage.Text());
  EXPECT_EQ(log.Records[0].sender_class, "TGIFFrame");

  TMemoryStream again(saved);
  TGIFImage reloaded;
  TWarningLog reload_log(reloaded);
  reloaded.LoadFromStream(again);
  EXPECT_TRUE(reload_log.Records.empty());
  // Counted from the end, because the saved file has no stray zero byte to separate the comment
  // from the image's control, and the number of frames after reloading need not be 2 again.
  const TGIFFrame* shown = reloaded.GetImages()->GetFrame(reloaded.GetImages()->GetCount() - 1);
  ASSERT_NE(shown->GetGraphicControlExtension(), nullptr);
  EXPECT_EQ(shown->GetGraphicControlExtension()->GetDelay(), 10);
  EXPECT_EQ(gif_test::ExtensionBlocks(saved).size(), 2u);  // the comment and the image's own control
}

TEST(Document, EmptyDocumentCannotBeSaved) {
  TGIFImage image;
  TMemoryStream out;
  try {
    image.SaveToStream(out);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Cannot save empty GIF");
  }
  // The refusal has to come before the first byte is written, so the target stream stays
  // untouched.
  EXPECT_EQ(out.GetSize(), 0);
}

TEST(Document, FailedLoadRestoresThePositionAndKeepsCompleteFrames) {
  // The first image descriptor is cut off: there is no frame to keep.
  auto bytes = TGIFBuilder().Header("89a").Screen(1, 1, 0x80).ColorTable({0x000000, 0xFFFFFF}).Image(0, 0, 1, 1).Data();
  // An image descriptor takes 10 bytes with its ',' and 6 of them remain. Unlike the truncations
  // in the next test, no earlier frame exists, so the error reaches the caller and the stream goes
  // back to where the load began.
  bytes.resize(bytes.size() - 4);
  TMemoryStream stream(bytes);
  TGIFImage image;
  EXPECT_THROW(image.LoadFromStream(stream), GIFException);
  EXPECT_EQ(stream.GetPosition(), 0);
  EXPECT_TRUE(image.GetEmpty());
}

// Data that ends inside the second frame's descriptor, local color table,
// a comment's sub-block, a plain text header or right after an introducer
// keeps the first frame with one warning.
TEST(Document, TruncatedFileKeepsItsCompleteFrames) {
  struct TCase {
    const char* name;
    TBytes tail;
  };
  const TCase cases[] = {
      {"descriptor", TGIFBuilder().Image(0, 0, 1, 1).Data()},
      {"local color table", TGIFBuilder().Image(0, 0, 1, 1, 0x80).ColorTable({0x000000, 0xFFFFFF}).Data()},
      {"comment sub-block", TBytes{'!', 0xFE, 3, 'a', 'b', 'c'}},
      {"plain text header", TBytes{'!', 0x01, 12, 0, 0, 0, 0, 8, 0, 8, 0, 8, 8}},
      {"introducer", TBytes{'!', 0xF9}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = one_pixel_file().Data();
    // Drops the last byte of each tail, which is why the rows above spell out one byte more than
    // the file receives. The comment, for example, announces 3 bytes and delivers 'a' and 'b', and
    // the introducer row ends after the '!'.
    bytes.insert(bytes.end(), c.tail.begin(), c.tail.end() - 1);
    TMemoryStream stream(bytes);
    TGIFImage image;
    TWarningLog log(image);
    image.LoadFromStream(stream);
    ASSERT_EQ(image.GetImages()->GetCount(), 1);
    EXPECT_EQ(image.GetImages()->GetFrame(0)->GetPixel(0, 0), 1);
    ASSERT_EQ(log.Records.size(), 1u);
    EXPECT_EQ(log.Records[0].message_id, sOutOfData);
    EXPECT_EQ(log.Records[0].sender_class, "TGIFImageList");
    EXPECT_EQ(log.Records[0].severity, gsWarning);
  }
}

TEST(Document, UnknownBlockWarnsThroughTheHandlerOnly) {
  const auto bytes = one_pixel_file().Byte('x').Trailer().Data();
  {
    // Without a handler, a warning of severity gsWarning vanishes silently; the load has to
    // succeed all the same.
    TMemoryStream stream(bytes);
    TGIFImage image;
    EXPECT_NO_THROW(image.LoadFromStream(stream));
  }
  TMemoryStream stream(bytes);
  TGIFImage image;
  TWarningLog log(image);
  image.LoadFromStream(stream);
  // One stray byte gives two reports in a fixed order: the image list meets a block type it does
  // not know and stops, and the trailer then fails its own check. The frame read earlier survives.
  ASSERT_EQ(log.Records.size(), 2u);
  EXPECT_EQ(log.Records[0].sender_class, "TGIFImageList");
  EXPECT_EQ(log.Records[0].message, "Unknown GIF block type");
  EXPECT_EQ(log.Records[1].sender_class, "TGIFTrailer");
  EXPECT_EQ(log.Records[1].message, "Invalid Image trailer");
  EXPECT_EQ(log.Records[1].severity, gsWarning);
  EXPECT_EQ(image.GetImages()->GetCount(), 1);
}

TEST(Document, ErrorSeverityWithoutHandlerRaises) {
  TGIFImage image;
  EXPECT_NO_THROW(image.Warning(&image, gsWarning, "quiet"));
  EXPECT_THROW(image.Warning(&image, gsError, "loud"), GIFException);
  try {
    // Passing the table entry itself, not its text, is what lets the exception carry an
    // identifier.
    image.Warning(&image, gsError, sBadSize);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_EQ(e.GetMessageId(), sBadSize);
  }
}

// Every way a warning reaches the document keeps its identifier: from a list
// and an item directly, and from the sub-block reader, the bit reader and the
// decoder itself through the decoder's channel. Under a translation the
// handler gets the translated text and still the same identifier.
TEST(DocumentWarningMessageId, NamesTheWarningOfEachReporter) {
  struct TReported {
    std::string sender;
    TResourceString id;
  };
  // In the second row, 0x4C is 01 001 100 in binary and is read from the low end: 100 is 4, the
  // clear code for a minimum code size of 2, then 001 is index 1, and 01 is left over as the two
  // bits that are too few.
  struct TCase {
    const char* name;
    TBytes bytes;
    std::vector<TReported> expected;
  } cases[] = {
      {"unknown block",
       one_pixel_file().Byte('x').Trailer().Data(),
       {{"TGIFImageList", sBadBlock}, {"TGIFTrailer", sBadTrailer}}},
      // A sub-block of 5 bytes with 1 left: the clear code, index 1, and 2
      // bits where the second pixel's 3-bit code should be.
      {"chain cut short",
       TGIFBuilder().Header().Screen(2, 1, 0x80).ColorTable({0, 0xFFFFFF}).Image(0, 0, 2, 1).Bytes({2, 5, 0x4C}).Data(),
       {{"TGIFReader", sOutOfData}, {"TGIFBitReader", sDecodeTooFewBits}}},
      {"no image data",
       TGIFBuilder().Header().Screen(2, 1, 0x80).ColorTable({0, 0xFFFFFF}).Image(0, 0, 2, 1).Data(),
       {{"TGIFFrame", sOutOfData}}},
  };
  // In force for all cases, so the messages compared below are translated while the identifiers
  // stay those of the table.
  gif_test::TTranslation translation;
  for (const TCase& c : cases) {
    TMemoryStream stream(c.bytes);
    TGIFImage image;
    TWarningLog log(image);
    image.LoadFromStream(stream);
    ASSERT_EQ(log.Records.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(log.Records[i].sender_class, c.expected[i].sender) << c.name;
      EXPECT_EQ(log.Records[i].message_id, c.expected[i].id) << c.name;
      EXPECT_EQ(log.Records[i].message, gif_test::TTranslation::Translated(c.expected[i].id)) << c.name;
    }
    // The identifier can be queried only while the handler runs; once the load has returned there
    // is none.
    EXPECT_FALSE(image.GetWarningMessageId().has_value()) << c.name;
  }
}

TEST(DocumentWarningMessageId, IsNoneForPlainTextAndIsPutBackAfterANestedWarningOrAThrow) {
  TGIFImage image;
  std::vector<std::optional<TResourceString>> seen;
  image.OnWarning = [&](TObject*, TGIFSeverity, const std::string&) {
    seen.push_back(image.GetWarningMessageId());
    // Only the first call nests, otherwise the handler would recurse without end. The order of
    // entries is: outer before (sBadSize), inner twice (none, as it is plain text), outer after
    // (sBadSize again).
    if (seen.size() == 1) image.Warning(&image, gsWarning, "a caller's own text");
    seen.push_back(image.GetWarningMessageId());
  };
  image.Warning(&image, gsWarning, sBadSize);
  const std::vector<std::optional<TResourceString>> expected{sBadSize, std::nullopt, std::nullopt, sBadSize};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(image.GetWarningMessageId().has_value());

  image.OnWarning = [](TObject*, TGIFSeverity, const std::string& Message) { throw GIFException(Message); };
  EXPECT_THROW(image.Warning(&image, gsWarning, sBadSize), GIFException);
  // The identifier is cleared even when the handler leaves by an exception, so a later query does
  // not see a stale one.
  EXPECT_FALSE(image.GetWarningMessageId().has_value());
}

TEST(Document, ATranslatedLoadErrorKeepsItsIdentifier) {
  gif_test::TTranslation translation;
  TGIFBuilder b;
  // Five junk bytes are one more than the signature search accepts, as in SignatureChecks, which
  // makes the load fail with a known message.
  b.Bytes({1, 2, 3, 4, 5}).Bytes(one_pixel_file().Trailer().Data());
  TMemoryStream stream(b.Data());
  TGIFImage image;
  try {
    image.LoadFromStream(stream);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message, "translated: Invalid GIF signature");
    EXPECT_EQ(e.GetMessageId(), sBadSignature);
  }
}

TEST(Document, NoGlobalTableSavesPackedFields77) {
  auto bytes = TGIFBuilder()
                   .Header()
                   .Screen(1, 1, 0)
                   .Image(0, 0, 1, 1, 0x80)
                   .ColorTable({0, 0xFFFFFF})
                   .Pixels({1})
                   .Trailer()
                   .Data();
  TMemoryStream stream(bytes);
  TGIFImage image;
  image.LoadFromStream(stream);
  const TBytes saved = save(image);
  // Offset 10 is the packed byte of the screen descriptor: 6 bytes of header plus 2 each for width
  // and height. The file had 0 there, so the saved value is the document's default and not a copy
  // of the input.
  EXPECT_EQ(saved[10], 0x77);
}

TEST(Document, ProgressReportsStagesSendersAndCaptions) {
  const auto bytes = one_pixel_file().Frame(1, 1, {0}).Trailer().Data();
  TMemoryStream stream(bytes);
  TGIFImage image;
  struct TStep {
    std::string sender;
    TProgressStage stage;
    int percent;
    bool redraw;
    std::string caption;
  };
  std::vector<TStep> steps;
  image.OnProgress = [&](TObject* Sender, TProgressStage Stage, uint8_t Percent, bool Redraw, const TRect& R,
                         const std::string& Msg) {
    EXPECT_EQ(R, TRect{});
    steps.push_back({Sender->ClassName(), Stage, Percent, Redraw, Msg});
  };
  image.LoadFromStream(stream);
  // A lower bound only, because the number of running reports during a load is not fixed here; the
  // first two and the last are.
  ASSERT_GE(steps.size(), 4u);
  EXPECT_EQ(steps.front().sender, "TGIFImage");
  EXPECT_EQ(steps.front().stage, psStarting);
  EXPECT_EQ(steps.front().caption, "Loading");
  EXPECT_EQ(steps[1].sender, "TGIFImageList");
  EXPECT_EQ(steps[1].stage, psRunning);
  EXPECT_EQ(steps.back().stage, psEnding);
  EXPECT_EQ(steps.back().percent, 100);
  EXPECT_TRUE(steps.back().redraw);

  steps.clear();
  save(image);
  // Saving reports start, one step after each of the two frames (50 and 100 percent), and the end.
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[1].percent, 50);
  EXPECT_EQ(steps[2].percent, 100);
  EXPECT_EQ(steps[3].caption, "Saving");

  steps.clear();
  TMemoryStream bad(TBytes{'G', 'I', 'F'});
  EXPECT_THROW(image.LoadFromStream(bad), GIFException);
  // A failed load still closes the sequence it opened, with 0 percent, so a progress display is
  // not left hanging. The 3-byte input fails before any running report.
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps.back().stage, psEnding);
  EXPECT_EQ(steps.back().percent, 0);
}

TEST(Document, FramesBeyondTheSizeLimitsFailBeforeAllocation) {
  // 60000 x 60000 is 3,600,000,000 pixels, more than a signed 32-bit integer holds, so the check
  // also covers the product of the two sides.
  const auto bytes = TGIFBuilder().Header().Screen(0, 0).Image(0, 0, 60000, 60000).Pixels({0}).Trailer().Data();
  EXPECT_EQ(load_error(bytes), "Image exceeds the size limit");

  const auto two = one_pixel_file().Frame(1, 1, {0}).Trailer().Data();
  {
    // Declared before the assignment so that it captures the old limit. The inner scope ends
    // before the last load, which has to succeed under the restored value.
    TScopeExit restore([saved = GIFMaximumDocumentPixels] { GIFMaximumDocumentPixels = saved; });
    // The limit counts the pixels of the whole document: the first 1 x 1 frame fits and the second
    // makes 2. Exceeding it throws even though a complete frame exists, unlike truncated data.
    GIFMaximumDocumentPixels = 1;
    EXPECT_EQ(load_error(two), "Image exceeds the size limit");
  }
  EXPECT_EQ(load_error(two), "");
}

TEST(Document, VersionFollowsTheFrames) {
  auto bytes = one_pixel_file().Comment("x").Frame(1, 1, {0}).Trailer().Data();
  TMemoryStream stream(bytes);
  TGIFImage image;
  image.LoadFromStream(stream);
  EXPECT_EQ(image.GetVersion(), gv89a);
  const TBytes saved = save(image);
  EXPECT_EQ(std::string(saved.begin() + 3, saved.begin() + 6), "89a");
}

}  // namespace
}  // namespace gif

namespace gif {
namespace {

TEST(Module, RegistersTheDocumentWithPicturesAndTheClipboard) {
  InitializeGIFModule();
  EXPECT_EQ(TPicture::FindFileFormat("GIF"), &GIFImageGraphicClass());
  EXPECT_EQ(TPicture::FindFileFormat(".gif"), &GIFImageGraphicClass());
  EXPECT_NE(CF_GIF, 0);
  EXPECT_EQ(TPicture::FindClipboardFormat(CF_GIF), &GIFImageGraphicClass());
  // Other formats may be registered too, so the description is checked only for entries of this
  // class.
  for (const auto& format : TPicture::FileFormats()) {
    if (format.GraphicClass == &GIFImageGraphicClass()) {
      EXPECT_EQ(format.Description, "GIF Image");
    }
  }
}

TEST(Module, APictureLoadsAGIFFileByItsExtension) {
  const auto bytes = one_pixel_file().Trailer().Data();
  const std::string path = ::testing::TempDir() + "picture_load.gif";
  // The picture gets nothing but a path, so the ".gif" extension has to lead it to the graphic
  // class.
  TMemoryStream(bytes).SaveToFile(path);
  TPicture picture;
  picture.LoadFromFile(path);
  ASSERT_NE(picture.GetGraphic(), nullptr);
  EXPECT_STREQ(picture.GetGraphic()->ClassName(), "TGIFImage");
  EXPECT_EQ(picture.GetWidth(), 1);
}

}  // namespace
}  // namespace gif

namespace gif {
namespace {

TEST(Module, RenderOnLoadLeavesEveryFrameWithItsBitmap) {
  const auto bytes = one_pixel_file().Frame(1, 1, {0}).Trailer().Data();
  TScopeExit restore([saved = GIFImageRenderOnLoad] { GIFImageRenderOnLoad = saved; });
  GIFImageRenderOnLoad = true;
  TGIFImage image;
  bool redraw_requested = false;
  image.OnProgress = [&](TObject* Sender, TProgressStage Stage, uint8_t, bool Redraw, const TRect&,
                         const std::string&) {
    // Later reports overwrite earlier ones, so the flag ends up holding the redraw request of the
    // image list's last running step.
    if (Stage == psRunning && std::string(Sender->ClassName()) == "TGIFImageList") redraw_requested = Redraw;
  };
  TMemoryStream stream(bytes);
  image.LoadFromStream(stream);
  EXPECT_TRUE(redraw_requested);
  ASSERT_EQ(image.GetImages()->GetCount(), 2);
  // GetHasBitmap asks without rendering; calling GetBitmap here would create the bitmap and hide a
  // load that had not done so.
  for (int32_t i = 0; i < 2; ++i) EXPECT_TRUE(image.GetImages()->GetFrame(i)->GetHasBitmap()) << i;
}

}  // namespace
}  // namespace gif

namespace gif {
namespace {

TEST(DocumentPalette, ComesFromTheGlobalTableOrTheWebPaletteWhenDithering) {
  const auto bytes = one_pixel_file().Trailer().Data();
  TMemoryStream stream(bytes);
  TGIFImage image;
  image.LoadFromStream(stream);
  // With a count of 0 and no buffer, GetPaletteEntries returns the number of entries in the
  // palette, here the 2 colors of the global table.
  EXPECT_EQ(GetPaletteEntries(image.GetPalette(), 0, 0, nullptr), 2u);

  TGIFImage dithered;
  dithered.FDithering = gdEnabled;
  // The first load consumed the stream, so it is rewound before the same bytes are read again.
  stream.SetPosition(0);
  dithered.LoadFromStream(stream);
  // The web palette has 6 levels for each of red, green and blue, and 6 x 6 x 6 is 216, whatever
  // the file's own table holds.
  EXPECT_EQ(GetPaletteEntries(dithered.GetPalette(), 0, 0, nullptr), 216u);
}

}  // namespace
}  // namespace gif
