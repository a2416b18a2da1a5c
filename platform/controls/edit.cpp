/*
 * Makes the edit box's peer through the widget set.
 */
#include "platform/controls/edit.h"

namespace host {

std::unique_ptr<TControlPeer> TEdit::DoCreatePeer(TWidgetSet& WidgetSet) { return WidgetSet.CreateEditPeer(*this); }

}  // namespace host
