#include "gif/edit/resample.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "gif/format/error.h"

namespace gif {

namespace {

// The weights of the source pixels for one pixel of the result, along one
// side: first is the first source pixel; the weights sum to 1.
struct TTaps {
  int32_t first = 0;
  std::vector<float> weights;
};

// The Mitchell-Netravali cubic with B = C = 1/3: smooth, with one small
// negative lobe a side, so an edge rings once at most and the clamp to the
// range of a color takes that away.
double mitchell(double X) {
  const double x = std::abs(X);
  if (x < 1) return (7 * x * x * x - 12 * x * x + 16.0 / 3) / 6;
  if (x < 2) return (-7.0 / 3 * x * x * x + 12 * x * x - 20 * x + 32.0 / 3) / 6;
  return 0;
}

// For each pixel of a side of NewSize, the source pixels of a side of Size
// and their weights.
std::vector<TTaps> taps_for(int32_t Size, int32_t NewSize) {
  std::vector<TTaps> taps(static_cast<size_t>(NewSize));
  const double scale = double(Size) / NewSize;
  for (int32_t i = 0; i < NewSize; ++i) {
    TTaps& tap = taps[size_t(i)];
    std::vector<double> weights;
    if (NewSize == Size) {
      tap.first = i;
      weights = {1.0};
    } else if (NewSize < Size) {
      // The part of each source pixel that the new pixel covers.
      const double from = i * scale;
      const double to = from + scale;
      tap.first = int32_t(std::floor(from));
      for (int32_t j = tap.first; j < Size && j < to; ++j)
        weights.push_back(std::min<double>(j + 1, to) - std::max<double>(j, from));
    } else {
      // Pixel centers at half-pixel positions; taps past an edge read the
      // edge pixel.
      const double center = (i + 0.5) * scale - 0.5;
      const int32_t lowest = int32_t(std::floor(center)) - 1;
      tap.first = std::clamp(lowest, 0, Size - 1);
      const int32_t last = std::clamp(lowest + 3, 0, Size - 1);
      weights.assign(size_t(last - tap.first + 1), 0.0);
      for (int32_t j = lowest; j <= lowest + 3; ++j)
        weights[size_t(std::clamp(j, tap.first, last) - tap.first)] += mitchell(center - j);
    }
    double total = 0;
    for (const double w : weights) total += w;
    for (const double w : weights) tap.weights.push_back(float(w / total));
  }
  return taps;
}

// Linear light to sRGB bytes in this many steps.
constexpr int32_t kLinearSteps = 16384;

const std::array<float, 256>& linear_of_byte() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (size_t i = 0; i < t.size(); ++i) {
      const double c = double(i) / 255;
      t[i] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

const std::array<uint8_t, kLinearSteps + 1>& byte_of_linear() {
  static const std::array<uint8_t, kLinearSteps + 1> table = [] {
    std::array<uint8_t, kLinearSteps + 1> t{};
    for (size_t i = 0; i < t.size(); ++i) {
      const double l = double(i) / kLinearSteps;
      const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
      t[i] = uint8_t(std::lround(std::clamp(c, 0.0, 1.0) * 255));
    }
    return t;
  }();
  return table;
}

// Premultiplied linear red, green, blue and alpha.
using TLinear = std::array<float, 4>;

// Source (Width x Height) resampled along its rows by Taps: Height rows of
// Taps.size() pixels.
std::vector<TLinear> resample_rows(const std::vector<TLinear>& Source, int32_t Width, int32_t Height,
                                   const std::vector<TTaps>& Taps) {
  std::vector<TLinear> result(Taps.size() * size_t(Height));
  for (int32_t y = 0; y < Height; ++y) {
    const TLinear* row = Source.data() + size_t(y) * size_t(Width);
    TLinear* out = result.data() + size_t(y) * Taps.size();
    for (size_t x = 0; x < Taps.size(); ++x) {
      TLinear sum{};
      const TTaps& tap = Taps[x];
      for (size_t k = 0; k < tap.weights.size(); ++k)
        for (size_t c = 0; c < 4; ++c) sum[c] += tap.weights[k] * row[size_t(tap.first) + k][c];
      out[x] = sum;
    }
  }
  return result;
}

// The same along the columns: Taps.size() rows of Width pixels.
std::vector<TLinear> resample_columns(const std::vector<TLinear>& Source, int32_t Width,
                                      const std::vector<TTaps>& Taps) {
  std::vector<TLinear> result(Taps.size() * size_t(Width));
  for (size_t y = 0; y < Taps.size(); ++y) {
    const TTaps& tap = Taps[y];
    TLinear* out = result.data() + y * size_t(Width);
    for (size_t k = 0; k < tap.weights.size(); ++k) {
      const TLinear* row = Source.data() + (size_t(tap.first) + k) * size_t(Width);
      const float weight = tap.weights[k];
      for (size_t x = 0; x < size_t(Width); ++x)
        for (size_t c = 0; c < 4; ++c) out[x][c] += weight * row[x][c];
    }
  }
  return result;
}

}  // namespace

TRGBAPixels ResamplePicture(std::span<const uint32_t> Pixels, int32_t Width, int32_t Height, int32_t NewWidth,
                            int32_t NewHeight) {
  if (Width < 1 || Height < 1 || NewWidth < 1 || NewHeight < 1 || Pixels.size() != size_t(Width) * size_t(Height))
    Error(sBadDimension);
  const std::array<float, 256>& linear = linear_of_byte();
  std::vector<TLinear> source(Pixels.size());
  for (size_t i = 0; i < Pixels.size(); ++i) {
    const uint32_t p = Pixels[i];
    const float alpha = float(p >> 24) / 255;
    source[i] = {linear[p & 0xFF] * alpha, linear[(p >> 8) & 0xFF] * alpha, linear[(p >> 16) & 0xFF] * alpha, alpha};
  }
  const std::vector<TTaps> across = taps_for(Width, NewWidth);
  const std::vector<TTaps> down = taps_for(Height, NewHeight);
  const std::vector<TLinear> resampled = resample_columns(resample_rows(source, Width, Height, across), NewWidth, down);

  const std::array<uint8_t, kLinearSteps + 1>& bytes = byte_of_linear();
  TRGBAPixels result(resampled.size());
  for (size_t i = 0; i < resampled.size(); ++i) {
    const TLinear& p = resampled[i];
    if (p[3] < 0.5f) continue;
    uint32_t pixel = 0xFF000000u;
    for (size_t c = 0; c < 3; ++c) {
      const float value = std::clamp(p[c] / std::min(p[3], 1.0f), 0.0f, 1.0f);
      pixel |= uint32_t(bytes[size_t(std::lround(value * kLinearSteps))]) << (8 * c);
    }
    result[i] = pixel;
  }
  return result;
}

}  // namespace gif
