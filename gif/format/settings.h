// Module-wide settings. The application may change them before it creates
// or uses documents; the library itself writes only DoAutoDither,
// PaletteDevice and CF_GIF, during module initialization.
#pragma once

#include <cstdint>

#include "gif/format/types.h"

namespace gif {

class TColorLookupClass;
// The class descriptor of the generic nearest-color lookup (color_lookup.h).
extern const TColorLookupClass TSlowColorLookupClass;

inline bool GIFImageDefaultAnimate = false;
inline TGIFAnimationLoop GIFImageDefaultAnimationLoop = glEnabled;
inline TGIFDithering GIFImageDefaultDithering = gdDisabled;
inline TColorReduction GIFImageDefaultColorReduction = rmQuantize;
inline int32_t GIFImageDefaultColorReductionBits = 8;
inline TDitherMode GIFImageDefaultDitherMode = dmFloydSteinberg;
inline int32_t GIFImageDefaultAnimationSpeed = 100;
inline bool DoAutoDither = false;
inline bool PaletteDevice = false;
inline bool GIFImageRenderOnLoad = false;
inline bool GIFImageOptimizeOnStream = false;
inline int32_t BitmapAllocationThreshold = 500000;
inline int32_t GIFDelayExp = 12;
inline int32_t GIFDefaultDelay = 10;
inline int32_t GIFMinimumDelay = 3;
inline int32_t GIFMaximumDelay = 1000;
inline int32_t GIFFileBufferSize = 4096;
inline TGraphicsColor GIFDefaultTransparentColor = 0;
inline bool GIFClearOnLoop = true;
inline const TColorLookupClass* TGenericColorMapper = &TSlowColorLookupClass;
inline uint16_t CF_GIF = 0;

// Limits on what one file may make the library allocate: pixels of one frame
// and of all frames of a document together. A frame beyond either fails the
// load with sImageTooLarge before its buffer is allocated.
inline int64_t GIFMaximumImagePixels = int64_t{16384} * 16384;
inline int64_t GIFMaximumDocumentPixels = 1073741824;

// A limit on the pixels one full pass over an animation composes: the
// screen's area times the frames it shows. A pass that would compose more
// (ComposeAnimationPass, CheckAnimationPassPixels) fails up front with
// sPassTooLarge. The default admits 2,000 frames of 1920 x 1080 and more. A
// renderer that plays on screen is not limited.
inline int64_t GIFMaximumPassPixels = int64_t{1} << 32;

}  // namespace gif
