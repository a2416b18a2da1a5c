/*
 * Moves pixels between a bitmap's packed rows and arrays of 32-bit values, and translates such
 * values to and from colors. read_values and write_values handle the storage of each depth, while
 * value_of and color_at handle the meaning: an index up to 8 bits, channel bits above. Coordinates
 * are not checked here, so callers must clip first.
 */
#include "platform/gdi/internal/pixels.h"

#include <cstring>

#include "platform/byte_order.h"

namespace host::internal {

RGBQUAD quad(const PALETTEENTRY& e) { return RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0}; }
TColor color_of(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

std::vector<RGBQUAD> colors_of(const Bitmap& b) {
  std::vector<RGBQUAD> colors;
  if (b.monochrome) {
    colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  } else if (b.system_colors) {
    // The entries are copied while the table's lock is held, so the result stays usable when
    // another thread changes the system palette.
    table().WithSystemPalette([&](const std::vector<PALETTEENTRY>& system) {
      for (const auto& e : system) colors.push_back(quad(e));
    });
  } else {
    colors = b.colors;
  }
  return colors;
}

// The smallest squared RGB distance wins. The strict comparison gives ties to the lower index, and
// an empty list yields 0.
uint32_t nearest(const std::vector<RGBQUAD>& colors, TColor c) {
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  uint32_t best = 0;
  int best_distance = INT32_MAX;
  for (size_t i = 0; i < colors.size(); ++i) {
    const int dr = colors[i].rgbRed - r, dg = colors[i].rgbGreen - g, db = colors[i].rgbBlue - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = uint32_t(i);
      if (distance == 0) break;
    }
  }
  return best;
}

uint32_t index_for(const Bitmap& b, const std::vector<RGBQUAD>& colors, TColor c) {
  if (b.system_colors && colors.size() == 256) {
    // Visits 0 to 9, then 246 to 255, so an exact match at either end beats one in the middle: a
    // color at both 100 and 250 gives 250.
    for (uint32_t i = 0; i < 256; i = i == 9 ? 246 : i + 1)
      if (color_of(colors[i]) == c) return i;
  }
  return nearest(colors, c);
}

Channel channel(uint32_t mask) {
  Channel c{mask, 0, 0};
  // The search for the lowest set bit below needs one to stop at. Mask 0xF800, for example, gives
  // shift 11 and bits 5.
  if (mask == 0) return c;
  while (((mask >> c.shift) & 1) == 0) ++c.shift;
  while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1) != 0) ++c.bits;
  return c;
}

bool same_masks(const Bitmap& a, const Bitmap& b) {
  return a.masks[0] == b.masks[0] && a.masks[1] == b.masks[1] && a.masks[2] == b.masks[2];
}

bool same_colors(const std::vector<RGBQUAD>& a, const std::vector<RGBQUAD>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(RGBQUAD)) == 0);
}

uint32_t value_mask(const Bitmap& b) {
  if (b.bpp <= 8) return (1u << b.bpp) - 1;
  return b.masks[0] | b.masks[1] | b.masks[2];
}

uint32_t value_of(const Bitmap& b, TColor c) {
  c &= 0xFFFFFF;
  // The channel sum runs to 765 and 384 is 3 * 128, so gray 128 becomes 1 and gray 127 (381)
  // becomes 0.
  if (b.monochrome) return GetRValue(c) + GetGValue(c) + GetBValue(c) >= 384 ? 1 : 0;
  if (b.indexed()) return index_for(b, colors_of(b), c);
  return DirectFormat(b).Encode(c);
}

TColor color_at(const Bitmap& b, uint32_t v) {
  if (b.indexed()) {
    const auto colors = colors_of(b);
    return v < colors.size() ? color_of(colors[v]) : clBlack;
  }
  return DirectFormat(b).Decode(v);
}

void read_values(const Bitmap& b, int32_t y, const int32_t* xs, int32_t n, uint32_t* out) {
  const uint8_t* row = b.row(y);
  switch (b.bpp) {
    case 1:
      for (int32_t i = 0; i < n; ++i) out[i] = (row[xs[i] >> 3] >> (7 - (xs[i] & 7))) & 1u;
      break;
    case 4:
      // Even columns sit in the high four bits: column 5 is the low half of byte 2.
      for (int32_t i = 0; i < n; ++i) out[i] = (row[xs[i] >> 1] >> ((xs[i] & 1) ? 0 : 4)) & 0xFu;
      break;
    case 8:
      for (int32_t i = 0; i < n; ++i) out[i] = row[xs[i]];
      break;
    case 16:
      for (int32_t i = 0; i < n; ++i) out[i] = GetLE16(row + 2 * xs[i]);
      break;
    case 24:
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = row + 3 * xs[i];
        // Read as two bytes and one, since a 4-byte read at the last pixel could pass the end of
        // the row.
        out[i] = GetLE16(p) | (uint32_t(p[2]) << 16);
      }
      break;
    default:
      for (int32_t i = 0; i < n; ++i) out[i] = GetLE32(row + 4 * xs[i]);
      break;
  }
}

void write_values(Bitmap& b, int32_t y, int32_t x0, int32_t n, const uint32_t* v) {
  uint8_t* row = b.row(y);
  switch (b.bpp) {
    case 1:
      for (int32_t i = 0; i < n; ++i) {
        const int32_t x = x0 + i;
        // Column 10 is bit 0x20 of byte 1; the byte's other bits belong to neighbouring pixels and
        // are kept.
        const auto bit = uint8_t(0x80u >> (x & 7));
        row[x >> 3] = uint8_t((v[i] & 1u) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
      }
      break;
    case 4:
      for (int32_t i = 0; i < n; ++i) {
        const int32_t x = x0 + i;
        uint8_t& p = row[x >> 1];
        p = (x & 1) ? uint8_t((p & 0xF0) | (v[i] & 0x0F)) : uint8_t((p & 0x0F) | ((v[i] & 0x0F) << 4));
      }
      break;
    case 8:
      for (int32_t i = 0; i < n; ++i) row[x0 + i] = uint8_t(v[i]);
      break;
    case 16:
      for (int32_t i = 0; i < n; ++i) PutLE16(row + 2 * (x0 + i), uint16_t(v[i]));
      break;
    case 24:
      for (int32_t i = 0; i < n; ++i) {
        uint8_t* p = row + 3 * (x0 + i);
        PutLE16(p, uint16_t(v[i]));
        p[2] = uint8_t(v[i] >> 16);
      }
      break;
    default:
      for (int32_t i = 0; i < n; ++i) PutLE32(row + 4 * (x0 + i), v[i]);
      break;
  }
}

}  // namespace host::internal
