/*
 * Turns pictures into rows of colors that can be compared as values. Drawn and ComposedFrames
 * paint onto a 24-bit canvas already filled with the background and read colors back through
 * BitmapPixels, while Crop and InBox rearrange colors read earlier. ComposedFrames steps the
 * renderer it gets from the document after drawing it, so the drawing has to come before the
 * stepping.
 */
#include "support/box_pictures.h"

#include <memory>

#include "gif/format/document.h"
#include "gif/render/renderer.h"
#include "platform/canvas.h"

namespace gif_test {

std::ostream& operator<<(std::ostream& Out, const TPixels& Pixels) {
  return Out << Pixels.width << " x " << Pixels.height << " pixels";
}

TPixels BitmapPixels(host::TBitmap& Bitmap) {
  TPixels pixels{Bitmap.GetWidth(), Bitmap.GetHeight(), {}};
  host::TCanvas* canvas = Bitmap.GetCanvas();
  for (int32_t y = 0; y < pixels.height; ++y)
    for (int32_t x = 0; x < pixels.width; ++x) pixels.colors.push_back(canvas->GetPixels(x, y));
  return pixels;
}

// The area must lie inside Pixels. In a picture 4 wide, (1, 2) is index 2 * 4 + 1 = 9; at() throws
// only past the end of the whole vector, so an x beyond the width would read on into the next row.
TPixels Crop(const TPixels& Pixels, int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  TPixels crop{Width, Height, {}};
  for (int32_t y = Top; y < Top + Height; ++y)
    for (int32_t x = Left; x < Left + Width; ++x) crop.colors.push_back(Pixels.colors.at(size_t(y * Pixels.width + x)));
  return crop;
}

TPixels InBox(const TPixels& Content, int32_t Width, int32_t Height, host::TColor Background) {
  TPixels box{Width, Height, {}};
  // Resolved to plain RGB first, since a system color's own value would never equal a color read
  // from a pixel.
  const host::TColor background = host::ColorToRGB(Background);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      box.colors.push_back(x < Content.width && y < Content.height ? Content.colors[size_t(y * Content.width + x)]
                                                                   : background);
  return box;
}

namespace {

// A 24-bit bitmap of the size filled with the color.
std::unique_ptr<host::TBitmap> filled(int32_t Width, int32_t Height, host::TColor Color) {
  auto bitmap = std::make_unique<host::TBitmap>();
  bitmap->SetPixelFormat(host::pf24bit);
  bitmap->SetSize(Width, Height);
  host::TCanvas* canvas = bitmap->GetCanvas();
  canvas->GetBrush()->SetColor(Color);
  canvas->FillRect(host::TRect{0, 0, Width, Height});
  return bitmap;
}

}  // namespace

TPixels Drawn(host::TGraphic& Graphic, host::TColor Background) {
  const std::unique_ptr<host::TBitmap> bitmap = filled(Graphic.GetWidth(), Graphic.GetHeight(), Background);
  bitmap->GetCanvas()->Draw(0, 0, &Graphic);
  return BitmapPixels(*bitmap);
}

std::vector<TPixels> ComposedFrames(gif::TGIFImage& Document, host::TColor Background) {
  Document.SetAnimate(true);
  Document.SetTransparent(true);
  const std::unique_ptr<host::TBitmap> canvas = filled(Document.GetWidth(), Document.GetHeight(), Background);
  canvas->GetCanvas()->Draw(0, 0, &Document);
  std::vector<TPixels> frames;
  gif::TCustomGIFRenderer* renderer = Document.GetRenderer();
  // A document that has no renderer after the draw gives an empty list.
  for (int32_t i = 0; renderer != nullptr && i < Document.GetImages()->GetCount(); ++i) {
    // The pixels are copied out before NextFrame moves the renderer on to another frame.
    frames.push_back(BitmapPixels(*renderer->GetBitmap()));
    renderer->NextFrame();
  }
  Document.SetAnimate(false);
  return frames;
}

}  // namespace gif_test
