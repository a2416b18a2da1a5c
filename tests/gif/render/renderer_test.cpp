// The renderer on the host layer's virtual clock: frame delays and speed,
// loop counts, halting, every disposal method, the saved buffers, passes that
// look like the first, restarts, and the animated document's switches.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/item.h"
#include "gif/format/settings.h"
#include "gif/render/renderer.h"
#include "platform/canvas.h"
#include "platform/controls/application.h"
#include "platform/gdi.h"
#include "platform/scope_exit.h"
#include "platform/timer.h"
#include "support/frame_fixture.h"
#include "support/render_probe.h"

namespace gif {

using namespace host;
namespace {

using namespace gif_test;

constexpr TColor kUnder = 0xFFFFFFFF;  // the canvas's own pixel

// A 1 x 1 frame of Color at (X, 0) with a graphic control of Disposal and
// Delay; the frame's second color, white, is transparent when Transparent.
TGIFFrame* add_dot(TGIFImage& Image, int X, TColor Color, TDisposalMethod Disposal, uint16_t Delay = 10,
                   bool Transparent = false) {
  TGIFFrame* frame = MakeFrame(Image, 1, 1, {Color, kWhite}, {uint8_t(Transparent ? 1 : 0)});
  frame->SetLeft(X);
  auto* gce = &NewItem<TGIFGraphicControlExtension>(frame);
  gce->SetDisposal(Disposal);
  gce->SetDelay(Delay);
  if (Transparent) {
    gce->SetTransparentColorIndex(1);
    gce->SetTransparent(true);
  }
  return frame;
}

// A document of the given logical screen, animated.
struct TAnimation {
  TGIFImage image;
  TAnimation(int Width, int Height) {
    image.SetWidth(Width);
    image.SetHeight(Height);
    image.SetAnimate(true);
  }
  void SetLoops(uint16_t Loops) { NewItem<TGIFAppExtNSLoop>(image.GetImages()->GetFrame(0)).SetLoops(Loops); }
  TGIFRenderer& Renderer() { return *dynamic_cast<TGIFRenderer*>(image.GetRenderer()); }
};

// Paints a document onto a patterned canvas whenever it reports a change,
// as a host picture does, while the virtual clock runs its timers. Records
// what each paint showed and when.
class TPlayer {
 public:
  TPlayer(TGIFImage& Image, int Width, int Height) : FImage(Image), FCanvas(PatternCanvas(Width, Height)) {
    FImage.OnChange = [this](TObject*) { FDirty = true; };
  }
  ~TPlayer() { FImage.OnChange = nullptr; }
  TPlayer(const TPlayer&) = delete;
  TPlayer& operator=(const TPlayer&) = delete;

  void Paint() {
    FImage.Draw(*FCanvas->GetCanvas(), TRect{0, 0, FCanvas->GetWidth(), FCanvas->GetHeight()});
    FShown.push_back(PixelColors(*FCanvas));
    FTimes.push_back(FClock.Now());
  }
  // The first paint, then every timer due up to Until milliseconds, each
  // followed by the paint its change asks for.
  void Run(uint32_t Until) {
    Paint();
    for (std::optional<uint32_t> next = Application().NextTimerDue(); next && FClock.Now() + *next <= Until;
         next = Application().NextTimerDue()) {
      FClock.Advance(*next);
      FDirty = false;
      Application().ProcessMessages();
      if (FDirty) Paint();
    }
  }
  // The colors of the canvas with kUnder for its own pixels.
  std::vector<TColor> Canvas(std::vector<TColor> Colors) const {
    for (size_t i = 0; i < Colors.size(); ++i)
      if (Colors[i] == kUnder)
        Colors[i] = PatternColor(int32_t(i % size_t(FCanvas->GetWidth())), int32_t(i / size_t(FCanvas->GetWidth())));
    return Colors;
  }
  TBitmap& Bitmap() { return *FCanvas; }

  TVirtualClock FClock;
  std::vector<std::vector<TColor>> FShown;
  std::vector<uint32_t> FTimes;

