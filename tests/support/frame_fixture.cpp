/*
 * Builds frames and patterned canvases, and reads canvases back as colors. MakeFrame returns a
 * pointer to a frame the document owns, and SetTransparentIndex can then add transparency to it.
 * PixelColors reads in the order that CanvasColors generates, so the two lists compare directly.
 */
#include "support/frame_fixture.h"

#include "gif/format/graphic_control_extension.h"
#include "gif/format/item.h"
#include "platform/canvas.h"

namespace gif_test {

gif::TGIFFrame* MakeFrame(gif::TGIFImage& Image, int Width, int Height, const std::vector<gif::TGraphicsColor>& Colors,
                          const std::vector<uint8_t>& Pixels) {
  auto* frame = &gif::NewItem<gif::TGIFFrame>(&Image);  // owned by the document's frame list
  for (gif::TGraphicsColor c : Colors) frame->GetColorMap()->Add(c);
  frame->SetWidth(Width);
  frame->SetHeight(Height);
  // The size must be set before the rows are written; at() throws when Pixels is shorter than
  // Width * Height.
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) frame->GetScanline(y)[x] = Pixels.at(size_t(y * Width + x));
  return frame;
}

void SetTransparentIndex(gif::TGIFFrame* Frame, uint8_t Index) {
  auto& gce = gif::NewItem<gif::TGIFGraphicControlExtension>(Frame);  // owned by the frame's extensions
  gce.SetTransparentColorIndex(Index);
  gce.SetTransparent(true);
}

// Red steps by 7 and green by 11, both odd, so neither repeats within 256 columns or rows: (2, 1)
// gives 15, 14, 99. The constant blue of 99 keeps the pattern apart from kRed, kGreen, kBlue and
// kWhite, whose blue is 0 or 255.
host::TColor PatternColor(int32_t X, int32_t Y) { return host::RGB(uint8_t(1 + X * 7), uint8_t(3 + Y * 11), 99); }

std::unique_ptr<host::TBitmap> PatternCanvas(int32_t Width, int32_t Height) {
  auto bitmap = std::make_unique<host::TBitmap>();
  bitmap->SetPixelFormat(host::pf32bit);
  bitmap->SetSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) bitmap->GetCanvas()->SetPixels(x, y, PatternColor(x, y));
  return bitmap;
}

std::vector<host::TColor> PixelColors(host::TBitmap& Bitmap) {
  std::vector<host::TColor> colors;
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
    for (int32_t x = 0; x < Bitmap.GetWidth(); ++x) colors.push_back(Bitmap.GetCanvas()->GetPixels(x, y));
  return colors;
}

}  // namespace gif_test
