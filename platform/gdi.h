// The drawing interface: surfaces (device contexts), bitmaps, palettes,
// brushes and icons behind typed 32-bit handles from one table, raster
// copies with ternary raster codes, and the virtual screen; with owners and
// guards that give handles back on every exit. One header per concept in
// platform/gdi/; this one includes them all.
#pragma once

#include "platform/gdi/brush.h"
#include "platform/gdi/dib_section.h"
#include "platform/gdi/handle_table.h"
#include "platform/gdi/icon_handle.h"
#include "platform/gdi/owned_handle.h"
#include "platform/gdi/palette.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/stock_objects.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/system.h"
#include "platform/handles.h"
