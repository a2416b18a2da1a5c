/*
 * Composes animation frames into full-screen pictures and writes such pictures back as indexed
 * frames. Pixels are 32-bit values with red in the lowest byte and opacity in the highest, and
 * zero stands for transparent throughout. Going back, a palette of at most 255 colors is chosen,
 * the color map filled, and each pixel matched to its nearest entry; the index just past the
 * colors is kept for transparency, a convention that the palette, map and picture steps share. A
 * final comparison composes the animation again and finds the first frame that looks different.
 */
#include "gif/edit/animation_frames.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "gif/color/dib.h"
#include "gif/color/palette_refine.h"
#include "gif/edit/internal/frame_pixels.h"
#include "gif/format/color_map.h"
#include "gif/format/item.h"
#include "gif/optimize/animation_pass.h"
#include "gif/render/frame_composer.h"
#include "platform/bitmap.h"
#include "platform/gdi.h"

namespace gif {

namespace {

// Composes one pass over Image, calling Shown with the index of each shown
// frame in the pass, its index in the frame list and the screen's pixels.
void compose_pass(TGIFImage& Image,
                  const std::function<void(size_t Shown, int32_t Frame, const TRGBAPixels& Pixels)>& Shown) {
  const int32_t width = Image.GetWidth();
  const int32_t height = Image.GetHeight();
  // The size check comes before the screen is allocated from the document's dimensions.
  CheckAnimationPassPixels(Image, width, height);
  // Without a frame to show nothing is composed: no screen is made, however
  // large the document says it is.
  if (FramesWithImages(Image).empty()) return;
  TGIFFrameComposer composer(Image, poRGBA);
  // One buffer serves the whole pass and is overwritten by the next frame, so a callback that
  // wants to keep a picture must copy it, as ComposeShownFrames does.
  TRGBAPixels screen(size_t(width) * size_t(height));
  for (size_t shown = 0; composer.ComposeNextFrame(reinterpret_cast<uint8_t*>(screen.data()), ptrdiff_t(width) * 4);
       ++shown)
    Shown(shown, composer.GetFrameIndex(), screen);
}

TGIFColor color_of(uint32_t Pixel) { return TGIFColor{uint8_t(Pixel), uint8_t(Pixel >> 8), uint8_t(Pixel >> 16)}; }

}  // namespace

// Adds an extension to a frame that has none, so merely asking changes the frame. Code that must
// not do so tests GetGraphicControlExtension instead.
TGIFGraphicControlExtension& GraphicControlOf(TGIFFrame& Frame) {
  TGIFGraphicControlExtension* gce = Frame.GetGraphicControlExtension();
  return gce != nullptr ? *gce : NewItem<TGIFGraphicControlExtension>(&Frame);
}

// The pointers are borrowed from the image's list and keep its order, but positions here differ
// from list indices once an empty frame is skipped.
std::vector<TGIFFrame*> FramesWithImages(TGIFImage& Image) {
  std::vector<TGIFFrame*> frames;
  TGIFImageList& list = *Image.GetImages();
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (!list.GetFrame(i)->GetEmpty()) frames.push_back(list.GetFrame(i));
  return frames;
}

TGIFShownFrames ComposeShownFrames(TGIFImage& Image) {
  TGIFShownFrames shown;
  shown.width = Image.GetWidth();
  shown.height = Image.GetHeight();
  compose_pass(Image, [&](size_t, int32_t Frame, const TRGBAPixels& Pixels) {
    shown.frames.push_back(Frame);
    shown.pictures.push_back(Pixels);
  });
  return shown;
}

void draw_frame(TGIFImage& Image, const TGIFFrame& Frame, int32_t Width, int32_t Height, TRGBAPixels& Screen) {
  // The frame's colors; indices past its table show black.
  std::array<uint32_t, 256> lookup;
  lookup.fill(0xFF000000u);
  const TGIFColorMap& map = TGIFFrameComposer::ColorsOf(Image, Frame);
  for (int32_t i = 0; i < std::min(map.GetCount(), 256); ++i) {
    const TGIFColor& c = map.Entry(i);
    lookup[size_t(i)] = c.Red | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16 | 0xFF000000u;
  }
  const host::TRect area = TGIFFrameComposer::ScreenRect(Frame, Width, Height);
  const bool transparent = Frame.GetTransparent();
  // The extension is read only when the frame is transparent; otherwise there may be none to read.
  const uint8_t skip = transparent ? Frame.GetGraphicControlExtension()->GetTransparentColorIndex() : 0;
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    // The area is in screen coordinates, so the frame's Top and Left are subtracted to find the
    // source pixel. A frame at Left 5 supplies its column 2 for screen column 7.
    const uint8_t* source = Frame.GetData() + size_t(y - Frame.GetTop()) * size_t(Frame.GetWidth());
    uint32_t* out = Screen.data() + size_t(y) * size_t(Width);
    for (int32_t x = area.Left; x < area.Right; ++x) {
      const uint8_t index = source[x - Frame.GetLeft()];
      // Skipped pixels keep what the screen already shows, which is how a frame lets earlier ones
      // through.
      if (!transparent || index != skip) out[x] = lookup[index];
    }
  }
}

