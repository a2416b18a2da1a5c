// The graphic control extension: its block form, its flags and fields, the
// frame's one graphic control extension, and the transparent index checked
// against the frame's colors.
#include "gif/format/graphic_control_extension.h"

#include <gtest/gtest.h>

#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/frame.h"
#include "gif/format/messages.h"
#include "gif/format/settings.h"
#include "support/gif_builder.h"
#include "support/warning_log.h"

namespace gif {

using namespace host;
namespace {

using gif_test::TBytes;

// The log is attached to image and so must be declared after it; this also means it is destroyed
// first.
class GraphicControlTest : public ::testing::Test {
 protected:
  // Returns the frame's graphic control extension in charge, which is the loaded one only if the
  // frame had none before.
  TGIFGraphicControlExtension* Load(const TBytes& Bytes) {
    TMemoryStream stream(Bytes);
    frame->GetExtensions()->LoadFromStream(stream);
    return frame->GetGraphicControlExtension();
  }
  static TBytes Saved(TGIFExtension& Extension) {
    TMemoryStream out;
    Extension.SaveToStream(out);
    return out.Bytes();
  }
  void AddColors(TGIFColorMap& Map, int Count) {
    for (int i = 0; i < Count; ++i) Map.Add(TGraphicsColor(0x10101 * (i + 1)));
  }

