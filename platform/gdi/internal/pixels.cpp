/*
 * Translates between raw pixel values and colors, and moves rows of values in and out of a
 * bitmap's memory. Indexed bitmaps go through a color table from colors_of, while deeper ones go
 * through their channel masks. read_values and write_values deal with bit layout alone, so values
 * pass through them without color conversion. Neither checks coordinates: callers must keep rows
 * and columns inside the bitmap.
 */
#include "platform/gdi/internal/pixels.h"

#include <cstring>

#include "platform/internal/byte_order.h"

namespace host::internal {

RGBQUAD quad(const PALETTEENTRY& E) { return RGBQUAD{E.peBlue, E.peGreen, E.peRed, 0}; }
TColor color_of(const RGBQUAD& Q) { return RGB(Q.rgbRed, Q.rgbGreen, Q.rgbBlue); }

std::vector<RGBQUAD> colors_of(const TBitmapRecord& B) {
  std::vector<RGBQUAD> colors;
  if (B.monochrome) {
    colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  } else if (B.system_colors) {
    // Copied under the table's lock, since realizing a palette can change these colors. The
    // callback must not call the table's locking methods, as the mutex is not recursive.
    table().WithSystemPalette([&](const std::vector<PALETTEENTRY>& System) {
      for (const auto& e : System) colors.push_back(quad(e));
    });
  } else {
    colors = B.colors;
  }
  return colors;
}

uint32_t nearest(const std::vector<RGBQUAD>& Colors, TColor C) {
  const int r = GetRValue(C), g = GetGValue(C), b = GetBValue(C);
  uint32_t best = 0;
  int best_distance = INT32_MAX;
  for (size_t i = 0; i < Colors.size(); ++i) {
    const int dr = Colors[i].rgbRed - r, dg = Colors[i].rgbGreen - g, db = Colors[i].rgbBlue - b;
    const int distance = dr * dr + dg * dg + db * db;
    // Strictly less keeps the lowest index on ties; an empty table leaves the result at 0.
    if (distance < best_distance) {
      best_distance = distance;
      best = uint32_t(i);
      if (distance == 0) break;
    }
  }
  return best;
}

uint32_t index_for(const TBitmapRecord& B, const std::vector<RGBQUAD>& Colors, TColor C) {
  // The size check keeps indices up to 255 in range; a system palette of another size, even empty,
  // goes to the nearest search.
  if (B.system_colors && Colors.size() == 256) {
    // After 9 the index jumps to 246, so 0 to 9 and 246 to 255 are tried.
    for (uint32_t i = 0; i < 256; i = i == 9 ? 246 : i + 1)
      if (color_of(Colors[i]) == C) return i;
  }
  return nearest(Colors, C);
}

// Finds the lowest set bit, then counts the unbroken run of ones above it: 0x07E0 gives shift 5
// and 6 bits.
TChannel channel(uint32_t Mask) {
  TChannel c{Mask, 0, 0};
  // A zero mask has no set bit to end the shift loop; its channel keeps 0 bits, which encode and
  // decode turn into 0.
  if (Mask == 0) return c;
  while (((Mask >> c.shift) & 1) == 0) ++c.shift;
  while (c.shift + c.bits < 32 && ((Mask >> (c.shift + c.bits)) & 1) != 0) ++c.bits;
  return c;
}

bool same_masks(const TBitmapRecord& A, const TBitmapRecord& B) {
  return A.masks[0] == B.masks[0] && A.masks[1] == B.masks[1] && A.masks[2] == B.masks[2];
}

bool same_colors(const std::vector<RGBQUAD>& A, const std::vector<RGBQUAD>& B) {
  // Whole entries are compared, so a difference in rgbReserved alone makes tables unequal.
  return A.size() == B.size() && (A.empty() || std::memcmp(A.data(), B.data(), A.size() * sizeof(RGBQUAD)) == 0);
}

uint32_t value_mask(const TBitmapRecord& B) {
  if (B.bpp <= 8) return (1u << B.bpp) - 1;
  return B.masks[0] | B.masks[1] | B.masks[2];
}

uint32_t value_of(const TBitmapRecord& B, TColor C) {
  C &= 0xFFFFFF;
  // The threshold is three times 128: gray 128 sums to 384 and gives 1, gray 127 sums to 381 and
  // gives 0.
  if (B.monochrome) return GetRValue(C) + GetGValue(C) + GetBValue(C) >= 384 ? 1 : 0;
  if (B.Indexed()) return index_for(B, colors_of(B), C);
  return TDirectFormat(B).Encode(C);
}

TColor color_at(const TBitmapRecord& B, uint32_t V) {
  if (B.Indexed()) {
    const auto colors = colors_of(B);
    // An index past the end of the color table reads as black.
    return V < colors.size() ? color_of(colors[V]) : clBlack;
  }
  return TDirectFormat(B).Decode(V);
}

void read_values(const TBitmapRecord& B, int32_t Y, const int32_t* Xs, int32_t N, uint32_t* Out) {
  const uint8_t* row = B.Row(Y);
  switch (B.bpp) {
    case 1:
      // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
      for (int32_t i = 0; i < N; ++i) Out[i] = (row[Xs[i] >> 3] >> (7 - (Xs[i] & 7))) & 1u;
      break;
    case 4:
      for (int32_t i = 0; i < N; ++i) Out[i] = (row[Xs[i] >> 1] >> ((Xs[i] & 1) ? 0 : 4)) & 0xFu;
      break;
    case 8:
      for (int32_t i = 0; i < N; ++i) Out[i] = row[Xs[i]];
      break;
    case 16:
      for (int32_t i = 0; i < N; ++i) Out[i] = get_le16(row + 2 * Xs[i]);
      break;
    case 24:
      for (int32_t i = 0; i < N; ++i) {
        const uint8_t* p = row + 3 * Xs[i];
        Out[i] = get_le16(p) | (uint32_t(p[2]) << 16);
      }
      break;
    default:
      for (int32_t i = 0; i < N; ++i) Out[i] = get_le32(row + 4 * Xs[i]);
      break;
  }
}

void write_values(TBitmapRecord& B, int32_t Y, int32_t X0, int32_t N, const uint32_t* V) {
  uint8_t* row = B.Row(Y);
  switch (B.bpp) {
    case 1:
      for (int32_t i = 0; i < N; ++i) {
        const int32_t x = X0 + i;
        const auto bit = uint8_t(0x80u >> (x & 7));
        // Eight pixels share the byte, so the other seven bits are kept.
        row[x >> 3] = uint8_t((V[i] & 1u) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
      }
      break;
    case 4:
      for (int32_t i = 0; i < N; ++i) {
        const int32_t x = X0 + i;
        uint8_t& p = row[x >> 1];
        p = (x & 1) ? uint8_t((p & 0xF0) | (V[i] & 0x0F)) : uint8_t((p & 0x0F) | ((V[i] & 0x0F) << 4));
      }
      break;
    case 8:
      for (int32_t i = 0; i < N; ++i) row[X0 + i] = uint8_t(V[i]);
      break;
    case 16:
      for (int32_t i = 0; i < N; ++i) put_le16(row + 2 * (X0 + i), uint16_t(V[i]));
      break;
    case 24:
      for (int32_t i = 0; i < N; ++i) {
        uint8_t* p = row + 3 * (X0 + i);
        put_le16(p, uint16_t(V[i]));
        p[2] = uint8_t(V[i] >> 16);
      }
      break;
    default:
      for (int32_t i = 0; i < N; ++i) put_le32(row + 4 * (X0 + i), V[i]);
      break;
  }
}

}  // namespace host::internal