void clear_area(TRGBAPixels& Screen, int32_t Width, const host::TRect& Area) {
  // An area of negative width fills nothing. Rows and columns are not clipped here, so the area
  // has to lie within the screen.
  for (int32_t y = Area.Top; y < Area.Bottom; ++y)
    std::fill_n(Screen.begin() + ptrdiff_t(y) * Width + Area.Left, std::max(Area.Width(), 0), 0u);
}

// Opaque black is 0xFF000000 and so is not mistaken for transparent.
bool has_transparent_pixel(const TRGBAPixels& Picture) {
  return std::find(Picture.begin(), Picture.end(), 0u) != Picture.end();
}

// Returns the exact colors, in order of first appearance, if all pictures together have at most
// 255; otherwise a refined palette made from all of them. Transparent pixels count in neither
// case, and pictures without opaque pixels give an empty list.
std::vector<TGIFColor> palette_for(std::span<const TRGBAPixels* const> Pictures, int32_t Width) {
  // One of the 256 possible indices is left free for transparency.
  const size_t room = 255;
  std::unordered_set<uint32_t> seen;
  std::vector<TGIFColor> colors;
  for (const TRGBAPixels* picture : Pictures)
    for (const uint32_t pixel : *picture) {
      if (pixel == 0 || !seen.insert(pixel).second) continue;
      colors.push_back(color_of(pixel));
      if (colors.size() > room) break;
    }
  if (colors.size() <= room) return colors;

  TRefinedPalette refined{int32_t(room)};
  for (const TRGBAPixels* picture : Pictures) {
    // The opaque pixels only, row after row; the last row is filled up with
    // the first ones.
    std::vector<uint32_t> opaque;
    std::copy_if(picture->begin(), picture->end(), std::back_inserter(opaque), [](uint32_t P) { return P != 0; });
    if (opaque.empty()) continue;
    // With Width 10 and 23 opaque pixels the bitmap is 10 by 3, and the last 7 cells repeat pixels
    // 0 to 6. Filling with real pixels keeps foreign colors out of the histogram, at the price of
    // counting a few twice. Fewer pixels than Width make a single shorter row.
    const size_t width = size_t(std::min<int64_t>(Width, int64_t(opaque.size())));
    const size_t rows = (opaque.size() + width - 1) / width;
    host::TBitmap bitmap;
    bitmap.SetPixelFormat(host::pf24bit);
    bitmap.SetSize(int32_t(width), int32_t(rows));
    for (size_t y = 0; y < rows; ++y) {
      auto* row = static_cast<uint8_t*>(bitmap.ScanLine(int32_t(y)));
      for (size_t x = 0; x < width; ++x) {
        const uint32_t pixel = opaque[(y * width + x) % opaque.size()];
        row[3 * x] = uint8_t(pixel >> 16);
        row[3 * x + 1] = uint8_t(pixel >> 8);
        row[3 * x + 2] = uint8_t(pixel);
      }
    }
    TDIBReader reader(bitmap, host::pf24bit);
    refined.AddImage(reader);
  }
  const host::TOwnedPalette palette(refined.CreatePalette());
  std::vector<host::PALETTEENTRY> entries(room);
  // The palette may hold fewer than 255 entries, so the list shrinks to the number actually
  // fetched.
  entries.resize(host::GetPaletteEntries(palette.Get(), 0, uint32_t(room), entries.data()));
  colors.clear();
  for (const host::PALETTEENTRY& entry : entries) colors.push_back({entry.peRed, entry.peGreen, entry.peBlue});
  return colors;
}

