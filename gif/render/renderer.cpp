#include "gif/render/renderer.h"

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/error.h"
#include "gif/format/frame.h"
#include "gif/format/internal/disposal.h"
#include "gif/format/loop_extension.h"
#include "gif/format/settings.h"
#include "platform/canvas.h"
#include "platform/gdi.h"

namespace gif {

using namespace host;

namespace {

void copy(TBitmap& Dest, const TRect& DestArea, TCanvas& Source, const TRect& SourceArea) {
  TCanvas& canvas = *Dest.GetCanvas();
  canvas.SetCopyMode(SRCCOPY);
  canvas.CopyRect(DestArea, &Source, SourceArea);
}

TRect whole(TBitmap& Bitmap) { return TRect{0, 0, Bitmap.GetWidth(), Bitmap.GetHeight()}; }

// A new bitmap of Buffer's size, for a saved copy of the composition.
std::unique_ptr<TBitmap> same_size_as(TBitmap& Buffer) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(Buffer.GetWidth(), Buffer.GetHeight());
  return bitmap;
}

}  // namespace

// TCustomGIFRenderer

TCustomGIFRenderer::TCustomGIFRenderer(TGIFImage* AImage) : FImage(AImage) {
  FSpeed = 100;
  FImage->AddObserver(this);
  Changed();
}

TCustomGIFRenderer::~TCustomGIFRenderer() {
  if (FImage != nullptr) FImage->RemoveObserver(this);
}

TGIFImage& TCustomGIFRenderer::Image() const {
  if (FImage == nullptr) Error(sRendererWithoutImage);
  return *FImage;
}

void TCustomGIFRenderer::FramesChanged() {
  FFrame = nullptr;
  FFrameIndex = -1;
  FFramesChanged = FInitialized;
  Changed();
}

void TCustomGIFRenderer::ImageDestroyed() {
  Changed();
  FImage = nullptr;
  FFrame = nullptr;
  FFrameIndex = -1;
}

void TCustomGIFRenderer::SetAnimate(bool Value) {
  if (Value == FAnimate) return;
  FAnimate = Value;
  Changed();
}

void TCustomGIFRenderer::SetBackgroundColor(TGraphicsColor Value) {
  if (Value == FBackgroundColor) return;
  FBackgroundColor = Value;
  Changed();
}

void TCustomGIFRenderer::SetSpeed(int32_t Value) {
  if (Value == FSpeed) return;
  FSpeed = Value;
  Changed();
}

void TCustomGIFRenderer::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Changed();
}

void TCustomGIFRenderer::InternalSetFrameIndex(int32_t Index) {
  if (Index == FFrameIndex) return;
  FFrame = Index == -1 ? nullptr : Image().GetImages()->GetFrame(Index);
  FFrameIndex = Index;
}

void TCustomGIFRenderer::SetFrameIndex(int32_t Index) {
  if (Index == FFrameIndex) return;
  InternalSetFrameIndex(Index);
  Changed();
}

void TCustomGIFRenderer::Changed() {
  StopAnimation();
  FChanged = true;
}

void TCustomGIFRenderer::CheckChange() {
  if (FFramesChanged) Initialize();
  if (!FChanged) return;
  FChanged = false;
  Reset();
}

void TCustomGIFRenderer::Reset() {
  StopAnimation();
  FLoopCount = 0;
  InternalSetFrameIndex(-1);
  NextFrame();
  FChanged = false;
}

void TCustomGIFRenderer::Loop() {}

void TCustomGIFRenderer::DoNextFrame() {
  const int32_t remembered_index = FFrameIndex;
  TGIFFrame* const remembered = FFrame;
  const int32_t count = Image().GetImages()->GetCount();
  // Empty frames are skipped. Before the loop limit is known (it is 0,
  // endless, until Initialize) a document of empty frames only would never
  // come back to where it started, so one full pass is the most it goes.
  for (int32_t steps = 0; steps <= count; ++steps) {
    if (FFrameIndex < count - 1) {
      InternalSetFrameIndex(FFrameIndex + 1);
    } else {
      ++FLoopCount;
      if (FLoopMax != 0 && FLoopCount >= FLoopMax) {
        HaltAnimation();
        // An empty last frame is not shown: the frame before it stays.
        if (FFrame != nullptr && FFrame->GetEmpty() && remembered != nullptr && !remembered->GetEmpty())
          InternalSetFrameIndex(remembered_index);
        return;
      }
      InternalSetFrameIndex(0);
      Loop();
    }
    if (FFrame != nullptr && !FFrame->GetEmpty()) return;
    if (FFrameIndex == remembered_index) break;
  }
  // A whole pass without a frame to show: the animation ends.
  HaltAnimation();
}

void TCustomGIFRenderer::Initialize() {
  FBackgroundColor = Image().EffectiveBackgroundColor();
  FInitialized = true;
  FFramesChanged = false;
  FLoopMax = 1;
  Changed();
}

void TCustomGIFRenderer::Draw(TCanvas& ACanvas, const TRect& Rect) {
  if (&ACanvas != FCanvas || !EqualRect(Rect, FDestRect)) {
    Reset();
    FCanvas = &ACanvas;
    FDestRect = Rect;
    Initialize();
  }
  ACanvas.StretchDraw(Rect, GetBitmap());
}

