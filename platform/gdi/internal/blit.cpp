#include "platform/gdi/internal/blit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/internal/byte_order.h"
#include "platform/gdi/internal/pixels.h"

namespace host::internal {

namespace {

// One row of a ternary raster code: bit (P*4 + S*2 + D) of Code is the result
// for pattern bit P, source bit S and destination bit D. Instantiated for
// every code, so each blit calls one straight loop.
template <unsigned Code>
void rop_row(uint32_t* Dest, const uint32_t* Source, uint32_t Pattern, int32_t Count) {
  const uint32_t p = Pattern;
  for (int32_t i = 0; i < Count; ++i) {
    const uint32_t d = Dest[i];
    const uint32_t s = Source != nullptr ? Source[i] : 0;
    uint32_t r = 0;
    if constexpr ((Code & 0x01) != 0) r |= ~p & ~s & ~d;
    if constexpr ((Code & 0x02) != 0) r |= ~p & ~s & d;
    if constexpr ((Code & 0x04) != 0) r |= ~p & s & ~d;
    if constexpr ((Code & 0x08) != 0) r |= ~p & s & d;
    if constexpr ((Code & 0x10) != 0) r |= p & ~s & ~d;
    if constexpr ((Code & 0x20) != 0) r |= p & ~s & d;
    if constexpr ((Code & 0x40) != 0) r |= p & s & ~d;
    if constexpr ((Code & 0x80) != 0) r |= p & s & d;
    Dest[i] = r;
  }
}

using TRopRow = void (*)(uint32_t*, const uint32_t*, uint32_t, int32_t);

template <size_t... I>
constexpr std::array<TRopRow, 256> make_rops(std::index_sequence<I...>) {
  return {&rop_row<unsigned(I)>...};
}

constexpr std::array<TRopRow, 256> kRops = make_rops(std::make_index_sequence<256>{});

bool uses_dest(unsigned Code) { return (((Code >> 1) ^ Code) & 0x55) != 0; }
bool uses_pattern(unsigned Code) { return (((Code >> 4) ^ Code) & 0x0F) != 0; }

// --- Source-to-destination pixel conversion ---------------------------------------

// Turns source pixel values into destination pixel values; the kind of
// conversion is chosen once per blit.
class TConverter {
 public:
  TConverter(const TBitmapRecord& Src, TColor SrcBk, const TBitmapRecord& Dst, TColor DstText, TColor DstBk)
      : FSrc(Src), FDst(Dst) {
    if (Src.monochrome && Dst.monochrome) {
      FKind = cvIdentity;
    } else if (Src.monochrome) {
      FKind = cvLookup;
      FTable = {value_of(Dst, DstText), value_of(Dst, DstBk)};
    } else if (Src.Indexed()) {
      const auto colors = colors_of(Src);
      FTable.resize(size_t(1) << Src.bpp, 0);
      if (Dst.monochrome) {
        for (size_t i = 0; i < colors.size() && i < FTable.size(); ++i)
          FTable[i] = (color_of(colors[i]) == (SrcBk & 0xFFFFFF)) ? 1 : 0;
        if (colors.size() < FTable.size() && (SrcBk & 0xFFFFFF) == clBlack)
          std::fill(FTable.begin() + ptrdiff_t(colors.size()), FTable.end(), 1u);
        FKind = cvLookup;
      } else if (Dst.Indexed() && Src.bpp == Dst.bpp && same_colors(colors, colors_of(Dst))) {
        FKind = cvIdentity;
      } else if (Dst.Indexed()) {
        for (size_t i = 0; i < FTable.size(); ++i)
          FTable[i] = value_of(Dst, i < colors.size() ? color_of(colors[i]) : clBlack);
        FKind = cvLookup;
      } else {
        // value_of for a direct-color destination, its channels found once.
        const TDirectFormat to(Dst);
        for (size_t i = 0; i < FTable.size(); ++i)
          FTable[i] = to.Encode(i < colors.size() ? color_of(colors[i]) : clBlack);
        FKind = cvLookup;
      }
    } else if (Dst.monochrome) {
      FKind = cvMatchBackground;
      FBackground = TDirectFormat(Src).Encode(SrcBk);
    } else if (Dst.Indexed()) {
      FKind = cvNearest;
      FColors = colors_of(Dst);
    } else if (same_masks(Src, Dst)) {
      FKind = cvIdentity;
    } else {
      FKind = cvDirect;
    }
  }

