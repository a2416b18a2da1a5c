// The host icon: a color bitmap and a transparency mask behind an icon
// handle, drawn transparently, read and written as .ico streams.
#pragma once

#include <cstdint>

#include "platform/gdi.h"
#include "platform/graphic.h"
#include "platform/handles.h"

namespace host {

class TBitmap;

// Owns its icon handle. Icons are always drawn transparently: where the mask
// has a 1 the destination shows through.
class TIcon : public TGraphic {
 public:
  HOST_CLASS_NAME(TIcon)
  TIcon();
  ~TIcon() override;

  // A copy of an icon; nullptr empties this one.
  void Assign(TPersistent* Source) override;
  // A bitmap receives the icon drawn over black in 24 bits per pixel.
  void AssignTo(TPersistent* Dest) override;
  // Stretches the icon into Rect: the destination is ANDed with the mask and
  // XORed with the color bitmap.
  void Draw(TCanvas& ACanvas, const TRect& Rect) override;
  bool GetEmpty() const override { return FHandle.Get() == NullHandle; }
  int32_t GetWidth() const override { return FWidth; }
  int32_t GetHeight() const override { return FHeight; }
  // The size comes from the image; changing it throws EInvalidGraphicOperation.
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;

  // Reads an .ico stream and takes its largest, deepest image: 1, 4, 8, 24
  // or 32 bits per pixel (32-bit alpha below 128 counts as transparent).
  // PNG-compressed images and broken streams throw EInvalidGraphic.
  void LoadFromStream(TStream& Stream) override;
  // Writes a one-image .ico of 32 bits per pixel.
  void SaveToStream(TStream& Stream) override;

  // The icon handle (NullHandle when empty), which the icon keeps.
  HICON GetHandle() const { return FHandle.Get(); }
  // Takes ownership of Value (the old icon is destroyed).
  void SetHandle(HICON Value);
  // Detaches the handle (the caller owns it) and leaves the icon empty.
  HICON ReleaseHandle();
  // Makes the icon from a color bitmap and a mask of the same size whose
  // white (1) pixels are transparent.
  void AssignBitmaps(TBitmap& Color, TBitmap& Mask);

 private:
  TOwnedIcon FHandle;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
};

}  // namespace host
