// The picture box: a control that shows a picture at its top-left corner,
// unscaled and clipped to the box, over the color of its form.
#pragma once

#include <memory>
#include <string>

#include "platform/bitmap.h"
#include "platform/controls/control.h"
#include "platform/picture.h"

namespace host {

// Owns its picture (and so the graphic in it) and its surface, the bitmap
// its canvas draws on. Whenever the picture or its graphic changes, the box
// asks for a repaint; the repaint happens in the message loop (headless, or
// through the peer's window system), which is how an animated graphic, whose
// timer reports each new frame as a change, plays in the box.
class TImage : public TControl {
 public:
  HOST_CLASS_NAME(TImage)
  TImage(TForm* AParent, std::string AName);
  ~TImage() override;

  TPicture* GetPicture() { return &FPicture; }
  // The picture takes a copy of Value's graphic.
  void SetPicture(TPicture* Value) { FPicture.Assign(Value); }
  bool GetTransparent() const { return FTransparent; }
  // Handed on to the graphic the box holds, now and whenever the picture
  // changes, so that its transparent parts show the form; bitmaps excepted,
  // since a host bitmap drawn transparently leaves out every pixel of its
  // bottom-left pixel's color, which would cut holes into a picture.
  void SetTransparent(bool Value);

  // Asks for a repaint: through the peer when the box has one, else from
  // the headless loop while the box is showing.
  void Invalidate() override;
  // Paints the surface: the form's color, then the graphic at its own size
  // with its top-left at the box's.
  void Paint();
  // The surface, a 24-bit bitmap of the box's size, as the last Paint left
  // it (made at the first).
  TBitmap* GetSurface();
  TCanvas* GetCanvas() { return GetSurface()->GetCanvas(); }

 protected:
  std::unique_ptr<TControlPeer> DoCreatePeer(TWidgetSet& WidgetSet) override;

 private:
  void PictureChanged();
  void ApplyTransparent();

  TPicture FPicture;
  std::unique_ptr<TBitmap> FSurface;  // owned; made at the first paint
  bool FTransparent = false;
};

}  // namespace host
