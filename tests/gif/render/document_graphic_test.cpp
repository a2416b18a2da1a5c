// The document as a host graphic: its still drawing and bitmap, palette,
// size, switches and background color, and its copies to and from other
// graphics, pictures and the clipboard.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/settings.h"
#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/colors.h"
#include "platform/gdi.h"
#include "platform/icon.h"
#include "platform/picture.h"
#include "support/document_load.h"
#include "support/frame_fixture.h"
#include "support/gif_builder.h"
#include "support/render_probe.h"

namespace gif {

using namespace host;
namespace {

using namespace gif_test;

// A 4 x 2 logical screen with a global table (background index 2, kBlue)
// and one 2 x 1 frame at (1, 1): kRed, then the transparent index 3.
struct TSmallDocument {
  TGIFImage image;
  // Points to a frame held by image, so it is valid only while that frame stays in the document's
  // list.
  TGIFFrame* frame;
  TSmallDocument() {
    // The order gives the indices the tests rely on: 0 is kRed, 1 kGreen, 2 kBlue and 3 kWhite.
    for (TColor c : {kRed, kGreen, kBlue, kWhite}) image.GetColorMap()->Add(c);
    image.GetHeader()->LogicalScreenDescriptor().BackgroundColorIndex = 2;
    image.SetWidth(4);
    image.SetHeight(2);
    // The empty color list leaves the frame without a table of its own, so it draws with the
    // global one. Placed at (1, 1), its pixel 0 lands on (1, 1) of the screen and its pixel 3 on
    // (2, 1), which would be kWhite if it were not transparent.
    frame = MakeFrame(image, 2, 1, {}, {0, 3});
    frame->SetLeft(1);
    frame->SetTop(1);
    SetTransparentIndex(frame, 3);
  }
};

// The colors of a 4 x 2 canvas, row after row, with kUnder for the pattern.
constexpr TColor kUnder = 0xFFFFFFFF;
// Takes the list by value, so the placeholders are replaced in a copy and the caller can pass a
// braced list. Real colors pass through unchanged.
std::vector<TColor> canvas_4x2(std::vector<TColor> Colors) {
  // The fixed width of 4 turns a list position into a place: entry 6 is x = 6 % 4 = 2, y = 6 / 4 =
  // 1. A canvas of another width needs its own conversion.
  for (size_t i = 0; i < Colors.size(); ++i)
    if (Colors[i] == kUnder) Colors[i] = PatternColor(int32_t(i % 4), int32_t(i / 4));
  return Colors;
}

TEST(DocumentDraw, TheFirstFrameInPlaceTransparentlyOrOverTheBackground) {
  {
    TSmallDocument doc;
    auto canvas = PatternCanvas(4, 2);
    doc.image.Draw(*canvas->GetCanvas(), TRect{0, 0, 4, 2});
    // Entry 5 is the frame's red pixel at (1, 1). Entry 6 is its transparent pixel, where the
    // canvas pattern must survive, as it must outside the frame.
    EXPECT_EQ(PixelColors(*canvas), canvas_4x2({kUnder, kUnder, kUnder, kUnder, kUnder, kRed, kUnder, kUnder}));
  }
  {
    // Opaque, with a transparent first frame: the rectangle is filled with
    // the background color first, and the transparent pixel shows its own.
    TSmallDocument doc;
    doc.image.SetTransparent(false);
    auto canvas = PatternCanvas(4, 2);
    doc.image.Draw(*canvas->GetCanvas(), TRect{0, 0, 4, 2});
    EXPECT_EQ(PixelColors(*canvas), canvas_4x2({kBlue, kBlue, kBlue, kBlue, kBlue, kRed, kWhite, kBlue}));
  }
  {
    // The canvas's stretch-draw of the document scales the logical screen.
    TSmallDocument doc;
    // Set so that the corner pixel tells the two sources of the background apart: green comes from
    // this field, blue would come from the screen's index 2.
    doc.image.FDrawBackgroundColor = kGreen;
    doc.image.SetTransparent(false);
    auto canvas = PatternCanvas(8, 4);
    canvas->GetCanvas()->StretchDraw(TRect{0, 0, 8, 4}, &doc.image);
    const std::vector<TColor> colors = PixelColors(*canvas);
    EXPECT_EQ(colors[0], kGreen);
    // At twice the size the red pixel covers columns 2 to 3 and the white one columns 4 to 5, both
    // in rows 2 to 3. Row 2, column 2 therefore hits red, and row 3, column 5 below hits white.
    EXPECT_EQ(colors[2 * 8 + 2], kRed);
    EXPECT_EQ(colors[3 * 8 + 5], kWhite);
  }
}

TEST(DocumentDraw, OnlyTheFirstFrameOfSeveralWithoutAnimation) {
  TSmallDocument doc;
  // The second frame covers the whole screen with index 1, kGreen, so drawing it by mistake would
  // change all eight pixels.
  MakeFrame(doc.image, 4, 2, {}, std::vector<uint8_t>(8, 1));
  auto canvas = PatternCanvas(4, 2);
  doc.image.Draw(*canvas->GetCanvas(), TRect{0, 0, 4, 2});
  EXPECT_EQ(PixelColors(*canvas), canvas_4x2({kUnder, kUnder, kUnder, kUnder, kUnder, kRed, kUnder, kUnder}));

  // Animated, the renderer composes the first frame over the canvas.
  doc.image.SetAnimate(true);
  auto animated = PatternCanvas(4, 2);
  doc.image.Draw(*animated->GetCanvas(), TRect{0, 0, 4, 2});
  // The pixels are the same as for the still drawing, so the presence of a renderer is what shows
  // that the animated path was taken.
  EXPECT_NE(doc.image.GetRenderer(), nullptr);
  EXPECT_EQ(PixelColors(*animated), canvas_4x2({kUnder, kUnder, kUnder, kUnder, kUnder, kRed, kUnder, kUnder}));
  doc.image.StopDraw();
  EXPECT_EQ(doc.image.GetRenderer(), nullptr);
  // A single frame is drawn still whatever Animate says.
  delete doc.image.GetImages()->GetFrame(1);
  // Deleting the frame object also takes it out of the document's list. One frame is left while
  // Animate is still true, and no renderer may appear.
  auto again = PatternCanvas(4, 2);
  doc.image.Draw(*again->GetCanvas(), TRect{0, 0, 4, 2});
  EXPECT_EQ(doc.image.GetRenderer(), nullptr);
  EXPECT_EQ(PixelColors(*again), canvas_4x2({kUnder, kUnder, kUnder, kUnder, kUnder, kRed, kUnder, kUnder}));
}

TEST(DocumentDraw, ADrawInsideADrawReturnsAtOnceAndTheGuardIsReleasedOnErrors) {
  TSmallDocument doc;
  auto inner = PatternCanvas(4, 2);
  int nested = 0;
  // The handler draws the same document again from inside its own draw. The inner call must return
  // before it reports psStarting, otherwise the handler would call itself without end. So nested
  // counts outer draws alone.
  doc.image.OnProgress = [&](TObject*, TProgressStage Stage, uint8_t, bool, const TRect&, const std::string&) {
    if (Stage != psStarting) return;
    ++nested;
    doc.image.Draw(*inner->GetCanvas(), TRect{0, 0, 4, 2});
    // Thrown in the first outer draw only, after the inner call has returned, so the exception
    // leaves Draw while its guard is set.
    if (nested == 1) throw EInvalidGraphicOperation("from the handler");
  };
  auto canvas = PatternCanvas(4, 2);
  EXPECT_THROW(doc.image.Draw(*canvas->GetCanvas(), TRect{0, 0, 4, 2}), EInvalidGraphicOperation);
  doc.image.Draw(*canvas->GetCanvas(), TRect{0, 0, 4, 2});
  // The first draw counts 1 and throws, the second counts 2. If the exception had left the guard
  // set, the second draw would return at once and the count would stay at 1.
  EXPECT_EQ(nested, 2);
  // The inner canvas still equals an untouched pattern, so neither nested call painted on it.
  EXPECT_EQ(PixelColors(*inner), PixelColors(*PatternCanvas(4, 2)));
  EXPECT_EQ(PixelColors(*canvas), canvas_4x2({kUnder, kUnder, kUnder, kUnder, kUnder, kRed, kUnder, kUnder}));
}

TEST(DocumentBitmap, TheFirstFrameOnTheLogicalScreenKeptUntilFreed) {
  TSmallDocument doc;
  int changes = 0;
  doc.image.OnChange = [&](TObject*) { ++changes; };
  TBitmap* still = doc.image.GetBitmap();
  ASSERT_NE(still, nullptr);
  // The bitmap has the size of the logical screen, 4 x 2, not that of the 2 x 1 frame.
  EXPECT_EQ(still->GetWidth(), 4);
  EXPECT_EQ(still->GetHeight(), 2);
  // Transparent first frame: the background color below it.
  EXPECT_EQ(PixelColors(*still), canvas_4x2({kBlue, kBlue, kBlue, kBlue, kBlue, kRed, kBlue, kBlue}));
  // A second request returns the same object, so changes made to the bitmap are still there when
  // it is asked for again.
  EXPECT_EQ(doc.image.GetBitmap(), still);
  // The bitmap reports its changes as the document's.
  changes = 0;
  still->GetCanvas()->SetPixels(0, 0, kGreen);
  EXPECT_GT(changes, 0);

  doc.image.FreeBitmap();
  // Without a frame there is nothing to show, and callers get null instead of an empty bitmap.
  TGIFImage empty;
  EXPECT_EQ(empty.GetBitmap(), nullptr);
}

TEST(DocumentBitmap, AnOpaqueFirstFrameOfTheScreensSizeIsCopied) {
  TGIFImage image;
  // The frame is opaque and covers the 2 x 1 screen, so no background has to be composed below it.
  // The indices 1, 0 differ from their positions, which makes a swapped or renumbered row visible.
  TGIFFrame* frame = MakeFrame(image, 2, 1, {kRed, kGreen}, {1, 0});
  TBitmap* still = image.GetBitmap();
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(still->GetPixelFormat(), pf8bit);
  // Compares table indices, not colors: a bitmap with the right colors but a reordered table would
  // fail here.
  EXPECT_EQ(gif_test::IndexRows(*still), gif_test::IndexRows(*frame->GetBitmap()));
  // Its palette is now the document's.
  EXPECT_EQ(image.GetPalette(), still->GetPalette());
}

TEST(DocumentPalette, TheGuardAgainstAFrameAskingBackIsReleased) {
  TGIFImage image;
  MakeFrame(image, 1, 1, {}, {0});
  // Neither the document nor the frame has a color table, so each call leaves by an exception. The
  // second attempt must give the same message as the first, which shows that the failed call left
  // no guard set.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      image.GetPalette();
      FAIL() << "no colors anywhere";
    } catch (const GIFException& e) {
      EXPECT_EQ(e.GetMessageId(), sNoColorTable);
    }
  }
}

