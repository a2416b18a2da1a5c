#include "gif/optimize/animation_pass.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/error.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/loop_extension.h"
#include "gif/format/settings.h"
#include "gif/optimize/internal/composed_pass.h"
#include "gif/render/frame_composer.h"
#include "gif/render/renderer.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/colors.h"

namespace gif {

using namespace host;

namespace {

// The checksum of a picture: its pixels (0x00RRGGBB) row after row, dealt
// in turn to kLanes chains through mix from kChecksumStart, which run side
// by side; then the chains through mix in order.
constexpr uint64_t kChecksumStart = 0xcbf29ce484222325ull;
constexpr size_t kLanes = 8;

uint64_t mix(uint64_t Hash, uint32_t Pixel) {
  Hash ^= Pixel;
  Hash *= 0x100000001b3ull;
  return Hash ^ (Hash >> 29);
}

// The checksum of Count pixels, PixelAt(I) the one at I.
template <typename F>
uint64_t checksum_of(size_t Count, F&& PixelAt) {
  uint64_t lanes[kLanes];
  std::fill(std::begin(lanes), std::end(lanes), kChecksumStart);
  size_t i = 0;
  for (; i + kLanes <= Count; i += kLanes)
    for (size_t k = 0; k < kLanes; ++k) lanes[k] = mix(lanes[k], PixelAt(i + k));
  for (size_t k = 0; i < Count; ++i, ++k) lanes[k] = mix(lanes[k], PixelAt(i));
  uint64_t hash = kChecksumStart;
  for (const uint64_t lane : lanes) hash = mix(mix(hash, uint32_t(lane)), uint32_t(lane >> 32));
  return hash;
}

// The pixels of a 32-bit bitmap, without the unused fourth byte.
uint64_t checksum(TBitmap& Bitmap) {
  const size_t width = size_t(Bitmap.GetWidth());
  std::vector<uint32_t> pixels(width * size_t(Bitmap.GetHeight()));
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
    const auto* row = static_cast<const uint32_t*>(Bitmap.ScanLine(y));
    std::copy(row, row + width, pixels.begin() + ptrdiff_t(size_t(y) * width));
  }
  return checksum_of(pixels.size(), [&](size_t I) { return pixels[I] & 0xFFFFFFu; });
}

std::unique_ptr<TBitmap> new_picture(int32_t Width, int32_t Height) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(Width, Height);
  return bitmap;
}

void add_picture(TGIFAnimationPass& Pass, uint64_t Checksum, int64_t Delay) {
  if (!Pass.Pictures.empty() && Pass.Pictures.back().Checksum == Checksum)
    Pass.Pictures.back().Delay += Delay;
  else
    Pass.Pictures.push_back({Checksum, Delay});
}

bool has_image(const TGIFImage& Image) {
  const TGIFImageList& frames = *Image.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i)
    if (!frames.GetFrame(i)->GetEmpty()) return true;
  return false;
}

// 0x00RRGGBB, as a 32-bit bitmap holds the color.
uint32_t pixel_of(TGraphicsColor Color) {
  const TGraphicsColor c = ColorToRGB(Color);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The pass through the frame composer.
void compose_pass(TGIFImage& Image, TGIFAnimationPass& Pass) {
  TComposedPass composed(Image, poBGRA);
  TGIFFrameComposer composer(Image, poBGRA);
  std::vector<uint32_t> screen(size_t(Pass.Width) * size_t(Pass.Height));
  while (composer.ComposeNextFrame(reinterpret_cast<uint8_t*>(screen.data()), ptrdiff_t(Pass.Width) * 4))
    composed.Add(screen.data(), composer.GetDelay());
  Pass = composed.GetPass();
}

}  // namespace

// The frame composer composes as the renderer does with exact colors: what
// nothing covers shows the known canvas under a transparent document and
// the background color under an opaque one.
TComposedPass::TComposedPass(TGIFImage& Image, TGIFPixelOrder Order)
    : FOrder(Order),
      FUsable(Image.GetWidth() > 0 && Image.GetHeight() > 0 && has_image(Image) &&
              TGIFFrameComposer::ComposesAsRenderer(Image, Image.GetWidth(), Image.GetHeight())) {
  FPass.Width = Image.GetWidth();
  FPass.Height = Image.GetHeight();
  if (!FUsable) return;
  const TGIFAppExtNSLoop* loop = FirstLoopExtension(Image);
  FPass.Loops = loop != nullptr ? loop->GetLoops() : 1;
  const size_t width = size_t(FPass.Width);
  FUnder.assign(width * size_t(FPass.Height), pixel_of(Image.EffectiveBackgroundColor()));
  if (Image.GetIsTransparent())
    for (int32_t y = 0; y < FPass.Height; ++y)
      for (int32_t x = 0; x < FPass.Width; ++x)
        FUnder[size_t(y) * width + size_t(x)] = pixel_of(KnownCanvasColor(x, y));
}

