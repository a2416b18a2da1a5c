// The GIF document: header, frame list, load and save, the warning channel
// and progress notifications; module initialization.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gif/format/exception.h"
#include "gif/format/frame.h"
#include "gif/format/header.h"
#include "gif/format/item.h"
#include "platform/graphic.h"
#include "platform/picture.h"

namespace gif {

class TCustomGIFRenderer;

// Frees a renderer of the document, which holds its renderers without
// knowing their class: the renderer layer, which makes them, defines it
// (gif/render/renderer.cpp). Takes over a renderer the default deleter
// would free.
struct TRendererDeleter {
  TRendererDeleter() = default;
  TRendererDeleter(std::default_delete<TCustomGIFRenderer>) noexcept {}
  void operator()(TCustomGIFRenderer* Renderer) const noexcept;
};
using TOwnedRenderer = std::unique_ptr<TCustomGIFRenderer, TRendererDeleter>;

// A holder of a document's frames that may outlive them, or the document:
// it registers with the document (AddObserver), which tells it of every
// change to its frames and of its own end, so that it never keeps a frame
// or the document that is gone. The renderers are such holders.
class TGIFImageObserver {
 public:
  // The frame list changed, or a frame's bounds, pixels or colors, or the
  // global colors: a frame held may be gone.
  virtual void FramesChanged() = 0;
  // The document is being destroyed; it forgets the observer.
  virtual void ImageDestroyed() = 0;

 protected:
  ~TGIFImageObserver() = default;
};

// The graphic base of the document. The host graphic already keeps the
// transparency flag (false after construction) and notifies a change when it
// is set to a new value, which is all this level adds.
class TGraphicEx : public host::TGraphic {
 public:
  HOST_CLASS_NAME(TGraphicEx)
};

// The frames of a document, in file order; owns them. Keeps the pixels of
// its frames as a running total, so the document size limit costs nothing
// per frame.
class TGIFImageList : public TGIFList {
 public:
  HOST_CLASS_NAME(TGIFImageList)
  explicit TGIFImageList(TGIFImage* AImage) : FImage(AImage) {}
  TGIFImage* GetImage() const override { return FImage; }
  TGIFFrame* GetFrame(int32_t Index) { return static_cast<TGIFFrame*>(GetItem(Index)); }
  const TGIFFrame* GetFrame(int32_t Index) const { return static_cast<const TGIFFrame*>(GetItem(Index)); }
  void LoadFromStream(host::TStream& Stream) override;
  void SaveToStream(host::TStream& Stream) override;

  int64_t GetTotalPixels() const { return FTotalPixels; }
  // A frame of this list tells the change of its pixel buffer's size.
  void FrameDataSizeChanged(int64_t Delta) { FTotalPixels += Delta; }

 protected:
  // Each tells the document its frames changed.
  void ItemAdded(TGIFItem* Item) override;
  void ItemRemoved(TGIFItem* Item) override;
  void ItemMoved(TGIFItem* Item) override;

 private:
  // Whether a frame with pixels has been read.
  bool HasImage() const;

  TGIFImage* FImage;  // not owned: the document
  int64_t FTotalPixels = 0;
};

// Owns its header (and global color map), its frame list (and frames), its
// cached global palette and its cached still bitmap.
class TGIFImage : public TGraphicEx {
 public:
  HOST_CLASS_NAME(TGIFImage)
  TGIFImage();
  ~TGIFImage() override;

  void LoadFromStream(host::TStream& Stream) override;
  void SaveToStream(host::TStream& Stream) override;
  void WriteData(host::TStream& Stream) override;
  bool GetEmpty() const override { return FImages->GetCount() == 0; }
  int32_t GetWidth() const override { return FHeader->GetLogicalScreenDescriptor().ScreenWidth; }
  int32_t GetHeight() const override { return FHeader->GetLogicalScreenDescriptor().ScreenHeight; }

