// The window system behind the controls: each control may have a peer, a
// widget that shows it, made by the widget set the application was given.
#pragma once

#include <memory>
#include <string>

namespace host {

class TApplication;
class TButton;
class TControl;
class TEdit;
class TForm;
class TImage;

// The window system's side of one control.
class TControlPeer {
 public:
  virtual ~TControlPeer() = default;
  // The control's caption, text, bounds, font, color or visibility changed.
  virtual void Update() = 0;
  // The control's picture is out of date: the window system repaints it
  // from its loop by calling the control's Paint.
  virtual void Invalidate() = 0;
};

// Makes the peers, runs the window system's loop and shows errors. A form's
// peer is made before the peers of its controls, which go into its window.
class TWidgetSet {
 public:
  virtual ~TWidgetSet() = default;
  virtual std::unique_ptr<TControlPeer> CreateFormPeer(TForm& Form) = 0;
  virtual std::unique_ptr<TControlPeer> CreateButtonPeer(TButton& Button) = 0;
  virtual std::unique_ptr<TControlPeer> CreateEditPeer(TEdit& Edit) = 0;
  virtual std::unique_ptr<TControlPeer> CreateImagePeer(TImage& Image) = 0;
  // Runs the loop (input, repaints, the host timers) until the application
  // is terminated.
  virtual void Run(TApplication& Application) = 0;
  // Shows an error message without stopping the program.
  virtual void ShowError(const std::string& Message) = 0;
};

}  // namespace host