void TComposedPass::Add(const uint32_t* Picture, int64_t Delay) {
  const uint64_t hash =
      FOrder == poBGRA
          ? checksum_of(FUnder.size(),
                        [&](size_t I) { return (Picture[I] >> 24) != 0 ? Picture[I] & 0xFFFFFFu : FUnder[I]; })
          : checksum_of(FUnder.size(), [&](size_t I) {
              const uint32_t p = Picture[I];
              return (p >> 24) != 0 ? (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF) : FUnder[I];
            });
  add_picture(FPass, hash, Delay);
}

TGraphicsColor KnownCanvasColor(int32_t X, int32_t Y) {
  const uint32_t red = uint32_t(X * 7 + Y * 13) & 0xFF;
  const uint32_t green = uint32_t(X * 29 ^ Y * 3) & 0xFF;
  const uint32_t blue = uint32_t(0x40 + (X + Y) % 97) & 0xFF;
  return red | (green << 8) | (blue << 16);
}

int64_t AnimationPassPixels(const TGIFImage& Image, int32_t Width, int32_t Height) {
  const TGIFImageList& frames = *Image.GetImages();
  int64_t shown = 0;
  for (int32_t i = 0; i < frames.GetCount(); ++i) shown += !frames.GetFrame(i)->GetEmpty();
  const int64_t area = int64_t(std::max(Width, 0)) * int64_t(std::max(Height, 0));
  if (area > 0 && shown > std::numeric_limits<int64_t>::max() / area) return std::numeric_limits<int64_t>::max();
  return shown * area;
}

void CheckAnimationPassPixels(const TGIFImage& Image, int32_t Width, int32_t Height) {
  if (AnimationPassPixels(Image, Width, Height) > GIFMaximumPassPixels) Error(sPassTooLarge);
}

TGIFAnimationPass ComposeAnimationPass(TGIFImage& Image) {
  TGIFAnimationPass pass;
  pass.Width = Image.GetWidth();
  pass.Height = Image.GetHeight();
  if (pass.Width == 0 || pass.Height == 0) {
    pass.Pictures.push_back({0, 0});
    return pass;
  }
  CheckAnimationPassPixels(Image, pass.Width, pass.Height);
  // Without a frame to show, or where the composer does not give the
  // renderer's pictures (gif/render/frame_composer.h), the renderer composes.
  if (has_image(Image) && TGIFFrameComposer::ComposesAsRenderer(Image, pass.Width, pass.Height)) {
    compose_pass(Image, pass);
    return pass;
  }
  // The canvas, written straight into its rows (32-bit pixels are blue,
  // green, red and an unused byte).
  std::unique_ptr<TBitmap> canvas = new_picture(pass.Width, pass.Height);
  for (int32_t y = 0; y < pass.Height; ++y) {
    auto* row = static_cast<uint32_t*>(canvas->ScanLine(y));
    for (int32_t x = 0; x < pass.Width; ++x) {
      row[x] = pixel_of(KnownCanvasColor(x, y));
    }
  }
  const TRect screen{0, 0, pass.Width, pass.Height};
  std::unique_ptr<TBitmap> picture = new_picture(pass.Width, pass.Height);

  // Set up as the document sets up its own renderer.
  TGIFRenderer renderer(&Image);
  renderer.SetSpeed(100);
  renderer.SetTransparent(true);
  renderer.SetBackgroundColor(Image.EffectiveBackgroundColor());
  renderer.SetAnimate(true);
  // The first Draw sizes the buffers, takes the canvas beneath and composes
  // the first frame shown; each NextFrame then composes the next, until the
  // pass ends.
  renderer.Draw(*canvas->GetCanvas(), screen);
  renderer.StopAnimation();
  pass.Loops = renderer.GetLoopMax();
  for (;;) {
    picture->GetCanvas()->CopyRect(screen, renderer.GetBitmap()->GetCanvas(), screen);
    const uint64_t sum = checksum(*picture);
    const TGIFFrame* frame = renderer.GetFrame();
    const TGIFGraphicControlExtension* gce = frame != nullptr ? frame->GetGraphicControlExtension() : nullptr;
    const int64_t delay = gce != nullptr ? gce->GetDelay() : 0;
    add_picture(pass, sum, delay);
    if (frame == nullptr) break;
    renderer.NextFrame();
    if (renderer.GetLoopCount() > 0) break;
  }
  return pass;
}

std::optional<std::string> AnimationPassDifference(const TGIFAnimationPass& A, const TGIFAnimationPass& B) {
  std::ostringstream text;
  if (A.Width != B.Width || A.Height != B.Height) {
    text << "the screen is " << A.Width << "x" << A.Height << " against " << B.Width << "x" << B.Height;
    return text.str();
  }
  const size_t common = std::min(A.Pictures.size(), B.Pictures.size());
  for (size_t i = 0; i < common; ++i) {
    if (A.Pictures[i].Checksum != B.Pictures[i].Checksum) {
      text << "picture " << i + 1 << " differs";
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
      text << "picture " << i + 1 << " shows for " << A.Pictures[i].Delay << " against " << B.Pictures[i].Delay;
      return text.str();
    }
  }
  if (A.Loops != B.Loops) {
    text << "it plays " << A.Loops << " times against " << B.Loops << " (0 is endlessly)";
    return text.str();
  }
  return std::nullopt;
}

}  // namespace gif
