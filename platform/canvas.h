// Drawing surfaces as objects: a canvas over a device context, with a brush,
// a copy mode and the drawing of graphics.
#pragma once

#include <cstdint>

#include "platform/classes.h"
#include "platform/gdi.h"
#include "platform/handles.h"

namespace host {

class TGraphic;

enum TBrushStyle : uint8_t { bsSolid, bsClear };

// A brush description; owns the brush handle it makes on demand.
class TBrush : public TPersistent {
 public:
  HOST_CLASS_NAME(TBrush)
  TBrush() = default;
  ~TBrush() override;
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;

  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle GetStyle() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  // The brush as a handle, which this object keeps (a null brush for
  // bsClear).
  HBRUSH GetHandle();
  void Assign(TPersistent* Source) override;

  TNotifyEvent OnChange;

 private:
  void FreeHandle();
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  TOwnedBrush FHandle;  // made on demand
};

// A canvas draws on a device context. A plain canvas borrows the context it
// is given (SetHandle); a canvas that makes its own context on demand
// (a bitmap's) overrides CreateHandle and owns it.
class TCanvas : public TPersistent {
 public:
  HOST_CLASS_NAME(TCanvas)
  TCanvas();
  explicit TCanvas(HDC DC);
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  HDC GetHandle();
  void SetHandle(HDC Value);
  bool HandleAllocated() const { return FHandle != NullHandle; }

  TBrush* GetBrush() { return &FBrush; }
  uint32_t GetCopyMode() const { return FCopyMode; }
  void SetCopyMode(uint32_t Value) { FCopyMode = Value; }

  // Draws Graphic at its own size with its top-left at (X, Y); nothing for nullptr.
  void Draw(int32_t X, int32_t Y, TGraphic* Graphic);
  // Draws Graphic stretched into Rect; nothing for nullptr.
  void StretchDraw(const TRect& Rect, TGraphic* Graphic);
  // Copies (stretching) Source of Canvas into Dest under CopyMode.
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  // Fills Rect with the brush (nothing for bsClear).
  void FillRect(const TRect& Rect);
  // The drawable area: the bounds of the surface.
  TRect GetClipRect();
  TColor GetPixels(int32_t X, int32_t Y);
  void SetPixels(int32_t X, int32_t Y, TColor Color);

  virtual void Changing();
  virtual void Changed();

  TNotifyEvent OnChanging;
  TNotifyEvent OnChange;

 protected:
  // Called by GetHandle when there is no context; may give one by SetHandle.
  virtual void CreateHandle() {}
  // Selects the brush into the context before drawing with it.
  void SelectBrush();

 private:
  // Takes the brush out of the context (the stock white brush goes in).
  void DeselectBrush();

  HDC FHandle = NullHandle;  // not owned
  TBrush FBrush;
  uint32_t FCopyMode = SRCCOPY;
};

// Fills Area of Canvas with Color through a solid brush (the brush keeps
// that color and style).
void FillSolid(TCanvas& Canvas, const TRect& Area, TColor Color);

}  // namespace host
