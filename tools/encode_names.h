// The names of encode's reductions, qualities and dither modes, which the
// tool's options and the Python module's arguments share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "gif/format/settings.h"
#include "gif/format/types.h"
#include "tools/encode_settings.h"

namespace tool {

template <class T>
struct TNamed {
  std::string_view name;
  T value;
};

inline constexpr TNamed<gif::TColorReduction> kReductions[] = {
    {"none", gif::rmNone},
    {"windows20", gif::rmWindows20},
    {"windows256", gif::rmWindows256},
    {"windows-gray", gif::rmWindowsGray},
    {"monochrome", gif::rmMonochrome},
    {"grayscale", gif::rmGrayScale},
    {"netscape", gif::rmNetscape},
    {"quantize", gif::rmQuantize},
    {"quantize-windows", gif::rmQuantizeWindows},
};

inline constexpr TNamed<TQuality> kQualities[] = {{"normal", qlNormal}, {"best", qlBest}};

// Empty: auto (ChooseDither).
inline constexpr TNamed<std::optional<gif::TDitherMode>> kDitherModes[] = {
    {"auto", std::nullopt},
    {"nearest", gif::dmNearest},
    {"floyd-steinberg", gif::dmFloydSteinberg},
    {"stucki", gif::dmStucki},
    {"sierra", gif::dmSierra},
    {"jajuni", gif::dmJaJuNi},
    {"steve-arche", gif::dmSteveArche},
    {"burkes", gif::dmBurkes},
};

// The value named Given in Names, or null.
template <class T, size_t N>
const T* FindNamed(const TNamed<T> (&Names)[N], std::string_view Given) {
  for (const TNamed<T>& named : Names)
    if (named.name == Given) return &named.value;
  return nullptr;
}

// The names of Names for a message: "none, windows20, ...".
template <class T, size_t N>
std::string NameList(const TNamed<T> (&Names)[N]) {
  std::string choices;
  for (const TNamed<T>& named : Names) choices += (choices.empty() ? "" : ", ") + std::string(named.name);
  return choices;
}

}  // namespace tool
