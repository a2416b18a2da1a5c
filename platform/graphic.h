// The host's abstract graphic: what pictures hold and canvases draw.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/classes.h"
#include "platform/handles.h"

namespace host {

class TCanvas;

enum TProgressStage : uint8_t { psStarting, psRunning, psEnding };

using TProgressEvent = std::function<void(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                                          const TRect& R, const std::string& Msg)>;

// Base of bitmaps, icons and documents. Changed sets Modified and calls
// OnChange; Progress calls OnProgress, which may throw EAbort to cancel.
class TGraphic : public TPersistent {
 public:
  HOST_CLASS_NAME(TGraphic)
  TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;

  virtual void Draw(TCanvas& ACanvas, const TRect& Rect) = 0;
  virtual bool GetEmpty() const = 0;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  virtual void SetWidth(int32_t Value) = 0;
  virtual void SetHeight(int32_t Value) = 0;
  // The graphic's palette, which the graphic keeps; NullHandle for none.
  virtual HPALETTE GetPalette() { return NullHandle; }
  // A graphic with a palette takes ownership of Value; the base has none.
  virtual void SetPalette(HPALETTE) {}
  virtual bool GetTransparent() { return FTransparent; }
  virtual void SetTransparent(bool Value);
  virtual bool Equals(TGraphic* Graphic);

  virtual void LoadFromStream(TStream& Stream) = 0;
  virtual void SaveToStream(TStream& Stream) = 0;
  virtual void LoadFromFile(const std::string& FileName);
  virtual void SaveToFile(const std::string& FileName);
  // Stores the graphic inside a host stream; by default SaveToStream.
  virtual void WriteData(TStream& Stream) { SaveToStream(Stream); }

  virtual void Changed(TObject* Sender);
  virtual void Progress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow, const TRect& R,
                        const std::string& Msg);

  bool GetModified() const { return FModified; }
  void SetModified(bool Value);
  bool GetPaletteModified() const { return FPaletteModified; }
  void SetPaletteModified(bool Value) { FPaletteModified = Value; }

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;

 protected:
  bool FTransparent = false;

 private:
  bool FModified = false;
  bool FPaletteModified = false;
};

}  // namespace host
