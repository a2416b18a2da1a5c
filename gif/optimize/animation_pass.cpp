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

// The checksum of a picture: each row cut into tiles of kTileWidth pixels
// (the last of a row shorter); a tile's pixels (0x00RRGGBB) taken two at a
// time as a 64-bit word, the first in the low half, the words dealt in turn
// to kLanes chains through mix, each from kChecksumStart plus its number,
// which run side by side, and the chains joined in order through mix; the
// checksums of a row's tiles chained in order through mix and finished, and
// those of the rows in turn. A tile checksums on its own, so that a picture
// that changed in a small rectangle checksums again only the tiles and rows
// it touches.
constexpr uint64_t kChecksumStart = 0xcbf29ce484222325ull;
constexpr size_t kLanes = 4;
constexpr int32_t kTileWidth = 32;

// Each step is a bijection of Hash for a given Value, so that chains that
// differ in one value always end differently.
uint64_t mix(uint64_t Hash, uint64_t Value) {
  Hash ^= Value;
  Hash *= 0x9e3779b97f4a7c15ull;
  return Hash ^ (Hash >> 32);
}

// A bijection of 64-bit values that spreads every input bit over the output.
uint64_t finish(uint64_t Hash) {
  Hash ^= Hash >> 30;
  Hash *= 0xbf58476d1ce4e5b9ull;
  Hash ^= Hash >> 27;
  Hash *= 0x94d049bb133111ebull;
  return Hash ^ (Hash >> 31);
}

// The checksum of the Count pixels of one tile (at most kTileWidth).
uint64_t tile_checksum(const uint32_t* Pixels, size_t Count) {
  uint64_t lanes[kLanes];
  for (size_t k = 0; k < kLanes; ++k) lanes[k] = kChecksumStart + k;
  const auto word = [&](size_t I) { return uint64_t(Pixels[2 * I]) | uint64_t(Pixels[2 * I + 1]) << 32; };
  const size_t words = Count / 2;
  size_t i = 0;
  for (; i + kLanes <= words; i += kLanes)
    for (size_t k = 0; k < kLanes; ++k) lanes[k] = mix(lanes[k], word(i + k));
  size_t k = 0;
  for (; i < words; ++i, ++k) lanes[k] = mix(lanes[k], word(i));
  if (Count % 2 != 0) lanes[k] = mix(lanes[k], Pixels[Count - 1]);
  // Each lane starts from its own value, so that lanes of the same words
  // differ and never cancel.
  uint64_t hash = lanes[0];
  for (k = 1; k < kLanes; ++k) hash = mix(hash, lanes[k]);
  return hash;
}

// Out[i]: Picture[i], in Order, as 0x00RRGGBB, or UnderAt(i) where it is
// transparent. Written without branches, so that the loops vectorize: shown
// is all ones where the pixel has alpha.
template <typename F>
void resolve(TGIFPixelOrder Order, const uint32_t* __restrict Picture, size_t Count, F UnderAt,
             uint32_t* __restrict Out) {
  if (Order == poBGRA) {
    for (size_t i = 0; i < Count; ++i) {
      const uint32_t p = Picture[i];
      const uint32_t shown = 0u - uint32_t((p >> 24) != 0);
      Out[i] = (p & 0xFFFFFFu & shown) | (UnderAt(i) & ~shown);
    }
  } else {
    for (size_t i = 0; i < Count; ++i) {
      const uint32_t p = Picture[i];
      const uint32_t shown = 0u - uint32_t((p >> 24) != 0);
      Out[i] = (((p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF)) & shown) | (UnderAt(i) & ~shown);
    }
  }
}

// The tiles of a row of Width pixels.
size_t tiles_of(int32_t Width) { return size_t((Width + kTileWidth - 1) / kTileWidth); }

// The checksum of Count tiles or rows, Parts their checksums in order.
uint64_t chain(const uint64_t* Parts, size_t Count) {
  uint64_t hash = kChecksumStart;
  for (size_t i = 0; i < Count; ++i) hash = mix(hash, Parts[i]);
  return finish(hash);
}

