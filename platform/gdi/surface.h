// Drawing surfaces (device contexts): surfaces of the screen and memory
// surfaces, the bitmap and brush selected into them, and their colors.
#pragma once

#include <cstdint>

#include "platform/handles.h"
#include "platform/sysutils.h"

namespace host {

// A surface of the screen for Window NullHandle, owned by the caller until
// ReleaseDC (TScreenDC, platform/gdi/owned_handle.h, releases it at the end
// of a scope).
HDC GetDC(HANDLE Window);
int32_t ReleaseDC(HANDLE Window, HDC DC);
// A memory surface, owned by the caller until DeleteDC (TOwnedDC), with a
// 1x1 monochrome bitmap selected; DC NullHandle means the screen.
HDC CreateCompatibleDC(HDC DC);
bool DeleteDC(HDC DC);

// Selects a bitmap or brush into a surface and returns the one it replaced
// (NullHandle on failure), which the caller converts back with HandleCast or
// selects again; the surface never owns what is selected into it.
// TObjectSelection (platform/gdi/owned_handle.h) puts the replaced one back at
// the end of a scope. A bitmap may be selected into several surfaces at once.
HGDIOBJ SelectObject(HDC DC, HGDIOBJ Object);
// The bitmap, palette or brush selected into a surface (OBJ_BITMAP, OBJ_PAL,
// OBJ_BRUSH), which stays its owner's; NullHandle for the bitmap of a screen
// surface.
HGDIOBJ GetCurrentObject(HDC DC, uint32_t ObjectType);

// Clip box of a surface: the bounds of its selected bitmap (or the screen).
int32_t GetClipBox(HDC DC, TRect* Rect);
inline constexpr int32_t NULLREGION = 1;
inline constexpr int32_t SIMPLEREGION = 2;

// Both return the previous color (CLR_INVALID for an unknown surface).
TColor SetTextColor(HDC DC, TColor Color);
TColor SetBkColor(HDC DC, TColor Color);
TColor GetTextColor(HDC DC);
TColor GetBkColor(HDC DC);

}  // namespace host