TEST(DocumentPalette, ANewPaletteDropsADifferentStillBitmap) {
  TSmallDocument doc;
  // Builds the still bitmap first, so that there is one for the new palette to drop.
  doc.image.GetBitmap();
  int changes = 0;
  doc.image.OnChange = [&](TObject*) { ++changes; };
  // Cleared here so that the true value checked below can only come from SetPalette.
  doc.image.SetPaletteModified(false);
  const HPALETTE palette = gif_test::MakePalette({kGreen});
  doc.image.SetPalette(palette);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(doc.image.GetPaletteModified());
  // The still bitmap is gone, so the palette set is the document's.
  EXPECT_EQ(doc.image.GetPalette(), palette);
  // Setting the handle the document already has is no change, so the count stays at 1.
  doc.image.SetPalette(palette);
  EXPECT_EQ(changes, 1);
}

TEST(DocumentSize, NeverSmallerThanAFrameAndOnlyOf16Bits) {
  TGIFImage image;
  TGIFFrame* frame = MakeFrame(image, 20, 5, {kRed}, std::vector<uint8_t>(100, 0));
  frame->SetLeft(100);
  int changes = 0;
  image.OnChange = [&](TObject*) { ++changes; };
  // The frame starts at 100 and is 20 wide, so the screen needs 120 columns. 70000 exceeds the
  // 16-bit limit of 65535 and 10 would cut the frame off; both leave the width at 120 and report
  // nothing.
  image.SetWidth(70000);
  EXPECT_EQ(image.GetWidth(), 120);
  image.SetWidth(10);
  EXPECT_EQ(image.GetWidth(), 120);
  EXPECT_EQ(changes, 0);
  image.SetWidth(130);
  image.SetHeight(-1);
  EXPECT_EQ(image.GetHeight(), 5);
  image.SetHeight(9);
  EXPECT_EQ(image.GetWidth(), 130);
  EXPECT_EQ(image.GetHeight(), 9);
  // The two accepted sizes, width 130 and height 9, are reported once each; the refused -1 is not.
  EXPECT_EQ(changes, 2);
  // The still bitmap follows the new size.
  EXPECT_EQ(image.GetBitmap()->GetWidth(), 130);
  // The bitmap was already built at 130, so a kept copy would still have the old width here.
  image.SetWidth(140);
  EXPECT_EQ(image.GetBitmap()->GetWidth(), 140);
}

