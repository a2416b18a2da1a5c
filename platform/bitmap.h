// The host bitmap: a graphic over a bitmap handle, with pixel formats, rows,
// a palette, transparency, a canvas and BMP streams (platform/bmp_codec.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap_format.h"
#include "platform/bmp_codec.h"
#include "platform/gdi.h"
#include "platform/graphic.h"
#include "platform/handles.h"

namespace host {

class TCanvas;

enum TBitmapHandleType : uint8_t { bmDIB, bmDDB };
enum TTransparentMode : uint8_t { tmAuto, tmFixed };

// Owns its bitmap handle (unless it was given one to borrow through
// SetBitmapHandle), its palette handle, its mask handle and its canvas.
//
// A bitmap is created empty. Giving it a size while its format is pfDevice
// makes a device bitmap like the screen's; any other format makes a
// device-independent bitmap (DIB section) of that format, whose color table
// (up to 8 bits) comes from the bitmap's palette or, without one, from the
// default colors of that depth (black and white, the 16 standard colors, the
// halftone palette).
class TBitmap : public TGraphic {
 public:
  HOST_CLASS_NAME(TBitmap)
  TBitmap();
  ~TBitmap() override;

  // A full copy of a bitmap (nullptr empties this one); other sources are
  // asked to AssignTo this bitmap.
  void Assign(TPersistent* Source) override;
  // Copies the bitmap stretched into Rect under the canvas's copy mode, or,
  // when Transparent, only the pixels outside the mask.
  void Draw(TCanvas& ACanvas, const TRect& Rect) override;
  bool GetEmpty() const override;
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  // Resizing keeps the pixels of the overlapping top-left area; new pixels
  // are 0.
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  void SetSize(int32_t AWidth, int32_t AHeight);

  // For a bitmap with a color table, a palette of its colors (made on
  // demand); otherwise the palette it was given, or NullHandle. The bitmap
  // keeps it.
  HPALETTE GetPalette() override;
  // Takes ownership of Value. A bitmap with a color table takes the
  // palette's colors into it; the pixels keep their indices.
  void SetPalette(HPALETTE Value) override;
  // Gives up the palette without deleting it; the caller owns it.
  HPALETTE ReleasePalette();

  // Reads a BMP as ReadBMP does (a TBitmapStream's block becomes the pixel
  // memory). A broken stream throws EInvalidGraphic and leaves the bitmap as
  // it was.
  void LoadFromStream(TStream& Stream) override;
  // Writes a BMP as WriteBMP does (a device bitmap through a DIB copy).
  // Writes nothing when the bitmap is empty.
  void SaveToStream(TStream& Stream) override;

  TPixelFormat GetPixelFormat();
  // Converts the pixels to the format (nearest colors of the new color table
  // for fewer bits); pfDevice makes a device bitmap. pfCustom throws
  // EInvalidGraphic.
  void SetPixelFormat(TPixelFormat Value);
  bool GetMonochrome();

  // Row Row (0 at the top) of the bitmap's pixels; a device bitmap becomes
  // a DIB first. Throws EInvalidGraphicOperation for a row out of range.
  void* ScanLine(int32_t Row);

  // The bitmap handle (NullHandle when empty); the bitmap keeps it, owned
  // unless borrowed.
  HBITMAP GetHandle();
  // Takes ownership of Value (the old handle is deleted if owned).
  void SetHandle(HBITMAP Value);
  // Uses Value without owning it: it is never deleted by the bitmap, and
  // any change of format or size moves the bitmap to a handle of its own.
  void SetBitmapHandle(HBITMAP Value);
  // Detaches the handle (the caller owns it if the bitmap did) and leaves
  // the bitmap empty.
  HBITMAP ReleaseHandle();
  TBitmapHandleType GetHandleType();
  void SetHandleType(TBitmapHandleType Value);

  // A monochrome bitmap with 1 where a pixel has TransparentColor; made on
  // demand and kept by the bitmap; NullHandle when empty.
  HBITMAP GetMaskHandle();
  // The color that Transparent drawing leaves out: the bottom-left pixel's
  // color in tmAuto, or the color set (which switches to tmFixed).
  TColor GetTransparentColor();
  void SetTransparentColor(TColor Value);
  TTransparentMode GetTransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode Value);

  // The bitmap's canvas (owned by the bitmap); drawing on it changes the
  // bitmap.
  TCanvas* GetCanvas();

  // The bitmap reports any change to its pixels through OnChange.
  void Changed(TObject* Sender) override;

 private:
  class TBitmapCanvas;
  // Installs Value as the handle (NullHandle empties the bitmap).
  void ReplaceHandle(HBITMAP Value, bool Owned);
  // Makes a new handle of Format and size holding the current pixels.
  void Recreate(TPixelFormat Format, int32_t AWidth, int32_t AHeight);
  // The colors a new indexed handle of Bits bits per pixel gets.
  std::vector<RGBQUAD> ColorTableFor(int32_t Bits);
  void FreeContext();
  void FreeMask();
  void FreePaletteCache();
  void DeletePalette();

  HBITMAP FHandle = NullHandle;
  bool FOwnsHandle = false;  // FHandle is owned, not borrowed
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TPixelFormat FPixelFormat = pfDevice;  // the format asked for while empty
  TOwnedPalette FPalette;                // given by SetPalette, or made from the color table
  bool FPaletteFromTable = false;        // FPalette was made from the color table
  TOwnedBitmap FMaskHandle;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = tmAuto;
  std::unique_ptr<TBitmapCanvas> FCanvas;
};

}  // namespace host
