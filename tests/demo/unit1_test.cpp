// The demonstration program's form, headless on the virtual clock: the
// handlers of every button against the data file LOGO.GIF, which the build
// puts beside this test as it does beside the program.
#include "demo/unit1.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/render/renderer.h"
#include "platform/controls/application.h"
#include "platform/timer.h"
#include "support/box_pictures.h"
#include "support/temp_folder.h"

namespace {

using gif::TGIFImage;
using gif_test::BitmapPixels;
using gif_test::ComposedFrames;
using gif_test::Drawn;
using gif_test::InBox;
using gif_test::TPixels;
using host::Application;
using host::clBtnFace;

class DemoForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(DataFile("LOGO.GIF"))) << "LOGO.GIF is missing beside the test";
    // Button8 writes into the current directory.
    std::filesystem::current_path(folder.Path());
    shown = Application().GetShownMessages().size();
    reference.LoadFromFile(DataFile("LOGO.GIF"));
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->DoCreate();
    form->Show();
    clock.Run(0);
  }
  void TearDown() override {
    form->DoDestroy();
    form.reset();
    Form1 = nullptr;
    std::filesystem::current_path(home);
  }

  // The pixels of a picture box as its last repaint left them.
  static TPixels Shown(host::TImage& Box) { return BitmapPixels(*Box.GetSurface()); }
  // What a box shows of a bitmap of frame Index of the data file.
  TPixels FrameInBox(int32_t Index, host::TImage& Box) {
    return InBox(BitmapPixels(*reference.GetImages()->GetFrame(Index)->GetBitmap()), Box.GetWidth(), Box.GetHeight(),
                 clBtnFace);
  }
  // What a box shows of the data file drawn still: its first frame.
  TPixels StillInBox(host::TImage& Box) {
    return InBox(Drawn(reference, clBtnFace), Box.GetWidth(), Box.GetHeight(), clBtnFace);
  }
  std::vector<std::string> NewMessages() const {
    const auto& all = Application().GetShownMessages();
    return std::vector<std::string>(all.begin() + ptrdiff_t(shown), all.end());
  }
  TGIFImage* DocumentIn(host::TImage& Box) { return dynamic_cast<TGIFImage*>(Box.GetPicture()->GetGraphic()); }

  const std::filesystem::path home = std::filesystem::current_path();
  gif_test::TTempFolder folder;
  host::TVirtualClock clock;
  TGIFImage reference;  // the data file, loaded by the test itself
  std::unique_ptr<TForm1> form;
  size_t shown = 0;
};

TEST_F(DemoForm, StartsWithTheFrameCountAsCaptionAndTheThirdFrameStillInImage1) {
  EXPECT_TRUE(NewMessages().empty());
  EXPECT_EQ(form->GetCaption(), std::to_string(reference.GetImages()->GetCount()));
  EXPECT_EQ(form->GetClientWidth(), 643);
  EXPECT_EQ(form->GetClientHeight(), 321);
  EXPECT_EQ(form->GetFont()->GetName(), "Tahoma");
  ASSERT_NE(dynamic_cast<host::TBitmap*>(form->Image1->GetPicture()->GetGraphic()), nullptr);
  EXPECT_EQ(Shown(*form->Image1), FrameInBox(2, *form->Image1));
  EXPECT_EQ(form->Image2->GetPicture()->GetGraphic(), nullptr);
  EXPECT_EQ(form->Edit2->GetText(), "0");
}

TEST_F(DemoForm, FramesShowAsBitmapsInImage2AndSaveAsBitmapFiles) {
  form->Edit2->SetText("1");
  form->Button6->Click();  // LoadFrame
  clock.Run(0);
  EXPECT_EQ(Shown(*form->Image2), FrameInBox(1, *form->Image2));
  form->Button7->Click();  // loadGif: the first frame
  clock.Run(0);
  EXPECT_EQ(Shown(*form->Image2), FrameInBox(0, *form->Image2));

  form->Edit2->SetText("0");
  form->Button8->Click();
  host::TBitmap saved;
  saved.LoadFromFile("test0.bmp");
  EXPECT_EQ(saved.GetWidth(), reference.GetImages()->GetFrame(0)->GetWidth());
  EXPECT_EQ(saved.GetHeight(), reference.GetImages()->GetFrame(0)->GetHeight());
}

TEST_F(DemoForm, ErrorsReachTheErrorDisplayAndTheFormKeepsWorking) {
  const struct {
    const char* edit2;
    host::TButton* TForm1::*button;
    const char* message;
  } cases[] = {
      {"one", &TForm1::Button6, "'one' is not a valid integer value"},
      {"1.5", &TForm1::Button8, "'1.5' is not a valid integer value"},
      {"99", &TForm1::Button6, "List index out of bounds (99)"},
      {"0", &TForm1::Button3, "Invalid class typecast"},  // Image1 holds a bitmap, not a document
  };
  for (const auto& c : cases) {
    form->Edit2->SetText(c.edit2);
    Application().Dispatch([&] { (form.get()->*c.button)->Click(); });
  }
  std::vector<std::string> expected;
  for (const auto& c : cases) expected.push_back(c.message);
  EXPECT_EQ(NewMessages(), expected);
  EXPECT_FALSE(std::filesystem::exists("test1.5.bmp"));
  EXPECT_EQ(form->Image2->GetPicture()->GetGraphic(), nullptr);

  form->Edit2->SetText("2");
  form->Button6->Click();
  clock.Run(0);
  EXPECT_EQ(Shown(*form->Image2), FrameInBox(2, *form->Image2));
}