// A copied frame keeps its place without growing the screen; the screen set
// afterwards still covers it.
TEST(DocumentSize, CoversAFrameCopiedBeyondIt) {
  TGIFImage source;
  MakeFrame(source, 20, 20, {kRed}, std::vector<uint8_t>(400, 0));
  TGIFImage image;
  image.Add(&source);
  EXPECT_EQ(image.GetWidth(), 0);
  // 5 is less than the copied frame needs, so each side is raised to 20 instead of being taken as
  // given.
  image.SetWidth(5);
  image.SetHeight(5);
  EXPECT_EQ(image.GetWidth(), 20);
  EXPECT_EQ(image.GetHeight(), 20);
}

TEST(DocumentSwitches, SpeedClampsAnimateAndTransparentNotifyOnlyChanges) {
  TGIFImage image;
  int changes = 0;
  image.OnChange = [&](TObject*) { ++changes; };
  // The speed is held within 0 to 1000: -5 becomes 0 and 5000 becomes 1000. Neither call raises
  // OnChange.
  image.SetAnimationSpeed(-5);
  EXPECT_EQ(image.GetAnimationSpeed(), 0);
  image.SetAnimationSpeed(5000);
  EXPECT_EQ(image.GetAnimationSpeed(), 1000);
  EXPECT_EQ(changes, 0);
  image.SetAnimate(image.GetAnimate());
  EXPECT_EQ(changes, 0);
  image.SetAnimate(!image.GetAnimate());
  EXPECT_EQ(changes, 1);
  // A new document is already transparent, so this sets the value it has and must stay silent.
  image.SetTransparent(true);
  EXPECT_EQ(changes, 1);
  image.SetTransparent(false);
  EXPECT_FALSE(image.GetTransparent());
  EXPECT_GE(changes, 2);
  // Balanced suspensions leave nothing behind.
  image.SuspendDraw();
  // Suspensions nest, so each SuspendDraw needs its own ResumeDraw. StopDraw is then called on a
  // document that was never drawn.
  image.SuspendDraw();
  image.ResumeDraw();
  image.ResumeDraw();
  image.StopDraw();
}