void TCustomGIFRenderer::NextFrame() {
  if (Image().GetImages()->GetCount() > 0)
    DoNextFrame();
  else
    InternalSetFrameIndex(-1);
}

void TCustomGIFRenderer::StartAnimation() { FAnimating = true; }

void TCustomGIFRenderer::StopAnimation() { FAnimating = false; }

void TCustomGIFRenderer::HaltAnimation() {}

// TGIFRenderer

TGIFRenderer::TGIFRenderer(TGIFImage* AImage) : TCustomGIFRenderer(AImage), FBuffer(std::make_unique<TBitmap>()) {}

TGIFRenderer::~TGIFRenderer() { Clear(); }

void TGIFRenderer::FramesChanged() {
  TCustomGIFRenderer::FramesChanged();
  FPrevFrame = nullptr;
}

void TGIFRenderer::ImageDestroyed() {
  TCustomGIFRenderer::ImageDestroyed();
  FPrevFrame = nullptr;
}

void TGIFRenderer::DecideShowThrough() { FShowsThrough = FTransparent && Image().GetIsTransparent(); }

void TGIFRenderer::Clear() {
  StopAnimation();
  FBackground.reset();
  FPreviousBuffer.reset();
  FSavesPrevious = false;
}

TBitmap* TGIFRenderer::GetBitmap() {
  RenderFrame();
  return FBuffer.get();
}

void TGIFRenderer::Reset() {
  TCustomGIFRenderer::Reset();
  // Nothing is undone before the first frame.
  FPrevDisposal = dmNoDisposal;
  FNewPass = false;
  DecideShowThrough();
}

void TGIFRenderer::Loop() {
  DecideShowThrough();
  if (!GIFClearOnLoop) return;
  FPrevDisposal = dmBackground;
  FNewPass = true;
}

void TGIFRenderer::DoNextFrame() {
  TGIFFrame* const frame = FFrame;
  const int32_t index = FFrameIndex;
  const TDisposalMethod prev_disposal = FPrevDisposal;
  TGIFFrame* const prev_frame = FPrevFrame;
  FPrevDisposal = FDisposal;
  FPrevFrame = FFrame;
  TCustomGIFRenderer::DoNextFrame();
  // Halted on the frame shown: its composition stays as it is (undoing the
  // frame by its own disposal and drawing it again would show what its
  // transparent pixels covered differently).
  if (FFrame == frame && FFrameIndex == index && FFrame != nullptr && !FNewPass) {
    FPrevDisposal = prev_disposal;
    FPrevFrame = prev_frame;
    return;
  }
  FNeedRender = true;
  int32_t delay = GIFDefaultDelay;
  const TGIFGraphicControlExtension* gce = FFrame != nullptr ? FFrame->GetGraphicControlExtension() : nullptr;
  if (gce != nullptr) {
    FDisposal = gce->GetDisposal();
    if (gce->GetDelay() != 0) delay = gce->GetDelay();
  } else {
    FDisposal = dmNoDisposal;
  }
  if (delay < GIFMinimumDelay) delay = GIFMinimumDelay;
  if (delay > GIFMaximumDelay) delay = GIFMaximumDelay;
  FFrameDelay = FSpeed > 0 ? MulDiv(delay * GIFDelayExp, 100, FSpeed) : GIFMaximumDelay * GIFDelayExp;
}

void TGIFRenderer::Initialize() {
  TCustomGIFRenderer::Initialize();
  FBuffer->SetSize(FDestRect.Right - FDestRect.Left, FDestRect.Bottom - FDestRect.Top);
  FBuffer->GetCanvas()->SetCopyMode(SRCCOPY);

  // The first loop extension of the document sets the number of passes.
  if (const TGIFAppExtNSLoop* loop = FirstLoopExtension(*FImage)) SetLoopMax(loop->GetLoops());

  DecideShowThrough();
  const bool over_canvas = FShowsThrough && FCanvas != nullptr;
  if (FAnimate) {
    // The disposal methods in use decide which saved buffers are needed.
    uint32_t in_use = GIFClearOnLoop ? 1u << deBackground : 0;
    for (int32_t i = 0; i < FImage->GetImages()->GetCount(); ++i)
      in_use |= 1u << disposal_effect(FImage->GetImages()->GetFrame(i));
    // Over an opaque document the background color is filled in directly
    // (RestoreBackground), so only a snapshot of the canvas is kept.
    if ((in_use & (1u << deBackground)) != 0 && over_canvas) {
      FBackground = same_size_as(*FBuffer);
      copy(*FBackground, whole(*FBackground), *FCanvas, FDestRect);
    } else {
      FBackground.reset();
    }
    FSavesPrevious = (in_use & (1u << dePrevious)) != 0;
    if (FSavesPrevious) {
      FPreviousBuffer = same_size_as(*FBuffer);
      if (FCanvas != nullptr) copy(*FPreviousBuffer, whole(*FPreviousBuffer), *FCanvas, FDestRect);
    } else {
      FPreviousBuffer.reset();
    }
  }
  // What shows under the image: a snapshot of the canvas, or the color.
  if (over_canvas)
    copy(*FBuffer, whole(*FBuffer), *FCanvas, FDestRect);
  else
    FillSolid(*FBuffer->GetCanvas(), whole(*FBuffer), FBackgroundColor);
}

