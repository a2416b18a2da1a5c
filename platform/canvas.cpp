#include "platform/canvas.h"

#include "platform/colors.h"
#include "platform/graphic.h"

namespace host {

// TBrush

TBrush::~TBrush() = default;

void TBrush::FreeHandle() { FHandle.Reset(); }

void TBrush::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  FreeHandle();
  if (OnChange) OnChange(this);
}

void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  FreeHandle();
  if (OnChange) OnChange(this);
}

// BS_NULL makes the color irrelevant for bsClear. After a failed creation the handle stays null,
// so the next call tries again.
HBRUSH TBrush::GetHandle() {
  if (FHandle.Get() == NullHandle) {
    LOGBRUSH brush{FStyle == bsClear ? BS_NULL : BS_SOLID, ColorToRGB(FColor), 0};
    FHandle.Reset(CreateBrushIndirect(&brush));
    if (FHandle.Get() == NullHandle) throw EOutOfResources("Out of system resources");
  }
  return FHandle.Get();
}

// The handle is not copied, since each brush owns its own; it is rebuilt on next use. OnChange
// fires once for both fields.
void TBrush::Assign(TPersistent* Source) {
  if (auto* brush = dynamic_cast<TBrush*>(Source)) {
    if (brush == this) return;
    FColor = brush->FColor;
    FStyle = brush->FStyle;
    FreeHandle();
    if (OnChange) OnChange(this);
    return;
  }
  TPersistent::Assign(Source);
}

// TCanvas

TCanvas::TCanvas() {
  // A changed brush is a new handle: take the old one out of the context
  // before it is deleted by the next drawing's selection.
  FBrush.OnChange = [this](TObject*) { DeselectBrush(); };
}

TCanvas::TCanvas(HDC DC) : TCanvas() { FHandle = DC; }

TCanvas::~TCanvas() { DeselectBrush(); }

HDC TCanvas::GetHandle() {
  if (FHandle == NullHandle) CreateHandle();
  if (FHandle == NullHandle) throw EInvalidGraphicOperation("Canvas does not allow drawing");
  return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
  if (Value == FHandle) return;
  DeselectBrush();
  FHandle = Value;
}

void TCanvas::DeselectBrush() {
  if (FHandle != NullHandle) SelectObject(FHandle, GetStockObject(WHITE_BRUSH));
}

void TCanvas::SelectBrush() { SelectObject(GetHandle(), ToObject(FBrush.GetHandle())); }

void TCanvas::Draw(int32_t X, int32_t Y, TGraphic* Graphic) {
  if (Graphic == nullptr || Graphic->GetEmpty()) return;
  const TRect r{X, Y, X + Graphic->GetWidth(), Y + Graphic->GetHeight()};
  Changing();
  Graphic->Draw(*this, r);
  Changed();
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
  if (Graphic == nullptr) return;
  Changing();
  Graphic->Draw(*this, Rect);
  Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  if (Canvas == nullptr) return;
  Changing();
  // The copy mode may be a raster operation that mixes in the selected brush, so selection must
  // precede StretchBlt.
  SelectBrush();
  StretchBlt(GetHandle(), Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Canvas->GetHandle(), Source.Left,
             Source.Top, Source.Width(), Source.Height(), FCopyMode);
  Changed();
}

void TCanvas::FillRect(const TRect& Rect) {
  if (FBrush.GetStyle() == bsClear) return;
  Changing();
  // The brush is passed by handle, so SelectBrush is not needed here.
  host::FillRect(GetHandle(), Rect, FBrush.GetHandle());
  Changed();
}

TRect TCanvas::GetClipRect() {
  TRect r = EmptyRect;
  GetClipBox(GetHandle(), &r);
  return r;
}

TColor TCanvas::GetPixels(int32_t X, int32_t Y) { return GetPixel(GetHandle(), X, Y); }

void TCanvas::SetPixels(int32_t X, int32_t Y, TColor Color) {
  Changing();
  SetPixel(GetHandle(), X, Y, ColorToRGB(Color));
  Changed();
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

void FillSolid(TCanvas& Canvas, const TRect& Area, TColor Color) {
  Canvas.GetBrush()->SetColor(Color);
  Canvas.GetBrush()->SetStyle(bsSolid);
  Canvas.FillRect(Area);
}

}  // namespace host
