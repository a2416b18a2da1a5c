/*
 * Turns picture changes into repaints of a box. A change reaches PictureChanged, which passes the
 * transparency on to the graphic and calls Invalidate; the peer or the application's queue later
 * leads to a repaint, and Paint draws into the surface bitmap.
 */
#include "platform/controls/image.h"

#include "platform/canvas.h"
#include "platform/controls/application.h"
#include "platform/controls/form.h"

namespace host {

TImage::TImage(TForm* AParent, std::string AName) : TControl(AParent, std::move(AName)) {
  FPicture.OnChange = [this](TObject*) { PictureChanged(); };
}

// The paint queue holds plain pointers, so a box still waiting there would be painted after it was
// freed.
TImage::~TImage() { Application().CancelPaint(this); }

void TImage::ApplyTransparent() {
  TGraphic* graphic = FPicture.GetGraphic();
  if (graphic != nullptr && dynamic_cast<TBitmap*>(graphic) == nullptr) graphic->SetTransparent(FTransparent);
}

void TImage::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  ApplyTransparent();
  Invalidate();
}

void TImage::PictureChanged() {
  ApplyTransparent();
  Invalidate();
}

void TImage::Invalidate() {
  if (GetPeer() != nullptr)
    TControl::Invalidate();
  else if (Showing())
    Application().QueuePaint(this);
}

TBitmap* TImage::GetSurface() {
  if (!FSurface) {
    FSurface = std::make_unique<TBitmap>();
    FSurface->SetPixelFormat(pf24bit);
  }
  // The surface follows the box's size on the next use, so SetBounds need not touch it.
  if (FSurface->GetWidth() != GetWidth() || FSurface->GetHeight() != GetHeight())
    FSurface->SetSize(GetWidth(), GetHeight());
  return FSurface.get();
}

void TImage::Paint() {
  if (GetWidth() <= 0 || GetHeight() <= 0) return;
  TCanvas* canvas = GetCanvas();
  TBrush* brush = canvas->GetBrush();
  // Style and color are set on each paint because GetCanvas lets callers change the same brush.
  brush->SetStyle(bsSolid);
  brush->SetColor(GetParent() != nullptr ? GetParent()->GetColor() : clBtnFace);
  canvas->FillRect(TRect{0, 0, GetWidth(), GetHeight()});
  // At its own size from the top-left corner; the surface clips the rest.
  canvas->Draw(0, 0, FPicture.GetGraphic());
}

std::unique_ptr<TControlPeer> TImage::DoCreatePeer(TWidgetSet& WidgetSet) { return WidgetSet.CreateImagePeer(*this); }

}  // namespace host
