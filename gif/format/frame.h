// A frame: one image of a document with the extension blocks in front of it,
// its image descriptor, optional local color table and pixel buffer.
#pragma once

#include <cstdint>
#include <memory>

#include "gif/format/color_map.h"
#include "gif/format/extension.h"
#include "gif/format/item.h"
#include "platform/bitmap.h"

namespace host {
class TCanvas;
}

namespace gif {

class TGIFGraphicControlExtension;

// The transparent index that Merge gives a frame which draws with the global
// color table and has none: the index of the first transparent frame that
// draws with that table (unless the frame's own pixels use it), else a new
// entry of the table. A Merge given this record looks the lending frame up
// only the first time and keeps the index it settled on, so that a run of
// merges over a document stays linear in its frames; the record stays
// valid as long as only Merge changes the document.
struct TGIFGlobalTransparentIndex {
  bool known = false;  // index holds the answer
  uint8_t index = 0;
};

inline constexpr uint8_t IDLocalColorTable = 0x80;
inline constexpr uint8_t IDInterlaced = 0x40;
inline constexpr uint8_t IDSort = 0x20;
inline constexpr uint8_t IDReserved = 0x0C;
inline constexpr uint8_t IDColorTableSize = 0x07;

// The image descriptor, field by field; the file form is 10 bytes.
struct TImageDescriptor {
  uint8_t Separator = 44;
  uint16_t Left = 0;
  uint16_t Top = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t PackedFields = 0;

  static constexpr int32_t kFileSize = 10;
  void Decode(const uint8_t (&Bytes)[kFileSize]);
  void Encode(uint8_t (&Bytes)[kFileSize]) const;
};

// Owns its extension list (and through it the extensions), its local color
// map, its pixel buffer and its cached palette, bitmap and mask. Joins its
// document's frame list when constructed and leaves it when destroyed.
class TGIFFrame : public TGIFItem {
 public:
  HOST_CLASS_NAME(TGIFFrame)
  explicit TGIFFrame(TGIFImage* GIFImage);
  ~TGIFFrame() override;

  TGIFVersion GetVersion() const override;
  void SaveToStream(host::TStream& Stream) override;
  void LoadFromStream(host::TStream& Stream) override;

  void Clear();
  bool GetEmpty() const;
  void NewImage();
  void FreeImage();
  void ClearImage();
  void NeedImage();
  // Row Y of the pixels. The writable form first makes a cleared pixel
  // buffer when the frame has none (NeedImage); the const form reads the
  // buffer as it is and throws sEmptyImage when there is none. Both throw
  // sBadPixelCoordinates for a row outside the frame.
  uint8_t* GetScanline(int32_t Y);
  const uint8_t* GetScanline(int32_t Y) const;
  // Reads through the writable GetScanline, so it may make the buffer.
  uint8_t GetPixel(int32_t X, int32_t Y);
  host::TRect GetBoundsRect() const;
  void SetBoundsRect(const host::TRect& Rect);
  void DoSetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);

  int32_t GetLeft() const { return FImageDescriptor.Left; }
  int32_t GetTop() const { return FImageDescriptor.Top; }
  int32_t GetWidth() const { return FImageDescriptor.Width; }
  int32_t GetHeight() const { return FImageDescriptor.Height; }
  void SetLeft(int32_t Value) { DoSetBounds(Value, GetTop(), GetWidth(), GetHeight()); }
  void SetTop(int32_t Value) { DoSetBounds(GetLeft(), Value, GetWidth(), GetHeight()); }
  void SetWidth(int32_t Value) { DoSetBounds(GetLeft(), GetTop(), Value, GetHeight()); }
  void SetHeight(int32_t Value) { DoSetBounds(GetLeft(), GetTop(), GetWidth(), Value); }
  bool GetInterlaced() const { return (FImageDescriptor.PackedFields & IDInterlaced) != 0; }
  void SetInterlaced(bool Value);

  // The local color map when it has entries, else the document's.
  TGIFColorMap* GetActiveColorMap();
  const TGIFColorMap* GetActiveColorMap() const;
  TGIFColorMap* GetColorMap() { return &FColorMap; }
  const TGIFColorMap* GetColorMap() const { return &FColorMap; }
  TGIFExtensionList* GetExtensions() { return &FExtensions; }
  const TGIFExtensionList* GetExtensions() const { return &FExtensions; }
  TGIFGraphicControlExtension* GetGraphicControlExtension() { return FGCE; }
  const TGIFGraphicControlExtension* GetGraphicControlExtension() const { return FGCE; }
  // Set and reset by the graphic control extension itself.
  void SetGraphicControlExtension(TGIFGraphicControlExtension* GCE) { FGCE = GCE; }
  int32_t GetBitsPerPixel() const { return FColorMap.GetBitsPerPixel(); }
  int32_t GetColorResolution() const { return GetBitsPerPixel() - 1; }
  bool GetTransparent() const;
  void Prepare();

  uint8_t* GetData() { return FData.get(); }
  const uint8_t* GetData() const { return FData.get(); }
  int32_t GetDataSize() const { return FDataSize; }
  const TImageDescriptor& GetImageDescriptor() const { return FImageDescriptor; }
  // Takes the separator and packed fields of Value, and its bounds through
  // DoSetBounds (new, cleared pixels for a new size), so the size and the
  // pixel buffer always agree.
  void SetImageDescriptor(const TImageDescriptor& Value);
  // Tells the document that the frame's bounds, pixels or colors changed
  // (nothing while the frame is in no list).
  void Changed();