  bool IsIdentity() const { return FKind == cvIdentity; }
  // The destination value of each source value, when the conversion is a
  // table; nullptr otherwise.
  const std::vector<uint32_t>* Table() const { return FKind == cvLookup ? &FTable : nullptr; }

  void Convert(uint32_t* V, int32_t N) {
    switch (FKind) {
      case cvIdentity:
        break;
      case cvLookup: {
        const uint32_t* t = FTable.data();
        const auto size = uint32_t(FTable.size());
        for (int32_t i = 0; i < N; ++i) V[i] = V[i] < size ? t[V[i]] : 0;
        break;
      }
      case cvMatchBackground: {
        const uint32_t keep = value_mask(FSrc);
        for (int32_t i = 0; i < N; ++i) V[i] = (V[i] & keep) == FBackground ? 1 : 0;
        break;
      }
      case cvDirect: {
        const TDirectFormat from(FSrc), to(FDst);
        for (int32_t i = 0; i < N; ++i) V[i] = to.Encode(from.Decode(V[i]));
        break;
      }
      case cvNearest: {
        const TDirectFormat from(FSrc);
        for (int32_t i = 0; i < N; ++i) V[i] = NearestCached(from.Decode(V[i]));
        break;
      }
    }
  }

 private:
  enum TConversion : uint8_t { cvIdentity, cvLookup, cvMatchBackground, cvDirect, cvNearest };

  uint32_t NearestCached(TColor C) {
    if (FCache.empty()) FCache.assign(kCacheSize, TCacheEntry{});
    TCacheEntry& e = FCache[(C * 2654435761u) >> (32 - kCacheBits)];
    if (!e.used || e.color != C) e = TCacheEntry{C, index_for(FDst, FColors, C), true};
    return e.index;
  }

  struct TCacheEntry {
    TColor color = 0;
    uint32_t index = 0;
    bool used = false;
  };
  static constexpr int kCacheBits = 12;
  static constexpr size_t kCacheSize = size_t(1) << kCacheBits;