  TGIFImage image;
  TGIFFrame* frame = &NewItem<TGIFFrame>(&image);  // owned by the document
  gif_test::TWarningLog log{image};
};

// The packed byte holds transparency in bit 0, user input in bit 1 and disposal in bits 2 to 4:
// 0x09 is transparent with disposal 2, and 0x0E is user input with disposal 3. The delay is stored
// low byte first, so 0x10, 0x27 is 0x2710 = 10000. The reserved bits 0xE0 are kept when the block
// is written back.
TEST_F(GraphicControlTest, ReadsItsFieldsAndWritesTheBlockBack) {
  struct TCase {
    const char* name;
    TBytes block;
    bool transparent;
    bool user_input;
    int disposal;
    int delay;
    int index;
    TBytes written;  // empty: the block as read
  };
  const TCase cases[] = {
      {"transparent, restore background", {33, 249, 4, 0x09, 10, 0, 3, 0}, true, false, dmBackground, 10, 3, {}},
      {"disposal field 7", {33, 249, 4, 0x1C, 0, 0, 0, 0}, false, false, 7, 0, 0, {}},
      {"user input, restore previous", {33, 249, 4, 0x0E, 0x10, 0x27, 255, 0}, false, true, dmPrevious, 10000, 255, {}},
      // A damaged block size or terminator is written back as the format's 4 and 0.
      {"reserved bits, odd size and terminator",
       {33, 249, 5, 0xE4, 1, 0, 0, 7},
       false,
       false,
       dmNoDisposal,
       1,
       0,
       {33, 249, 4, 0xE4, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without clearing, the extension of the previous row would stay in charge and Load would
    // return that one.
    frame->GetExtensions()->Clear();
    TGIFGraphicControlExtension* gce = Load(c.block);
    ASSERT_NE(gce, nullptr);
    EXPECT_EQ(gce->GetTransparent(), c.transparent);
    EXPECT_EQ(frame->GetTransparent(), c.transparent);
    EXPECT_EQ(gce->GetUserInput(), c.user_input);
    EXPECT_EQ(int(gce->GetDisposal()), c.disposal);
    EXPECT_EQ(gce->GetDelay(), c.delay);
    EXPECT_EQ(gce->GetTransparentColorIndex(), c.index);
    EXPECT_EQ(Saved(*gce), c.written.empty() ? c.block : c.written);
  }
  // Even the damaged size and terminator are accepted without a warning.
  EXPECT_TRUE(log.Records.empty());
}

TEST_F(GraphicControlTest, StartsAsAnEmptyBlockOfSizeFour) {
  TGIFGraphicControlExtension gce(frame);
  EXPECT_EQ(Saved(gce), (TBytes{33, 249, 4, 0, 0, 0, 0, 0}));
  EXPECT_EQ(gce.GetVersion(), gv89a);
}

// The block ends after the low byte of the delay. The extension stays in the list, the fields that
// never arrived remain 0, and saving writes a complete block again.
TEST_F(GraphicControlTest, KeepsWhatArrivesOfABodyCutShort) {
  TGIFGraphicControlExtension* gce = Load({33, 249, 4, 0x05, 20});
  ASSERT_NE(gce, nullptr);
  EXPECT_EQ(frame->GetExtensions()->GetCount(), 1);
  EXPECT_TRUE(gce->GetTransparent());
  EXPECT_EQ(gce->GetDisposal(), dmNoDisposal);
  EXPECT_EQ(gce->GetDelay(), 20);  // the low byte arrived, the high byte keeps 0
  EXPECT_EQ(Saved(*gce), (TBytes{33, 249, 4, 0x05, 20, 0, 0, 0}));
  ASSERT_EQ(log.Records.size(), 1u);
  EXPECT_EQ(log.Records[0].sender, gce);
  EXPECT_EQ(log.Records[0].message, sOutOfData.Text());
}

// Starting at 0xFF shows that a setter leaves the other bits alone. Disposal 2 clears 0x1C and
// sets 0x08, giving 0xEB; 9 & 7 = 1 sets 0x04 instead, giving 0xE7. Clearing user input takes off
// 2, and clearing transparency takes off 1.
TEST_F(GraphicControlTest, ChangesOneFieldOfThePackedByteAtATime) {
  TGIFGraphicControlExtension* gce = Load({33, 249, 4, 0xFF, 0, 0, 0, 0});
  gce->SetDisposal(dmBackground);
  EXPECT_EQ(gce->GetGCExtension().PackedFields, 0xEB);
  gce->SetDisposal(TDisposalMethod(9));  // only the low three bits are taken
  EXPECT_EQ(gce->GetGCExtension().PackedFields, 0xE7);
  gce->SetUserInput(false);
  EXPECT_EQ(gce->GetGCExtension().PackedFields, 0xE5);
  gce->SetTransparent(false);
  EXPECT_EQ(gce->GetGCExtension().PackedFields, 0xE4);
  gce->SetUserInput(true);
  gce->SetTransparent(true);
  EXPECT_EQ(gce->GetGCExtension().PackedFields, 0xE7);
  gce->SetDelay(65535);
  EXPECT_EQ(Saved(*gce), (TBytes{33, 249, 4, 0xE7, 0xFF, 0xFF, 0, 0}));
}

// A second extension causes a warning but still joins the list. It is not promoted when the first
// is deleted, so the frame then counts as not transparent.
TEST_F(GraphicControlTest, OnlyTheFirstOfAFrameIsInCharge) {
  auto* first = &NewItem<TGIFGraphicControlExtension>(frame);
  first->SetTransparent(true);
  auto* second = &NewItem<TGIFGraphicControlExtension>(frame);
  EXPECT_EQ(frame->GetGraphicControlExtension(), first);
  ASSERT_EQ(log.Records.size(), 1u);
  EXPECT_EQ(log.Records[0].sender, second);
  EXPECT_EQ(log.Records[0].message, sMultipleGCE.Text());

  frame->GetExtensions()->Delete(frame->GetExtensions()->IndexOf(first));
  EXPECT_EQ(frame->GetGraphicControlExtension(), nullptr);  // even though another remains
  EXPECT_FALSE(frame->GetTransparent());
  EXPECT_EQ(frame->GetExtensions()->GetCount(), 1);
  frame->GetExtensions()->Delete(frame->GetExtensions()->IndexOf(second));
  EXPECT_EQ(frame->GetExtensions()->GetCount(), 0);
}

// A warning handler that aborts leaves no half-made extension behind.
TEST_F(GraphicControlTest, AnAbortingHandlerLeavesTheListAsItWas) {
  NewItem<TGIFGraphicControlExtension>(frame);
  // Throwing from the handler interrupts the second extension while it is being added, so the
  // count below must still be 1.
  image.OnWarning = [](TObject*, TGIFSeverity, const std::string& Message) { throw GIFException(Message); };
  EXPECT_THROW(NewItem<TGIFGraphicControlExtension>(frame), GIFException);
  EXPECT_EQ(frame->GetExtensions()->GetCount(), 1);
}

// An index below the color count is stored as it is. An index equal to the count adds one color
// and is kept, so 4 with four colors leaves five; anything higher is stored as 0. The local map
// decides whenever it has colors: 9 would fit the 16 global colors but not the 2 local ones. With
// no colors in either map there is nothing to check against, and 200 is kept.
TEST_F(GraphicControlTest, ChecksTheTransparentIndexAgainstTheActiveColorMap) {
  struct TCase {
    const char* name;
    int local_colors;
    int global_colors;
    uint8_t value;
    uint8_t stored;
    int colors_after;  // of the active map
    const char* warning;
  };
  const TCase cases[] = {
      {"inside the local map", 4, 0, 3, 3, 4, nullptr},
      {"one past the local map", 4, 0, 4, 4, 5, "Invalid color index - color map expanded"},
      {"further out", 4, 0, 5, 0, 4, "Invalid color index"},
      {"one past the global map", 0, 2, 2, 2, 3, "Invalid color index - color map expanded"},
      {"local map wins over the global one", 2, 16, 9, 0, 2, "Invalid color index"},
      {"full map", 256, 0, 255, 255, 256, nullptr},
      {"no color map at all", 0, 0, 200, 200, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both maps outlive the row, and leftover local colors would hide the global ones in the next.
    frame->GetColorMap()->Clear();
    image.GetColorMap()->Clear();
    AddColors(*frame->GetColorMap(), c.local_colors);
    AddColors(*image.GetColorMap(), c.global_colors);
    log.Records.clear();
    TGIFGraphicControlExtension gce(frame);
    gce.SetTransparentColorIndex(c.value);
    EXPECT_EQ(gce.GetTransparentColorIndex(), c.stored);
    // Fetched after the setter has run, so the count includes a color it may have added.
    TGIFColorMap* active = frame->GetActiveColorMap();
    ASSERT_EQ(active->GetCount(), c.colors_after);
    if (c.warning == nullptr) {
      EXPECT_TRUE(log.Records.empty());
      continue;
    }
    ASSERT_EQ(log.Records.size(), 1u);
    EXPECT_EQ(log.Records[0].sender, &gce);
    EXPECT_EQ(log.Records[0].severity, gsWarning);
    EXPECT_EQ(log.Records[0].message, c.warning);
    // A warning with the index kept means the map was expanded, so the new entry must hold the
    // default transparent color.
    if (c.stored == c.value) {
      EXPECT_EQ(active->GetColor(c.value), GIFDefaultTransparentColor);
    }
  }
}

// The index read from a file is not checked until the flag is set again.
TEST_F(GraphicControlTest, SettingTheFlagChecksTheIndexItHolds) {
  TGIFGraphicControlExtension* gce = Load({33, 249, 4, 0x00, 0, 0, 9, 0});
  AddColors(*frame->GetColorMap(), 4);
  EXPECT_EQ(gce->GetTransparentColorIndex(), 9);
  // Index 9 lies beyond the four colors and is not the next free entry, so setting the flag resets
  // it to 0. The single warning in the log shows that loading the same index raised none.
  gce->SetTransparent(true);
  EXPECT_TRUE(gce->GetTransparent());
  EXPECT_EQ(gce->GetTransparentColorIndex(), 0);
  EXPECT_EQ(log.Messages(), std::vector<std::string>{sBadColorIndex.Text()});
}

}  // namespace
}  // namespace gif
