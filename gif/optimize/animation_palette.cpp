#include "gif/optimize/animation_palette.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "gif/color/color_lookup.h"
#include "gif/color/dib.h"
#include "gif/color/dither.h"
#include "gif/color/palette_refine.h"
#include "gif/color/quantizer.h"
#include "gif/format/color_map.h"
#include "gif/format/document.h"
#include "gif/format/error.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/settings.h"
#include "gif/optimize/animation_pass.h"
#include "gif/optimize/internal/pixel_use.h"
#include "gif/render/frame_composer.h"
#include "platform/bitmap.h"
#include "platform/gdi.h"

namespace gif {

using namespace host;

namespace {

// The composed pixels the palette looks at, at most: beyond it every frame
// gives an evenly spread share of its pixels.
constexpr int64_t kSampleBudget = int64_t{1} << 23;
// Samples handed to the palette at a time.
constexpr int32_t kChunkPixels = 1 << 16;

// The table a frame draws with, as the composer resolves it: its own
// colors, else the document's, else the first frame's.
const TGIFColorMap& colors_of(const TGIFImage& Image, const TGIFFrame& Frame) {
  if (Frame.GetColorMap()->GetCount() > 0) return *Frame.GetColorMap();
  if (Image.GetColorMap()->GetCount() > 0) return *Image.GetColorMap();
  const TGIFColorMap& first = *Image.GetImages()->GetFrame(0)->GetColorMap();
  if (first.GetCount() == 0) Error(sNoColorTable);
  return first;
}

bool uses_transparency(const TGIFFrame& Frame) {
  return !Frame.GetEmpty() && Frame.GetTransparent() &&
         uses_index(Frame, Frame.GetGraphicControlExtension()->GetTransparentColorIndex());
}

// Whether every table has at most Colors indices in use.
bool within_colors(const TGIFImage& Image, int32_t Colors) {
  std::map<const TGIFColorMap*, std::bitset<256>> used;
  const TGIFImageList& frames = *Image.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    const TGIFFrame& frame = *frames.GetFrame(i);
    if (frame.GetEmpty()) continue;
    std::bitset<256>& indices = used[&colors_of(Image, frame)];
    const uint8_t* data = frame.GetData();
    for (int32_t p = 0; p < frame.GetDataSize(); ++p) indices.set(data[p]);
    if (int32_t(indices.count()) > Colors) return false;
  }
  return true;
}

// Hands 24-bit samples to a refined palette a chunk at a time, through a
// one-row bitmap as its AddImage reads them.
class TSampleSink {
 public:
  explicit TSampleSink(TRefinedPalette& Palette) : FPalette(Palette) { FSamples.reserve(3 * kChunkPixels); }
  void Add(uint8_t Red, uint8_t Green, uint8_t Blue) {
    FSamples.insert(FSamples.end(), {Blue, Green, Red});
    if (FSamples.size() == 3 * size_t(kChunkPixels)) Flush();
  }
  void Flush() {
    if (FSamples.empty()) return;
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(int32_t(FSamples.size() / 3), 1);
    std::memcpy(bitmap.ScanLine(0), FSamples.data(), FSamples.size());
    TDIBReader reader(bitmap, pf24bit);
    FPalette.AddImage(reader);
    FAdded = true;
    FSamples.clear();
  }
  bool GetAdded() const { return FAdded; }