void TGIFRenderer::RestoreBackground(const TRect& Area) {
  if (FShowsThrough) {
    // Without a saved background (a renderer that does not animate) there
    // is nothing to restore from; the area stays as it is.
    if (FBackground) copy(*FBuffer, Area, *FBackground->GetCanvas(), Area);
  } else {
    FillSolid(*FBuffer->GetCanvas(), Area, FBackgroundColor);
  }
}

// Composing the current frame. Before it is drawn, the previous frame is
// undone by its disposal method:
//   new pass      (GIFClearOnLoop at the end of a pass): the whole buffer
//                 as before the first frame, and nothing saved is kept
//   dmNone, dmNoDisposal, codes 4 to 7: nothing
//   dmBackground  the previous frame's area as before the first frame
//   dmPrevious    the buffer as it was before the run of dmPrevious frames
// Then a frame of dmPrevious after one of another method saves the buffer:
// what it restores is what was there before it was drawn, the previous
// frame already undone (after a dmBackground frame, that frame's area is
// cleared in the copy).
void TGIFRenderer::RenderFrame() {
  CheckChange();
  if (!FNeedRender || FFrame == nullptr || FFrame->GetEmpty() || FBuffer->GetEmpty()) return;
  const TRect area = whole(*FBuffer);
  if (FNewPass) {
    RestoreBackground(area);
    FPrevDisposal = dmNoDisposal;
    FPreviousBuffer.reset();
    FNewPass = false;
  }
  const TDisposalEffect disposal = disposal_effect(FDisposal);
  const TDisposalEffect prev_disposal = disposal_effect(FPrevDisposal);
  switch (prev_disposal) {
    case deBackground:
      if (FPrevFrame != nullptr) RestoreBackground(FPrevFrame->ScaleRect(area));
      break;
    case dePrevious:
      if (FPreviousBuffer) copy(*FBuffer, area, *FPreviousBuffer->GetCanvas(), area);
      break;
    case deKeep:
      break;
  }
  if (disposal == dePrevious && prev_disposal != dePrevious && FSavesPrevious) {
    // Dropped at the last new pass: made again for this run.
    if (!FPreviousBuffer) FPreviousBuffer = same_size_as(*FBuffer);
    copy(*FPreviousBuffer, area, *FBuffer->GetCanvas(), area);
  }
  {
    TCanvas& canvas = *FBuffer->GetCanvas();
    const TPaletteSelection palette(canvas.GetHandle(), FFrame->GetPalette(), true);
    if (palette.Selected()) RealizePalette(canvas.GetHandle());
    FFrame->Draw(canvas, area, true, false);
  }
  FNeedRender = false;
}

void TGIFRenderer::Draw(TCanvas& ACanvas, const TRect& Rect) {
  const uint32_t start = timeGetTime();
  TCustomGIFRenderer::Draw(ACanvas, Rect);
  if (!FAnimate || Image().GetImages()->GetCount() == 0) return;
  if (!FAnimating) StartAnimation();
  if (FAnimating && FNeedTimer) {
    const int64_t delay = int64_t(FFrameDelay) - int64_t(timeGetTime() - start);
    StartAnimationTimer(delay < 1 ? 1 : int32_t(delay));
  }
}

void TGIFRenderer::StartAnimation() {
  if (FAnimating) return;
  FAnimating = true;
  FAnimationTimer = std::make_unique<TTimer>();
  FAnimationTimer->SetEnabled(false);
  FAnimationTimer->OnTimer = [this](TObject* Sender) { AnimationTimerEvent(Sender); };
  FNeedTimer = true;
}

void TGIFRenderer::StartAnimationTimer(int32_t Delay) {
  if (!FAnimating) return;
  FAnimationTimer->SetInterval(uint32_t(Delay));
  FAnimationTimer->SetEnabled(true);
  FNeedTimer = false;
}

void TGIFRenderer::StopAnimationTimer() {
  if (FAnimating) FAnimationTimer->SetEnabled(false);
  FNeedTimer = false;
}

void TGIFRenderer::StopAnimation() {
  if (!FAnimating) return;
  StopAnimationTimer();
  FAnimationTimer.reset();
  FAnimating = false;
}

void TGIFRenderer::HaltAnimation() { StopAnimationTimer(); }

void TGIFRenderer::AnimationTimerEvent(TObject*) {
  StopAnimationTimer();
  FNeedTimer = true;
  NextFrame();
  // The document's change makes its host repaint, which composes the new
  // frame and arms the timer again. The handler may free this renderer, so
  // nothing follows.
  FImage->Changed(this);
}

// The document's deleter of the renderers it holds (gif/format/document.h).
void TRendererDeleter::operator()(TCustomGIFRenderer* Renderer) const noexcept { delete Renderer; }

}  // namespace gif