  // The frame's cached host palette, which the frame keeps (NullHandle when
  // none). Setting a new one deletes the old.
  host::HPALETTE GetLocalPalette() const { return FLocalPalette.Get(); }
  // The palette the frame draws with: its bitmap's, else its cached one,
  // else a new one (cached): the web palette when the document dithers, or
  // one of the frame's own colors; else the document's. Callers do not
  // delete it.
  host::HPALETTE GetPalette();
  // Takes ownership of Value as the cached palette.
  void SetPalette(host::HPALETTE Value);

  void Decompress(host::TStream& Stream);
  void Compress(host::TStream& Stream);

  // Rendering (frame_bitmap.cpp). The cached bitmap (8 bits per pixel,
  // frame-sized) is made on first request; nullptr for an empty frame or
  // when a progress handler aborted the rendering. The frame keeps ownership.
  host::TBitmap* GetBitmap();
  bool GetHasBitmap() const { return FBitmap != nullptr; }
  // Replaces the cached bitmap by a new, empty one (for import to fill).
  void NewBitmap();
  void FreeBitmap();
  // Deletes the mask and asks for a new one at the next rendering.
  void FreeMask();
  // Whether a transparency mask exists; renders again first when a mask is
  // owed and the frame is transparent.
  bool HasMask();
  // The cached mask: monochrome, frame-sized, 1 for transparent pixels;
  // NullHandle when none. The frame keeps it.
  host::HBITMAP GetMask() const { return FMask.Get(); }
  // The exact and the dithered (216-color web palette) renderers: a new
  // bitmap owned by the caller; either may build the mask.
  std::unique_ptr<host::TBitmap> DoGetBitmap();
  std::unique_ptr<host::TBitmap> DoGetDitherBitmap();
  // A host bitmap destination receives a copy of GetBitmap.
  void AssignTo(host::TPersistent* Dest) override;

  // Drawing (frame_draw.cpp). Draw places the frame where it lies when the
  // whole logical screen is mapped onto Rect (ScaleRect), scaled with it;
  // with DoTile it repeats the frame at its own size instead, from its
  // offset inside Rect on a grid of logical screen steps, the last row and
  // column drawn whole (nothing for a screen of no width or height). With
  // DoTransparent a transparent frame that has a mask leaves the canvas
  // showing through its transparent pixels; otherwise those pixels show
  // their palette colors.
  void Draw(host::TCanvas& ACanvas, const host::TRect& Rect, bool DoTransparent, bool DoTile);
  // As Draw, but the frame fills Rect itself (or tiles it from Rect's
  // top-left corner moved by the frame's offset).
  void StretchDraw(host::TCanvas& ACanvas, const host::TRect& Rect, bool DoTransparent, bool DoTile);
  // Where the frame lies when the whole logical screen is mapped onto
  // DestRect: its edges scaled with MulDiv, the far ones from the frame's
  // far edges.
  host::TRect ScaleRect(const host::TRect& DestRect) const;

  // Optimization (frame_optimize.cpp).
  // Cuts the border rows and columns that hold only the transparent index
  // off a transparent frame and moves it so that the rest stays in place. A
  // frame transparent everywhere becomes one transparent pixel at (0, 0)
  // (ShrinkToTransparentPixel), or, in a document of several frames when its
  // delay is 0, is cleared. Does nothing to an empty or opaque frame.
  void Crop();
  // The part of a transparent frame that Crop keeps, in frame coordinates;
  // empty when every pixel holds the transparent index or the frame is empty.
  host::TRect GetCropRect() const;
  // Replaces the pixels by one transparent pixel at (0, 0); the extensions,
  // and with them the timing, stay. For a transparent frame.
  void ShrinkToTransparentPixel();
  // Keeps only the part Keep (frame coordinates, inside the frame, not
  // empty) and moves the frame so that it stays in place.
  void CropTo(const host::TRect& Keep);
  // Makes transparent every pixel that repeats, in the same color, the
  // visible pixel of Previous (the frame shown before this one) beneath it,
  // obtaining a transparent index for an opaque frame when its table has
  // room; nothing when Previous is nullptr, empty or disposed of. Shared,
  // when given, caches the global table's transparent index (see
  // TGIFGlobalTransparentIndex).
  void Merge(TGIFFrame* Previous, TGIFGlobalTransparentIndex* Shared = nullptr);

  // Import (frame_import.cpp): from another frame, a host bitmap, any other
  // host graphic (icons included) or a picture; nullptr clears the frame.
  void Assign(host::TPersistent* Source) override;

 private:
  // Throws sBadPixelCoordinates for a row outside the frame.
  void CheckRow(int32_t Y) const;
  // Sets FDataSize and tells the document's frame list the change.
  void SetDataSize(int32_t Size);

  std::unique_ptr<host::TBitmap> FBitmap;  // owned: the rendered bitmap, nullptr until requested
  host::TOwnedBitmap FMask;                // the transparency mask, none until rendered
  bool FNeedMask = true;                   // a mask is to be built at the next rendering
  host::TOwnedPalette FLocalPalette;       // the cached host palette
  std::unique_ptr<uint8_t[]> FData;        // the pixel buffer, Width x Height, and the decoder's write slack
  int32_t FDataSize = 0;
  TGIFLocalColorMap FColorMap;  // empty when none
  TImageDescriptor FImageDescriptor;
  TGIFExtensionList FExtensions;                // in file order
  TGIFGraphicControlExtension* FGCE = nullptr;  // not owned: one of FExtensions
};

}  // namespace gif