TEST_F(DemoForm, TheThreeLoadsAnimateImage1FrameByFrameAtFiveTimesTheSpeed) {
  const std::vector<TPixels> frames = ComposedFrames(reference, clBtnFace);
  ASSERT_EQ(frames.size(), 10u);
  for (host::TButton* load : {form->Button1, form->Button2, form->btn1}) {
    load->Click();
    clock.Run(0);
    TGIFImage* copy = DocumentIn(*form->Image1);
    ASSERT_NE(copy, nullptr) << load->GetCaption();
    EXPECT_TRUE(copy->GetAnimate());
    EXPECT_EQ(copy->GetAnimationSpeed(), 500);
    EXPECT_TRUE(form->Image1->GetTransparent());
    auto* renderer = dynamic_cast<gif::TGIFRenderer*>(copy->GetRenderer());
    ASSERT_NE(renderer, nullptr);
    // A pass and the first frame of the next, each frame shown from the
    // moment the one before has had its time: 8 hundredths (the last
    // frame 40) of 12 ms each, at five times the speed.
    for (size_t k = 0; k <= frames.size(); ++k) {
      const size_t frame = k % frames.size();
      EXPECT_EQ(Shown(*form->Image1), InBox(frames[frame], 145, 88, clBtnFace)) << load->GetCaption() << " " << k;
      const int32_t delay = renderer->GetFrameDelay();
      EXPECT_EQ(delay, frame == 9 ? 96 : 19);
      clock.Run(uint32_t(delay - 1));
      EXPECT_EQ(Shown(*form->Image1), InBox(frames[frame], 145, 88, clBtnFace));
      clock.Run(1);
    }
  }
  EXPECT_TRUE(NewMessages().empty());
}

TEST_F(DemoForm, StartAnimatesACopyOfGInImage2AndStopLeavesItOnTheFirstFrame) {
  const std::vector<TPixels> frames = ComposedFrames(reference, clBtnFace);
  form->Button4->Click();
  clock.Run(0);
  TGIFImage* copy = DocumentIn(*form->Image2);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->GetAnimate());
  // A copy takes no animation speed: G's 300 stays G's, and the copy plays
  // at the nominal speed.
  EXPECT_EQ(copy->GetAnimationSpeed(), 100);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(Shown(*form->Image2), InBox(frames[k], 145, 73, clBtnFace)) << k;
    clock.Run(96);
  }
  form->Button5->Click();
  clock.Run(1000);
  EXPECT_EQ(DocumentIn(*form->Image2), copy);
  EXPECT_FALSE(copy->GetAnimate());
  EXPECT_EQ(Shown(*form->Image2), StillInBox(*form->Image2));
}

TEST_F(DemoForm, Button3KeepsARunningAnimationsSpeedAndResumesItAtTheNextPaint) {
  const std::vector<TPixels> frames = ComposedFrames(reference, clBtnFace);
  form->Button1->Click();
  clock.Run(19);
  EXPECT_EQ(Shown(*form->Image1), InBox(frames[1], 145, 88, clBtnFace));
  // The speed reaches only a new renderer; the running one stops its timer
  // and arms it again when it is next drawn.
  form->Button3->Click();
  EXPECT_EQ(DocumentIn(*form->Image1)->GetAnimationSpeed(), 100);
  clock.Run(1000);
  EXPECT_EQ(Shown(*form->Image1), InBox(frames[1], 145, 88, clBtnFace));
  form->Image1->Invalidate();
  clock.Run(0);
  clock.Run(19);
  EXPECT_EQ(Shown(*form->Image1), InBox(frames[2], 145, 88, clBtnFace));
  EXPECT_TRUE(NewMessages().empty());
}

TEST_F(DemoForm, StopWithNothingInImage2ShowsTheFirstFrameStill) {
  form->Button5->Click();
  clock.Run(0);
  TGIFImage* copy = DocumentIn(*form->Image2);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->GetAnimate());
  EXPECT_EQ(Shown(*form->Image2), StillInBox(*form->Image2));

  // Stop when Image2 holds a bitmap: it takes G's still bitmap.
  form->Button7->Click();
  form->Button5->Click();
  clock.Run(0);
  ASSERT_NE(dynamic_cast<host::TBitmap*>(form->Image2->GetPicture()->GetGraphic()), nullptr);
  EXPECT_EQ(Shown(*form->Image2), StillInBox(*form->Image2));
}

TEST_F(DemoForm, TheTwoSpellingsOfTheDataFileFindTheOneFile) {
  EXPECT_EQ(DataFile("logo.gif"), DataFile("LOGO.GIF"));
  EXPECT_EQ(std::filesystem::path(DataFile("logo.gif")).filename(), "LOGO.GIF");
  EXPECT_EQ(std::filesystem::path(DataFile("missing.gif")).filename(), "missing.gif");
  const std::string exe = Application().GetExeName();
  EXPECT_EQ(std::filesystem::path(DataFile("LOGO.GIF")).parent_path(), std::filesystem::path(exe).parent_path());
}

}  // namespace
