// A form: a top-level window with a caption, a font, a background color and
// the controls on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/control.h"

namespace host {

// Owns its controls and its font. A form starts hidden; Show makes it
// visible (in a window when the application has a widget set), Close hides
// it, and closing the main form ends the application's loop.
class TForm : public TControl {
 public:
  HOST_CLASS_NAME(TForm)
  explicit TForm(std::string AName);
  ~TForm() override;

  // Makes a control of class T on this form, owned by the form.
  template <class T>
  T* CreateControl(std::string Name) {
    auto control = std::make_unique<T>(this, std::move(Name));
    T* result = control.get();
    AddControl(std::move(control));
    return result;
  }
  // The control of that name; nullptr when there is none.
  TControl* FindControl(const std::string& Name) const;
  const std::vector<std::unique_ptr<TControl>>& GetControls() const { return FControls; }

  const std::string& GetCaption() const { return GetText(); }
  void SetCaption(const std::string& Value) { SetText(Value); }
  // The client area is where the controls are. The window manager draws
  // the frame around it, so the form's size is its client size.
  int32_t GetClientWidth() const { return GetWidth(); }
  int32_t GetClientHeight() const { return GetHeight(); }
  void SetClientWidth(int32_t Value) { SetBounds(GetLeft(), GetTop(), Value, GetHeight()); }
  void SetClientHeight(int32_t Value) { SetBounds(GetLeft(), GetTop(), GetWidth(), Value); }
  TFont* GetFont() override { return &FFont; }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);

  void Show();
  // Hides the form; for the main form the application's loop ends.
  void Close();

  // The creation and destruction events, which the application runs when it
  // makes and frees the form. An error they throw goes to the error display.
  void DoCreate();
  void DoDestroy();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

 protected:
  std::unique_ptr<TControlPeer> DoCreatePeer(TWidgetSet& WidgetSet) override;

 private:
  void AddControl(std::unique_ptr<TControl> Control);
  // Freed before the base's peer, so the controls' widgets go before the
  // form's window.
  std::vector<std::unique_ptr<TControl>> FControls;  // owned, in creation order
  TFont FFont;
  TColor FColor = clBtnFace;
};

}  // namespace host
