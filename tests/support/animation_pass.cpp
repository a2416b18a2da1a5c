#include "support/animation_pass.h"

#include <algorithm>
#include <sstream>

#include "gif/format/application_extension.h"
#include "gif/format/extension.h"
#include "gif/format/graphic_control_extension.h"
#include "platform/colors.h"

namespace gif_test {

namespace {

using gif::TGIFColorMap;
using gif::TGIFFrame;
using gif::TGIFImage;

uint64_t checksum(const std::vector<uint32_t>& Pixels) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint32_t pixel : Pixels) {
    hash ^= pixel;
    hash *= 0x100000001b3ull;
    hash ^= hash >> 29;
  }
  return hash;
}

// The table a frame's pixels take their colors from: its own or the
// global one, else the first frame's, whose palette the document lends;
// none when the first frame has no colors either.
const TGIFColorMap* colors_of(const TGIFImage& Image, const TGIFFrame& Frame) {
  const TGIFColorMap& active = *Frame.GetActiveColorMap();
  if (active.GetCount() > 0) return &active;
  const TGIFColorMap& first = *Image.GetImages()->GetFrame(0)->GetColorMap();
  return first.GetCount() > 0 ? &first : nullptr;
}

uint32_t background_color(const TGIFImage& Image) {
  const TGIFColorMap& global = *Image.GetColorMap();
  if (global.GetCount() == 0) return host::ColorToRGB(host::clWindow);
  const uint8_t index = Image.GetHeader()->GetBackgroundColorIndex();
  return TGIFColorMap::RGB2Color(global.Entry(index < global.GetCount() ? index : 0));
}

gif::TDisposalMethod disposal_of(const TGIFFrame& Frame) {
  const gif::TGIFGraphicControlExtension* gce = Frame.GetGraphicControlExtension();
  if (gce == nullptr) return gif::dmNoDisposal;
  // Codes 4 to 7 act as dmNone.
  return gce->GetDisposal() > gif::dmPrevious ? gif::dmNone : gce->GetDisposal();
}

class TCompositor {
 public:
  explicit TCompositor(const TGIFImage& Image)
      : FImage(Image),
        FWidth(Image.GetHeader()->GetLogicalScreenDescriptor().ScreenWidth),
        FHeight(Image.GetHeader()->GetLogicalScreenDescriptor().ScreenHeight),
        FBackground(size_t(FWidth) * size_t(FHeight)) {
    bool transparent = false;
    for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i)
      transparent = transparent || Image.GetImages()->GetFrame(i)->GetTransparent();
    // A transparent document is composed over, and cleared to, the canvas
    // beneath it; any other over its background color.
    const uint32_t fill = background_color(Image);
    for (int32_t y = 0; y < FHeight; ++y)
      for (int32_t x = 0; x < FWidth; ++x)
        FBackground[size_t(y) * size_t(FWidth) + size_t(x)] = transparent ? KnownCanvasColor(x, y) : fill;
    FBuffer = FBackground;
  }

  std::optional<TAnimationPass> Run() {
    TAnimationPass pass;
    pass.Width = FWidth;
    pass.Height = FHeight;
    pass.Loops = loops();
    gif::TDisposalMethod previous_disposal = gif::dmNoDisposal;
    const TGIFFrame* previous = nullptr;
    const gif::TGIFImageList& frames = *FImage.GetImages();
    for (int32_t i = 0; i < frames.GetCount(); ++i) {
      const TGIFFrame& frame = *frames.GetFrame(i);
      // Empty frames are never shown.
      if (frame.GetEmpty()) continue;
      const gif::TDisposalMethod disposal = disposal_of(frame);
      // The first of a run of frames disposed to the previous picture saves
      // the buffer before the frame before it is undone.
      if (disposal == gif::dmPrevious && previous_disposal != gif::dmPrevious) FSaved = FBuffer;
      switch (previous_disposal) {
        case gif::dmBackground:  // clear the previous frame's rectangle
          Restore(FBackground, previous->GetBoundsRect());
          break;
        case gif::dmPrevious:  // bring back the saved picture
          FBuffer = FSaved;
          break;
        default:  // dmNone, dmNoDisposal: leave it
          break;
      }
      if (!Draw(frame)) return std::nullopt;
      const gif::TGIFGraphicControlExtension* gce = frame.GetGraphicControlExtension();
      Show(pass, gce != nullptr ? gce->GetDelay() : 0);
      previous_disposal = disposal;
      previous = &frame;
    }
    // Without a frame to show, the pass shows what the buffer starts with.
    if (pass.Pictures.empty()) Show(pass, 0);
    return pass;
  }

 private:
  int32_t loops() const {
    const gif::TGIFImageList& frames = *FImage.GetImages();
    for (int32_t i = 0; i < frames.GetCount(); ++i) {
      const gif::TGIFExtensionList& list = *frames.GetFrame(i)->GetExtensions();
      for (int32_t j = 0; j < list.GetCount(); ++j)
        if (auto* loop = dynamic_cast<const gif::TGIFAppExtNSLoop*>(list.GetExtension(j))) return loop->GetLoops();
    }
    return 1;
  }

  void Restore(const std::vector<uint32_t>& From, const host::TRect& Rect) {
    for (int32_t y = std::max(Rect.Top, 0); y < std::min(Rect.Bottom, FHeight); ++y)
      for (int32_t x = std::max(Rect.Left, 0); x < std::min(Rect.Right, FWidth); ++x)
        FBuffer[size_t(y) * size_t(FWidth) + size_t(x)] = From[size_t(y) * size_t(FWidth) + size_t(x)];
  }

  // The frame's pixels at its place, clipped to the screen; transparent
  // pixels leave the buffer, an index the table lacks shows black. False
  // when the frame has no colors to draw with.
  bool Draw(const TGIFFrame& Frame) {
    const TGIFColorMap* map = colors_of(FImage, Frame);
    if (map == nullptr) return false;
    uint32_t colors[256] = {};
    for (int32_t i = 0; i < map->GetCount(); ++i) colors[i] = TGIFColorMap::RGB2Color(map->Entry(i));
    const bool transparent = Frame.GetTransparent();
    const uint8_t transparent_index = transparent ? Frame.GetGraphicControlExtension()->GetTransparentColorIndex() : 0;
    const int32_t bottom = std::min(Frame.GetTop() + Frame.GetHeight(), FHeight);
    const int32_t right = std::min(Frame.GetLeft() + Frame.GetWidth(), FWidth);
    for (int32_t y = Frame.GetTop(); y < bottom; ++y) {
      const uint8_t* row = Frame.GetData() + size_t(y - Frame.GetTop()) * size_t(Frame.GetWidth());
      for (int32_t x = Frame.GetLeft(); x < right; ++x) {
        const uint8_t index = row[x - Frame.GetLeft()];
        if (transparent && index == transparent_index) continue;
        FBuffer[size_t(y) * size_t(FWidth) + size_t(x)] = colors[index];
      }
    }
    return true;
  }

  void Show(TAnimationPass& Pass, int64_t Delay) {
    const uint64_t sum = checksum(FBuffer);
    if (!Pass.Pictures.empty() && Pass.Pictures.back().Checksum == sum)
      Pass.Pictures.back().Delay += Delay;
    else
      Pass.Pictures.push_back({sum, Delay});
  }

  const TGIFImage& FImage;
  int32_t FWidth;
  int32_t FHeight;
  std::vector<uint32_t> FBackground;  // what a clear restores
  std::vector<uint32_t> FBuffer;
  std::vector<uint32_t> FSaved;  // the picture before a run of frames disposed to the previous one
};

}  // namespace

