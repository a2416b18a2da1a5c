/*
 * Builds a document from plain descriptions: screen size and global colors first, then each frame
 * with its colors, bounds, pixels and optional graphic control. NewItem attaches each new item to
 * its parent, so the returned image owns them all.
 */
#include "support/document_fixture.h"

#include <algorithm>

#include "gif/format/item.h"

namespace gif_test {

namespace {
// Swaps the red and blue bytes, as the library's colors keep red lowest: 0xFF8000 becomes
// 0x0080FF.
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
    for (uint32_t rgb : fixture.local_colors) frame->GetColorMap()->Add(color_of(rgb));
    frame->SetBoundsRect(
        host::TRect{fixture.left, fixture.top, fixture.left + fixture.width, fixture.top + fixture.height});
    // The bounds are set by now, giving the rows their width. The copy is unchecked, so pixels
    // must hold at least width * height indices.
    for (int32_t y = 0; y < fixture.height; ++y)
      std::copy_n(fixture.pixels.begin() + y * fixture.width, fixture.width, frame->GetScanline(y));
    if (!fixture.control) continue;
    auto& gce = gif::NewItem<gif::TGIFGraphicControlExtension>(frame);  // joins the frame
    gce.SetDisposal(fixture.disposal_method);
    gce.SetDelay(fixture.delay_time);
    if (fixture.transparent_index >= 0) {
      gce.SetTransparentColorIndex(uint8_t(fixture.transparent_index));
      gce.SetTransparent(true);
    }
  }
  return image;
}

}  // namespace gif_test
