// Owners and guards for handles: each gives back what it holds on every exit
// from its scope, exceptions included.
//
//   TOwnedBitmap copy(CheckHandle(CreateCompatibleBitmap(dc, w, h)));
//   const TObjectSelection selection(dc, copy.Get());
//   ...                          // the old bitmap is back in dc, then copy is deleted
#pragma once

#include <utility>

#include "platform/gdi/handle_table.h"
#include "platform/gdi/icon_handle.h"
#include "platform/gdi/palette.h"
#include "platform/gdi/surface.h"
#include "platform/handles.h"

namespace host {

// How each kind of handle is given back.
struct TDeleteObject {
  template <ObjectHandle H>
  void operator()(H Handle) const {
    DeleteObject(ToObject(Handle));
  }
};
struct TDeleteDC {
  void operator()(HDC DC) const { DeleteDC(DC); }
};
struct TReleaseDC {
  void operator()(HDC DC) const { ReleaseDC(NullHandle, DC); }
};
struct TDestroyIcon {
  void operator()(HICON Icon) const { DestroyIcon(Icon); }
};

// Owns one handle, or none, and gives it back through Deleter when it is
// replaced or goes out of scope. Moves, never copies.
template <ObjectHandle H, typename Deleter>
class TOwnedHandle {
 public:
  TOwnedHandle() = default;
  explicit TOwnedHandle(H Handle) : FHandle(Handle) {}
  TOwnedHandle(TOwnedHandle&& Other) noexcept : FHandle(Other.Release()) {}
  TOwnedHandle& operator=(TOwnedHandle&& Other) noexcept {
    Reset(Other.Release());
    return *this;
  }
  ~TOwnedHandle() { Reset(); }

  H Get() const { return FHandle; }
  // Gives the handle up without giving it back; the caller owns it.
  H Release() { return std::exchange(FHandle, NullHandle); }
  // Gives back the handle owned so far (unless it is Handle) and owns Handle.
  void Reset(H Handle = NullHandle) {
    const H old = std::exchange(FHandle, Handle);
    if (old != NullHandle && old != Handle) Deleter{}(old);
  }

 private:
  H FHandle = NullHandle;
};

using TOwnedBitmap = TOwnedHandle<HBITMAP, TDeleteObject>;
using TOwnedPalette = TOwnedHandle<HPALETTE, TDeleteObject>;
using TOwnedBrush = TOwnedHandle<HBRUSH, TDeleteObject>;
using TOwnedIcon = TOwnedHandle<HICON, TDestroyIcon>;
// A memory surface (CreateCompatibleDC).
using TOwnedDC = TOwnedHandle<HDC, TDeleteDC>;
// A surface of the screen (GetDC).
using TScreenDC = TOwnedHandle<HDC, TReleaseDC>;

// Selects a bitmap or brush into a surface for the guard's scope and puts the
// object it replaced back on every exit. Neither the surface nor the guard
// owns either object.
class [[nodiscard]] TObjectSelection {
 public:
  TObjectSelection(HDC DC, HBITMAP Bitmap) : TObjectSelection(DC, ToObject(Bitmap)) {}
  TObjectSelection(HDC DC, HBRUSH Brush) : TObjectSelection(DC, ToObject(Brush)) {}
  TObjectSelection(const TObjectSelection&) = delete;
  TObjectSelection& operator=(const TObjectSelection&) = delete;
  ~TObjectSelection() {
    if (Selected()) SelectObject(FDC, FReplaced);
  }
  // False when the selection failed; then nothing is put back.
  bool Selected() const { return FReplaced != NullHandle; }
  // The object the selection replaced, which goes back at the end of the
  // scope; NullHandle when the selection failed.
  HGDIOBJ GetReplaced() const { return FReplaced; }

 private:
  TObjectSelection(HDC DC, HGDIOBJ Object) : FDC(DC), FReplaced(SelectObject(DC, Object)) {}
  HDC FDC;
  HGDIOBJ FReplaced;
};

// Selects a palette into a surface for the guard's scope and puts the one it
// replaced back on every exit, with the same ForceBackground. A palette of
// NullHandle selects nothing. Neither the surface nor the guard owns either
// palette.
class [[nodiscard]] TPaletteSelection {
 public:
  TPaletteSelection(HDC DC, HPALETTE Palette, bool ForceBackground)
      : FDC(DC),
        FForceBackground(ForceBackground),
        FReplaced(Palette != NullHandle ? SelectPalette(DC, Palette, ForceBackground) : NullHandle) {}
  TPaletteSelection(const TPaletteSelection&) = delete;
  TPaletteSelection& operator=(const TPaletteSelection&) = delete;
  ~TPaletteSelection() {
    if (Selected()) SelectPalette(FDC, FReplaced, FForceBackground);
  }
  // False when no palette was selected; then nothing is put back.
  bool Selected() const { return FReplaced != NullHandle; }

 private:
  HDC FDC;
  bool FForceBackground;
  HPALETTE FReplaced;
};

// Throws EOutOfResources with the text of the last error (or "Out of system
// resources" when it has none).
[[noreturn]] void ThrowOutOfResources();

// Handle, or ThrowOutOfResources for NullHandle.
template <ObjectHandle H>
H CheckHandle(H Handle) {
  if (Handle == NullHandle) ThrowOutOfResources();
  return Handle;
}

// A memory surface with a bitmap selected for the object's lifetime: on every
// exit the bitmap leaves the surface and the surface is deleted. The bitmap
// stays its owner's. Throws EOutOfResources when the surface cannot be made
// or the bitmap not selected.
class TBitmapDC {
 public:
  explicit TBitmapDC(HBITMAP Bitmap);
  HDC Get() const { return FDC.Get(); }

 private:
  TOwnedDC FDC;
  TObjectSelection FSelection;  // ends before FDC
};

}  // namespace host
