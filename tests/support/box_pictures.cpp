#include "support/box_pictures.h"

#include "platform/canvas.h"

namespace gif_test {

std::ostream& operator<<(std::ostream& Out, const TPixels& Pixels) {
  return Out << Pixels.Width << " x " << Pixels.Height << " pixels";
}

TPixels BitmapPixels(host::TBitmap& Bitmap) {
  TPixels pixels{Bitmap.GetWidth(), Bitmap.GetHeight(), {}};
  host::TCanvas* canvas = Bitmap.GetCanvas();
  for (int32_t y = 0; y < pixels.Height; ++y)
    for (int32_t x = 0; x < pixels.Width; ++x) pixels.Colors.push_back(canvas->GetPixels(x, y));
  return pixels;
}

TPixels Crop(const TPixels& Pixels, int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  TPixels crop{Width, Height, {}};
  for (int32_t y = Top; y < Top + Height; ++y)
    for (int32_t x = Left; x < Left + Width; ++x) crop.Colors.push_back(Pixels.Colors.at(size_t(y * Pixels.Width + x)));
  return crop;
}

TPixels InBox(const TPixels& Content, int32_t Width, int32_t Height, host::TColor Background) {
  TPixels box{Width, Height, {}};
  const host::TColor background = host::ColorToRGB(Background);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      box.Colors.push_back(x < Content.Width && y < Content.Height ? Content.Colors[size_t(y * Content.Width + x)]
                                                                   : background);
  return box;
}

TPixels Drawn(host::TGraphic& Graphic, host::TColor Background) {
  host::TBitmap bitmap;
  bitmap.SetPixelFormat(host::pf24bit);
  bitmap.SetSize(Graphic.GetWidth(), Graphic.GetHeight());
  host::TCanvas* canvas = bitmap.GetCanvas();
  canvas->GetBrush()->SetColor(Background);
  canvas->FillRect(host::TRect{0, 0, bitmap.GetWidth(), bitmap.GetHeight()});
  canvas->Draw(0, 0, &Graphic);
  return BitmapPixels(bitmap);
}

}  // namespace gif_test
