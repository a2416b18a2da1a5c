#include "support/document_fixture.h"

#include <algorithm>

#include "gif/format/item.h"

namespace gif_test {

namespace {
gif::TGraphicsColor color_of(uint32_t Value) {
  return ((Value >> 16) & 0xFF) | (Value & 0xFF00) | ((Value & 0xFF) << 16);
}
}  // namespace

std::unique_ptr<gif::TGIFImage> MakeDocument(int32_t Width, int32_t Height, const std::vector<uint32_t>& GlobalColors,
                                             const std::vector<TFrameFixture>& Frames) {
  auto image = std::make_unique<gif::TGIFImage>();
  image->SetWidth(Width);
  image->SetHeight(Height);
  for (uint32_t rgb : GlobalColors) image->GetColorMap()->Add(color_of(rgb));
  for (const TFrameFixture& fixture : Frames) {
    auto* frame = &gif::NewItem<gif::TGIFFrame>(image.get());  // joins the document
    for (uint32_t rgb : fixture.LocalColors) frame->GetColorMap()->Add(color_of(rgb));
    frame->SetBoundsRect(
        host::TRect{fixture.Left, fixture.Top, fixture.Left + fixture.Width, fixture.Top + fixture.Height});
    for (int32_t y = 0; y < fixture.Height; ++y)
      std::copy_n(fixture.Pixels.begin() + y * fixture.Width, fixture.Width, frame->GetScanline(y));
    if (!fixture.Control) continue;
    auto& gce = gif::NewItem<gif::TGIFGraphicControlExtension>(frame);  // joins the frame
    gce.SetDisposal(fixture.DisposalMethod);
    gce.SetDelay(fixture.DelayTime);
    if (fixture.TransparentIndex >= 0) {
      gce.SetTransparentColorIndex(uint8_t(fixture.TransparentIndex));
      gce.SetTransparent(true);
    }
  }
  return image;
}

}  // namespace gif_test
