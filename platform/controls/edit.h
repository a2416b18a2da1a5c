// A one-line edit box.
#pragma once

#include <string>

#include "platform/controls/control.h"

namespace host {

class TEdit : public TControl {
 public:
  HOST_CLASS_NAME(TEdit)
  using TControl::TControl;

  const std::string& GetText() const { return TControl::GetText(); }
  void SetText(const std::string& Value) { TControl::SetText(Value); }
  // The text the user typed into the box's widget, which shows it already.
  void TextEdited(const std::string& Value) { StoreText(Value); }

 protected:
  std::unique_ptr<TControlPeer> DoCreatePeer(TWidgetSet& WidgetSet) override;
};

}  // namespace host
