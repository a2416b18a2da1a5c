// The document optimizer: its frame (progress, change notification, the
// empty cases), each phase, and each place where a phase as first designed
// would change what the animation shows. Every case compares one pass of the
// animation before and after, with the result saved and read back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/extension.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/item.h"
#include "gif/format/settings.h"
#include "gif/format/text_extension.h"
#include "gif/optimize/animation_pass.h"
#include "platform/sysutils.h"
#include "support/document_fixture.h"
#include "support/document_load.h"
#include "support/gif_builder.h"
#include "support/render_probe.h"

namespace gif {
namespace {

using gif_test::Frame;
using gif_test::MakeDocument;
using gif_test::TBytes;
using gif_test::TFrameFixture;
using host::TRect;

// ooKeepMetadata is left out of this set, so a case that needs comments or application data to
// survive cleanup passes options of its own.
const TGIFOptimizeOptions kAll = {ooCrop, ooMerge, ooCleanup, ooColorMap};
// Red, green, blue and white as indices 0 to 3.
const std::vector<uint32_t> kColors = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// Works on Image in place, so a test that compares before and after first takes a copy through
// reloaded or builds the document twice. The last three arguments are fixed because
// ReductionParametersHaveNoEffect shows that they leave the result alone.
void optimize(TGIFImage& Image, TGIFOptimizeOptions Options = kAll) { Image.Optimize(Options, rmNone, dmNearest, 8); }

// Serves both as the reader's view of a document and as a deep copy to hold on to before optimize
// changes the original. It throws because gtest's ASSERT macros need a function that returns void;
// the exception still fails the test that called it.
std::unique_ptr<TGIFImage> reloaded(TGIFImage& Image) {
  const std::optional<TBytes> bytes = gif_test::SaveGif(Image);
  if (!bytes) throw std::runtime_error("the document cannot be saved");
  gif_test::TLoadOutcome outcome = gif_test::LoadGif(*bytes);
  if (outcome.error) throw std::runtime_error(*outcome.error);
  return std::move(outcome.image);
}

// What a reader of the saved document sees.
TGIFAnimationPass pass_of(TGIFImage& Image) { return ComposeAnimationPass(*reloaded(Image)); }

// Both sides go through a save and a reload, so a change that only shows in the written file is
// caught as well. The result is std::nullopt when the two passes agree, otherwise a text that says
// how they differ.
std::optional<std::string> difference(TGIFImage& Before, TGIFImage& After) {
  return AnimationPassDifference(pass_of(Before), pass_of(After));
}

// Index counts from zero in the current list. Optimize may delete frames, so where a count can
// change, check it before indexing past it.
TGIFFrame& frame_at(TGIFImage& Image, int32_t Index) { return *Image.GetImages()->GetFrame(Index); }

// Dereferences the extension pointer without a check, so the frame must still have a graphic
// control. Cleanup can remove it; tests that expect this compare the pointer with nullptr instead.
TGIFGraphicControlExtension& control_of(TGIFImage& Image, int32_t Index) {
  return *frame_at(Image, Index).GetGraphicControlExtension();
}

// Phase 5 as first designed, for one frame: crop it, and remove it when
// that left it empty.
void crop_and_remove(TGIFImage& Image, int32_t Index) {
  // The crop has to come first: a frame whose pixels are all transparent still has its full size
  // until then, and only the crop makes it empty. After a deletion the later frames move down by
  // one index.
  frame_at(Image, Index).Crop();
  if (frame_at(Image, Index).GetEmpty()) Image.GetImages()->Delete(Index);
}

// Extensions hang on the frames, so the count walks each frame's list. The dynamic_cast also
// matches classes derived from TExtension, and each match adds 1 as a converted bool.
template <class TExtension>
int32_t count_of(const TGIFImage& Image) {
  int32_t count = 0;
  for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i) {
    const TGIFExtensionList& list = *Image.GetImages()->GetFrame(i)->GetExtensions();
    for (int32_t j = 0; j < list.GetCount(); ++j)
      count += dynamic_cast<const TExtension*>(list.GetExtension(j)) != nullptr;
  }
  return count;
}

// The loop goes behind the extensions the frame already has: in a fixture frame the graphic
// control is item 0 and the loop becomes item 1, which the loop case further down relies on when
// it deletes item 1.
TGIFAppExtNSLoop* add_loop(TGIFFrame& Frame, uint16_t Loops) {
  TGIFAppExtNSLoop& loop = NewItem<TGIFAppExtNSLoop>(&Frame);
  loop.SetLoops(Loops);
  return &loop;
}

// ---------------------------------------------------------------------------
// The frame of the operation

TEST(Optimize, EmptyDocumentIsLeftWithoutReports) {
  // With no frames there is not even a starting or ending report, unlike a call with no options on
  // a document that has frames.
  TGIFImage image;
  gif_test::TProgressLog progress(image);
  int changes = 0;
  image.OnChange = [&](host::TObject*) { ++changes; };
  optimize(image);
  EXPECT_TRUE(progress.Records.empty());
  EXPECT_EQ(changes, 0);
}

// The fixture gives the phases something to do: the second frame repeats a pixel of the first and
// has a transparent index 3 that no pixel uses. Equal bytes therefore show that no phase ran,
// while the reports and the single change notification still came.
TEST(Optimize, NoOptionsStillReportsAndNotifiesAndChangesNothing) {
  auto image = MakeDocument(2, 1, kColors, {Frame(2, 1, {0, 0}), Frame(2, 1, {0, 1}).Transparent(3)});
  const TBytes before = *gif_test::SaveGif(*image);
  gif_test::TProgressLog progress(*image);
  int changes = 0;
  image->OnChange = [&](host::TObject* Sender) {
    EXPECT_EQ(Sender, image.get());
    ++changes;
  };
  optimize(*image, {});
  // An ASSERT, since front and back need a record to refer to, and two of them so that the start
  // and the end are separate reports.
  ASSERT_GE(progress.Records.size(), 2u);
  EXPECT_EQ(progress.Records.front(), (gif_test::TProgressRecord{host::psStarting, 0, false, "Optimizing"}));
  EXPECT_EQ(progress.Records.back(), (gif_test::TProgressRecord{host::psEnding, 100, false, "Optimizing"}));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(*gif_test::SaveGif(*image), before);
}

// The four frames bring a local color table, a repeated picture, a frame that is transparent
// everywhere but has a delay, and a plain one, so that the phases have work to report on.
TEST(Optimize, ProgressRunsFromStartToEnd) {
  auto image = MakeDocument(2, 1, kColors,
                            {Frame(2, 1, {0, 1}).Local({0xFF0000, 0x00FF00}), Frame(2, 1, {0, 1}).Transparent(2),
                             Frame(2, 1, {2, 2}).Transparent(2).Delay(4), Frame(2, 1, {0, 0})});
  gif_test::TProgressLog progress(*image);
  optimize(*image);
  int last = 0;
  for (const gif_test::TProgressRecord& record : progress.Records) {
    EXPECT_EQ(record.message, "Optimizing");
    EXPECT_FALSE(record.redraw);
    // Equal percentages in a row are allowed; only a step back fails.
    EXPECT_GE(record.percent, last);
    EXPECT_LE(record.percent, 100);
    last = record.percent;
  }
  EXPECT_EQ(progress.Count(host::psStarting), 1);
  EXPECT_EQ(progress.Count(host::psEnding), 1);
  // With four phases on, more than four running reports mean that at least one phase reports more
  // than once.
  EXPECT_GT(progress.Count(host::psRunning), 4);
}

TEST(Optimize, FailureEndsTheReportsAtZeroWithoutAChange) {
  auto image = MakeDocument(2, 1, kColors, {Frame(2, 1, {0, 0}), Frame(2, 1, {0, 1})});
  gif_test::TProgressLog progress(*image);
  // Makes the log break off the run, which reaches the caller as EAbort. The ending report must
  // come even so, with 0 in place of the 100 of a finished run, so that a listener can tell the
  // two apart.
  progress.Abort = true;
  int changes = 0;
  image->OnChange = [&](host::TObject*) { ++changes; };
  EXPECT_THROW(optimize(*image), host::EAbort);
  EXPECT_EQ(progress.Records.back(), (gif_test::TProgressRecord{host::psEnding, 0, false, "Optimizing"}));
  EXPECT_EQ(changes, 0);
}

TEST(Optimize, ReductionParametersHaveNoEffect) {
  // Optimize changes its document, so each call needs a fresh one with the same content for the
  // byte comparison to mean anything.
  const auto make = [] {
    return MakeDocument(3, 1, kColors, {Frame(3, 1, {0, 1, 2}), Frame(3, 1, {0, 1, 1}), Frame(3, 1, {3, 1, 1})});
  };
  auto plain = make();
  auto other = make();
  plain->Optimize(kAll, rmNone, dmNearest, 8);
  other->Optimize(kAll, rmQuantize, dmFloydSteinberg, 1);
  EXPECT_EQ(*gif_test::SaveGif(*plain), *gif_test::SaveGif(*other));
}

TEST(Optimize, WriteDataOptimizesOnlyWhenTheSettingAsks) {
  for (bool on_stream : {false, true}) {
    SCOPED_TRACE(on_stream);
    auto image = MakeDocument(2, 1, kColors, {Frame(2, 1, {0, 1}), Frame(2, 1, {0, 1})});
    // The setting is global to the program, so it is turned off again right after the write; left
    // on, it would change what later tests write.
    GIFImageOptimizeOnStream = on_stream;
    host::TMemoryStream stream;
    // Writing with the setting on optimizes the image itself and not just the stream, which is why
    // the frame count below is read from the image.
    image->WriteData(stream);
    GIFImageOptimizeOnStream = false;
    // The second frame repeats the first: merged, it is transparent
    // everywhere and goes.
    EXPECT_EQ(image->GetImages()->GetCount(), on_stream ? 1 : 2);
    EXPECT_GT(stream.GetSize(), 0);
  }
}

// ---------------------------------------------------------------------------
// The phases

TEST(Optimize, ColorTablesAreSortedByUseAndTrimmed) {
  // The first frame uses the global table: index 2 twice, index 0 once, 1 and 3 not at all. The
  // second has its own table and adds nothing to those counts.
  auto image = MakeDocument(3, 1, kColors,
                            {Frame(3, 1, {2, 2, 0}), Frame(3, 1, {2, 1, 0}).Local({0, 0x111111, 0x222222, 0x333333})});
  auto original = reloaded(*image);
  optimize(*image, {ooColorMap});
  // Blue, then red, which is also the background color.
  ASSERT_EQ(image->GetColorMap()->GetCount(), 2);
  // GetColor has blue in the high byte, the reverse of kColors, so blue is 0x0000FF there and
  // 0xFF0000 here.
  EXPECT_EQ(image->GetColorMap()->GetColor(0), 0xFF0000u);
  // Red was index 0 and is now 1. Without this update the background would turn blue.
  EXPECT_EQ(image->GetHeader()->GetBackgroundColorIndex(), 1);
  // The pixels use local indices 0, 1 and 2; the fourth entry, 0x333333, has no pixel and goes.
  EXPECT_EQ(frame_at(*image, 1).GetColorMap()->GetCount(), 3);
  EXPECT_EQ(difference(*original, *image), std::nullopt);
}

// Both frames name index 2 as transparent, but only the second has a pixel of that value, so only
// there does the flag do anything. The frames fill the screen, so nothing beneath them depends on
// the flag.
TEST(Optimize, UnusedTransparencyIsDropped) {
  auto image = MakeDocument(2, 1, kColors, {Frame(2, 1, {0, 1}).Transparent(2), Frame(2, 1, {0, 2}).Transparent(2)});
  optimize(*image, {ooCleanup});
  EXPECT_FALSE(frame_at(*image, 0).GetTransparent());
  EXPECT_TRUE(frame_at(*image, 1).GetTransparent());
}

TEST(Optimize, DisposalCoveredByAnOpaqueFrameIsDropped) {
  // The frame under test covers columns 1 and 2 and is then cleared. The clear can go only if next
  // paints both columns: a frame one pixel wide leaves column 2 open, and so does {1, 2} with
  // index 2 transparent.
  struct TCase {
    const char* name;
    TFrameFixture next;
    TDisposalMethod after;
  } cases[] = {
      {"covered exactly", Frame(2, 1, {1, 1}).At(1, 0), dmNone},
      {"covered and more", Frame(4, 1, {1, 1, 1, 1}), dmNone},
      {"covered in part", Frame(1, 1, {1}).At(1, 0), dmBackground},
      {"covered by a transparent frame", Frame(2, 1, {1, 2}).At(1, 0).Transparent(2), dmBackground},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = MakeDocument(4, 1, kColors,
                              {Frame(4, 1, {3, 3, 3, 3}), Frame(2, 1, {0, 0}).At(1, 0).Disposal(dmBackground).Delay(5),
                               c.next, Frame(1, 1, {2})});
    auto original = reloaded(*image);
    optimize(*image, {ooCleanup});
    EXPECT_EQ(control_of(*image, 1).GetDisposal(), c.after);
    EXPECT_EQ(difference(*original, *image), std::nullopt);
  }
}

TEST(Optimize, FramesAreMergedWithTheFrameTheyAreDrawnOver) {
  // Frame 2 is disposed to the previous picture, so frame 3 is drawn over
  // frame 1 and is merged with it.
  auto image = MakeDocument(3, 1, kColors,
                            {Frame(3, 1, {0, 0, 0}), Frame(3, 1, {1, 1, 1}),
                             Frame(3, 1, {2, 2, 2}).Disposal(dmPrevious), Frame(3, 1, {1, 2, 1})});
  // Taken before the merge, because optimize overwrites the frames that the last line compares
  // against.
  auto original = reloaded(*image);
  optimize(*image, {ooMerge});
  const TGIFFrame& last = frame_at(*image, 3);
  // Must hold before the next line, which reads the graphic control to learn which index the merge
  // chose for transparency.
  ASSERT_TRUE(last.GetTransparent());
  const uint8_t index = last.GetGraphicControlExtension()->GetTransparentColorIndex();
  // Over {1, 1, 1} only the middle pixel of {1, 2, 1} differs and keeps its value. Merged with
  // frame 2, {2, 2, 2}, the result would be the opposite: a transparent middle between two green
  // pixels.
  EXPECT_EQ(std::vector<uint8_t>(last.GetData(), last.GetData() + 3), (std::vector<uint8_t>{index, 2, index}));
  EXPECT_EQ(difference(*original, *image), std::nullopt);
}

// A frame that came transparent was laid out by its writer: merging it
// takes its pixels only when they encode smaller. Over red and green in a
// scattered order, an all-green frame packs best as it is (transparent
// pixels scattered among the green would break its runs); the same
// scattered frame packs best as transparent everywhere.
TEST(Optimize, AFrameThatCameTransparentKeepsItsPixelsUnlessTheMergedOnesPackSmaller) {
  std::vector<uint8_t> scattered(32);
  // Pixel i is bit i of the constant, lowest bit first: the low byte 0xB9 gives 1, 0, 0, 1, 1, 1,
  // 0, 1. There must be no more than 32 pixels, since a shift by 32 or more is undefined for a
  // 32-bit value.
  for (size_t i = 0; i < scattered.size(); ++i) scattered[i] = uint8_t((0x9E3779B9u >> i) & 1);
  const struct {
    const char* name;
    std::vector<uint8_t> pixels;
    bool merged;
  } cases[] = {
      {"all green", std::vector<uint8_t>(32, 1), false},
      {"the picture beneath", scattered, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = MakeDocument(32, 1, kColors, {Frame(32, 1, scattered), Frame(32, 1, c.pixels).Transparent(2)});
    auto original = reloaded(*image);
    optimize(*image, {ooMerge});
    const TGIFFrame& second = frame_at(*image, 1);
    const std::vector<uint8_t> pixels(second.GetData(), second.GetData() + second.GetDataSize());
    // In the merged case each pixel equals the one beneath, so all 32 take the frame's own
    // transparent index, 2. In the other case the pixels must come back untouched, not partly
    // merged.
    EXPECT_EQ(pixels, c.merged ? std::vector<uint8_t>(32, 2) : c.pixels);
    EXPECT_EQ(difference(*original, *image), std::nullopt);
  }
}

TEST(Optimize, CleanupDropsExtensionsThatCarryNoPicture) {
  // Built as raw bytes, so that the extensions arrive through the loader as they would from a
  // file. Single leaves out the second comment and the second frame, so the full file has two
  // comments and the short one has one.
  const auto file = [](bool Single) {
    gif_test::TGIFBuilder b;
    b.Header().Screen(1, 1, 0x80).ColorTable({0xFF0000, 0x00FF00}).Loop(0).Comment("made by hand");
    b.Application("XMP DataXMP", {gif_test::TextBytes("<x/>")});
    b.Extension(0x01, {{0, 0, 0, 0, 1, 0, 1, 0, 8, 8, 0, 1}, gif_test::TextBytes("hi")});
    b.GraphicControl(0, 10, 0).Frame(1, 1, {0});
    if (!Single) b.Comment("second").GraphicControl(0, 10, 0).Frame(1, 1, {1});
    return b.Trailer().Data();
  };
  // The three counts are what must remain over all frames. A loop count means nothing for a single
  // frame, so it goes there, but it stays with several frames even when metadata is dropped.
  struct TCase {
    const char* name;
    bool single;
    TGIFOptimizeOptions options;
    int32_t loops, comments, applications;
  } cases[] = {
      {"several frames", false, {ooCleanup}, 1, 0, 0},
      {"one frame", true, {ooCleanup}, 0, 0, 0},
      {"metadata kept", false, {ooCleanup, ooKeepMetadata}, 1, 2, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    gif_test::TLoadOutcome loaded = gif_test::LoadGif(file(c.single));
    ASSERT_FALSE(loaded.error);
    TGIFImage& image = *loaded.image;
    optimize(image, c.options);
    EXPECT_EQ(count_of<TGIFAppExtNSLoop>(image), c.loops);
    EXPECT_EQ(count_of<TGIFCommentExtension>(image), c.comments);
    EXPECT_EQ(count_of<TGIFUnknownAppExtension>(image), c.applications);
    // Has no column in the table because the plain text block, label 0x01, is dropped in each
    // case, also under ooKeepMetadata.
    EXPECT_EQ(count_of<TGIFTextExtension>(image), 0);
  }
}

TEST(Optimize, FullyTransparentFramesAreRemovedOrShrunk) {
  // A transparent frame without a delay adds nothing to the picture beneath and can go. With a
  // delay of 7 it still holds that picture for a time, so it has to stay in some form.
  for (uint16_t delay : {0, 7}) {
    SCOPED_TRACE(delay);
    auto image = MakeDocument(2, 2, kColors,
                              {Frame(2, 2, {0, 1, 2, 3}).Delay(5),
                               Frame(2, 1, {2, 2}).At(0, 1).Transparent(2).Delay(delay), Frame(1, 1, {1}).Delay(5)});
    auto original = reloaded(*image);
    optimize(*image, {ooCrop});
    if (delay == 0) {
      EXPECT_EQ(image->GetImages()->GetCount(), 2);
    } else {
      ASSERT_EQ(image->GetImages()->GetCount(), 3);
      // The smallest frame that can carry the delay: one pixel, moved from (0, 1) to the top left
      // corner.
      EXPECT_EQ(frame_at(*image, 1).GetBoundsRect(), (TRect{0, 0, 1, 1}));
    }
    EXPECT_EQ(difference(*original, *image), std::nullopt);
  }
}

TEST(Optimize, TransparentBordersAreCut) {
  auto image = MakeDocument(
      4, 2, kColors, {Frame(4, 2, {0, 0, 0, 0, 0, 0, 0, 0}), Frame(4, 2, {3, 3, 3, 3, 3, 1, 3, 3}).Transparent(3)});
  auto original = reloaded(*image);
  optimize(*image, {ooCrop});
  // The rectangle is left, top, right, bottom, with right and bottom just outside. The only opaque
  // pixel is the sixth of two rows of four, at column 1, row 1.
  EXPECT_EQ(frame_at(*image, 1).GetBoundsRect(), (TRect{1, 1, 2, 2}));
  EXPECT_EQ(difference(*original, *image), std::nullopt);
}

// A frame cleared to the background may be cropped when the clear of its
// transparent border shows nothing (the next frame covers it opaquely: the
// clear goes too) or changes nothing (the frame before it was cleared around
// it: the clear stays, smaller).
TEST(Optimize, AFrameClearedToTheBackgroundIsCroppedWhereItsBorderShowsNothing) {
  // The middle frame {2, 1, 2} draws only column 1 but clears all three. In the first case the
  // opaque third frame repaints them all; in the second, columns 0 and 2 are already clear, and
  // column 1 still needs its clear because the third frame paints column 0 only.
  const struct {
    const char* name;
    TFrameFixture first, third;
    TDisposalMethod after;
  } cases[] = {
      {"covered by the next frame", Frame(3, 1, {0, 0, 0}), Frame(3, 1, {3, 3, 3}), dmNone},
      {"after a clear around it", Frame(3, 1, {0, 0, 0}).Disposal(dmBackground).Delay(5), Frame(1, 1, {3}),
       dmBackground},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = MakeDocument(
        3, 1, kColors, {c.first, Frame(3, 1, {2, 1, 2}).Transparent(2).Disposal(dmBackground).Delay(5), c.third});
    auto original = reloaded(*image);
    optimize(*image, {ooCrop});
    EXPECT_EQ(frame_at(*image, 1).GetBoundsRect(), (TRect{1, 0, 2, 1}));
    EXPECT_EQ(control_of(*image, 1).GetDisposal(), c.after);
    EXPECT_EQ(difference(*original, *image), std::nullopt);
  }
}

TEST(Optimize, GraphicControlsThatSetNothingAreDropped) {
  // kept has one flag for each frame and says whether its graphic control survives. In a lone
  // frame delay and disposal have no effect, so only transparency in use counts; with several
  // frames either of them is reason enough to keep it.
  struct TCase {
    const char* name;
    std::vector<TFrameFixture> frames;
    std::vector<bool> kept;
  } cases[] = {
      {"one frame with a delay and a disposal", {Frame(1, 1, {0}).Delay(20).Disposal(dmBackground)}, {false}},
      {"one transparent frame", {Frame(1, 1, {0}).Transparent(0)}, {true}},
      {"several frames: only delay 0 and no disposal",
       {Frame(2, 1, {0, 0}), Frame(1, 1, {1}).Delay(3), Frame(1, 1, {2}).Disposal(dmBackground),
        Frame(1, 1, {3}).At(1, 0)},
       {false, true, true, false}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = MakeDocument(2, 1, kColors, c.frames);
    optimize(*image, {ooCleanup});
    // Also guards the loop below, which uses one index for both the frames and the flags.
    ASSERT_EQ(image->GetImages()->GetCount(), int32_t(c.kept.size()));
    for (size_t i = 0; i < c.kept.size(); ++i)
      EXPECT_EQ(frame_at(*image, int32_t(i)).GetGraphicControlExtension() != nullptr, c.kept[i]) << i;
  }
}

TEST(Optimize, UserInputKeepsTheGraphicControl) {
  auto image = MakeDocument(1, 1, kColors, {Frame(1, 1, {0})});
  // The control has no delay, disposal or transparency, so the user input flag is the only thing
  // that can keep it.
  control_of(*image, 0).SetUserInput(true);
  optimize(*image, {ooCleanup});
  EXPECT_NE(frame_at(*image, 0).GetGraphicControlExtension(), nullptr);
}

TEST(Optimize, EmptyFrameWithExtensionsStays) {
  // The second frame has no pixels at all, but its graphic control holds a delay of 5. Deleting
  // the frame as empty would lose that time.
  auto image = MakeDocument(1, 1, kColors, {Frame(1, 1, {0}).Delay(5), Frame(0, 0, {}).Delay(5)});
  optimize(*image);
  ASSERT_EQ(image->GetImages()->GetCount(), 2);
  EXPECT_NE(frame_at(*image, 1).GetGraphicControlExtension(), nullptr);
}

// ---------------------------------------------------------------------------
// Where the phases as first designed would change the picture. Each fixture
// is shown to change under the plain step, and to stay the same animation
// under Optimize.

struct TMendCase {
  const char* name;
  // Called three times for each case, for the reference, the plain step and the optimizer, so it
  // must build the same document each time and share nothing between calls.
  std::function<std::unique_ptr<TGIFImage>()> make;
  std::function<void(TGIFImage&)> plain;                      // the phase's step as first designed
  std::function<void(TGIFImage&)> check = [](TGIFImage&) {};  // what the mended step keeps
  // A case narrows this when it is about one phase, so that the others have no part in the result.
  TGIFOptimizeOptions options = kAll;
};

TEST(Optimize, KeepsThePictureWherePlainStepsWouldNot) {
  const TMendCase cases[] = {
      {"a frame cleared to the background is not cropped",
       [] {
         // The clear wipes all three columns. Cropped to column 1 it would leave red in columns 0
         // and 2, which the last frame does not cover.
         return MakeDocument(
             3, 1, kColors,
             {Frame(3, 1, {0, 0, 0}), Frame(3, 1, {2, 1, 2}).Transparent(2).Disposal(dmBackground).Delay(5),
              Frame(1, 1, {3}).At(1, 0)});
       },
       [](TGIFImage& Image) { frame_at(Image, 1).Crop(); },
       [](TGIFImage& Image) { EXPECT_EQ(frame_at(Image, 1).GetWidth(), 3); }},
      {"a transparent frame cleared to the background is not removed",
       [] {
         // The middle frame draws nothing, yet its clear removes the red. Without it columns 0 and
         // 2 would still be red beside the last frame's pixel.
         return MakeDocument(3, 1, kColors,
                             {Frame(3, 1, {0, 0, 0}), Frame(3, 1, {2, 2, 2}).Transparent(2).Disposal(dmBackground),
                              Frame(1, 1, {1}).At(1, 0)});
       },
       [](TGIFImage& Image) { crop_and_remove(Image, 1); }},
      {"a transparent frame cleared to the background is not shrunk",
       [] {
         // The same with a delay, where shrinking to one pixel would otherwise keep the time; the
         // clear would then reach only that pixel.
         return MakeDocument(
             3, 1, kColors,
             {Frame(3, 1, {0, 0, 0}), Frame(3, 1, {2, 2, 2}).Transparent(2).Disposal(dmBackground).Delay(5),
              Frame(1, 1, {1}).At(1, 0)});
       },
       [](TGIFImage& Image) { crop_and_remove(Image, 1); }},
      {"a frame disposed to the previous picture before another keeps its disposal",
       [] {
         // Frame 2 covers frame 1 opaquely, so the disposal of frame 1 looks needless. But frame 2
         // is undone in turn and brings back what lay under it: with dmNone that would be the
         // green pixel in column 0, which the last frame leaves in view.
         return MakeDocument(2, 1, kColors,
                             {Frame(2, 1, {0, 0}), Frame(1, 1, {1}).Disposal(dmPrevious),
                              Frame(2, 1, {2, 2}).Disposal(dmPrevious), Frame(1, 1, {1}).At(1, 0)});
       },
       [](TGIFImage& Image) { control_of(Image, 1).SetDisposal(dmNone); },
       [](TGIFImage& Image) { EXPECT_EQ(control_of(Image, 1).GetDisposal(), dmPrevious); }},
      {"a clear brought back by a frame disposed to the previous picture shows the background",
       [] {
         // The second frame covers the cleared first one; once it is undone
         // the clear shows again beside the third frame.
         return MakeDocument(2, 1, kColors,
                             {Frame(2, 1, {0, 0}).Disposal(dmBackground), Frame(2, 1, {1, 1}).Disposal(dmPrevious),
                              Frame(1, 1, {2}), Frame(2, 1, {2, 0})});
       },
       [](TGIFImage& Image) { frame_at(Image, 3).Merge(&frame_at(Image, 2)); },
       [](TGIFImage&) {},
       {ooMerge}},
      {"the loop extension of a later frame moves to the first",
       [] {
         auto image = MakeDocument(1, 1, kColors, {Frame(1, 1, {0}).Delay(10), Frame(1, 1, {1}).Delay(10)});
         add_loop(frame_at(*image, 1), 3);
         return image;
       },
       [](TGIFImage& Image) { frame_at(Image, 1).GetExtensions()->Delete(1); },
       [](TGIFImage& Image) {
         ASSERT_EQ(count_of<TGIFAppExtNSLoop>(Image), 1);
         // Expected as the very first item, ahead of the graphic control that the fixture put
         // there.
         EXPECT_NE(dynamic_cast<TGIFAppExtNSLoop*>(frame_at(Image, 0).GetExtensions()->GetExtension(0)), nullptr);
       }},
      {"the background index follows its color",
       [] {
         // White is used once, red three times: red comes first.
         return MakeDocument(3, 1, {0xFFFFFF, 0xFF0000}, {Frame(2, 1, {0, 1}), Frame(2, 1, {1, 1})});
       },
       [](TGIFImage& Image) { Image.GetColorMap()->Optimize(); },
       [](TGIFImage& Image) {
         // Looks the color up through the index in the header, so the check holds wherever the
         // sort puts white.
         EXPECT_EQ(Image.GetColorMap()->GetColor(Image.GetHeader()->GetBackgroundColorIndex()), 0xFFFFFFu);
       }},
      {"an unused background color is added back",
       [] {
         // White is index 0, the background, but no pixel uses it, so trimming by use alone drops
         // it. Column 1 lies outside the only frame and still shows it.
         return MakeDocument(2, 1, {0xFFFFFF, 0xFF0000}, {Frame(1, 1, {1})});
       },
       [](TGIFImage& Image) { Image.GetColorMap()->Optimize(); },
       [](TGIFImage& Image) {
         EXPECT_EQ(Image.GetColorMap()->GetColor(Image.GetHeader()->GetBackgroundColorIndex()), 0xFFFFFFu);
       }},
      {"a document that shows its background color is not merged into transparency",
       [] {
         // Column 2 is covered by no frame. Merging {0, 1} over {0, 0} would bring the first
         // transparent pixel into the document, and that changes how such open pixels are shown.
         return MakeDocument(3, 1, kColors, {Frame(2, 1, {0, 0}), Frame(2, 1, {0, 1})});
       },
       [](TGIFImage& Image) { frame_at(Image, 1).Merge(&frame_at(Image, 0)); },
       [](TGIFImage& Image) { EXPECT_FALSE(frame_at(Image, 1).GetTransparent()); }},
      {"the last transparency flag stays where what lies beneath shows",
       [] {
         // No pixel has index 2, so the flag looks unused as in UnusedTransparencyIsDropped. Here
         // it is the document's only one and column 2 is open, so dropping it alters the picture.
         return MakeDocument(3, 1, kColors, {Frame(2, 1, {0, 1}).Transparent(2)});
       },
       [](TGIFImage& Image) { control_of(Image, 0).SetTransparent(false); }},
      {"the last transparent frame stays where what lies beneath shows",
       [] {
         return MakeDocument(3, 1, kColors, {Frame(2, 1, {0, 1}), Frame(1, 1, {2}).Transparent(2)});
       },
       [](TGIFImage& Image) { crop_and_remove(Image, 1); },
       [](TGIFImage& Image) { EXPECT_EQ(Image.GetImages()->GetCount(), 2); }},
      {"a transparent frame after a clear shows a picture of its own",
       [] {
         // The middle frame shows the screen just after the clear. Without it the green pixel
         // would be there at once and the empty picture would never appear by itself.
         return MakeDocument(
             2, 1, kColors,
             {Frame(2, 1, {0, 0}).Disposal(dmBackground), Frame(2, 1, {2, 2}).Transparent(2), Frame(1, 1, {1})});
       },
       [](TGIFImage& Image) { crop_and_remove(Image, 1); }},
      {"the first frame, transparent everywhere, shows the initial picture",
       [] {
         // Nothing is drawn before this frame, so it is the only one to show the empty screen;
         // removing it starts the animation on red.
         return MakeDocument(1, 1, kColors, {Frame(1, 1, {2}).Transparent(2), Frame(1, 1, {0}).Delay(10)});
       },
       [](TGIFImage& Image) { crop_and_remove(Image, 0); }},
      {"a transparent frame holding the loop extension stays",
       [] {
         auto image = MakeDocument(
             1, 1, kColors, {Frame(1, 1, {0}).Delay(10), Frame(1, 1, {2}).Transparent(2), Frame(1, 1, {1}).Delay(10)});
         // Removing the frame would take its extensions along, and the loop count with them.
         add_loop(frame_at(*image, 1), 5);
         return image;
       },
       [](TGIFImage& Image) { crop_and_remove(Image, 1); },
       [](TGIFImage&) {},
       {ooCrop}},
      {"a graphic control followed by a second one stays",
       [] {
         auto image = MakeDocument(1, 1, kColors, {Frame(1, 1, {0}), Frame(1, 1, {1}).Delay(10)});
         // Placed behind the control from the fixture, which sets nothing and looks ready to drop.
         // With that one deleted, the delay of 50 in this one would take effect.
         auto* second = &NewItem<TGIFGraphicControlExtension>(&frame_at(*image, 0));
         second->SetDelay(50);
         return image;
       },
       [](TGIFImage& Image) { frame_at(Image, 0).GetExtensions()->Delete(0); }},
  };
  for (const TMendCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto original = c.make();
    auto plain = c.make();
    c.plain(*plain);
    // Proves that the fixture can fail: if the plain step left the animation alone, the equality
    // expected of Optimize below would say nothing.
    EXPECT_NE(difference(*original, *plain), std::nullopt) << "the fixture does not show the fault";
    auto optimized = c.make();
    optimize(*optimized, c.options);
    EXPECT_EQ(difference(*original, *optimized), std::nullopt);
    c.check(*optimized);
  }
}

}  // namespace
}  // namespace gif
