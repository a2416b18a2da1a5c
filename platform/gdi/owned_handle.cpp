/*
 * Turns failed handle calls into EOutOfResources and builds a memory surface whose constructor
 * throws unless the bitmap was really selected.
 */
#include "platform/gdi/owned_handle.h"

#include <string>

#include "platform/sysutils.h"

namespace host {

void ThrowOutOfResources() {
  const std::string text = SysErrorMessage(GetLastError());
  throw EOutOfResources(text.empty() ? "Out of system resources" : text);
}

TBitmapDC::TBitmapDC(HBITMAP Bitmap) : FDC(CheckHandle(CreateCompatibleDC(NullHandle))), FSelection(FDC.Get(), Bitmap) {
  if (!FSelection.Selected()) ThrowOutOfResources();
}

}  // namespace host
