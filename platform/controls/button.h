// A push button.
#pragma once

#include <string>

#include "platform/controls/control.h"

namespace host {

class TButton : public TControl {
 public:
  HOST_CLASS_NAME(TButton)
  using TControl::TControl;

  const std::string& GetCaption() const { return GetText(); }
  void SetCaption(const std::string& Value) { SetText(Value); }
  // Runs OnClick, as pressing the button does; errors reach the caller (the
  // loop hands those of a real press to the error display).
  void Click();

  TNotifyEvent OnClick;

 protected:
  std::unique_ptr<TControlPeer> DoCreatePeer(TWidgetSet& WidgetSet) override;
};

}  // namespace host