  const TBitmapRecord& FSrc;
  const TBitmapRecord& FDst;
  TConversion FKind = cvIdentity;
  std::vector<uint32_t> FTable;
  std::vector<RGBQUAD> FColors;
  std::vector<TCacheEntry> FCache;
  uint32_t FBackground = 0;
};

// Writes Colors[S[i]] to 32-bit pixel i of D for i in [0, N) where bit
// First + i of the mask row Bits (leftmost pixel in the top bit) is 0, and
// keeps the pixel where it is 1. Mask bytes of all 1s or all 0s skip or
// copy their 8 pixels without looking at each bit.
void masked_lookup_row(uint8_t* d, const uint8_t* s, const uint8_t* bits, int32_t First, int32_t N,
                       const uint32_t* Colors) {
  const auto put = [&](int32_t Offset, bool Keep) {
    if (!Keep) std::memcpy(d + size_t(Offset) * 4, &Colors[s[Offset]], 4);
  };
  const auto bit_at = [&](int32_t Offset) { return ((bits[(First + Offset) >> 3] >> (7 - ((First + Offset) & 7))) & 1) != 0; };
  int32_t i = 0;
  for (; i < N && ((First + i) & 7) != 0; ++i) put(i, bit_at(i));
  for (; i + 8 <= N; i += 8) {
    const uint8_t m = bits[(First + i) >> 3];
    if (m == 0xFF) continue;
    if (m == 0) {
      for (int32_t k = 0; k < 8; ++k) put(i + k, false);
      continue;
    }
    for (int32_t k = 0; k < 8; ++k) put(i + k, ((m >> (7 - k)) & 1) != 0);
  }
  for (; i < N; ++i) put(i, bit_at(i));
}

// Maps destination offsets 0..n to source coordinates: nearest neighbour,
// mirrored when the signs of the two extents differ.
std::vector<int32_t> coordinate_map(int32_t N, int32_t SrcStart, int32_t SrcExtent, bool Mirror) {
  std::vector<int32_t> map(static_cast<size_t>(N));
  for (int32_t i = 0; i < N; ++i) {
    auto j = int32_t(int64_t(i) * SrcExtent / N);
    if (Mirror) j = SrcExtent - 1 - j;
    map[size_t(i)] = SrcStart + j;
  }
  return map;
}

// The offsets [first, last) of a coordinate run that land inside both the
// destination (start + i in [0, dst_size)) and the source (map in [0, src_size)).
std::pair<int32_t, int32_t> visible(int32_t start, int32_t N, int32_t dst_size, const std::vector<int32_t>* map,
                                    int32_t src_size) {
  int32_t first = 0, last = N;
  auto inside = [&](int32_t Offset) {
    const int64_t d = int64_t(start) + Offset;
    if (d < 0 || d >= dst_size) return false;
    return map == nullptr || ((*map)[size_t(Offset)] >= 0 && (*map)[size_t(Offset)] < src_size);
  };
  while (first < last && !inside(first)) ++first;
  while (last > first && !inside(last - 1)) --last;
  return {first, last};
}

// Coordinates and extents a raster copy accepts; sums of two stay in range.
constexpr int32_t kCoordinateLimit = 0x3FFFFFFF;

}  // namespace

bool uses_source(unsigned Code) { return (((Code >> 2) ^ Code) & 0x33) != 0; }

bool TBlit::Run() {
  for (int32_t v : {x, y, w, h, sx, sy, sw, sh, mx, my})
    if (v > kCoordinateLimit || v < -kCoordinateLimit) {
      SetLastError(EINVAL);
      return false;
    }
  const unsigned fore = (rop >> 16) & 0xFF;
  const unsigned back = mask != nullptr ? (rop >> 24) & 0xFF : fore;
  const bool need_source = uses_source(fore) || uses_source(back);
  if (need_source && src == nullptr) {
    SetLastError(EINVAL);
    return false;
  }
  // Normalize the rectangles; differing signs of extents mirror.
  bool mirror_x = false, mirror_y = false;
  const auto normalize = [](int32_t& Start, int32_t& Extent, bool& Mirror) {
    if (Extent >= 0) return;
    Start += Extent;
    Extent = -Extent;
    Mirror = !Mirror;
  };
  normalize(x, w, mirror_x);
  normalize(y, h, mirror_y);
  if (need_source) {
    normalize(sx, sw, mirror_x);
    normalize(sy, sh, mirror_y);
    if (sw == 0 || sh == 0) return true;
  }
  if (w == 0 || h == 0) return true;

  std::vector<int32_t> xs, ys;
  if (need_source) {
    xs = coordinate_map(w, sx, sw, mirror_x);
    ys = coordinate_map(h, sy, sh, mirror_y);
  }
  const auto [x0, x1] = visible(x, w, dst->width, need_source ? &xs : nullptr, need_source ? src->width : 0);
  const auto [y0, y1] = visible(y, h, dst->height, need_source ? &ys : nullptr, need_source ? src->height : 0);
  if (x0 >= x1 || y0 >= y1) return true;
  const int32_t n = x1 - x0;

  // The mask follows the source: mask pixel (mx + (px - sx), my + (py - sy)).
  std::vector<int32_t> mask_xs;
  if (mask != nullptr) {
    if (mask->bpp != 1) {
      SetLastError(EINVAL);
      return false;
    }
    mask_xs.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      mask_xs[size_t(i)] = mx + (need_source ? xs[size_t(x0 + i)] - sx : x0 + i);
      if (mask_xs[size_t(i)] < 0 || mask_xs[size_t(i)] >= mask->width) {
        SetLastError(EINVAL);
        return false;
      }
    }
    for (int32_t j = y0; j < y1; ++j) {
      const int32_t m = my + (need_source ? ys[size_t(j)] - sy : j);
      if (m < 0 || m >= mask->height) {
        SetLastError(EINVAL);
        return false;
      }
    }
  }

  const uint32_t keep = value_mask(*dst);
  const bool need_pattern = uses_pattern(fore) || uses_pattern(back);
  const uint32_t pattern =
      (need_pattern && brush != nullptr && brush->style == BS_SOLID) ? value_of(*dst, brush->color) : 0;
  std::unique_ptr<TConverter> convert;
  if (need_source) convert = std::make_unique<TConverter>(*src, src_bk, *dst, dst_text, dst_bk);

