// Icon handles: a monochrome mask (1 = transparent) and a color bitmap of the
// same size, owned by the icon.
#pragma once

#include <cstdint>

#include "platform/handles.h"

namespace host {

struct ICONINFO {
  bool fIcon = true;
  uint32_t xHotspot = 0;
  uint32_t yHotspot = 0;
  HBITMAP hbmMask = NullHandle;
  HBITMAP hbmColor = NullHandle;
};

// A new icon, owned by the caller (DestroyIcon), with copies of the mask
// (monochrome) and color bitmaps; NullHandle on failure.
HICON CreateIconIndirect(const ICONINFO* Info);
bool DestroyIcon(HICON Icon);
// Gives the icon's own mask and color bitmaps. They stay the icon's: they
// live until DestroyIcon and DeleteObject refuses them.
bool GetIconInfo(HICON Icon, ICONINFO* Info);
// Draws an icon at its own size: the destination is ANDed with the mask and
// XORed with the color bitmap.
bool DrawIcon(HDC DC, int32_t X, int32_t Y, HICON Icon);

}  // namespace host
