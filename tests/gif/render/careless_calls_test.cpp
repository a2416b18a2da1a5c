// Calls a library user makes in good faith that pull frames or bitmaps from
// under their holders: changes to the frames while a renderer shows them, a
// renderer that outlives its document, sources that the destination's clear
// would free, and descriptor sizes without pixels. Each call either works
// (and the next paint shows the document as it now is) or throws a
// GIFException.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/item.h"
#include "gif/render/renderer.h"
#include "platform/canvas.h"
#include "platform/timer.h"
#include "support/frame_fixture.h"

namespace gif {

using namespace host;
namespace {

using namespace gif_test;

// Three 1 x 1 dots, red, green and blue, across a 3 x 1 screen, each shown
// for 100 ms and disposed to the background, animated; the document repaints
// its canvas whenever it reports a change, as a host picture does.
class TScene {
 public:
  TScene() : FCanvas(PatternCanvas(3, 1)) {
    image.SetWidth(3);
    image.SetHeight(1);
    int x = 0;
    for (TColor color : {kRed, kGreen, kBlue}) {
      TGIFFrame* frame = MakeFrame(image, 1, 1, {color}, {0});
      frame->SetLeft(x++);
      auto& gce = NewItem<TGIFGraphicControlExtension>(frame);
      gce.SetDisposal(dmBackground);
      gce.SetDelay(10);
    }
    image.SetAnimate(true);
    image.OnChange = [this](TObject*) { FDirty = true; };
  }
  ~TScene() { image.OnChange = nullptr; }
  TScene(const TScene&) = delete;
  TScene& operator=(const TScene&) = delete;

  TGIFFrame* Frame(int32_t Index) { return image.GetImages()->GetFrame(Index); }
  TCanvas& Canvas() { return *FCanvas->GetCanvas(); }
  static TRect Whole() { return TRect{0, 0, 3, 1}; }

  void Paint() { image.Draw(Canvas(), Whole()); }
  // The timers due in the next 150 ms, each followed by the paint its change
  // asks for.
  void Tick() {
    for (int i = 0; i < 15; ++i) {
      FDirty = false;
      FClock.Run(10);
      if (FDirty) Paint();
    }
  }
  std::vector<TColor> Shown() { return PixelColors(*FCanvas); }

  // What a fresh copy of the document shows at its first paint.
  std::vector<TColor> Fresh() {
    TGIFImage copy;
    copy.Assign(&image);
    std::unique_ptr<TBitmap> canvas = PatternCanvas(3, 1);
    copy.Draw(*canvas->GetCanvas(), Whole());
    copy.StopDraw();
    return PixelColors(*canvas);
  }

  TGIFImage image;