TEST(DocumentTransparency, AnyTransparentFrameMakesTheDocumentTransparent) {
  TSmallDocument doc;
  EXPECT_TRUE(doc.image.GetIsTransparent());
  TGIFImage opaque;
  MakeFrame(opaque, 1, 1, {kRed}, {0});
  EXPECT_FALSE(opaque.GetIsTransparent());
  // The first frame stays opaque; adding a transparent second one is enough to change the answer,
  // so looking at the first frame alone would not do.
  SetTransparentIndex(MakeFrame(opaque, 1, 1, {kRed}, {0}), 0);
  EXPECT_TRUE(opaque.GetIsTransparent());
}

TEST(DocumentBackground, EffectiveColorFromTheDrawColorTheScreenOrTheWindow) {
  struct TCase {
    const char* name;
    bool global_table;
    TColor draw_color;
    TGIFDithering dithering;
    TColor expected;
  };
  const TCase cases[] = {
      {"the screen's background index", true, clNone, gdDisabled, kBlue},
      {"the draw color", true, RGB(1, 2, 3), gdDisabled, RGB(1, 2, 3)},
      {"a system color as its RGB value", true, clBtnFace, gdDisabled, ColorToRGB(clBtnFace)},
      {"the window color without a global table", false, clNone, gdDisabled, ColorToRGB(clWindow)},
      {"snapped to the web palette", true, RGB(100, 200, 30), gdEnabled, RGB(102, 153, 0)},
  };
  for (const TCase& c : cases) {
    // Each case gets a fresh document, because clearing the table or setting a color would carry
    // over into the next one.
    TSmallDocument doc;
    // With the table empty, background index 2 has no entry to name, and the window color has to
    // stand in.
    if (!c.global_table) doc.image.GetColorMap()->Clear();
    doc.image.FDrawBackgroundColor = c.draw_color;
    doc.image.FDithering = c.dithering;
    EXPECT_EQ(doc.image.EffectiveBackgroundColor(), c.expected) << c.name;
  }
}