  // The document as a graphic (document_graphic.cpp).
  //
  // Paints the logical screen scaled into Rect: the first frame in place
  // (over a fill of EffectiveBackgroundColor when the document is opaque but
  // that frame is transparent) for a single frame or with Animate off;
  // otherwise the renderer's composition, made on the first animated Draw
  // and kept until StopDraw. A Draw from inside a Draw (a handler called
  // while drawing) returns at once.
  void Draw(host::TCanvas& ACanvas, const host::TRect& Rect) override;
  // The logical screen size. A value outside 0..65535 counts as 0, and the
  // screen never becomes smaller than a frame's extent.
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  // The still bitmap's palette, else the global palette, which the document
  // keeps (made on demand: the web palette when dithering, else one of the
  // global colors), else the first frame's. Throws sNoColorTable when that
  // frame asks the document back.
  host::HPALETTE GetPalette() override;
  // Takes ownership of Value as the global palette.
  void SetPalette(host::HPALETTE Value) override;
  void SetTransparent(bool Value) override;
  // True only for this very document; contents are not compared.
  bool Equals(host::TGraphic* Graphic) override { return Graphic == this; }
  // Takes another document (frames, header and drawing settings; its
  // progress and warning handlers serve during the copy), a picture's
  // graphic, the clipboard's picture, nullptr (clears) or any graphic the
  // frame import takes (one frame). A frame of this document, or a bitmap
  // it caches (its still bitmap, a frame's bitmap), is copied before the
  // clear that frees it.
  void Assign(host::TPersistent* Source) override;
  // A bitmap, or any destination that takes one, receives the still bitmap.
  void AssignTo(host::TPersistent* Dest) override;

  // The first frame on the logical screen, made on first request and kept
  // (owned by the document) until FreeBitmap; nullptr without frames. A
  // change of the frames or of the screen size leaves the bitmap where it
  // is and makes it again, in place, at the next request. Changes to it are
  // reported as changes of the document.
  host::TBitmap* GetBitmap();
  void FreeBitmap();
  bool GetAnimate() const { return FAnimate; }
  void SetAnimate(bool Value);
  int32_t GetAnimationSpeed() const { return FAnimationSpeed; }
  // In percent, clamped to 0..1000.
  void SetAnimationSpeed(int32_t Value);
  // A nestable pause of a running animation; calls must be balanced.
  void SuspendDraw();
  void ResumeDraw();
  // Ends a running animation and frees the renderer; the next animated
  // Draw starts again at the first frame with the settings of that moment.
  void StopDraw();
  // A new renderer with the document's speed, transparency, background
  // color and Animate. It may outlive the document: it then throws
  // sRendererWithoutImage where it would read the document.
  virtual std::unique_ptr<TCustomGIFRenderer> CreateRenderer();
  // The renderer while the document is drawn animated (owned by the
  // document); nullptr otherwise.
  TCustomGIFRenderer* GetRenderer() const { return FRenderer.get(); }
  // True when a frame is transparent.
  bool GetIsTransparent() const;

  // Observer is told of every change to the frames until it is removed or
  // the document ends (TGIFImageObserver); the document does not own it.
  void AddObserver(TGIFImageObserver* Observer);
  void RemoveObserver(TGIFImageObserver* Observer);
  // Called by the frame list, the frames and the color maps after each
  // change: the still bitmap is made again at the next request and every
  // observer hears of it. Frees nothing.
  void FramesChanged();
  // The color areas without a frame are filled with: FDrawBackgroundColor,
  // or with clNone the logical screen's background color (the window color
  // without a global color table); snapped to the web palette when
  // dithering.
  TGraphicsColor EffectiveBackgroundColor() const;

  // The end of the warning channel: calls OnWarning with the text of Msg, or
  // without a handler throws GIFException for gsError and drops the rest.
  virtual void Warning(host::TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg);
  // The identifier of the warning OnWarning is handling: valid while the
  // handler runs, std::nullopt outside it and for a warning made from plain
  // text. The handler receives only the text, which a translation changes;
  // a handler that tells warnings apart compares this identifier instead.
  std::optional<TResourceString> GetWarningMessageId() const { return FWarningMessageId; }

  void NewImage() { InternalClear(); }
  // Rewrites the document in place so that it saves smaller and shows the
  // same animation (gif/optimize/optimizer.cpp). The color reduction, dither
  // mode and bit count are part of the signature and have no effect.
  void Optimize(TGIFOptimizeOptions Options, TColorReduction ColorReduction, TDitherMode DitherMode,
                int32_t ReductionBits);