 private:
  TVirtualClock FClock;
  std::unique_ptr<TBitmap> FCanvas;
  bool FDirty = false;
};

// The document animates; Change edits it; the timers run and the next paint
// shows the document as a fresh copy would.
void expect_current_after(TScene& Scene, const std::function<void()>& Change) {
  Scene.Paint();
  Change();
  Scene.Tick();
  Scene.Paint();
  EXPECT_EQ(Scene.Shown(), Scene.Fresh());
}

// A renderer of the caller's, drawn once; Change edits the document; the
// renderer steps on and composes, and shows what a fresh one would.
void expect_renderer_current_after(TScene& Scene, const std::function<void()>& Change) {
  std::unique_ptr<TCustomGIFRenderer> renderer = Scene.image.CreateRenderer();
  renderer->Draw(Scene.Canvas(), TScene::Whole());
  renderer->StopAnimation();
  Change();
  renderer->NextFrame();
  renderer->Draw(Scene.Canvas(), TScene::Whole());
  renderer->StopAnimation();
  const std::vector<TColor> shown = Scene.Shown();
  std::unique_ptr<TCustomGIFRenderer> fresh = Scene.image.CreateRenderer();
  std::unique_ptr<TBitmap> canvas = PatternCanvas(3, 1);
  fresh->Draw(*canvas->GetCanvas(), TScene::Whole());
  fresh->StopAnimation();
  EXPECT_EQ(shown, PixelColors(*canvas));
}

struct TCarelessCall {
  const char* name;
  std::function<void(TScene&)> run;
};

const TCarelessCall kCarelessCalls[] = {
    {"DeleteTheShownFrameWhileAnimating",
     [](TScene& s) { expect_current_after(s, [&] { s.image.GetImages()->Delete(0); }); }},
    {"ClearAndRefillTheFramesWhileAnimating",
     [](TScene& s) {
       expect_current_after(s, [&] {
         s.image.GetImages()->Clear();
         MakeFrame(s.image, 1, 1, {kWhite}, {0});
         MakeFrame(s.image, 1, 1, {kRed}, {0})->SetLeft(1);
       });
     }},
    {"MoveTheShownFrameWhileAnimating",
     [](TScene& s) { expect_current_after(s, [&] { s.image.GetImages()->Move(0, 2); }); }},
    {"DropFramesWhileAnimating",
     [](TScene& s) {
       expect_current_after(
           s, [&] { s.image.GetImages()->DeleteWhere([&](const TGIFItem& Item) { return &Item == s.Frame(0); }); });
     }},
    {"MoveAFrameWhileAnimating", [](TScene& s) { expect_current_after(s, [&] { s.Frame(0)->SetLeft(2); }); }},
    {"ResizeAFrameWhileAnimating", [](TScene& s) { expect_current_after(s, [&] { s.Frame(0)->SetWidth(2); }); }},
    {"RecolorAFrameWhileAnimating",
     [](TScene& s) { expect_current_after(s, [&] { s.Frame(0)->GetColorMap()->SetColor(0, kWhite); }); }},
    {"DeleteFramesACallersRendererHolds",
     [](TScene& s) { expect_renderer_current_after(s, [&] { s.image.GetImages()->Delete(0); }); }},
    {"ClearAndRefillFramesACallersRendererHolds",
     [](TScene& s) {
       expect_renderer_current_after(s, [&] {
         s.image.GetImages()->Clear();
         MakeFrame(s.image, 1, 1, {kWhite}, {0});
         MakeFrame(s.image, 1, 1, {kRed}, {0})->SetLeft(1);
       });
     }},
    {"ReplaceThePixelsACallersRendererShows",
     [](TScene& s) { expect_renderer_current_after(s, [&] { s.Frame(1)->Assign(s.Frame(2)); }); }},
    {"ARendererOutlivesItsDocument",
     [](TScene& s) {
       auto image = std::make_unique<TGIFImage>();
       image->Assign(&s.image);
       std::unique_ptr<TCustomGIFRenderer> renderer = image->CreateRenderer();
       renderer->Draw(s.Canvas(), TScene::Whole());
       image.reset();
       EXPECT_THROW(renderer->Draw(s.Canvas(), TScene::Whole()), GIFException);
       EXPECT_THROW(renderer->NextFrame(), GIFException);
     }},
    {"AssignTheDocumentItsOwnBitmap",
     [](TScene& s) {
       s.image.Assign(s.image.GetBitmap());
       ASSERT_EQ(s.image.GetImages()->GetCount(), 1);
       EXPECT_EQ(s.Frame(0)->GetWidth(), 3);
     }},
    {"AssignTheDocumentOneOfItsFrames",
     [](TScene& s) {
       s.image.Assign(s.Frame(1));
       ASSERT_EQ(s.image.GetImages()->GetCount(), 1);
       EXPECT_EQ(s.Frame(0)->GetColorMap()->GetColor(0), kGreen);
       EXPECT_EQ(s.Frame(0)->GetLeft(), 1);
     }},
    {"AssignTheDocumentTheBitmapOfOneOfItsFrames",
     [](TScene& s) {
       s.image.Assign(s.Frame(1)->GetBitmap());
       ASSERT_EQ(s.image.GetImages()->GetCount(), 1);
       EXPECT_EQ(s.Frame(0)->GetColorMap()->GetColor(s.Frame(0)->GetScanline(0)[0]), kGreen);
     }},
    {"AssignAFrameItsOwnBitmap",
     [](TScene& s) {
       s.Frame(1)->Assign(s.Frame(1)->GetBitmap());
       EXPECT_EQ(s.Frame(1)->GetColorMap()->GetColor(s.Frame(1)->GetScanline(0)[0]), kGreen);
     }},
    {"AssignAFrameTheDocumentsBitmap",
     [](TScene& s) {
       s.Frame(2)->Assign(s.image.GetBitmap());
       EXPECT_EQ(s.Frame(2)->GetWidth(), 3);
       EXPECT_EQ(s.Frame(2)->GetDataSize(), 3);
     }},
    {"AddTheDocumentsBitmapToIt",
     [](TScene& s) {
       s.image.Add(s.image.GetBitmap());
       EXPECT_EQ(s.image.GetImages()->GetCount(), 4);
     }},
    {"WidenAFrameThroughItsDescriptorThenDraw",
     [](TScene& s) {
       TImageDescriptor descriptor = s.Frame(0)->GetImageDescriptor();
       descriptor.Width = 3;
       descriptor.Height = 40;
       s.Frame(0)->SetImageDescriptor(descriptor);
       EXPECT_EQ(s.Frame(0)->GetDataSize(), 120);
       std::unique_ptr<TBitmap> canvas = PatternCanvas(3, 40);
       s.Frame(0)->Draw(*canvas->GetCanvas(), TRect{0, 0, 3, 40}, false, false);
       EXPECT_EQ(s.Frame(0)->GetBitmap()->GetWidth(), 3);
     }},
    {"GiveAFrameToAnotherDocument",
     [](TScene& s) {
       auto donor = std::make_unique<TGIFImage>();
       TGIFFrame* frame = MakeFrame(*donor, 1, 1, {kWhite}, {0});
       EXPECT_THROW(s.image.GetImages()->Add(frame), GIFException);
       donor.reset();
       EXPECT_EQ(s.image.GetImages()->GetCount(), 3);
       s.Paint();
     }},
};

class CarelessCalls : public ::testing::TestWithParam<TCarelessCall> {};

TEST_P(CarelessCalls, WorkOrThrow) {
  TScene scene;
  GetParam().run(scene);
}

INSTANTIATE_TEST_SUITE_P(Table, CarelessCalls, ::testing::ValuesIn(kCarelessCalls),
                         [](const ::testing::TestParamInfo<TCarelessCall>& Info) { return Info.param.name; });

}  // namespace
}  // namespace gif