// Three frames of 1 x 1 with a comment, a loop count and a graphic
// control; the second has a local color table.
gif_test::TBytes three_frames() {
  // The second frame draws with its own table and the other two with the global one, so copies are
  // tested with both kinds. The flag byte 0x80 announces a table with size bits of zero, which
  // means two entries, as both tables have.
  return gif_test::TGIFBuilder()
      .Header()
      .Screen(1, 1, 0x80)
      .ColorTable({0xFF0000, 0x00FF00})
      .Loop(3)
      .Comment("three frames")
      .GraphicControl(0x09, 7, 1)
      .Frame(1, 1, {0})
      .Image(0, 0, 1, 1, 0x80)
      .ColorTable({0x0000FF, 0xFFFFFF})
      .Pixels({1})
      .Frame(1, 1, {1})
      .Trailer()
      .Data();
}

std::unique_ptr<TGIFImage> load(const gif_test::TBytes& Bytes) {
  gif_test::TLoadOutcome loaded = gif_test::LoadGif(Bytes);
  // The message is evaluated only when the check fails, so the error is read only when there is
  // one. EXPECT is used because ASSERT cannot return from a function with a result.
  EXPECT_FALSE(loaded.error) << *loaded.error;
  return std::move(loaded.image);
}

// If saving gives nothing, value() throws and the calling test fails there.
gif_test::TBytes saved(TGIFImage& Image) { return gif_test::SaveGif(Image).value(); }

// What a document shows and carries, frame by frame: the place and pixels,
// the colors the frame draws with and its extension blocks as written. (A
// copied frame takes the colors it draws with as its own table, so the
// files of a copy and of its source need not be the same.)
std::string content(TGIFImage& Image) {
  std::ostringstream text;
  text << Image.GetWidth() << "x" << Image.GetHeight();
  for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i) {
    TGIFFrame* frame = Image.GetImages()->GetFrame(i);
    text << " | " << frame->GetLeft() << "," << frame->GetTop() << " " << frame->GetWidth() << "x" << frame->GetHeight()
         << " pixels";
    // Without the cast to int the bytes would be written as characters, not numbers.
    for (int32_t p = 0; p < frame->GetDataSize(); ++p) text << " " << int(frame->GetData()[p]);
    text << " colors";
    for (int32_t c = 0; c < frame->GetActiveColorMap()->GetCount(); ++c)
      text << " " << frame->GetActiveColorMap()->GetColor(c);
    // The blocks are compared in their serialized form, so a difference in type, order or data
    // shows up in the text.
    TMemoryStream extensions;
    frame->GetExtensions()->SaveToStream(extensions);
    text << " extensions";
    for (uint8_t b : extensions.Bytes()) text << " " << int(b);
  }
  return text.str();
}