uint32_t KnownCanvasColor(int32_t X, int32_t Y) {
  const uint32_t red = uint32_t(X * 7 + Y * 13) & 0xFF;
  const uint32_t green = uint32_t(X * 29 ^ Y * 3) & 0xFF;
  const uint32_t blue = uint32_t(0x40 + (X + Y) % 97) & 0xFF;
  return red | (green << 8) | (blue << 16);
}

std::optional<TAnimationPass> ComposePass(const TGIFImage& Image) {
  const gif::TLogicalScreenDescriptor& screen = Image.GetHeader()->GetLogicalScreenDescriptor();
  if (int64_t(screen.ScreenWidth) * screen.ScreenHeight > MaximumPassPixels) return std::nullopt;
  return TCompositor(Image).Run();
}

std::optional<std::string> PassDifference(const TAnimationPass& A, const TAnimationPass& B) {
  std::ostringstream text;
  if (A.Width != B.Width || A.Height != B.Height) {
    text << "screen " << A.Width << "x" << A.Height << " against " << B.Width << "x" << B.Height;
    return text.str();
  }
  const size_t common = std::min(A.Pictures.size(), B.Pictures.size());
  for (size_t i = 0; i < common; ++i) {
    if (A.Pictures[i].Checksum != B.Pictures[i].Checksum) {
      text << "picture " << i << " differs";
      return text.str();
    }
  }
  if (A.Pictures.size() != B.Pictures.size()) {
    text << A.Pictures.size() << " pictures against " << B.Pictures.size();
    return text.str();
  }
  if (A.Pictures.size() == 1) return std::nullopt;
  for (size_t i = 0; i < common; ++i) {
    if (A.Pictures[i].Delay != B.Pictures[i].Delay) {
      text << "picture " << i << " shows for " << A.Pictures[i].Delay << " against " << B.Pictures[i].Delay;
      return text.str();
    }
  }
  if (A.Loops != B.Loops) {
    text << "loops " << A.Loops << " against " << B.Loops;
    return text.str();
  }
  return std::nullopt;
}

}  // namespace gif_test
