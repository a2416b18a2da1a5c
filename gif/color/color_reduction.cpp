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
  const int32_t Width = Engine.GetWidth();
  Engine.Reset();
  for (int32_t Row = 0; Row < Height; ++Row) {
    const uint8_t* Src = Source.GetScanline(Row);
    uint8_t* Dst = Dest.GetScanline(Row);
    const int32_t Direction = Engine.GetDirection();
    int32_t x = Engine.GetColumn();
    for (int32_t n = 0; n < Width; ++n, x += Direction) {
      const uint8_t* Pixel = Src + 3 * x;
      uint8_t Red = Pixel[2], Green = Pixel[1], Blue = Pixel[0];
      Dst[x] = Engine.DitherWith(Lookup, Red, Green, Blue, Red, Green, Blue);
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
  if (auto* Slow = dynamic_cast<TSlowColorLookup*>(&Lookup))
    dither_image(DitherMode, Engine, *Slow, Source, Dest, Height);
  else if (auto* Netscape = dynamic_cast<TNetscapeColorLookup*>(&Lookup))
    dither_image(DitherMode, Engine, *Netscape, Source, Dest, Height);
  else if (auto* Gray = dynamic_cast<TGrayScaleLookup*>(&Lookup))
    dither_image(DitherMode, Engine, *Gray, Source, Dest, Height);
  else if (auto* Mono = dynamic_cast<TMonochromeLookup*>(&Lookup))
    dither_image(DitherMode, Engine, *Mono, Source, Dest, Height);
  else
    dither_image<TColorLookup>(DitherMode, Engine, Lookup, Source, Dest, Height);
}

}  // namespace

std::unique_ptr<TBitmap> ReduceColors(TBitmap& Bitmap, TColorReduction ColorReduction, TDitherMode DitherMode,
                                      int32_t ReductionBits, HPALETTE CustomPalette) {
  auto Result = std::make_unique<TBitmap>();
  if (ColorReduction == rmNone) {
    Result->Assign(&Bitmap);
    SetPixelFormat(*Result, pf24bit);
    return Result;
  }
  if (int64_t(Bitmap.GetWidth()) * Bitmap.GetHeight() > BitmapAllocationThreshold) SetPixelFormat(*Result, pf1bit);

  // Declared in the reverse of the order of release: lookup, engine, writer,
  // reader, palette.
  TOwnedPalette Palette;
  TDIBReader Reader(Bitmap, pf24bit);
  std::unique_ptr<TDIBWriter> Writer;
  std::unique_ptr<TDitherEngine> Engine;
  std::unique_ptr<TColorLookup> Lookup;

  const int32_t Width = Bitmap.GetWidth();
  const int32_t Height = Bitmap.GetHeight();
  if (ColorReduction == rmQuantize || ColorReduction == rmQuantizeWindows)
    Palette.Reset(DoCreateOptimizedPaletteFromSingleBitmap(Reader, 1 << std::clamp(ReductionBits, 0, 8), 6,
                                                           ColorReduction == rmQuantizeWindows));
  else
    Palette.Reset(CreateDitherPalette(ColorReduction, CustomPalette));

  Lookup = CreateColorMapper(Palette.Get(), ColorReduction);
  if (Lookup->GetColors() == 0) return Result;
  Engine = CreateDitherer(DitherMode, Width, Lookup.get());
  if (!Engine) return Result;
  Writer = std::make_unique<TDIBWriter>(*Result, pf8bit, Width, Height, Palette.Get());

  dither_image(DitherMode, *Engine, *Lookup, Reader, *Writer, Height);
  Lookup.reset();
  Engine.reset();
  Writer->UpdateBitmap();
  return Result;
}

}  // namespace gif