TEST(DocumentEquals, OnlyTheVeryDocument) {
  // Both documents come from the same bytes, so they differ in identity alone, and that must be
  // enough for Equals to say no.
  auto a = load(three_frames());
  auto b = load(three_frames());
  EXPECT_FALSE(a->Equals(b.get()));
  EXPECT_TRUE(a->Equals(a.get()));
}

TEST(DocumentAssign, CopiesFramesAndSettingsReportingThroughTheSourcesHandlers) {
  auto source = load(three_frames());
  source->FDrawBackgroundColor = kGreen;
  source->SetAnimate(true);
  source->SetTransparent(false);
  source->FDithering = gdAuto;
  source->SetAnimationSpeed(50);
  // Logs are attached to both documents to show which one's handlers receive the progress of the
  // copy.
  TProgressLog source_log(*source);
  TGIFImage copy;
  TProgressLog own_log(copy);
  int own_warnings = 0;
  copy.OnWarning = [&](TObject*, TGIFSeverity, const std::string&) { ++own_warnings; };
  int changes = 0;
  copy.OnChange = [&](TObject*) { ++changes; };

  copy.Assign(source.get());
  EXPECT_EQ(copy.GetImages()->GetCount(), 3);
  EXPECT_EQ(copy.FDrawBackgroundColor, kGreen);
  EXPECT_TRUE(copy.GetAnimate());
  EXPECT_FALSE(copy.GetTransparent());
  EXPECT_EQ(copy.FDithering, gdAuto);
  // The source's speed of 50 is not carried over, unlike the settings checked above.
  EXPECT_EQ(copy.GetAnimationSpeed(), 100);
  EXPECT_GT(changes, 0);
  // One report follows each of the three frames. The percentages are rounded, not cut off: 2 of 3
  // gives 67.
  const std::vector<TProgressRecord> expected = {{psStarting, 0, false, "Copying"},
                                                 {psRunning, 33, false, "Copying"},
                                                 {psRunning, 67, false, "Copying"},
                                                 {psRunning, 100, false, "Copying"},
                                                 {psEnding, 100, false, "Copying"}};
  EXPECT_EQ(source_log.Records, expected);
  EXPECT_TRUE(own_log.Records.empty());
  // The document's own handlers are back.
  ASSERT_TRUE(copy.OnWarning);
  copy.OnWarning(&copy, gsWarning, "after the copy");
  EXPECT_EQ(own_warnings, 1);
  // Reports through the document itself, which must reach its own log again now that the copy is
  // over.
  copy.Progress(&copy, psStarting, 0, false, EmptyRect, "after the copy");
  EXPECT_EQ(own_log.Records.size(), 1u);
  EXPECT_EQ(content(copy), content(*source));
}

TEST(DocumentAssign, AFailedCopyKeepsTheFramesCopiedSoFarAndTheOwnHandlers) {
  auto source = load(three_frames());
  TProgressLog source_log(*source);
  source_log.Abort = true;
  TGIFImage copy;
  TProgressLog own_log(copy);
  EXPECT_THROW(copy.Assign(source.get()), EAbort);
  // The copy is stopped after the first of three frames, and that frame is kept, not rolled back.
  EXPECT_EQ(copy.GetImages()->GetCount(), 1);
  ASSERT_FALSE(source_log.Records.empty());
  // An aborted copy still reports its end, with 0 percent instead of 100, so a progress display
  // can close.
  EXPECT_EQ(source_log.Records.back(), (TProgressRecord{psEnding, 0, false, "Copying"}));
  copy.Progress(&copy, psStarting, 0, false, EmptyRect, "after the copy");
  EXPECT_EQ(own_log.Records.size(), 1u);
}