  TGIFVersion GetVersion() const;
  int32_t GetBitsPerPixel() const;
  TGraphicsColor GetBackgroundColor() const { return FHeader->GetBackgroundColor(); }
  TGIFColorMap* GetColorMap() { return FHeader->GetColorMap(); }
  const TGIFColorMap* GetColorMap() const { return FHeader->GetColorMap(); }
  TGIFHeader* GetHeader() { return FHeader.get(); }
  const TGIFHeader* GetHeader() const { return FHeader.get(); }
  TGIFImageList* GetImages() { return FImages.get(); }
  const TGIFImageList* GetImages() const { return FImages.get(); }
  // The pixels of every frame together, for the document size limit.
  int64_t GetTotalPixels() const { return FImages->GetTotalPixels(); }
  // Whether frames are rendered dithered to the web palette: FDithering is
  // gdEnabled, or gdAuto on a screen of few colors (DoAutoDither).
  bool GetDoDither() const;
  // Appends frames made from Source: each frame of a document, or one frame
  // importing a graphic or copying a frame. Returns the last new frame
  // (nullptr for a document without frames); throws sUnsupportedClass for
  // any other source. A frame whose import fails is removed again.
  TGIFFrame* Add(host::TPersistent* Source);
  // For a frame that came to lie beyond the logical screen without growing
  // it (a copied descriptor): from then on SetWidth and SetHeight look at
  // every frame, not only when the screen shrinks.
  void NoteFrameBeyondScreen() { FFrameBeyondScreen = true; }

  TGIFWarning OnWarning;

  TGIFAnimationLoop FAnimateLoop;
  TGIFDithering FDithering;
  TColorReduction FColorReduction;
  int32_t FReductionBits;
  // The color of areas no frame covers; clNone takes the document's own.
  TGraphicsColor FDrawBackgroundColor = host::clNone;
  TDitherMode FDitherMode;

 private:
  void InternalClear();
  // Assign's branch for another document.
  void AssignDocument(TGIFImage& Source);
  // Sets one side of the logical screen, Size, to Value, raised to the
  // largest far edge of the frames on that side.
  void ResizeScreen(uint16_t& Size, int32_t Value, int32_t (*FarEdge)(const TGIFFrame& Frame));
  // Whether Bitmap is the still bitmap or the cached bitmap of a frame.
  bool HoldsBitmap(const host::TBitmap* Bitmap);

  std::unique_ptr<TGIFImageList> FImages;      // owned
  std::unique_ptr<TGIFHeader> FHeader;         // owned
  host::TOwnedPalette FGlobalPalette;          // none until made or set
  std::unique_ptr<host::TBitmap> FBitmap;      // owned: the still bitmap, nullptr until requested
  bool FBitmapStale = false;                   // FBitmap is made again at the next GetBitmap
  std::vector<TGIFImageObserver*> FObservers;  // not owned; the renderers among them unregister as they go
  TOwnedRenderer FRenderer;                    // while drawn animated
  // A renderer stopped while it was drawing, freed when the Draw ends.
  TOwnedRenderer FStoppedRenderer;
  bool FAnimate;
  bool FFrameBeyondScreen = false;  // since the last clear
  int32_t FAnimationSpeed;
  int32_t FDrawSuspendCount = 0;
  bool FSuspendedAnimation = false;  // an animation ran when drawing was suspended
  bool FIsDrawing = false;
  bool FIsInsideGetPalette = false;
  std::optional<TResourceString> FWarningMessageId;  // of the warning being delivered to OnWarning
  // GetBitsPerPixel while SaveToStream runs: every frame without colors of
  // its own asks for it, and the frames do not change during a save.
  std::optional<int32_t> FSavingBitsPerPixel;
};

// The document's class descriptor for the host picture container.
const host::TGraphicClass& GIFImageGraphicClass();

// Registers the document with the picture container and the clipboard and
// queries the screen. Runs once; every document construction ensures it, so
// static linking cannot skip it. Finalization runs at program exit.
void InitializeGIFModule();

}  // namespace gif
