// The controls in real windows: a widget set over FLTK. Its loop runs the
// host's timers and repaints the picture boxes whose graphics report a
// change, so an animated graphic plays in a window as it plays headless.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/widget_set.h"

namespace host {

class TFont;

// A picture of three bytes a pixel (red, green, blue), rows from top to
// bottom without padding.
struct TRGBPicture {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;
};

// Owns the error window. Construct it once the display is open
// (OpenDisplay); the peers it makes belong to their controls.
class TFltkWidgetSet : public TWidgetSet {
 public:
  TFltkWidgetSet();
  ~TFltkWidgetSet() override;
  TFltkWidgetSet(const TFltkWidgetSet&) = delete;
  TFltkWidgetSet& operator=(const TFltkWidgetSet&) = delete;

  // Opens the display $DISPLAY names for FLTK; false when there is none.
  static bool OpenDisplay();

  std::unique_ptr<TControlPeer> CreateFormPeer(TForm& Form) override;
  std::unique_ptr<TControlPeer> CreateButtonPeer(TButton& Button) override;
  std::unique_ptr<TControlPeer> CreateEditPeer(TEdit& Edit) override;
  std::unique_ptr<TControlPeer> CreateImagePeer(TImage& Image) override;
  void Run(TApplication& Application) override;
  // A window of its own with the message and an OK button, shown from the
  // loop; the program goes on meanwhile. A later message replaces the one
  // shown.
  void ShowError(const std::string& Message) override;

  // The form's client area as the window draws it now, pending repaints
  // done first. The form must be showing.
  TRGBPicture CaptureClientArea(TForm& Form);

  // The FLTK face for a host font: the font's name where fontconfig has
  // that family; for Tahoma otherwise the Tahoma-compatible face of the
  // Wine fonts (/usr/share/wine/fonts), made known to fontconfig; otherwise
  // FLTK's default sans. FaceName tells which family a face stands for.
  static int FontFace(const TFont& Font);
  static std::string FaceName(int Face);
  // The FLTK size (pixels per em) for a host font height.
  static int FontSize(const TFont& Font);

 private:
  class TErrorWindow;
  std::unique_ptr<TErrorWindow> FErrorWindow;  // owned; made at the first error
};

}  // namespace host