 private:
  TRefinedPalette& FPalette;
  std::vector<uint8_t> FSamples;  // blue, green, red
  bool FAdded = false;
};

// The refined palette of at most Colors entries over the opaque pixels of
// every composed frame, one in Step of each frame's (the first at a place
// that moves from frame to frame); NullHandle when no sample was opaque.
HPALETTE sampled_palette(TGIFImage& Image, int32_t Colors, int64_t Step) {
  TRefinedPalette refined(Colors);
  TSampleSink sink(refined);
  TGIFFrameComposer composer(Image, poRGBA);
  const int64_t area = int64_t(composer.GetWidth()) * composer.GetHeight();
  std::vector<uint8_t> pixels(size_t(area) * 4);
  int64_t start = 0;
  while (composer.ComposeNextFrame(pixels.data(), ptrdiff_t(composer.GetWidth()) * 4)) {
    for (int64_t p = start; p < area; p += Step) {
      const uint8_t* pixel = &pixels[size_t(p) * 4];
      if (pixel[3] != 0) sink.Add(pixel[0], pixel[1], pixel[2]);
    }
    start = (start + 7919) % Step;
  }
  sink.Flush();
  return sink.GetAdded() ? refined.CreatePalette() : NullHandle;
}

// A lookup that keeps the color it is given: the engines diffuse no error
// from a pixel it answers, and their rows stay in step.
struct TKeepColor {
  uint8_t index;
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) const {
    R = Red;
    G = Green;
    B = Blue;
    return index;
  }
};

// A frame's pixels, drawn through Colors (all 256 indices), reduced in place
// through Lookup by Engine in serpentine rows; the pixels holding
// Transparent (when 0..255) become NewTransparent.
template <class TEngine>
void remap_rows(TEngine& Engine, TSlowColorLookup& Lookup, TGIFFrame& Frame, const TGIFColor (&Colors)[256],
                int32_t Transparent, uint8_t NewTransparent) {
  const int32_t width = Frame.GetWidth();
  TKeepColor keep{NewTransparent};
  Engine.Reset();
  for (int32_t y = 0; y < Frame.GetHeight(); ++y) {
    uint8_t* row = Frame.GetData() + size_t(y) * size_t(width);
    const int32_t direction = Engine.GetDirection();
    int32_t x = Engine.GetColumn();
    for (int32_t n = 0; n < width; ++n, x += direction) {
      const uint8_t index = row[x];
      const TGIFColor& c = Colors[index];
      uint8_t red = c.Red, green = c.Green, blue = c.Blue;
      row[x] = index == Transparent ? Engine.DitherWith(keep, red, green, blue, red, green, blue)
                                    : Engine.DitherWith(Lookup, red, green, blue, red, green, blue);
    }
    Engine.NextLine();
  }
}

void remap_frame(TDitherMode Dither, TSlowColorLookup& Lookup, TGIFFrame& Frame, const TGIFColor (&Colors)[256],
                 int32_t Transparent, uint8_t NewTransparent) {
  const std::unique_ptr<TDitherEngine> engine = CreateDitherer(Dither, Frame.GetWidth(), &Lookup);
  TDitherEngine& e = *engine;
  switch (Dither) {
    case dmNearest:
      return remap_rows(e, Lookup, Frame, Colors, Transparent, NewTransparent);
    case dmFloydSteinberg:
      return remap_rows(static_cast<TFloydSteinbergDitherer&>(e), Lookup, Frame, Colors, Transparent, NewTransparent);
    case dmStucki:
      return remap_rows(static_cast<TStuckiDitherer&>(e), Lookup, Frame, Colors, Transparent, NewTransparent);
    case dmSierra:
      return remap_rows(static_cast<TSierraDitherer&>(e), Lookup, Frame, Colors, Transparent, NewTransparent);
    case dmJaJuNi:
      return remap_rows(static_cast<TJaJuNiDitherer&>(e), Lookup, Frame, Colors, Transparent, NewTransparent);
    case dmSteveArche:
      return remap_rows(static_cast<TSteveArcheDitherer&>(e), Lookup, Frame, Colors, Transparent, NewTransparent);
    case dmBurkes:
      return remap_rows(static_cast<TBurkesDitherer&>(e), Lookup, Frame, Colors, Transparent, NewTransparent);
  }
}

