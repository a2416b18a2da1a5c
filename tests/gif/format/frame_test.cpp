/*
 * Builds small GIF byte streams, loads them through a document and checks the resulting frames:
 * repaired bounds, kept pixels, warnings and the bytes written back. The fixture tests start
 * instead from a document holding one empty frame and change it through its setters. Size comes
 * before pixels in both: a frame without a size refuses pixel access, and a sized one gets its
 * buffer on the first mutable access. The pixel limits are globals, so the test that lowers one
 * restores it on leaving.
 */
#include "gif/format/frame.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "gif/format/document.h"
#include "gif/format/extension.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/settings.h"
#include "platform/scope_exit.h"
#include "support/gif_builder.h"
#include "support/warning_log.h"

namespace gif {

using namespace host;
namespace {

using gif_test::TGIFBuilder;
using gif_test::TWarningLog;

// In the first row 65000 + 1000 = 66000 passes 65535, and the expected width 464 is 66000 - 65536.
// A zero width makes both sides take the screen's, so the height 7 becomes 50. A right edge of 90
// + 20 = 110 widens the 100 wide screen with a warning, while a 0 x 0 screen grows to 110 x 20
// without one.
TEST(FrameLoading, BoundsRepairAndScreenGrowth) {
  struct TCase {
    const char* name;
    uint16_t screen_width, screen_height;
    uint16_t left, top, width, height;
    int want_width, want_height;
    int want_screen_width, want_screen_height;
    std::vector<std::string> warnings;
  } cases[] = {
      {"right edge beyond 65535", 65535, 10, 65000, 0, 1000, 1, 464, 1, 65535, 10, {"Invalid image size"}},
      {"zero width takes the screen", 100, 50, 0, 0, 0, 7, 100, 50, 100, 50, {"Image exceeds Logical Screen size"}},
      {"grows a non-zero screen", 100, 100, 90, 0, 20, 20, 20, 20, 110, 100, {"Image exceeds Logical Screen size"}},
      {"grows a zero screen silently", 0, 0, 90, 0, 20, 20, 20, 20, 110, 20, {}},
  };
  for (const TCase& c : cases) {
    // The data has to fill the repaired size, not the declared one: the zero-width row declares 0
    // x 7 but needs 100 * 50 = 5000 pixels.
    const int pixels = c.want_width * c.want_height;
    auto bytes = TGIFBuilder()
                     .Header()
                     .Screen(c.screen_width, c.screen_height, 0x80)
                     .ColorTable({0, 0xFFFFFF})
                     .Image(c.left, c.top, c.width, c.height)
                     .Pixels(std::vector<uint8_t>(size_t(pixels), 1))
                     .Trailer()
                     .Data();
    TMemoryStream stream(bytes);
    TGIFImage image;
    TWarningLog log(image);
    image.LoadFromStream(stream);
    ASSERT_EQ(image.GetImages()->GetCount(), 1) << c.name;
    auto* frame = image.GetImages()->GetFrame(0);
    EXPECT_EQ(frame->GetWidth(), c.want_width) << c.name;
    EXPECT_EQ(frame->GetHeight(), c.want_height) << c.name;
    EXPECT_EQ(image.GetWidth(), c.want_screen_width) << c.name;
    EXPECT_EQ(image.GetHeight(), c.want_screen_height) << c.name;
    EXPECT_EQ(log.Messages(), c.warnings) << c.name;
    EXPECT_EQ(frame->GetPixel(frame->GetWidth() - 1, frame->GetHeight() - 1), 1) << c.name;
  }
}

// Pixels past the active color table are kept and reported once per frame;
// a file without any color table is not reported.
TEST(FrameLoading, PixelsBeyondTheColorTableWarnOncePerFrame) {
  const struct {
    const char* name;
    uint8_t screen_flags;
    std::vector<uint8_t> pixels;
    std::vector<std::string> warnings;
  } cases[] = {
      {"within the table", 0x80, {0, 1, 1, 0}, {}},
      {"two pixels beyond", 0x80, {0, 2, 3, 1}, {"Pixel index beyond color table"}},
      {"no table at all", 0x00, {0, 2, 3, 1}, {}},
  };
  for (const auto& c : cases) {
    TGIFBuilder b;
    b.Header().Screen(4, 1, c.screen_flags);
    // Bit 0x80 announces a global color table, so the table is written exactly when the bit is
    // set; otherwise the loader would take the wrong bytes for colors.
    if (c.screen_flags & 0x80) b.ColorTable({0, 0xFFFFFF});
    const auto bytes = b.Frame(4, 1, c.pixels).Frame(4, 1, c.pixels).Trailer().Data();
    TMemoryStream stream(bytes);
    TGIFImage image;
    TWarningLog log(image);
    image.LoadFromStream(stream);
    // Both frames hold the same pixels. Indices 2 and 3 both miss the two-entry table, which makes
    // two messages for the file, not four.
    std::vector<std::string> expected;
    for (int frame = 0; frame < 2; ++frame)
      for (const auto& w : c.warnings) expected.push_back(w);
    EXPECT_EQ(log.Messages(), expected) << c.name;
    for (const auto& record : log.Records) EXPECT_EQ(record.sender_class, "TGIFFrame") << c.name;
    EXPECT_EQ(image.GetImages()->GetFrame(1)->GetPixel(2, 0), c.pixels[2]) << c.name;
  }
}

// An extension with no image behind it still yields a frame, and saving that frame writes the
// comment block alone, without an image descriptor.
TEST(FrameLoading, CommentOnlyFrameStaysAndIsWrittenBack) {
  auto bytes = TGIFBuilder().Header().Screen(1, 1).Comment("just words").Trailer().Data();
  TMemoryStream stream(bytes);
  TGIFImage image;
  image.LoadFromStream(stream);
  ASSERT_EQ(image.GetImages()->GetCount(), 1);
  auto* frame = image.GetImages()->GetFrame(0);
  EXPECT_TRUE(frame->GetEmpty());
  EXPECT_EQ(frame->GetExtensions()->GetCount(), 1);
  TMemoryStream out;
  frame->SaveToStream(out);
  EXPECT_EQ(out.Bytes(), TGIFBuilder().Comment("just words").Data());
}

// '?' is neither the extension introducer (0x21), the image separator (0x2C) nor the trailer
// (0x3B). Twelve bytes follow it, so the stream has not run out when the loader meets it.
TEST(FrameLoading, BadSeparatorIsInvalidData) {
  auto bytes =
      TGIFBuilder().Header().Screen(1, 1).Extension(254, {{'a'}}).Byte('?').Bytes(gif_test::TBytes(12, 1)).Data();
  TMemoryStream stream(bytes);
  TGIFImage image;
  try {
    image.LoadFromStream(stream);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid GIF data");
  }
}

// Members are initialized in declaration order, so image must stay above frame, whose initializer
// uses it.
class FrameEditing : public ::testing::Test {
 protected:
  TGIFImage image;
  TGIFFrame* frame = &NewItem<TGIFFrame>(&image);  // owned by the document's frame list
};

// The color map is empty, so the local table bit 0x80 and its size bits 0x07 have to go, as does
// the reserved bit 0x08. Interlacing (0x40) does not depend on a table and stays.
TEST_F(FrameEditing, PrepareDropsFlagsTheFrameCannotHave) {
  TImageDescriptor descriptor = frame->GetImageDescriptor();
  descriptor.PackedFields = 0x08 | 0x40 | 0x80 | 0x07;
  frame->SetImageDescriptor(descriptor);
  frame->Prepare();
  EXPECT_EQ(frame->GetImageDescriptor().PackedFields, 0x40);
}

// 0xE1 is 0x80 for the local table, 0x40 for interlacing, 0x20 for sorted colors and 1 for the
// size, since 2^(1+1) = 4 entries. The row uses each of the four colors once, and the map must
// still hold four after Optimize.
TEST_F(FrameEditing, SortedFourEntryInterlacedMapGivesE1) {
  for (TGraphicsColor c : {0x000000u, 0x0000FFu, 0x00FF00u, 0xFF0000u}) frame->GetColorMap()->Add(c);
  frame->SetWidth(4);
  frame->SetHeight(1);
  uint8_t* row = frame->GetScanline(0);
  for (int x = 0; x < 4; ++x) row[x] = uint8_t(x);
  frame->SetInterlaced(true);
  ASSERT_TRUE(frame->GetColorMap()->Optimize());
  ASSERT_EQ(frame->GetColorMap()->GetCount(), 4);
  frame->Prepare();
  EXPECT_EQ(frame->GetImageDescriptor().PackedFields, 0xE1);
}

TEST_F(FrameEditing, PixelAccessChecksCoordinatesAndAllocatesOnDemand) {
  frame->SetWidth(3);
  frame->SetHeight(2);
  EXPECT_THROW(frame->GetPixel(3, 0), GIFException);
  EXPECT_THROW(frame->GetScanline(2), GIFException);
  EXPECT_THROW(frame->GetPixel(-1, 0), GIFException);
  frame->FreeImage();
  EXPECT_EQ(frame->GetScanline(1)[2], 0);

  // A new buffer is filled with the transparent index once the frame has one. The second FreeImage
  // is needed because the buffer allocated above already holds zeros.
  auto* gce = &NewItem<TGIFGraphicControlExtension>(frame);
  frame->GetColorMap()->Add(0);
  frame->GetColorMap()->Add(0xFFFFFF);
  gce->SetTransparentColorIndex(1);
  gce->SetTransparent(true);
  frame->FreeImage();
  EXPECT_EQ(frame->GetScanline(0)[0], 1);
}

TEST_F(FrameEditing, ConstPixelAccessReadsWithoutAllocating) {
  frame->SetWidth(3);
  frame->SetHeight(2);
  frame->GetScanline(1)[2] = 7;
  const TGIFFrame& view = *frame;
  // Rows lie one after another without padding, so row 1 of a 3 pixel wide frame starts at offset
  // 3.
  EXPECT_EQ(view.GetScanline(1), view.GetData() + 3);
  EXPECT_EQ(view.GetScanline(1)[2], 7);
  EXPECT_THROW(view.GetScanline(2), GIFException);
  frame->FreeImage();
  try {
    view.GetScanline(0);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Image is empty");
  }
  EXPECT_TRUE(view.GetEmpty());
}

TEST_F(FrameEditing, EmptyFramePixelAccessFails) {
  try {
    frame->NeedImage();
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Image is empty");
  }
}

TEST_F(FrameEditing, SameWidthKeepsPixelsOtherWidthDiscardsThem) {
  frame->SetWidth(2);
  frame->SetHeight(1);
  frame->GetScanline(0)[1] = 7;
  // Setting the width it already has must not touch the buffer, whereas a real change drops it and
  // the next read finds zeros.
  frame->SetWidth(2);
  EXPECT_EQ(frame->GetPixel(1, 0), 7);
  frame->SetWidth(3);
  EXPECT_EQ(frame->GetPixel(1, 0), 0);
}

// 65530 + 10 = 65540 passes the 16-bit range, and -20 + 10 ends left of the origin. A refused call
// leaves the earlier bounds in place.
TEST_F(FrameEditing, BoundsOutsideTheRangeAreRefused) {
  frame->SetWidth(10);
  EXPECT_THROW(frame->DoSetBounds(65530, 0, 10, 1), GIFException);
  EXPECT_THROW(frame->DoSetBounds(-20, 0, 10, 1), GIFException);
  EXPECT_EQ(frame->GetWidth(), 10);
  EXPECT_EQ(frame->GetLeft(), 0);
}

// Sizes a caller sets meet the limits of loading: one frame, and the frames
// of the document together (a 65535 x 65535 frame once overflowed the
// product of its sides).
TEST_F(FrameEditing, SizesBeyondTheLimitsAreRefused) {
  frame->SetBoundsRect(Rect(0, 0, 100, 100));
  auto* second = &NewItem<TGIFFrame>(&image);  // owned by the document's frame list
  const int64_t image_limit = GIFMaximumImagePixels;
  const int64_t document_limit = GIFMaximumDocumentPixels;
  // Restoring on scope exit also covers an early return or an exception, so later tests see the
  // usual limits.
  TScopeExit restore([&] {
    GIFMaximumImagePixels = image_limit;
    GIFMaximumDocumentPixels = document_limit;
  });
  GIFMaximumDocumentPixels = 15000;
  // The first frame holds 10000 of the 15000 pixels, so 100 x 51 = 5100 is 100 too many. In the
  // last row the height INT32_MIN - INT32_MAX would wrap to 1 in 32 bits and pass as a 1 x 1
  // frame, so the sides need wider arithmetic.
  const struct {
    const char* name;
    TRect bounds;
  } refused[] = {
      {"65535 x 65535", Rect(0, 0, 65535, 65535)},
      {"one side past the frame limit", Rect(0, 0, 16385, 16384)},
      {"the document's total", Rect(0, 0, 100, 51)},
      {"a width beyond 32 bits", Rect(-1, 0, INT32_MAX, 1)},
      {"a height beyond 32 bits", Rect(1, INT32_MAX, 2, INT32_MIN)},
  };
  for (const auto& c : refused) {
    EXPECT_THROW(second->SetBoundsRect(c.bounds), GIFException) << c.name;
    EXPECT_EQ(second->GetWidth(), 0) << c.name;
  }
  // 10000 + 5000 meets the limit exactly, which is still allowed.
  second->SetBoundsRect(Rect(0, 0, 100, 50));
  EXPECT_EQ(image.GetTotalPixels(), 15000);
  // Replacing the first frame's pixels frees its share of the total.
  frame->SetBoundsRect(Rect(0, 0, 50, 100));
  EXPECT_EQ(image.GetTotalPixels(), 10000);
  image.GetImages()->Delete(image.GetImages()->IndexOf(second));
  EXPECT_EQ(image.GetTotalPixels(), 5000);
}

// The frame takes itself off the list, so the document does not delete it a second time when the
// fixture ends.
TEST_F(FrameEditing, FrameLeavesTheListWhenDestroyed) {
  EXPECT_EQ(image.GetImages()->GetCount(), 1);
  delete frame;
  EXPECT_EQ(image.GetImages()->GetCount(), 0);
}

}  // namespace
}  // namespace gif

namespace gif {
namespace {

// Without a color table there is no color count to bound the pixel values, so index 5 must survive
// both the save and the reload.
TEST(FrameSaving, FramesOfADocumentWithoutColorTablesKeepTheirPixels) {
  auto bytes = TGIFBuilder().Header().Screen(4, 1).Image(0, 0, 4, 1).Pixels({0, 5, 2, 5}, 3).Trailer().Data();
  TMemoryStream stream(bytes);
  TGIFImage image;
  image.LoadFromStream(stream);
  TMemoryStream saved;
  image.SaveToStream(saved);
  // Saving leaves the position behind the last byte, so the stream is rewound before loading.
  saved.SetPosition(0);
  TGIFImage reloaded;
  reloaded.LoadFromStream(saved);
  ASSERT_EQ(reloaded.GetImages()->GetCount(), 1);
  const uint8_t* row = reloaded.GetImages()->GetFrame(0)->GetScanline(0);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 4), (std::vector<uint8_t>{0, 5, 2, 5}));
}

}  // namespace
}  // namespace gif
