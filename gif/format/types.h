// Enumerations and small types shared by the whole library.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gif/format/messages.h"
#include "platform/classes.h"
#include "platform/handles.h"

namespace gif {

using TGraphicsColor = host::TColor;

enum TGIFVersion : uint8_t { gvUnknown, gv87a, gv89a };
enum TGIFSeverity : uint8_t { gsInfo, gsWarning, gsError };

enum TGIFAnimationLoop : uint8_t { glDisabled, glEnabled, glContinously };
enum TGIFDithering : uint8_t { gdDisabled, gdEnabled, gdAuto };
enum TColorReduction : uint8_t {
  rmNone,
  rmWindows20,
  rmWindows256,
  rmWindowsGray,
  rmMonochrome,
  rmGrayScale,
  rmNetscape,
  rmQuantize,
  rmQuantizeWindows,
  rmPalette
};
enum TDitherMode : uint8_t { dmNearest, dmFloydSteinberg, dmStucki, dmSierra, dmJaJuNi, dmSteveArche, dmBurkes };

// The document's warning event: who reported, how bad, and the text.
using TGIFWarning = std::function<void(host::TObject* Sender, TGIFSeverity Severity, const std::string& Message)>;
// How the sub-block streams and the LZW codec pass a warning on towards the
// document's Warning: as TGIFWarning, with the message's identifier kept.
using TGIFWarningChannel =
    std::function<void(host::TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Message)>;

}  // namespace gif