// The pixels of a 32-bit bitmap, without the unused fourth byte.
uint64_t checksum(TBitmap& Bitmap) {
  const int32_t width = Bitmap.GetWidth();
  const size_t per_row = tiles_of(width);
  std::vector<uint64_t> tiles(per_row);
  std::vector<uint64_t> rows(size_t(Bitmap.GetHeight()));
  uint32_t pixels[kTileWidth];
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
    const auto* row = static_cast<const uint32_t*>(Bitmap.ScanLine(y));
    for (size_t t = 0; t < per_row; ++t) {
      const int32_t left = int32_t(t) * kTileWidth;
      const size_t count = size_t(std::min(kTileWidth, width - left));
      for (size_t i = 0; i < count; ++i) pixels[i] = row[size_t(left) + i] & 0xFFFFFFu;
      tiles[t] = tile_checksum(pixels, count);
    }
    rows[size_t(y)] = chain(tiles.data(), per_row);
  }
  return chain(rows.data(), rows.size());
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

// The pass through the frame composer, its pictures composed into Screen.
void compose_pass(TGIFImage& Image, TGIFAnimationPass& Pass, std::vector<uint32_t>& Screen) {
  TComposedPass composed(Image, poBGRA);
  TGIFFrameComposer composer(Image, poBGRA);
  Screen.resize(size_t(Pass.Width) * size_t(Pass.Height));
  while (composer.ComposeNextFrame(reinterpret_cast<uint8_t*>(Screen.data()), ptrdiff_t(Pass.Width) * 4))
    composed.Add(Screen.data(), composer.GetChangedRect(), composer.GetDelay());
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
  FBackground = pixel_of(Image.EffectiveBackgroundColor());
  if (!Image.GetIsTransparent()) return;
  const size_t width = size_t(FPass.Width);
  FUnder.resize(width * size_t(FPass.Height));
  for (int32_t y = 0; y < FPass.Height; ++y)
    for (int32_t x = 0; x < FPass.Width; ++x) FUnder[size_t(y) * width + size_t(x)] = pixel_of(KnownCanvasColor(x, y));
}

void TComposedPass::Add(const uint32_t* Picture, const TRect& Changed, int64_t Delay) {
  const int32_t width = FPass.Width;
  const size_t per_row = tiles_of(width);
  TRect area{std::max(Changed.Left, 0), std::max(Changed.Top, 0), std::min(Changed.Right, width),
             std::min(Changed.Bottom, FPass.Height)};
  const bool first_picture = FTiles.empty();
  if (first_picture) {
    FTiles.resize(per_row * size_t(FPass.Height));
    FRows.resize(size_t(FPass.Height));
    FLast.resize(size_t(width) * size_t(FPass.Height));
    area = TRect{0, 0, width, FPass.Height};
  }
  uint32_t pixels[kTileWidth];
  if (area.Left < area.Right) {
    const size_t first = size_t(area.Left / kTileWidth);
    const size_t last = size_t((area.Right - 1) / kTileWidth);
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
      bool row_changed = first_picture;
      for (size_t t = first; t <= last; ++t) {
        const size_t left = size_t(y) * size_t(width) + t * size_t(kTileWidth);
        const size_t count = size_t(std::min(kTileWidth, width - int32_t(t) * kTileWidth));
        const uint32_t* picture = Picture + left;
        // A frame's rectangle mostly holds tiles it left as they were.
        if (!first_picture && std::equal(picture, picture + count, FLast.data() + left)) continue;
        std::copy_n(picture, count, FLast.data() + left);
        row_changed = true;
        if (FUnder.empty())
          resolve(
              FOrder, picture, count, [background = FBackground](size_t) { return background; }, pixels);
        else
          resolve(
              FOrder, picture, count, [under = FUnder.data() + left](size_t I) { return under[I]; }, pixels);
        FTiles[size_t(y) * per_row + t] = tile_checksum(pixels, count);
      }
      if (row_changed) FRows[size_t(y)] = chain(FTiles.data() + size_t(y) * per_row, per_row);
    }
  }
  add_picture(FPass, chain(FRows.data(), FRows.size()), Delay);
}

// At (1, 2) red is 7 + 26 = 33, green is 29 ^ 6 = 27 and blue is 64 + 3 = 67, giving 0x00431B21.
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
  std::vector<uint32_t> screen;
  return compose_animation_pass(Image, screen);
}

TGIFAnimationPass compose_animation_pass(TGIFImage& Image, std::vector<uint32_t>& Screen) {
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
    compose_pass(Image, pass, Screen);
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
  // Tested after the shared pictures, so lists of 3 and 4 that part at the second report "picture
  // 2 differs", not the counts.
  if (A.Pictures.size() != B.Pictures.size()) {
    text << A.Pictures.size() << " pictures against " << B.Pictures.size();
    return text.str();
  }
  if (A.Pictures.size() == 1) return std::nullopt;
  // The counts are equal from here on, so common covers both lists.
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
