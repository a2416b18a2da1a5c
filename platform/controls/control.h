// The base of the demonstration program's controls and forms: a name, a
// place on its form, a text, and the peer that shows it in a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/classes.h"
#include "platform/colors.h"
#include "platform/controls/widget_set.h"

namespace host {

class TForm;

// A font description. Height is in pixels: below 0 the height of the
// characters, above 0 that of the whole cell, as the host's fonts read it.
class TFont : public TPersistent {
 public:
  HOST_CLASS_NAME(TFont)
  const std::string& GetName() const { return FName; }
  void SetName(const std::string& Value);
  int32_t GetHeight() const { return FHeight; }
  void SetHeight(int32_t Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  void Assign(TPersistent* Source) override;

  TNotifyEvent OnChange;

 private:
  void Changed();
  std::string FName = "Tahoma";
  int32_t FHeight = -11;
  TColor FColor = clWindowText;
};

// Owns its peer. A control lives on a form (its parent), which owns it; a
// form has no parent. Positions are relative to the parent's client area.
class TControl : public TObject {
 public:
  HOST_CLASS_NAME(TControl)
  TControl(TForm* AParent, std::string AName);
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::string& GetName() const { return FName; }
  TForm* GetParent() const { return FParent; }
  int32_t GetLeft() const { return FLeft; }
  int32_t GetTop() const { return FTop; }
  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  TRect GetBoundsRect() const { return TRect{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  // Visible, and so is the form it is on.
  bool Showing() const;
  // The font the control writes with: its form's (nullptr without one).
  virtual TFont* GetFont();

  // Asks the peer, if any, to repaint the control.
  virtual void Invalidate();

  // The window system's widget for this control; nullptr headless or
  // before its form is shown.
  TControlPeer* GetPeer() const { return FPeer.get(); }
  // Makes the peer through WidgetSet (each class asks for its own kind).
  void CreatePeer(TWidgetSet& WidgetSet);

 protected:
  virtual std::unique_ptr<TControlPeer> DoCreatePeer(TWidgetSet& WidgetSet) = 0;
  // Tells the peer that what it shows changed.
  void Changed();
  // The caption of forms and buttons, the text of edit boxes.
  const std::string& GetText() const { return FText; }
  // Stores the text and tells the peer.
  void SetText(const std::string& Value);
  // Stores the text the peer already shows.
  void StoreText(const std::string& Value) { FText = Value; }

 private:
  std::string FName;
  TForm* FParent;  // not owned
  std::string FText;
  int32_t FLeft = 0;
  int32_t FTop = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  bool FVisible = true;
  std::unique_ptr<TControlPeer> FPeer;  // owned
};

}  // namespace host