TEST(DocumentAssign, NothingItselfPicturesBitmapsAndRefusals) {
  auto image = load(three_frames());
  const gif_test::TBytes before = saved(*image);
  // Clearing the destination first would destroy the source here, so assigning a document to
  // itself must leave the saved file the same byte for byte.
  image->Assign(image.get());
  EXPECT_EQ(saved(*image), before);

  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(3, 2);
  TPicture picture;
  picture.SetGraphic(&bitmap);
  // The picture stands for the bitmap it holds: its single 3 x 2 image replaces the three frames.
  image->Assign(&picture);
  ASSERT_EQ(image->GetImages()->GetCount(), 1);
  EXPECT_EQ(image->GetWidth(), 3);

  image->Assign(nullptr);
  EXPECT_TRUE(image->GetEmpty());

  TStringList text;
  try {
    image->Assign(&text);
    FAIL() << "a string list";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TStringList to a TGIFImage");
  }
  EXPECT_TRUE(image->GetEmpty());
}

TEST(DocumentAssignTo, BitmapsTakeTheStillBitmapOthersRefuse) {
  TSmallDocument doc;
  TBitmap bitmap;
  doc.image.AssignTo(&bitmap);
  EXPECT_EQ(PixelColors(bitmap), PixelColors(*doc.image.GetBitmap()));
  // The same copy requested from the bitmap's side must give the same pixels.
  bitmap.Assign(&doc.image);
  EXPECT_EQ(PixelColors(bitmap), PixelColors(*doc.image.GetBitmap()));
  TIcon icon;
  try {
    icon.Assign(&doc.image);
    FAIL() << "an icon";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TGIFImage to a TIcon");
  }
}

TEST(DocumentImport, AFrameFromADocumentIsItsStillPicture) {
  TSmallDocument doc;
  TGIFImage other;
  // Color reduction is switched off so that it cannot alter the colors compared at the end.
  other.FColorReduction = rmNone;
  TGIFFrame* frame = other.Add(&doc.image);
  // Frames of a document are copied one by one.
  EXPECT_EQ(frame->GetWidth(), 2);
  // Assigning to a single frame cannot keep several frames apart, so it takes the composed screen:
  // the frame grows from 2 x 1 to 4 x 2.
  frame->Assign(&doc.image);
  ASSERT_EQ(frame->GetWidth(), 4);
  ASSERT_EQ(frame->GetHeight(), 2);
  std::vector<TColor> colors;
  for (int32_t i = 0; i < frame->GetDataSize(); ++i)
    colors.push_back(frame->GetColorMap()->GetColor(frame->GetData()[i]));
  // Entry 6, transparent in the source, is now solid kBlue, because the still picture is composed
  // over the background.
  EXPECT_EQ(colors, canvas_4x2({kBlue, kBlue, kBlue, kBlue, kBlue, kRed, kBlue, kBlue}));
}

TEST(DocumentPicture, ThroughAPictureAndTheClipboardAndBackEverythingStays) {
  auto original = load(three_frames());
  TPicture picture;
  picture.SetGraphic(original.get());
  // The picture holds its own copy, still of the GIF class, so its frames and extensions are kept
  // and not just its pixels.
  auto* held = dynamic_cast<TGIFImage*>(picture.GetGraphic());
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held, original.get());
  EXPECT_EQ(content(*held), content(*original));

  Clipboard().Assign(&picture);
  EXPECT_TRUE(Clipboard().HasFormat(CF_GIF));
  TGIFImage back;
  int changes = 0;
  back.OnChange = [&](TObject*) { ++changes; };
  back.Assign(&Clipboard());
  // Reading from the clipboard must leave it closed again.
  EXPECT_FALSE(Clipboard().IsOpen());
  EXPECT_GT(changes, 0);
  EXPECT_EQ(content(back), content(*original));

  TPicture from_clipboard;
  // The picture has no graphic yet, so it must pick the GIF class itself from what the clipboard
  // offers.
  from_clipboard.Assign(&Clipboard());
  ASSERT_NE(dynamic_cast<TGIFImage*>(from_clipboard.GetGraphic()), nullptr);
  EXPECT_EQ(content(*dynamic_cast<TGIFImage*>(from_clipboard.GetGraphic())), content(*original));
  // The clipboard is shared by the tests in this process, so it is emptied for those that follow.
  Clipboard().Clear();
}

}  // namespace
}  // namespace gif
