// Enumerations and small types shared by the whole library.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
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

// The phases of the document optimizer. ooKeepMetadata is not a phase: it
// makes the cleanup keep comments and unregistered application blocks
// (such as XMP data and ICC profiles).
enum TGIFOptimizeOption : uint8_t { ooCrop, ooMerge, ooCleanup, ooColorMap, ooKeepMetadata };

// A set of optimize options: one bit per option, ooCrop = 1, ooMerge = 2,
// ooCleanup = 4, ooColorMap = 8, ooKeepMetadata = 16.
class TGIFOptimizeOptions {
 public:
  constexpr TGIFOptimizeOptions() = default;
  constexpr TGIFOptimizeOptions(std::initializer_list<TGIFOptimizeOption> Options) {
    for (TGIFOptimizeOption option : Options) FBits |= Bit(option);
  }
  constexpr bool Contains(TGIFOptimizeOption Option) const { return (FBits & Bit(Option)) != 0; }
  constexpr TGIFOptimizeOptions& Include(TGIFOptimizeOption Option) {
    FBits |= Bit(Option);
    return *this;
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr uint8_t Bits() const { return FBits; }
  friend constexpr bool operator==(TGIFOptimizeOptions, TGIFOptimizeOptions) = default;

 private:
  static constexpr uint8_t Bit(TGIFOptimizeOption Option) { return uint8_t(1u << Option); }
  uint8_t FBits = 0;
};
static_assert(sizeof(TGIFOptimizeOptions) == 1);

// The document's warning event: who reported, how bad, and the text.
using TGIFWarning = std::function<void(host::TObject* Sender, TGIFSeverity Severity, const std::string& Message)>;
// How the sub-block streams and the LZW codec pass a warning on towards the
// document's Warning: as TGIFWarning, with the message's identifier kept.
using TGIFWarningChannel =
    std::function<void(host::TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Message)>;

}  // namespace gif