  // A plain copy between equal formats moves whole rows.
  const bool contiguous = need_source && !mirror_x && sw == w;
  if (mask == nullptr && fore == 0xCC && contiguous && convert->IsIdentity() && src->bpp == dst->bpp &&
      src->bpp % 8 == 0) {
    const int32_t bytes = src->bpp / 8;
    const bool upward = src == dst && y > sy;
    for (int32_t k = 0; k < y1 - y0; ++k) {
      const int32_t j = upward ? y1 - 1 - k : y0 + k;
      std::memmove(dst->Row(y + j) + size_t(x + x0) * bytes, src->Row(ys[size_t(j)]) + size_t(xs[size_t(x0)]) * bytes,
                   size_t(n) * bytes);
    }
    return true;
  }

  // Indexed rows onto 32-bit rows, not stretched across, copied or masked
  // (a frame drawn onto a composition buffer): one table look-up a pixel,
  // and under a mask a whole mask byte at a time where its 8 pixels agree.
  const std::vector<uint32_t>* table = convert ? convert->Table() : nullptr;
  if (contiguous && table != nullptr && src->bpp == 8 && dst->bpp == 32 && table->size() == 256 &&
      ((mask == nullptr && fore == 0xCC) || (mask != nullptr && fore == 0xAA && back == 0xCC))) {
    uint32_t colors[256];  // each as the 4 bytes it is stored as
    for (size_t i = 0; i < 256; ++i) {
      uint8_t bytes[4];
      put_le32(bytes, (*table)[i] & keep);
      std::memcpy(&colors[i], bytes, 4);
    }
    for (int32_t j = y0; j < y1; ++j) {
      const uint8_t* s = src->Row(ys[size_t(j)]) + xs[size_t(x0)];
      uint8_t* d = dst->Row(y + j) + size_t(x + x0) * 4;
      if (mask == nullptr) {
        for (int32_t i = 0; i < n; ++i) std::memcpy(d + size_t(i) * 4, &colors[s[i]], 4);
        continue;
      }
      // Not stretched across, the mask's columns run on one by one from
      // mask_xs[0]. Mask bit 1 keeps the destination.
      masked_lookup_row(d, s, mask->Row(my + ys[size_t(j)] - sy), mask_xs[0], n, colors);
    }
    return true;
  }
  // A solid fill of 32-bit rows: one value repeated.
  if (!need_source && mask == nullptr && fore == 0xF0 && dst->bpp == 32) {
    uint8_t value[4];
    put_le32(value, pattern & keep);
    for (int32_t j = y0; j < y1; ++j) {
      uint8_t* d = dst->Row(y + j) + size_t(x + x0) * 4;
      for (int32_t i = 0; i < n; ++i) std::memcpy(d + size_t(i) * 4, value, 4);
    }
    return true;
  }

  const TRopRow fore_row = kRops[fore];
  const TRopRow back_row = kRops[back];
  const bool need_dest = uses_dest(fore) || uses_dest(back) || mask != nullptr;
  std::vector<uint32_t> source(need_source ? size_t(n) : 0), out(static_cast<size_t>(n)), second(mask ? size_t(n) : 0),
      bits(mask ? size_t(n) : 0);
  const bool upward = src == dst && y > sy;
  const int32_t* src_xs = need_source ? xs.data() + x0 : nullptr;
  std::vector<int32_t> dest_xs(need_dest ? size_t(n) : 0);
  for (size_t i = 0; i < dest_xs.size(); ++i) dest_xs[i] = x + x0 + int32_t(i);
  for (int32_t k = 0; k < y1 - y0; ++k) {
    const int32_t j = upward ? y1 - 1 - k : y0 + k;
    if (need_source) {
      read_values(*src, ys[size_t(j)], src_xs, n, source.data());
      convert->Convert(source.data(), n);
    }
    if (need_dest) read_values(*dst, y + j, dest_xs.data(), n, out.data());
    const uint32_t* s = need_source ? source.data() : nullptr;
    if (mask == nullptr) {
      fore_row(out.data(), s, pattern, n);
    } else {
      std::copy(out.begin(), out.end(), second.begin());
      fore_row(out.data(), s, pattern, n);
      back_row(second.data(), s, pattern, n);
      const int32_t m = my + (need_source ? ys[size_t(j)] - sy : j);
      read_values(*mask, m, mask_xs.data(), n, bits.data());
      for (int32_t i = 0; i < n; ++i)
        if (bits[size_t(i)] == 0) out[size_t(i)] = second[size_t(i)];
    }
    for (int32_t i = 0; i < n; ++i) out[size_t(i)] &= keep;
    write_values(*dst, y + j, x + x0, n, out.data());
  }
  return true;
}

}  // namespace host::internal
