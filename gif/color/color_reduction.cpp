#include "gif/color/color_reduction.h"

#include <algorithm>

#include "gif/color/dib.h"
#include "gif/color/quantizer.h"
#include "gif/format/settings.h"

namespace gif {

using namespace host;

namespace {

// The row loop with both final types known, so that the engine's step and
// the lookup inline. Rows alternate direction; each Dither advances the
// engine's column by its direction, so a row of Width calls writes every
// pixel once.
template <class TEngine, class TLookup>
void dither_rows(TEngine& Engine, TLookup& Lookup, TDIB& Source, TDIB& Dest, int32_t Height) {
  const int32_t width = Engine.GetWidth();
  Engine.Reset();
  for (int32_t row = 0; row < Height; ++row) {
    const uint8_t* src = Source.GetScanline(row);
    uint8_t* dst = Dest.GetScanline(row);
    const int32_t direction = Engine.GetDirection();
    int32_t x = Engine.GetColumn();
    for (int32_t n = 0; n < width; ++n, x += direction) {
      const uint8_t* pixel = src + 3 * x;
      uint8_t red = pixel[2], green = pixel[1], blue = pixel[0];
      dst[x] = Engine.DitherWith(Lookup, red, green, blue, red, green, blue);
    }
    Engine.NextLine();
  }
}

// CreateDitherer made Engine for DitherMode, so its exact type is known.
template <class TLookup>
void dither_image(TDitherMode DitherMode, TDitherEngine& Engine, TLookup& Lookup, TDIB& Source, TDIB& Dest,
                  int32_t Height) {
  switch (DitherMode) {
    case dmNearest:
      return dither_rows(Engine, Lookup, Source, Dest, Height);
    case dmFloydSteinberg:
      return dither_rows(static_cast<TFloydSteinbergDitherer&>(Engine), Lookup, Source, Dest, Height);
    case dmStucki:
      return dither_rows(static_cast<TStuckiDitherer&>(Engine), Lookup, Source, Dest, Height);
    case dmSierra:
      return dither_rows(static_cast<TSierraDitherer&>(Engine), Lookup, Source, Dest, Height);
    case dmJaJuNi:
      return dither_rows(static_cast<TJaJuNiDitherer&>(Engine), Lookup, Source, Dest, Height);
    case dmSteveArche:
      return dither_rows(static_cast<TSteveArcheDitherer&>(Engine), Lookup, Source, Dest, Height);
    case dmBurkes:
      return dither_rows(static_cast<TBurkesDitherer&>(Engine), Lookup, Source, Dest, Height);
  }
}

// The lookup's class may be any TColorLookup (TGenericColorMapper); the four
// of this library are final, so a match is their exact type.
void dither_image(TDitherMode DitherMode, TDitherEngine& Engine, TColorLookup& Lookup, TDIB& Source, TDIB& Dest,
                  int32_t Height) {
  if (auto* slow = dynamic_cast<TSlowColorLookup*>(&Lookup))
    dither_image(DitherMode, Engine, *slow, Source, Dest, Height);
  else if (auto* netscape = dynamic_cast<TNetscapeColorLookup*>(&Lookup))
    dither_image(DitherMode, Engine, *netscape, Source, Dest, Height);
  else if (auto* gray = dynamic_cast<TGrayScaleLookup*>(&Lookup))
    dither_image(DitherMode, Engine, *gray, Source, Dest, Height);
  else if (auto* mono = dynamic_cast<TMonochromeLookup*>(&Lookup))
    dither_image(DitherMode, Engine, *mono, Source, Dest, Height);
  else
    dither_image<TColorLookup>(DitherMode, Engine, Lookup, Source, Dest, Height);
}

}  // namespace

std::unique_ptr<TBitmap> ReduceColors(TBitmap& Bitmap, TColorReduction ColorReduction, TDitherMode DitherMode,
                                      int32_t ReductionBits, HPALETTE CustomPalette) {
  auto result = std::make_unique<TBitmap>();
  if (ColorReduction == rmNone) {
    result->Assign(&Bitmap);
    SetPixelFormat(*result, pf24bit);
    return result;
  }
  if (int64_t(Bitmap.GetWidth()) * Bitmap.GetHeight() > BitmapAllocationThreshold) SetPixelFormat(*result, pf1bit);

  // Declared in the reverse of the order of release: lookup, engine, writer,
  // reader, palette.
  TOwnedPalette palette;
  TDIBReader reader(Bitmap, pf24bit);
  std::unique_ptr<TDIBWriter> writer;
  std::unique_ptr<TDitherEngine> engine;
  std::unique_ptr<TColorLookup> lookup;

  const int32_t width = Bitmap.GetWidth();
  const int32_t height = Bitmap.GetHeight();
  if (ColorReduction == rmQuantize || ColorReduction == rmQuantizeWindows)
    palette.Reset(DoCreateOptimizedPaletteFromSingleBitmap(reader, 1 << std::clamp(ReductionBits, 0, 8), 6,
                                                           ColorReduction == rmQuantizeWindows));
  else
    palette.Reset(CreateDitherPalette(ColorReduction, CustomPalette));

  lookup = CreateColorMapper(palette.Get(), ColorReduction);
  if (lookup->GetColors() == 0) return result;
  engine = CreateDitherer(DitherMode, width, lookup.get());
  if (!engine) return result;
  writer = std::make_unique<TDIBWriter>(*result, pf8bit, width, height, palette.Get());

  dither_image(DitherMode, *engine, *lookup, reader, *writer, height);
  lookup.reset();
  engine.reset();
  writer->UpdateBitmap();
  return result;
}

}  // namespace gif
