// The picture box: what it paints, and when the message loop repaints it,
// an animated document included.
#include "platform/controls/image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/render/renderer.h"
#include "platform/canvas.h"
#include "platform/colors.h"
#include "platform/controls/application.h"
#include "platform/controls/form.h"
#include "platform/timer.h"
#include "support/gif_builder.h"

namespace host {
namespace {

// A graphic that animates the way an animated document does: each Draw
// paints the current color and arms a timer for Delay; when it fires, the
// next color is current and the graphic reports a change.
class TBlinker : public TGraphic {
 public:
  HOST_CLASS_NAME(TBlinker)
  TBlinker() {
    // The timer stays off until the first Draw, so a blinker that is not painted never advances.
    FTimer.SetEnabled(false);
    FTimer.OnTimer = [this](TObject*) {
      // Each tick fires once: the timer goes off here and only the next Draw arms it again. The
      // modulo wraps the last color to the first.
      FTimer.SetEnabled(false);
      Index = (Index + 1) % Colors.size();
      // This closes the cycle: the report makes a showing box ask for a repaint, and the loop's
      // Draw then arms the timer for the next color.
      Changed(this);
    };
  }
  // Copies the colors and the delay only. Index, DrawTimes and the timer stay the target's own, so
  // a fresh copy starts at its first color with no draws recorded. A null source or one of another
  // class goes to the base class.
  void Assign(TPersistent* Source) override {
    if (auto* blinker = dynamic_cast<TBlinker*>(Source)) {
      Colors = blinker->Colors;
      Delay = blinker->Delay;
    } else {
      TGraphic::Assign(Source);
    }
  }
  void Draw(TCanvas& ACanvas, const TRect& Rect) override {
    DrawTimes.push_back(timeGetTime());
    // Colors must hold at least one entry by now, since Index is used without a check.
    ACanvas.GetBrush()->SetColor(Colors[Index]);
    ACanvas.FillRect(Rect);
    // The delay counts from this painting and not from the previous tick, so a late repaint pushes
    // back the following color.
    FTimer.SetInterval(Delay);
    FTimer.SetEnabled(true);
  }
  bool GetEmpty() const override { return Colors.empty(); }
  int32_t GetWidth() const override { return 2; }
  int32_t GetHeight() const override { return 2; }
  // The size is fixed at 2 x 2, so requests to change it are ignored.
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) override {}

  std::vector<TColor> Colors;
  uint32_t Delay = 0;
  size_t Index = 0;
  // Clock time of each Draw, in milliseconds; the animation test compares it with the virtual
  // clock.
  std::vector<uint32_t> DrawTimes;

 private:
  // Its handler captures this, so the timer must not outlive the graphic; as a member it is
  // destroyed with it.
  TTimer FTimer;
};

// The descriptor is built on first use and returned by reference, so registering and unregistering
// name the same object.
const TGraphicClass& blinker_class() {
  static const TGraphicClass descriptor("TBlinker", [] { return std::make_unique<TBlinker>(); });
  return descriptor;
}

class PictureBox : public ::testing::Test {
 protected:
  // Each test registers the format anew and TearDown removes it, so no registration carries over
  // to the next. The form makes the box and the fixture never deletes it. The form's color marks
  // the pixels that no graphic covers.
  void SetUp() override {
    TPicture::RegisterFileFormat("blink", "Blinkers", blinker_class());
    form.SetColor(clBtnFace);
    box = form.CreateControl<TImage>("Box");
    box->SetBounds(10, 20, 5, 4);
  }
  void TearDown() override { TPicture::UnregisterGraphicClass(blinker_class()); }

