/*
 * Runs a button's click handler, if one is set, and makes its peer.
 */
#include "platform/controls/button.h"

namespace host {

void TButton::Click() {
  if (OnClick) OnClick(this);
}

std::unique_ptr<TControlPeer> TButton::DoCreatePeer(TWidgetSet& WidgetSet) { return WidgetSet.CreateButtonPeer(*this); }

}  // namespace host
