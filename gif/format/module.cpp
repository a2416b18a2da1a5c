// Module initialization and finalization.
#include <cstdlib>
#include <mutex>

#include "gif/format/document.h"
#include "gif/format/extension.h"
#include "gif/format/messages.h"
#include "gif/format/settings.h"
#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/picture.h"

namespace gif {

using namespace host;

namespace {

void finalize_module() {
  FreeExtensionRegistries();
  TPicture::UnregisterGraphicClass(GIFImageGraphicClass());
}

void register_with_picture() {
  const std::string description = sGIFImageFile;
  TPicture::RegisterFileFormat("GIF", description, GIFImageGraphicClass());
  CF_GIF = RegisterClipboardFormat(description);
  TPicture::RegisterClipboardFormat(CF_GIF, GIFImageGraphicClass());
}

void query_screen() {
  const TScreenDC desktop(GetDC(NullHandle));
  const int32_t bits = GetDeviceCaps(desktop.Get(), BITSPIXEL) * GetDeviceCaps(desktop.Get(), PLANES);
  PaletteDevice = bits <= 8;
  DoAutoDither = PaletteDevice;
}

}  // namespace

const TGraphicClass& GIFImageGraphicClass() {
  static const TGraphicClass descriptor("TGIFImage", [] { return std::make_unique<TGIFImage>(); });
  return descriptor;
}

void InitializeGIFModule() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_with_picture();
    query_screen();
    std::atexit(finalize_module);
  });
}

namespace {
// Runs initialization at start-up whenever the document code is linked in
// (this file is referenced by the document's constructor), so a picture can
// load a GIF file before any document exists.
const bool initialized_at_start_up = (InitializeGIFModule(), true);
}  // namespace

}  // namespace gif
