// The document as a host graphic: drawing, the still bitmap, the palette,
// the logical screen size, the drawing switches, copying to and from other
// graphics and the clipboard, and adding frames.
#include <algorithm>

#include "gif/color/color_lookup.h"
#include "gif/color/quantizer.h"
#include "gif/format/document.h"
#include "gif/format/error.h"
#include "gif/format/settings.h"
#include "gif/render/renderer.h"
#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/colors.h"
#include "platform/gdi.h"
#include "platform/scope_exit.h"

namespace gif {

using namespace host;

namespace {

// A new frame joins the document's frame list at once; it leaves it again
// when the copy or import fails.
TGIFFrame* add_frame(TGIFImage& Image, TPersistent* Source) {
  return &NewItem<TGIFFrame>(&Image, [&](TGIFFrame& Frame) { Frame.Assign(Source); });
}

bool holds_picture(const TClipboard& Clipboard) {
  const std::vector<uint16_t> formats = Clipboard.Formats();
  return std::any_of(formats.begin(), formats.end(), TPicture::SupportsClipboardFormat);
}

}  // namespace

bool TGIFImage::GetDoDither() const { return FDithering == gdEnabled || (FDithering == gdAuto && DoAutoDither); }

// The graphic control of a frame without an image controls nothing (and is
// not saved), so its transparency does not count.
bool TGIFImage::GetIsTransparent() const {
  for (int32_t i = 0; i < FImages->GetCount(); ++i)
    if (!FImages->GetFrame(i)->GetEmpty() && FImages->GetFrame(i)->GetTransparent()) return true;
  return false;
}

TGraphicsColor TGIFImage::EffectiveBackgroundColor() const {
  TGraphicsColor color;
  if (FDrawBackgroundColor != clNone)
    color = ColorToRGB(FDrawBackgroundColor);
  else if (FHeader->GetColorMap()->GetCount() > 0)
    color = GetBackgroundColor();
  else
    color = ColorToRGB(clWindow);
  if (GetDoDither()) {
    TNetscapeColorLookup web(NullHandle);
    TGIFColor c = TGIFColorMap::Color2RGB(color);
    web.Lookup(c.Red, c.Green, c.Blue, c.Red, c.Green, c.Blue);
    color = TGIFColorMap::RGB2Color(c);
  }
  return color;
}

void TGIFImage::Draw(TCanvas& ACanvas, const TRect& Rect) {
  if (FIsDrawing || FImages->GetCount() == 0) return;
  FIsDrawing = true;
  const TScopeExit leave([this] {
    FIsDrawing = false;
    FStoppedRenderer.reset();
  });
  if (FImages->GetCount() > 1 && FAnimate) {
    if (!FRenderer) FRenderer = CreateRenderer();
    FRenderer->Draw(ACanvas, Rect);
    return;
  }
  // Still: the first frame only, also of a document of several frames.
  TGIFFrame* first = FImages->GetFrame(0);
  if (!GetTransparent() && first->GetTransparent()) FillSolid(ACanvas, Rect, EffectiveBackgroundColor());
  first->Draw(ACanvas, Rect, GetTransparent(), false);
}

std::unique_ptr<TCustomGIFRenderer> TGIFImage::CreateRenderer() {
  auto renderer = std::make_unique<TGIFRenderer>(this);
  renderer->SetSpeed(FAnimationSpeed);
  renderer->SetTransparent(GetTransparent());
  renderer->SetBackgroundColor(EffectiveBackgroundColor());
  renderer->SetAnimate(FAnimate);
  return renderer;
}

TBitmap* TGIFImage::GetBitmap() {
  if (FImages->GetCount() == 0) return nullptr;
  if (FBitmap && !FBitmapStale) return FBitmap.get();
  // Built aside and kept only when complete.
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->OnChange = [this](TObject* Sender) { Changed(Sender); };
  TGIFFrame* first = FImages->GetFrame(0);
  if (first->GetWidth() == GetWidth() && first->GetHeight() == GetHeight() && !first->GetTransparent()) {
    bitmap->Assign(first->GetBitmap());
  } else {
    bitmap->SetPalette(NullHandle);
    bitmap->SetSize(GetWidth(), GetHeight());
    if (TBitmap* frame_bitmap = first->GetBitmap()) bitmap->SetPalette(CopyPalette(frame_bitmap->GetPalette()));
    const TRect whole{0, 0, GetWidth(), GetHeight()};
    if (first->GetTransparent()) FillSolid(*bitmap->GetCanvas(), whole, EffectiveBackgroundColor());
    first->Draw(*bitmap->GetCanvas(), whole, true, false);
  }
  // A stale bitmap is made again in place: whoever holds it keeps a valid one.
  if (FBitmap)
    FBitmap->Assign(bitmap.get());
  else
    FBitmap = std::move(bitmap);
  FBitmapStale = false;
  return FBitmap.get();
}

void TGIFImage::FreeBitmap() {
  StopDraw();
  FBitmap.reset();
  FBitmapStale = false;
}

bool TGIFImage::HoldsBitmap(const TBitmap* Bitmap) {
  if (Bitmap == FBitmap.get()) return true;
  for (int32_t i = 0; i < FImages->GetCount(); ++i) {
    TGIFFrame* frame = FImages->GetFrame(i);
    if (frame->GetHasBitmap() && frame->GetBitmap() == Bitmap) return true;
  }
  return false;
}

HPALETTE TGIFImage::GetPalette() {
  // A frame without colors asks the document, whose first frame asks again.
  if (FIsInsideGetPalette) Error(sNoColorTable);
  FIsInsideGetPalette = true;
  const TScopeExit leave([this] { FIsInsideGetPalette = false; });
  if (FBitmap && !FBitmapStale) {
    if (const HPALETTE palette = FBitmap->GetPalette(); palette != NullHandle) return palette;
  }
  if (FGlobalPalette.Get() != NullHandle) return FGlobalPalette.Get();
  if (GetDoDither()) {
    FGlobalPalette.Reset(WebPalette());
    return FGlobalPalette.Get();
  }
  if (FHeader->GetColorMap()->GetCount() > 0) {
    FGlobalPalette.Reset(FHeader->GetColorMap()->ExportPalette());
    return FGlobalPalette.Get();
  }
  if (FImages->GetCount() > 0) return FImages->GetFrame(0)->GetPalette();
  return NullHandle;
}

void TGIFImage::SetPalette(HPALETTE Value) {
  if (Value == FGlobalPalette.Get()) return;
  StopDraw();
  const bool stale = FBitmap && !FBitmapStale && FBitmap->GetPalette() != Value;
  FGlobalPalette.Reset(Value);
  if (stale) {
    FBitmapStale = true;
    SetPaletteModified(true);
    Changed(this);
  }
}

void TGIFImage::SetWidth(int32_t Value) {
  ResizeScreen(FHeader->LogicalScreenDescriptor().ScreenWidth, Value,
               [](const TGIFFrame& Frame) { return Frame.GetLeft() + Frame.GetWidth(); });
}

void TGIFImage::SetHeight(int32_t Value) {
  ResizeScreen(FHeader->LogicalScreenDescriptor().ScreenHeight, Value,
               [](const TGIFFrame& Frame) { return Frame.GetTop() + Frame.GetHeight(); });
}

void TGIFImage::ResizeScreen(uint16_t& Size, int32_t Value, int32_t (*FarEdge)(const TGIFFrame& Frame)) {
  // Values outside the 16-bit field count as 0. The screen never cuts a
  // frame. Every frame placed through DoSetBounds or loaded already lies
  // inside the screen, so unless a copied frame lies beyond it, only a
  // smaller screen needs the walk over the frames, and growing stays
  // constant time (a load of frames that widen the screen one by one stays
  // linear).
  if (Value < 0 || Value > 65535) Value = 0;
  const bool walk = Value < Size || FFrameBeyondScreen;
  for (int32_t i = 0; walk && i < FImages->GetCount(); ++i) Value = std::max(Value, FarEdge(*FImages->GetFrame(i)));
  if (Value == Size) return;
  StopDraw();
  Size = uint16_t(Value);
  // A frame import that widens the screen may be reading the bitmap.
  FBitmapStale = FBitmap != nullptr;
  Changed(this);
}

void TGIFImage::SetTransparent(bool Value) {
  if (Value == GetTransparent()) return;
  StopDraw();
  TGraphicEx::SetTransparent(Value);
  Changed(this);
}

void TGIFImage::SetAnimate(bool Value) {
  if (Value == FAnimate) return;
  StopDraw();
  FAnimate = Value;
  Changed(this);
}

void TGIFImage::SetAnimationSpeed(int32_t Value) {
  Value = std::clamp(Value, 0, 1000);
  if (Value == FAnimationSpeed) return;
  SuspendDraw();
  const TScopeExit resume([this] { ResumeDraw(); });
  FAnimationSpeed = Value;
}

void TGIFImage::SuspendDraw() {
  if (++FDrawSuspendCount != 1) return;
  FSuspendedAnimation = FRenderer && FRenderer->GetAnimating();
  if (FRenderer) FRenderer->StopAnimation();
}

void TGIFImage::ResumeDraw() {
  if (--FDrawSuspendCount != 0) return;
  // The timer is armed again at the next paint.
  if (FRenderer && FSuspendedAnimation) FRenderer->StartAnimation();
  FSuspendedAnimation = false;
}

void TGIFImage::StopDraw() {
  if (!FRenderer) return;
  FRenderer->StopAnimation();
  FSuspendedAnimation = false;
  // A handler called while the renderer draws may stop it: the renderer
  // lives until that Draw ends.
  if (FIsDrawing)
    FStoppedRenderer = std::move(FRenderer);
  else
    FRenderer.reset();
}

TGIFFrame* TGIFImage::Add(TPersistent* Source) {
  TGIFFrame* result = nullptr;
  // A document is a graphic too, so it is tested first. Its frame count is
  // taken once, so that adding a document to itself doubles it.
  if (auto* image = dynamic_cast<TGIFImage*>(Source)) {
    const int32_t count = image->GetImages()->GetCount();
    for (int32_t i = 0; i < count; ++i) result = add_frame(*this, image->GetImages()->GetFrame(i));
  } else if (dynamic_cast<TGraphic*>(Source) != nullptr || dynamic_cast<TGIFFrame*>(Source) != nullptr) {
    result = add_frame(*this, Source);
  } else {
    Error(sUnsupportedClass);
  }
  FreeBitmap();
  Changed(this);
  return result;
}

void TGIFImage::AssignDocument(TGIFImage& Source) {
  InternalClear();
  // The copy reports through the source's handlers; the document's own
  // come back afterwards, whatever happens.
  const TProgressEvent own_progress = OnProgress;
  const TGIFWarning own_warning = OnWarning;
  OnProgress = Source.OnProgress;
  OnWarning = Source.OnWarning;
  const TScopeExit restore([&] {
    OnProgress = own_progress;
    OnWarning = own_warning;
  });
  Progress(this, psStarting, 0, false, EmptyRect, sProgressCopying);
  try {
    FHeader->Assign(Source.GetHeader());
    FDrawBackgroundColor = Source.FDrawBackgroundColor;
    FAnimate = Source.FAnimate;
    SetTransparent(Source.GetTransparent());
    FDithering = Source.FDithering;
    FAnimateLoop = Source.FAnimateLoop;
    FColorReduction = Source.FColorReduction;
    FDitherMode = Source.FDitherMode;
    const int32_t count = Source.GetImages()->GetCount();
    for (int32_t i = 0; i < count; ++i) {
      add_frame(*this, Source.GetImages()->GetFrame(i));
      Progress(this, psRunning, uint8_t(MulDiv(i + 1, 100, count)), false, EmptyRect, sProgressCopying);
    }
  } catch (...) {
    Progress(this, psEnding, 0, false, EmptyRect, sProgressCopying);
    throw;
  }
  Progress(this, psEnding, 100, false, EmptyRect, sProgressCopying);
}

void TGIFImage::Assign(TPersistent* Source) {
  if (Source == this) return;
  // The clear below frees the frames and bitmaps of this document: one of
  // them is taken from a copy.
  std::unique_ptr<TGIFImage> held_frame;
  TBitmap held_bitmap;
  if (auto* frame = dynamic_cast<TGIFFrame*>(Source); frame != nullptr && frame->GetOwnerList() == FImages.get()) {
    held_frame = std::make_unique<TGIFImage>();
    Source = held_frame->Add(frame);
  } else if (auto* bitmap = dynamic_cast<TBitmap*>(Source); bitmap != nullptr && HoldsBitmap(bitmap)) {
    held_bitmap.Assign(bitmap);
    Source = &held_bitmap;
  }
  if (Source == nullptr) {
    InternalClear();
  } else if (auto* image = dynamic_cast<TGIFImage*>(Source)) {
    AssignDocument(*image);
  } else if (auto* clipboard = dynamic_cast<TClipboard*>(Source)) {
    clipboard->Open();
    const TScopeExit close([clipboard] { clipboard->Close(); });
    if (holds_picture(*clipboard)) {
      TPicture picture;
      picture.Assign(clipboard);
      Assign(picture.GetGraphic());
    } else {
      TGraphicEx::Assign(Source);
    }
  } else if (auto* picture = dynamic_cast<TPicture*>(Source)) {
    Assign(picture->GetGraphic());
  } else {
    InternalClear();
    try {
      add_frame(*this, Source);
    } catch (const EConvertError&) {
      // The frame import cannot take it: perhaps the source can give itself
      // to a document; otherwise this throws the host's assignment error.
      TGraphicEx::Assign(Source);
    }
  }
  Changed(this);
}

void TGIFImage::AssignTo(TPersistent* Dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(Dest)) {
    bitmap->Assign(GetBitmap());
    return;
  }
  try {
    Dest->Assign(GetBitmap());
  } catch (const EConvertError&) {
    TGraphicEx::AssignTo(Dest);
  }
}

}  // namespace gif