  // The box's surface, row by row: 'F' the form's color, 'R' red, 'B' blue.
  std::vector<std::string> Surface() {
    std::vector<std::string> rows;
    // Coordinates are the box's own: (0, 0) is its top left, although the box sits at (10, 20) on
    // the form.
    TCanvas* canvas = box->GetCanvas();
    for (int32_t y = 0; y < box->GetHeight(); ++y) {
      std::string row;
      for (int32_t x = 0; x < box->GetWidth(); ++x) {
        const TColor c = canvas->GetPixels(x, y);
        // clBtnFace is a system color and must be resolved before it can equal a pixel. 'G' is
        // lime, and '?' makes an unexpected color visible in a failure's output.
        row += c == ColorToRGB(clBtnFace) ? 'F' : c == clRed ? 'R' : c == clBlue ? 'B' : c == clLime ? 'G' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }

  // Declared before the form, so it is constructed first and destroyed last: the form and the
  // graphics in its box live wholly under the virtual clock.
  TVirtualClock clock;
  TForm form{"Form"};
  TImage* box = nullptr;
};

TEST_F(PictureBox, PaintsTheGraphicAtItsTopLeftUnscaledAndClipped) {
  struct TCase {
    int32_t width, height;
    std::vector<std::string> surface;
  } cases[] = {
      {3, 2, {"RRRFF", "RRBFF", "FFFFF", "FFFFF"}},  // smaller: the form's color around it
      {7, 6, {"RRRRR", "RRRRR", "RRRRR", "RRRRR"}},  // larger: clipped, not shrunk
  };
  form.Show();
  for (const TCase& c : cases) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(c.width, c.height);
    bitmap.GetCanvas()->GetBrush()->SetColor(clRed);
    bitmap.GetCanvas()->FillRect(TRect{0, 0, c.width, c.height});
    // The blue pixel marks the last corner. At 3 x 2 it lands on (2, 1); at 7 x 6 it is at (6, 5),
    // outside the 5 x 4 box, where a shrunken picture would have brought it into view.
    bitmap.GetCanvas()->SetPixels(c.width - 1, c.height - 1, clBlue);
    box->GetPicture()->Assign(&bitmap);
    // Running for 0 ms handles the pending repaint without moving time on.
    clock.Run(0);
    EXPECT_EQ(Surface(), c.surface) << c.width << " x " << c.height;
  }
  // Emptying the picture must also erase the old pixels, so the whole box returns to the form's
  // color.
  box->GetPicture()->Assign(nullptr);
  clock.Run(0);
  EXPECT_EQ(Surface(), std::vector<std::string>(4, "FFFFF"));
}

TEST_F(PictureBox, RepaintsFromTheLoopWhenItsGraphicChangesAndOnlyWhileShowing) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(5, 4);
  bitmap.GetCanvas()->GetBrush()->SetColor(clRed);
  bitmap.GetCanvas()->FillRect(TRect{0, 0, 5, 4});
  // Assigning while the form is hidden queues no paint; showing the form does.
  box->GetPicture()->Assign(&bitmap);
  EXPECT_FALSE(Application().GetPaintPending());  // the form is hidden
  form.Show();
  EXPECT_TRUE(Application().GetPaintPending());
  Application().ProcessMessages();
  EXPECT_EQ(Surface()[0], "RRRRR");

  // A change of the graphic the box holds: painted by the loop, not at once.
  box->GetPicture()->GetBitmap()->GetCanvas()->SetPixels(0, 0, clBlue);
  EXPECT_EQ(Surface()[0], "RRRRR");
  Application().ProcessMessages();
  EXPECT_EQ(Surface()[0], "BRRRR");