// Searches all colors once per distinct pixel value and remembers the answer. The comparison is
// strict, so of equally near colors the lowest index wins. The largest distance, 3 * 255 * 255 =
// 195075, fits easily in 32 bits.
uint8_t TColorMatch::IndexOf(uint32_t Pixel) {
  const auto known = FKnown.find(Pixel);
  if (known != FKnown.end()) return known->second;
  const TGIFColor c = color_of(Pixel);
  size_t best = 0;
  int32_t best_distance = INT32_MAX;
  for (size_t i = 0; i < FColors.size(); ++i) {
    const int32_t dr = c.Red - FColors[i].Red, dg = c.Green - FColors[i].Green, db = c.Blue - FColors[i].Blue;
    const int32_t distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  FKnown.emplace(Pixel, uint8_t(best));
  return uint8_t(best);
}

void fill_color_map(TGIFColorMap& Map, const std::vector<TGIFColor>& Colors, bool Transparent) {
  Map.Clear();
  for (const TGIFColor& c : Colors) Map.Add(TGIFColorMap::RGB2Color(c));
  // The extra entry lands at index Colors.size(), the one set_picture uses for transparent pixels.
  // It also keeps the map from being empty when there are no colors.
  if (Transparent || Colors.empty()) Map.Add(0);
  Map.Changed();
}

// Match must have been built from the same Colors, as its indices are looked up in them. The
// result is what the frame really shows, which differs from Picture wherever a color had to be
// approximated.
TRGBAPixels set_picture(TGIFFrame& Frame, const TRGBAPixels& Picture, int32_t Width, int32_t Height,
                        const std::vector<TGIFColor>& Colors, TColorMatch& Match, bool Always) {
  Frame.DoSetBounds(0, 0, Width, Height);
  // This fits in a byte only while there are at most 255 colors, as palette_for ensures.
  const uint8_t transparent = uint8_t(Colors.size());
  TRGBAPixels shows(Picture.size());
  // Fetched after the bounds are set, since the loop writes Width * Height indices.
  uint8_t* data = Frame.GetData();
  for (size_t i = 0; i < Picture.size(); ++i) {
    if (Picture[i] == 0) {
      data[i] = transparent;
      continue;
    }
    data[i] = Match.IndexOf(Picture[i]);
    const TGIFColor& c = Colors[data[i]];
    shows[i] = c.Red | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16 | 0xFF000000u;
  }
  if (Always || has_transparent_pixel(Picture)) {
    TGIFGraphicControlExtension& gce = GraphicControlOf(Frame);
    gce.SetTransparentColorIndex(transparent);
    gce.SetTransparent(true);
  } else if (TGIFGraphicControlExtension* gce = Frame.GetGraphicControlExtension()) {
    // A flag left over from the former contents would make opaque pixels with the old transparent
    // index vanish. No extension is created just to say that nothing is transparent.
    gce->SetTransparent(false);
  }
  Frame.Changed();
  return shows;
}

TRGBAPixels set_picture_with_own_colors(TGIFFrame& Frame, const TRGBAPixels& Picture, int32_t Width, int32_t Height) {
  const TRGBAPixels* pictures[] = {&Picture};
  const std::vector<TGIFColor> colors = palette_for(pictures, Width);
  // Both this and set_picture test the same picture for transparency, so the map has the extra
  // entry whenever the frame refers to it.
  fill_color_map(*Frame.GetColorMap(), colors, has_transparent_pixel(Picture));
  TColorMatch match(colors);
  return set_picture(Frame, Picture, Width, Height, colors, match);
}

int32_t first_difference(TGIFImage& Image, const std::function<const TRGBAPixels&(size_t Shown)>& Expected,
                         size_t Count) {
  int32_t different = -1;
  size_t shown_count = 0;
  compose_pass(Image, [&](size_t Shown, int32_t Frame, const TRGBAPixels& Pixels) {
    shown_count = Shown + 1;
    // Only the first difference is kept. Shown is tested against Count first, so Expected is not
    // asked for a picture past the end; a surplus frame counts as different.
    if (different < 0 && (Shown >= Count || Pixels != Expected(Shown))) different = Frame;
  });
  // All frames shown did match, but there were fewer than Count, so the last frame of the list is
  // reported.
  if (different < 0 && shown_count != Count) different = Image.GetImages()->GetCount() - 1;
  return different;
}

}  // namespace gif
