// The renderer: shows a document of several frames on a canvas, composing
// the frames one after the other in a buffer of the destination's size and
// animating them on a host timer with their delays and loop count.
#pragma once

#include <cstdint>
#include <memory>

#include "gif/format/document.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/types.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/timer.h"

namespace gif {

class TGIFFrame;
class TGIFImage;

// Settings, change tracking, frame stepping and loop counting. Owns
// nothing: the document, the canvas and the frames are the caller's. It
// observes its document: a change of the frames restarts it at its next
// rendering, sized and filled again as at its first Draw, and once the
// document is gone every call that reads it throws sRendererWithoutImage.
class TCustomGIFRenderer : public host::TObject, public TGIFImageObserver {
 public:
  HOST_CLASS_NAME(TCustomGIFRenderer)
  // Speed 100, and a change that restarts the renderer at its next
  // rendering.
  explicit TCustomGIFRenderer(TGIFImage* AImage);
  ~TCustomGIFRenderer() override;
  TCustomGIFRenderer(const TCustomGIFRenderer&) = delete;
  TCustomGIFRenderer& operator=(const TCustomGIFRenderer&) = delete;

  // Each setter does nothing for the current value; otherwise it stores the
  // value and calls Changed.
  virtual void SetAnimate(bool Value);
  virtual void SetBackgroundColor(TGraphicsColor Value);
  virtual void SetSpeed(int32_t Value);
  virtual void SetTransparent(bool Value);
  // Makes frame Index current (-1: none) without marking a change.
  virtual void InternalSetFrameIndex(int32_t Index);
  // Makes frame Index current and marks a change, which restarts the
  // renderer at its next rendering.
  virtual void SetFrameIndex(int32_t Index);
  // The composition of the current frame, owned by the renderer.
  virtual host::TBitmap* GetBitmap() = 0;
  // Stops the animation and marks a restart.
  virtual void Changed();
  // Restarts (Reset) when a change is marked.
  virtual void CheckChange();
  // Back to the first frame to show, no passes counted.
  virtual void Reset();
  // Called when a pass through the frames ends and the next begins.
  virtual void Loop();
  // Advances to the next frame that is not empty, counting passes; at the
  // loop limit the animation halts on the last frame shown.
  virtual void DoNextFrame();
  // Prepares for the canvas and rectangle of the last Draw.
  virtual void Initialize();
  // Shows the current composition stretched into Rect; a new canvas or
  // rectangle restarts the renderer there.
  virtual void Draw(host::TCanvas& ACanvas, const host::TRect& Rect);
  // The next frame to show (none for a document without frames).
  virtual void NextFrame();
  virtual void StartAnimation();
  virtual void StopAnimation();
  // Ends the animation where it is: no timer is armed any more.
  virtual void HaltAnimation();
  // Sets the number of passes (0: endless) without further effect.
  void SetLoopMax(int32_t Value) { FLoopMax = Value; }
  // Forgets the current frame and marks a restart that initializes again.
  void FramesChanged() override;
  // Stops the animation, forgets the document and marks a restart (which
  // throws).
  void ImageDestroyed() override;

  // nullptr once the document is gone.
  TGIFImage* GetImage() const { return FImage; }
  bool GetAnimate() const { return FAnimate; }
  bool GetTransparent() const { return FTransparent; }
  TGraphicsColor GetBackgroundColor() const { return FBackgroundColor; }
  int32_t GetSpeed() const { return FSpeed; }
  TGIFFrame* GetFrame() const { return FFrame; }
  int32_t GetFrameIndex() const { return FFrameIndex; }
  int32_t GetLoopMax() const { return FLoopMax; }
  // Passes completed.
  int32_t GetLoopCount() const { return FLoopCount; }
  // True while the animation runs (it has a timer).
  bool GetAnimating() const { return FAnimating; }

 protected:
  // The document; throws sRendererWithoutImage once it is gone.
  TGIFImage& Image() const;