 private:
  TGIFImage& FImage;
  std::unique_ptr<TBitmap> FCanvas;
  bool FDirty = false;
};

// Two frames of 120 ms on a 2 x 1 screen: a red dot, then a green one.
struct TRedThenGreen : TAnimation {
  TRedThenGreen() : TAnimation(2, 1) {
    add_dot(image, 0, kRed, dmNone);
    add_dot(image, 1, kGreen, dmNone);
  }
};

TEST(RendererDelay, FromTheGraphicControlTheModuleSettingsAndTheSpeed) {
  struct TCase {
    const char* name;
    bool control;
    uint16_t delay;
    int32_t speed;
    uint32_t expected;
  };
  const TCase cases[] = {
      {"10 cs", true, 10, 100, 120},
      {"0 takes the default", true, 0, 100, 120},
      {"1 is raised", true, 1, 100, 36},
      {"5000 is cut", true, 5000, 100, 12000},
      {"no graphic control", false, 0, 100, 120},
      {"speed 500", true, 10, 500, 24},
      {"speed 0 is the slowest", true, 10, 0, 12000},
  };
  for (const TCase& c : cases) {
    TAnimation a(2, 1);
    if (c.control) {
      add_dot(a.image, 0, kRed, dmNone, c.delay);
    } else {
      MakeFrame(a.image, 1, 1, {kRed}, {0});
    }
    add_dot(a.image, 1, kGreen, dmNone);
    a.image.SetAnimationSpeed(c.speed);
    TPlayer player(a.image, 2, 1);
    player.Paint();
    EXPECT_EQ(a.Renderer().GetFrameDelay(), int32_t(c.expected)) << c.name;
    EXPECT_EQ(Application().NextTimerDue(), c.expected) << c.name;
  }
}

TEST(RendererDelay, TheTimeSpentDrawingIsDeducted) {
  TRedThenGreen a;
  TPlayer player(a.image, 2, 1);
  // Rendering the first frame's bitmap takes 50 ms on the virtual clock.
  a.image.OnProgress = [&](TObject*, TProgressStage Stage, uint8_t, bool, const TRect&, const std::string&) {
    if (Stage == psStarting) player.FClock.Advance(50);
  };
  player.Paint();
  EXPECT_EQ(Application().NextTimerDue(), 70u);
}

TEST(RendererLoops, FromTheLoopExtensionOnePassWithoutAndEndlessForZero) {
  struct TCase {
    const char* name;
    std::optional<uint16_t> loops;
    size_t frames_shown;  // paints before the animation ends, the halting one included
  };
  const TCase cases[] = {{"no loop extension", std::nullopt, 3}, {"3 passes", 3, 7}, {"1 pass", 1, 3}};
  for (const TCase& c : cases) {
    TRedThenGreen a;
    if (c.loops) a.SetLoops(*c.loops);
    TPlayer player(a.image, 2, 1);
    player.Run(100000);
    ASSERT_EQ(player.FShown.size(), c.frames_shown) << c.name;
    // Halted on the last frame: still animating, no timer armed.
    EXPECT_EQ(player.FShown.back(), player.Canvas({kRed, kGreen})) << c.name;
    EXPECT_TRUE(a.Renderer().GetAnimating()) << c.name;
    EXPECT_FALSE(Application().NextTimerDue()) << c.name;
    for (size_t i = 1; i + 1 < player.FTimes.size(); ++i) EXPECT_EQ(player.FTimes[i], 120u * i) << c.name;
  }
  TRedThenGreen endless;
  endless.SetLoops(0);
  TPlayer player(endless.image, 2, 1);
  player.Run(120 * 50);
  EXPECT_EQ(player.FShown.size(), 51u);
  EXPECT_EQ(endless.Renderer().GetLoopCount(), 25);
  EXPECT_TRUE(Application().NextTimerDue());
}

TEST(RendererLoops, HaltsOnTheLastFrameThatIsNotEmptyAsItWasComposed) {
  TAnimation a(2, 1);
  add_dot(a.image, 0, kRed, dmNone);
  // Over the red dot, transparent there; disposed to the background.
  TGIFFrame* second = MakeFrame(a.image, 2, 1, {kGreen, kWhite}, {1, 0});
  auto* gce = &NewItem<TGIFGraphicControlExtension>(second);
  gce->SetDisposal(dmBackground);
  gce->SetTransparentColorIndex(1);
  gce->SetTransparent(true);
  NewItem<TGIFFrame>(&a.image);  // empty
  TPlayer player(a.image, 2, 1);
  player.Run(100000);
  ASSERT_EQ(player.FShown.size(), 3u);
  EXPECT_EQ(player.FShown[1], player.Canvas({kRed, kGreen}));
  EXPECT_EQ(player.FShown[2], player.FShown[1]);
  EXPECT_EQ(a.Renderer().GetFrameIndex(), 1);
}

TEST(RendererLoops, ADocumentOfEmptyFramesEndsAfterOnePass) {
  TAnimation a(2, 1);
  NewItem<TGIFFrame>(&a.image);
  NewItem<TGIFFrame>(&a.image);
  a.SetLoops(0);
  TPlayer player(a.image, 2, 1);
  player.Run(100000);
  // Nothing but the buffer's first fill is ever shown.
  const TColor back = a.image.EffectiveBackgroundColor();
  for (const std::vector<TColor>& shown : player.FShown) EXPECT_EQ(shown, (std::vector<TColor>{back, back}));
  EXPECT_LE(player.FShown.size(), 2u);
  EXPECT_FALSE(Application().NextTimerDue());
}

TEST(RendererDisposal, EachMethodUndoesThePreviousFrameBeforeTheNext) {
  struct TCase {
    const char* name;
    TDisposalMethod first;  // of a red dot at x 0, then a green one at x 1
    bool opaque_document;
    std::vector<TColor> second;
  };
  const TColor back = RGB(9, 9, 9);
  const TCase cases[] = {
      {"dmNone keeps it", dmNone, false, {kRed, kGreen}},
      {"dmNoDisposal keeps it", dmNoDisposal, false, {kRed, kGreen}},
      {"code 5 is dmNone", TDisposalMethod(5), false, {kRed, kGreen}},
      {"dmBackground restores the canvas under a transparent document", dmBackground, false, {kUnder, kGreen}},
      {"dmBackground fills with the background color", dmBackground, true, {back, kGreen}},
      {"dmPrevious restores what was before it", dmPrevious, false, {kUnder, kGreen}},
  };
  for (const TCase& c : cases) {
    TAnimation a(2, 1);
    add_dot(a.image, 0, kRed, c.first);
    add_dot(a.image, 1, kGreen, dmNone, 10, true);
    // The green frame's transparent index makes the document transparent;
    // its pixel is opaque.
    a.image.GetImages()->GetFrame(1)->GetScanline(0)[0] = 0;
    if (c.opaque_document) {
      a.image.SetTransparent(false);
      a.image.FDrawBackgroundColor = back;
    }
    TPlayer player(a.image, 2, 1);
    player.Run(130);
    ASSERT_EQ(player.FShown.size(), 2u) << c.name;
    EXPECT_EQ(player.FShown[1], player.Canvas(c.second)) << c.name;
  }
}

TEST(RendererDisposal, ARunOfPreviousFramesSharesOneSavedCopy) {
  TAnimation a(4, 1);
  MakeFrame(a.image, 4, 1, {kRed}, {0, 0, 0, 0});
  add_dot(a.image, 1, kGreen, dmPrevious);
  add_dot(a.image, 2, kBlue, dmPrevious);
  add_dot(a.image, 3, kWhite, dmNone);
  TPlayer player(a.image, 4, 1);
  player.Run(400);
  ASSERT_EQ(player.FShown.size(), 4u);
  EXPECT_EQ(player.FShown[1], player.Canvas({kRed, kGreen, kRed, kRed}));
  EXPECT_EQ(player.FShown[2], player.Canvas({kRed, kRed, kBlue, kRed}));
  EXPECT_EQ(player.FShown[3], player.Canvas({kRed, kRed, kRed, kWhite}));
  EXPECT_NE(a.Renderer().GetPreviousBuffer(), nullptr);
}

// A (red, cleared to the background), then B (green, elsewhere, disposed to
// the previous picture), then C (blue, beside both): restoring after B
// brings back the picture from before B was drawn, in which A's area was
// already cleared, so C shows over the canvas where A was.
TEST(RendererDisposal, APreviousFrameAfterAClearRestoresTheClearedPicture) {
  TAnimation a(3, 1);
  add_dot(a.image, 0, kRed, dmBackground);
  add_dot(a.image, 1, kGreen, dmPrevious);
  add_dot(a.image, 2, kBlue, dmNone, 10, true);
  a.image.GetImages()->GetFrame(2)->GetScanline(0)[0] = 0;
  TPlayer player(a.image, 3, 1);
  player.Run(250);
  ASSERT_EQ(player.FShown.size(), 3u);
  EXPECT_EQ(player.FShown[1], player.Canvas({kUnder, kGreen, kUnder}));
  EXPECT_EQ(player.FShown[2], player.Canvas({kUnder, kUnder, kBlue}));
}

TEST(RendererDisposal, SavedBuffersExistOnlyWhenADisposalNeedsThem) {
  const TScopeExit restore([saved = GIFClearOnLoop] { GIFClearOnLoop = saved; });
  GIFClearOnLoop = false;
  {
    TRedThenGreen a;
    TPlayer player(a.image, 2, 1);
    player.Paint();
    EXPECT_EQ(a.Renderer().GetBackgroundBuffer(), nullptr);
    EXPECT_EQ(a.Renderer().GetPreviousBuffer(), nullptr);
  }
  for (bool transparent : {true, false}) {
    // The background is kept only as a snapshot of the canvas under a
    // transparent document; an opaque one is filled with its color.
    TAnimation a(2, 1);
    add_dot(a.image, 0, kRed, dmBackground);
    add_dot(a.image, 1, kGreen, dmNone, 10, transparent);
    TPlayer player(a.image, 2, 1);
    player.Paint();
    EXPECT_EQ(a.Renderer().GetBackgroundBuffer() != nullptr, transparent);
    EXPECT_EQ(a.Renderer().GetPreviousBuffer(), nullptr);
  }
}

TEST(RendererDisposal, TheAreaClearedIsTheScaledFrame) {
  TAnimation a(2, 1);
  add_dot(a.image, 0, kRed, dmBackground);
  add_dot(a.image, 1, kGreen, dmNone, 10, true);
  TPlayer player(a.image, 4, 2);
  player.Run(130);
  ASSERT_EQ(player.FShown.size(), 2u);
  EXPECT_EQ(player.FShown[0], player.Canvas({kRed, kRed, kUnder, kUnder, kRed, kRed, kUnder, kUnder}));
  EXPECT_EQ(player.FShown[1], player.Canvas({kUnder, kUnder, kUnder, kUnder, kUnder, kUnder, kUnder, kUnder}));
}

// Red, green and blue dots at x 0, 1 and 2, the last one disposed to the
// previous state, in a transparent document over the canvas: every pass
// must look like the first. (Clearing only the last frame's area at the end
// of a pass would leave the green dot in the second pass's first frame.)
// The copy saved for the blue dot is dropped at each new pass, which starts
// from nothing saved, and made again for the next blue dot.
TEST(RendererPasses, EveryPassLooksLikeTheFirst) {
  for (bool clear_on_loop : {true, false}) {
    const TScopeExit restore([saved = GIFClearOnLoop] { GIFClearOnLoop = saved; });
    GIFClearOnLoop = clear_on_loop;
    TAnimation a(3, 1);
    add_dot(a.image, 0, kRed, dmNone);
    add_dot(a.image, 1, kGreen, dmNone, 10, true);
    a.image.GetImages()->GetFrame(1)->GetScanline(0)[0] = 0;
    add_dot(a.image, 2, kBlue, dmPrevious);
    a.SetLoops(0);
    TPlayer player(a.image, 3, 1);
    player.Run(120 * 9);
    ASSERT_EQ(player.FShown.size(), 10u);
    EXPECT_EQ(player.FShown[0], player.Canvas({kRed, kUnder, kUnder}));
    EXPECT_EQ(player.FShown[2], player.Canvas({kRed, kGreen, kBlue}));
    // The last paint is the first frame of the fourth pass.
    EXPECT_EQ(a.Renderer().GetPreviousBuffer() == nullptr, clear_on_loop);
    if (clear_on_loop) {
      for (size_t i = 3; i < 10; ++i) EXPECT_EQ(player.FShown[i], player.FShown[i % 3]) << "paint " << i;
    } else {
      // Without clearing, the second pass starts over what the first left.
      EXPECT_EQ(player.FShown[3], player.Canvas({kRed, kGreen, kUnder}));
    }
  }
}

TEST(RendererRestart, AnotherCanvasOrRectangleStartsAgainAtTheFirstFrame) {
  // Transparent, so that the canvas shows beside the red dot.
  TAnimation a(2, 1);
  add_dot(a.image, 0, kRed, dmNone);
  add_dot(a.image, 1, kGreen, dmNone, 10, true);
  TPlayer player(a.image, 2, 1);
  player.Run(130);
  EXPECT_EQ(a.Renderer().GetFrameIndex(), 1);
  auto other = PatternCanvas(2, 1);
  other->GetCanvas()->SetPixels(1, 0, kBlue);
  a.image.Draw(*other->GetCanvas(), TRect{0, 0, 2, 1});
  EXPECT_EQ(a.Renderer().GetFrameIndex(), 0);
  EXPECT_EQ(PixelColors(*other), (std::vector<TColor>{kRed, kBlue}));
  a.image.Draw(*other->GetCanvas(), TRect{0, 0, 1, 1});
  EXPECT_EQ(a.Renderer().GetFrameIndex(), 0);
  EXPECT_EQ(Application().NextTimerDue(), 120u);
}

TEST(AnimatedDocument, SettingsThatChangeWhatItShowsFreeTheRenderer) {
  const auto with_renderer = [](auto&& Change) {
    TRedThenGreen a;
    TPlayer player(a.image, 2, 1);
    player.Paint();
    EXPECT_NE(a.image.GetRenderer(), nullptr);
    Change(a.image);
    return a.image.GetRenderer() == nullptr && !Application().NextTimerDue();
  };
  EXPECT_TRUE(with_renderer([](TGIFImage& Image) { Image.SetAnimate(false); }));
  EXPECT_TRUE(with_renderer([](TGIFImage& Image) { Image.SetTransparent(false); }));
  EXPECT_TRUE(with_renderer([](TGIFImage& Image) { Image.SetPalette(MakePalette({kBlue})); }));
  EXPECT_TRUE(with_renderer([](TGIFImage& Image) { Image.SetWidth(5); }));
  EXPECT_TRUE(with_renderer([](TGIFImage& Image) { Image.SetHeight(5); }));
  EXPECT_TRUE(with_renderer([](TGIFImage& Image) { Image.Add(Image.GetImages()->GetFrame(0)); }));
  EXPECT_TRUE(with_renderer([](TGIFImage& Image) { Image.NewImage(); }));
  EXPECT_TRUE(with_renderer([](TGIFImage& Image) { Image.FreeBitmap(); }));
}

TEST(AnimatedDocument, SuspendingPausesTheTimerAndResumingArmsItAtTheNextPaint) {
  TRedThenGreen a;
  TPlayer player(a.image, 2, 1);
  player.Paint();
  a.image.SuspendDraw();
  a.image.SuspendDraw();
  EXPECT_FALSE(Application().NextTimerDue());
  a.image.ResumeDraw();
  EXPECT_FALSE(a.Renderer().GetAnimating());
  a.image.ResumeDraw();
  EXPECT_TRUE(a.Renderer().GetAnimating());
  player.Paint();
  EXPECT_EQ(Application().NextTimerDue(), 120u);
  // A new speed reaches only a new renderer.
  a.image.SetAnimationSpeed(200);
  EXPECT_EQ(a.Renderer().GetSpeed(), 100);
  EXPECT_EQ(Application().NextTimerDue(), std::nullopt);
  player.Paint();
  EXPECT_EQ(Application().NextTimerDue(), 120u);
  a.image.StopDraw();
  player.Paint();
  EXPECT_EQ(a.Renderer().GetSpeed(), 200);
  EXPECT_EQ(Application().NextTimerDue(), 60u);
}

TEST(AnimatedDocument, AHandlerMayStopTheAnimationWhileItIsDrawn) {
  TRedThenGreen a;
  a.image.OnProgress = [&](TObject*, TProgressStage Stage, uint8_t, bool, const TRect&, const std::string&) {
    if (Stage == psEnding) a.image.SetAnimate(false);
  };
  TPlayer player(a.image, 2, 1);
  player.Paint();
  EXPECT_EQ(a.image.GetRenderer(), nullptr);
  EXPECT_FALSE(Application().NextTimerDue());
}

}  // namespace
}  // namespace gif