  form.Close();
  box->GetPicture()->GetBitmap()->GetCanvas()->SetPixels(1, 0, clBlue);
  EXPECT_FALSE(Application().GetPaintPending());
}

TEST_F(PictureBox, AGraphicThatAnimatesOnATimerPlaysOnTheVirtualClock) {
  TBlinker blinker;
  blinker.Colors = {clRed, clBlue};
  blinker.Delay = 40;
  box->GetPicture()->Assign(&blinker);
  // The picture paints the graphic it holds, so the draw times are read from that one and not from
  // the local blinker.
  auto* held = dynamic_cast<TBlinker*>(box->GetPicture()->GetGraphic());
  ASSERT_NE(held, nullptr);
  const uint32_t start = clock.Now();
  form.Show();
  clock.Run(0);
  EXPECT_EQ(Surface()[0], "RRFFF");
  // At 39 ms the 40 ms delay has not run out; the next millisecond fires the timer and repaints.
  clock.Run(39);
  EXPECT_EQ(Surface()[0], "RRFFF");
  clock.Run(1);
  EXPECT_EQ(Surface()[0], "BBFFF");
  // Moves the clock from 40 to 140 ms after the start. Red is drawn at 80 and blue at 120; the
  // next change would come at 160, so there are four draws and blue stays.
  clock.Run(100);
  EXPECT_EQ(held->DrawTimes, (std::vector<uint32_t>{start, start + 40, start + 80, start + 120}));
  EXPECT_EQ(Surface()[0], "BBFFF");
}

TEST_F(PictureBox, AnAnimatedDocumentShowsItsFramesAtTheTimesItsRendererComputes) {
  // Three frames of 2 x 1, red, blue and green, shown 10, 20 and 5
  // hundredths of a second; without a loop extension the animation plays
  // once and halts on the last frame.
  host::TMemoryStream file = gif_test::TGIFBuilder()
                                 .Header()
                                 .Screen(2, 1, 0x81)
                                 .ColorTable({0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF})
                                 .GraphicControl(0x00, 10, 0)
                                 .Frame(2, 1, {0, 0})
                                 .GraphicControl(0x00, 20, 0)
                                 .Frame(2, 1, {1, 1})
                                 .GraphicControl(0x00, 5, 0)
                                 .Frame(2, 1, {2, 2})
                                 .Trailer()
                                 .Stream();
  gif::TGIFImage document;
  document.LoadFromStream(file);
  document.SetAnimate(true);
  box->GetPicture()->Assign(&document);
  auto* shown = dynamic_cast<gif::TGIFImage*>(box->GetPicture()->GetGraphic());
  ASSERT_NE(shown, nullptr);
  form.Show();
  clock.Run(0);
  auto* renderer = dynamic_cast<gif::TGIFRenderer*>(shown->GetRenderer());
  ASSERT_NE(renderer, nullptr);
  const struct {
    const char* row;
    int32_t delay;  // ms: 12 a hundredth at speed 100
  } steps[] = {{"RRFFF", 120}, {"BBFFF", 240}, {"GGFFF", 60}};
  for (const auto& step : steps) {
    EXPECT_EQ(Surface()[0], step.row);
    EXPECT_EQ(renderer->GetFrameDelay(), step.delay) << step.row;
    // One millisecond short of the delay the frame must still show; the last millisecond brings
    // the next one. Each step starts where the previous one ended, so red lasts until 120 ms and
    // blue until 360. After the last step green has no successor and stays.
    clock.Run(uint32_t(step.delay - 1));
    EXPECT_EQ(Surface()[0], step.row);
    clock.Run(1);
  }
  clock.Run(1000);
  EXPECT_EQ(Surface()[0], "GGFFF");
  // No timer is left, so the animation has really halted and is not redrawing its last frame.
  EXPECT_FALSE(Application().NextTimerDue().has_value());
  // The frames are one pixel high, so the second row keeps the form's color.
  EXPECT_EQ(Surface()[1], "FFFFF");
}

TEST_F(PictureBox, HandsTransparencyToGraphicsButNotToBitmaps) {
  TBlinker blinker;
  blinker.Colors = {clRed};
  box->GetPicture()->Assign(&blinker);
  box->SetTransparent(true);
  EXPECT_TRUE(box->GetPicture()->GetGraphic()->GetTransparent());
  // Assigning replaces the held graphic, so the box must apply its setting again and not only when
  // SetTransparent is called.
  box->GetPicture()->Assign(&blinker);  // a new graphic gets it too
  EXPECT_TRUE(box->GetPicture()->GetGraphic()->GetTransparent());
  box->SetTransparent(false);
  EXPECT_FALSE(box->GetPicture()->GetGraphic()->GetTransparent());

  box->SetTransparent(true);
  // The box is transparent here, yet the bitmap its picture hands out is not.
  EXPECT_FALSE(box->GetPicture()->GetBitmap()->GetTransparent());
}

TEST_F(PictureBox, ADestroyedBoxLeavesTheQueue) {
  // Held by pointer so that the form can be destroyed in mid-test while its box still waits to be
  // painted.
  auto other = std::make_unique<TForm>("Other");
  other->CreateControl<TImage>("Doomed")->SetBounds(0, 0, 2, 2);
  other->Show();
  EXPECT_TRUE(Application().GetPaintPending());
  other.reset();
  EXPECT_FALSE(Application().GetPaintPending());
  // With a stale entry in the queue, this would paint a box that no longer exists.
  Application().ProcessMessages();
}

}  // namespace
}  // namespace host