int32_t nearest_entry(const std::vector<TGIFColor>& Table, int32_t Count, const TGIFColor& Color) {
  int32_t best = 0;
  int32_t best_distance = INT32_MAX;
  for (int32_t i = 0; i < Count; ++i) {
    const int32_t dr = Table[size_t(i)].Red - Color.Red, dg = Table[size_t(i)].Green - Color.Green,
                  db = Table[size_t(i)].Blue - Color.Blue;
    const int32_t distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

}  // namespace

bool ReduceAnimationColors(TGIFImage& Image, int32_t Colors, TDitherMode Dither) {
  if (Colors < 2 || Colors > 256) throw std::out_of_range("ReduceAnimationColors: Colors must be 2 to 256");
  if (Dither > dmBurkes) throw std::out_of_range("ReduceAnimationColors: unknown dither mode");
  if (within_colors(Image, Colors)) return false;

  TGIFImageList& frames = *Image.GetImages();
  bool transparency = false;
  for (int32_t i = 0; i < frames.GetCount() && !transparency; ++i)
    transparency = uses_transparency(*frames.GetFrame(i));
  const int32_t palette_colors = Colors - int32_t(transparency);
  CheckAnimationPassPixels(Image, Image.GetWidth(), Image.GetHeight());
  const int64_t pass = AnimationPassPixels(Image, Image.GetWidth(), Image.GetHeight());
  const int64_t step = std::max<int64_t>(1, (pass + kSampleBudget - 1) / kSampleBudget);
  TOwnedPalette palette(sampled_palette(Image, palette_colors, step));
  // A sparse picture may slip through the samples; every pixel then counts.
  if (palette.Get() == NullHandle && step > 1) palette.Reset(sampled_palette(Image, palette_colors, 1));

  PALETTEENTRY entries[256];
  const int32_t count =
      palette.Get() == NullHandle ? 0 : int32_t(GetPaletteEntries(palette.Get(), 0, uint32_t(palette_colors), entries));
  std::vector<TGIFColor> table(size_t(count) + size_t(transparency || count == 0),
                               TGIFColorMap::Color2RGB(GIFDefaultTransparentColor));
  for (int32_t i = 0; i < count; ++i)
    table[size_t(i)] = TGIFColor{entries[i].peRed, entries[i].peGreen, entries[i].peBlue};
  const uint8_t transparent_entry = uint8_t(count);

  // Each frame's pixels through the colors it drew with, before any table
  // changes.
  TSlowColorLookup lookup(palette.Get());
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    TGIFFrame& frame = *frames.GetFrame(i);
    if (frame.GetEmpty()) continue;
    TGIFColor colors[256] = {};
    const TGIFColorMap& map = colors_of(Image, frame);
    std::copy_n(map.Data(), std::min(map.GetCount(), 256), colors);
    const int32_t transparent =
        frame.GetTransparent() ? frame.GetGraphicControlExtension()->GetTransparentColorIndex() : -1;
    remap_frame(Dither, lookup, frame, colors, transparent, transparent_entry);
  }

  TGIFHeader& header = *Image.GetHeader();
  const TGIFColorMap& global = *Image.GetColorMap();
  if (header.GetBackgroundColorIndex() < global.GetCount())
    header.SetBackgroundColorIndex(
        uint8_t(nearest_entry(table, count, global.Entry(header.GetBackgroundColorIndex()))));
  Image.GetColorMap()->ImportColorMap(table.data(), int32_t(table.size()));
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    TGIFFrame& frame = *frames.GetFrame(i);
    frame.GetColorMap()->Clear();
    frame.GetColorMap()->Changed();
    if (frame.GetTransparent()) {
      TGIFGraphicControlExtension& control = *frame.GetGraphicControlExtension();
      if (transparency)
        control.SetTransparentColorIndex(transparent_entry);
      else
        control.SetTransparent(false);
    }
    frame.FreeBitmap();
    frame.FreeMask();
  }
  Image.FramesChanged();
  return true;
}

}  // namespace gif
