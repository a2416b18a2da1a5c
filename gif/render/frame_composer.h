// The frames of a document as they show, composed into a caller's buffer of
// 32-bit pixels with real alpha: no host canvas, bitmap or mask is made.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gif/format/document.h"
#include "platform/sysutils.h"

namespace gif {

class TGIFColorMap;

// The byte order of a composed pixel: red, green, blue, alpha, or blue,
// green, red, alpha.
enum TGIFPixelOrder : uint8_t { poRGBA, poBGRA };

// Composes one pass over a document's frames the way the renderer composes
// them for one unscaled pass over a transparent canvas: the logical screen
// starts transparent (alpha 0), each frame with an image is drawn through
// its color map with its transparent index left out, and before it the
// previous frame is undone by its disposal (dmBackground clears that frame's
// area to transparent, dmPrevious brings back what was there before it was
// drawn; the other codes keep it). Frames without an image are skipped.
// Colors are exact; the web palette dithering of a screen of few colors is
// not applied. Observes its document: a change of the frames restarts the
// pass at the next call, and once the document is gone every call throws
// GIFException sRendererWithoutImage.
class TGIFFrameComposer final : private TGIFImageObserver {
 public:
  explicit TGIFFrameComposer(TGIFImage& Image, TGIFPixelOrder Order = poRGBA);
  ~TGIFFrameComposer();
  TGIFFrameComposer(const TGIFFrameComposer&) = delete;
  TGIFFrameComposer& operator=(const TGIFFrameComposer&) = delete;

  // Whether the composer gives the pictures the document's renderer shows
  // on a canvas of Width x Height: the logical screen's size, exact colors
  // (the document is not dithered to the web palette), and colors for every
  // frame with an image (its own, the document's or the first frame's).
  static bool ComposesAsRenderer(TGIFImage& Image, int32_t Width, int32_t Height);

  // The colors composing draws Frame of Image with, as the renderer
  // resolves them: its own, else the document's, else the first frame's.
  // Throws GIFException sNoColorTable when none of them has any.
  static const TGIFColorMap& ColorsOf(const TGIFImage& Image, const TGIFFrame& Frame);
  // Frame's rectangle clipped to a screen of Width x Height.
  static host::TRect ScreenRect(const TGIFFrame& Frame, int32_t Width, int32_t Height);

  // The logical screen, the size of the buffer the calls fill.
  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }

  // Composes the next frame with an image into Pixels: GetHeight rows of
  // GetWidth pixels, Stride bytes from one row to the next. Pixels holds
  // what the previous call of the pass left there; the first frame of a pass
  // fills the whole buffer. Returns false, and leaves Pixels as it is, once
  // the pass has no frame left; the call after that begins the next pass.
  // Throws GIFException sNoColorTable for a frame without any colors.
  bool ComposeNextFrame(uint8_t* Pixels, ptrdiff_t Stride);
  // The next call begins a new pass.
  void Restart();

  // The frame last composed (-1 before the first and after the pass).
  int32_t GetFrameIndex() const { return FFrameIndex; }
  // Its delay in hundredths of a second as the file stores it (0 without a
  // graphic control extension).
  int32_t GetDelay() const { return FDelay; }
  // The time the renderer shows that frame at speed 100, in milliseconds:
  // the delay (GIFDefaultDelay for none or 0) within GIFMinimumDelay and
  // GIFMaximumDelay, times GIFDelayExp (gif/format/settings.h).
  int32_t GetShownMilliseconds() const;
  // The pixels the last call changed, within the logical screen.
  host::TRect GetChangedRect() const { return FChangedRect; }

 private:
  using TLookup = std::array<uint32_t, 256>;

  void FramesChanged() override;
  void ImageDestroyed() override;
  // The lookup of Frame's colors, built on first use.
  TLookup& LookupOf(int32_t Index, const TGIFFrame& Frame);
  void BuildLookup(TLookup& Lookup, const TGIFColorMap& Map) const;
  // Saves Area of Pixels, where the following run of dmPrevious frames from
  // Index draws, into FSaved.
  void SavePrevious(int32_t Index, const uint8_t* Pixels, ptrdiff_t Stride);

  TGIFImage* FImage;  // not owned; nullptr once the document is gone
  TGIFPixelOrder FOrder;
  int32_t FWidth;
  int32_t FHeight;
  int32_t FNext = 0;  // the frame the next call looks at first
  bool FNewPass = true;
  bool FPassOver = false;
  int32_t FFrameIndex = -1;
  int32_t FDelay = 0;
  host::TRect FChangedRect{};
  host::TRect FPrevRect{};    // the frame composed last, undone before the next
  uint8_t FPrevDisposal = 0;  // its disposal effect
  TLookup FGlobalLookup;      // filled when first built
  bool FGlobalBuilt = false;
  std::vector<TLookup> FLocalLookups;  // by frame index
  std::vector<bool> FLocalBuilt;
  std::vector<uint32_t> FSaved;  // the pixels of FSavedRect before a run of dmPrevious
  host::TRect FSavedRect{};
};

}  // namespace gif