  bool FTransparent = false;  // compose over what the canvas shows, not over the background color
  bool FAnimate = false;
  TGIFImage* FImage;                 // not owned: the document shown
  host::TCanvas* FCanvas = nullptr;  // not owned: the canvas of the last Draw
  host::TRect FDestRect{};
  TGraphicsColor FBackgroundColor = 0;
  int32_t FSpeed = 100;
  TGIFFrame* FFrame = nullptr;  // not owned: the current frame
  int32_t FFrameIndex = 0;
  bool FChanged = true;
  bool FInitialized = false;    // Initialize ran
  bool FFramesChanged = false;  // the frames changed since Initialize ran
  int32_t FLoopMax = 0;
  int32_t FLoopCount = 0;
  bool FAnimating = false;
};

// The renderer of documents: composition buffers, disposal, delays and the
// timer on the host's message loop. Owns its composition buffer, the saved
// background and previous buffers (only while a disposal needs them) and
// its timer.
class TGIFRenderer : public TCustomGIFRenderer {
 public:
  HOST_CLASS_NAME(TGIFRenderer)
  explicit TGIFRenderer(TGIFImage* AImage);
  ~TGIFRenderer() override;

  // The buffer after composing the current frame if it is not yet.
  host::TBitmap* GetBitmap() override;
  void Reset() override;
  // With GIFClearOnLoop the next pass starts from the buffer as it was
  // before the first frame.
  void Loop() override;
  // Also reads the new frame's disposal method and computes its display
  // time from its delay, the module settings and the speed.
  void DoNextFrame() override;
  // Sizes the buffer to the destination, reads the loop count and fills the
  // buffer (and, animated, the saved background and previous buffers).
  void Initialize() override;
  // Also starts the animation and arms the timer for the frame's display
  // time less the time the drawing took.
  void Draw(host::TCanvas& ACanvas, const host::TRect& Rect) override;
  void StartAnimation() override;
  void StopAnimation() override;
  void HaltAnimation() override;
  // Also forgets the previous frame.
  void FramesChanged() override;
  void ImageDestroyed() override;
  // Stops the animation and frees the saved background and previous
  // buffers.
  void Clear();

  // How long the current frame is shown, in milliseconds.
  int32_t GetFrameDelay() const { return FFrameDelay; }
  // The saved background and previous buffers, nullptr while no disposal
  // needs them (for measuring; the renderer draws on them).
  host::TBitmap* GetBackgroundBuffer() { return FBackground.get(); }
  host::TBitmap* GetPreviousBuffer() { return FPreviousBuffer.get(); }

 private:
  void RenderFrame();
  // Decides, once a pass, whether the composition shows through to the
  // canvas: Transparent and a transparent frame (FShowsThrough).
  void DecideShowThrough();
  // Clears Area of the buffer to what it showed before the first frame:
  // the saved background when composing over the canvas, else the
  // background color.
  void RestoreBackground(const host::TRect& Area);
  void StartAnimationTimer(int32_t Delay);
  void StopAnimationTimer();
  void AnimationTimerEvent(host::TObject* Sender);

  std::unique_ptr<host::TBitmap> FBackground;  // owned: what the canvas showed, or the background color
  TDisposalMethod FDisposal = dmNone;
  TDisposalMethod FPrevDisposal = dmNone;
  TGIFFrame* FPrevFrame = nullptr;                 // not owned
  std::unique_ptr<host::TBitmap> FPreviousBuffer;  // owned: the composition before a run of dmPrevious
  bool FSavesPrevious = false;                     // a frame of dmPrevious needs FPreviousBuffer (animated)
  std::unique_ptr<host::TBitmap> FBuffer;          // owned: the composition
  int32_t FFrameDelay = 0;
  bool FNeedRender = false;
  bool FNewPass = false;                          // the buffer starts over before the next frame
  bool FShowsThrough = false;                     // Transparent, and a frame of the document is
  std::unique_ptr<host::TTimer> FAnimationTimer;  // owned; exists exactly while animating
  bool FNeedTimer = false;
};

}  // namespace gif
