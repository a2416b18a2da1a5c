// Module initialization and finalization.
#include <cstdlib>
#include <mutex>

#include "gif/document.h"
#include "gif/extension.h"
#include "gif/settings.h"
#include "platform/gdi.h"

namespace gif {

namespace {

void finalize_module() { FreeExtensionRegistries(); }

void query_screen() {
  const HDC desktop = GetDC(0);
  struct Release {
    HDC dc;
    ~Release() { ReleaseDC(0, dc); }
  } release{desktop};
  // Color depth is bits per pixel times planes: 8 x 1 gives 8 and counts as a palette device, 32 x
  // 1 does not.
  const int32_t bits = GetDeviceCaps(desktop, BITSPIXEL) * GetDeviceCaps(desktop, PLANES);
  PaletteDevice = bits <= 8;
  DoAutoDither = PaletteDevice;
}

}  // namespace

void InitializeGIFModule() {
  static std::once_flag once;
  std::call_once(once, [] {
    query_screen();
    // Registered inside call_once, so repeated initialization still leaves one exit handler.
    std::atexit(finalize_module);
  });
}

}  // namespace gif
