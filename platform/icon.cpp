/*
 * Wraps an icon handle together with its size, and reads, writes and draws icons. New handles
 * enter through SetHandle, which checks them, stores the size and reports the change; loading
 * decodes one image of the file into a color and a mask bitmap and gets there through
 * AssignBitmaps. Drawing depends on that pair: a mask bit of 1 keeps the background, and a color
 * there that is not black inverts it. Saving writes a single 32-bit image whatever depth the icon
 * had.
 */
#include "platform/icon.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bitmap.h"
#include "platform/internal/byte_order.h"
#include "platform/canvas.h"
#include "platform/scope_exit.h"

namespace host {

namespace {

[[noreturn]] void invalid_icon() { throw EInvalidGraphic("Icon image is not valid"); }

void put16(std::vector<uint8_t>& V, uint16_t X) {
  V.resize(V.size() + 2);
  put_le16(&V[V.size() - 2], X);
}
void put32(std::vector<uint8_t>& V, uint32_t X) {
  V.resize(V.size() + 4);
  put_le32(&V[V.size() - 4], X);
}

// Icon, unless it could not be made.
HICON made_icon(HICON Icon) {
  if (Icon == NullHandle) throw EOutOfResources("Out of system resources");
  return Icon;
}

// Rows are padded to 32 bits: 33 pixels of 1 bit give (33 + 31) / 32 = 2 words, or 8 bytes.
int32_t stride_of(int32_t Width, int32_t Bits) { return ((Width * Bits + 31) / 32) * 4; }

// The size of an icon's color bitmap.
bool icon_size(HICON Icon, int32_t& Width, int32_t& Height) {
  ICONINFO info;
  BITMAP bm;
  if (!GetIconInfo(Icon, &info) || GetObject(ToObject(info.hbmColor), int32_t(sizeof bm), &bm) == 0) return false;
  Width = bm.bmWidth;
  Height = bm.bmHeight;
  return true;
}

}  // namespace

TIcon::TIcon() { FTransparent = true; }

TIcon::~TIcon() = default;

void TIcon::SetHandle(HICON Value) {
  if (Value == FHandle.Get()) return;
  int32_t width = 0, height = 0;
  // Checked before FHandle changes, so after a throw the old icon is still held and Value is not
  // taken over.
  if (Value != NullHandle && !icon_size(Value, width, height)) throw EInvalidGraphic("Invalid icon handle");
  FHandle.Reset(Value);
  FWidth = width;
  FHeight = height;
  Changed(this);
}

HICON TIcon::ReleaseHandle() {
  FWidth = FHeight = 0;
  return FHandle.Release();
}

void TIcon::SetWidth(int32_t Value) {
  if (Value != FWidth) throw EInvalidGraphicOperation("Cannot change the size of an icon");
}

void TIcon::SetHeight(int32_t Value) {
  if (Value != FHeight) throw EInvalidGraphicOperation("Cannot change the size of an icon");
}

void TIcon::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (Source == nullptr) {
    SetHandle(NullHandle);
    return;
  }
  if (auto* icon = dynamic_cast<TIcon*>(Source)) {
    if (icon->GetEmpty()) {
      SetHandle(NullHandle);
      return;
    }
    ICONINFO info;
    GetIconInfo(icon->GetHandle(), &info);
    // A second icon is made, so that the two TIcon objects do not hold the same handle.
    SetHandle(made_icon(CreateIconIndirect(&info)));
    return;
  }
  TGraphic::Assign(Source);
}

void TIcon::AssignTo(TPersistent* Dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(Dest)) {
    bitmap->Assign(nullptr);
    if (GetEmpty()) return;
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(FWidth, FHeight);
    bitmap->GetCanvas()->Draw(0, 0, this);
    return;
  }
  TGraphic::AssignTo(Dest);
}

void TIcon::Draw(TCanvas& ACanvas, const TRect& Rect) {
  if (GetEmpty()) return;
  ICONINFO info;
  GetIconInfo(GetHandle(), &info);
  TBitmap mask, color;  // borrow the icon's bitmaps for their surfaces
  mask.SetBitmapHandle(info.hbmMask);
  color.SetBitmapHandle(info.hbmColor);
  const HDC dst = ACanvas.GetHandle();
  // A monochrome source shows 0 bits in the text color and 1 bits in the background color, so
  // these two make the mask black and white for the AND below.
  const TColor text = SetTextColor(dst, clBlack), back = SetBkColor(dst, clWhite);
  const TScopeExit restore([&] {
    SetTextColor(dst, text);
    SetBkColor(dst, back);
  });
  // ANDing blackens the opaque pixels and keeps the others; XORing then puts the color into the
  // black. Over 0xFF8040 an opaque 0x123456 gives 0, then 0x123456, while a transparent black
  // pixel leaves 0xFF8040. In the other order the AND would wipe out the color.
  StretchBlt(dst, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), mask.GetCanvas()->GetHandle(), 0, 0, FWidth,
             FHeight, SRCAND);
  StretchBlt(dst, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), color.GetCanvas()->GetHandle(), 0, 0, FWidth,
             FHeight, SRCINVERT);
}

void TIcon::AssignBitmaps(TBitmap& Color, TBitmap& Mask) {
  if (Color.GetEmpty() || Color.GetWidth() != Mask.GetWidth() || Color.GetHeight() != Mask.GetHeight())
    throw EInvalidGraphic("Icon image and mask must have the same size");
  TBitmap bits;
  // A copy, so that converting to 1 bit leaves the caller's Mask alone.
  bits.Assign(&Mask);
  if (bits.GetPixelFormat() != pf1bit) bits.SetPixelFormat(pf1bit);
  ICONINFO info;
  info.hbmMask = bits.GetHandle();
  info.hbmColor = Color.GetHandle();
  SetHandle(made_icon(CreateIconIndirect(&info)));
}

void TIcon::LoadFromStream(TStream& Stream) {
  // Image offsets count from here, so an icon can sit in the middle of a stream.
  const int64_t start = Stream.GetPosition();
  const int64_t available = Stream.GetSize() - start;
  uint8_t dir[6];
  if (Stream.Read(dir, 6) != 6 || get_le16(dir) != 0 || (get_le16(dir + 2) != 1 && get_le16(dir + 2) != 2) ||
      get_le16(dir + 4) == 0)
    invalid_icon();
  const uint16_t count = get_le16(dir + 4);
  std::vector<uint8_t> entries(size_t(count) * 16);
  if (Stream.Read(entries.data(), int32_t(entries.size())) != int32_t(entries.size())) invalid_icon();
  // The largest image, the deepest among equals.
  size_t best = 0;
  auto area = [&](size_t I) {
    const uint8_t* e = &entries[I * 16];
    // The pixel count times 64 outweighs a depth of up to 32: 16x16 scores 16416 at 32 bits and
    // 16392 at 8, and 32x32 at 4 bits scores 65540. A size byte of 0 means 256.
    return int64_t(e[0] == 0 ? 256 : e[0]) * (e[1] == 0 ? 256 : e[1]) * 64 + get_le16(e + 6);
  };
  for (size_t i = 1; i < count; ++i)
    if (area(i) > area(best)) best = i;
  const uint8_t* entry = &entries[best * 16];
  const uint32_t bytes = get_le32(entry + 8), offset = get_le32(entry + 12);
  // The header fields read below need 40 bytes; the sum is 64-bit so that a huge offset cannot
  // wrap past the test.
  if (bytes < 40 || int64_t(offset) + bytes > available) invalid_icon();
  std::vector<uint8_t> data(bytes);
  Stream.SetPosition(start + offset);
  if (Stream.Read(data.data(), int32_t(bytes)) != int32_t(bytes)) invalid_icon();
  if (data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
    throw EInvalidGraphic("PNG-compressed icons are not supported");

  const uint32_t header = get_le32(data.data());
  const auto width = int32_t(get_le32(&data[4]));
  // The stored height covers color and mask rows together, so 64 means a 32-pixel icon.
  const auto height = int32_t(get_le32(&data[8])) / 2;
  const int32_t bits = get_le16(&data[14]);
  const uint32_t compression = get_le32(&data[16]);
  const uint32_t used = get_le32(&data[32]);
  const bool valid_bits = bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
  if (header < 40 || header > bytes || width <= 0 || width > 1024 || height <= 0 || height > 1024 || !valid_bits ||
      compression != BI_RGB)
    invalid_icon();
  size_t at = header;
  LOGPALETTE lp;
  if (bits <= 8) {
    const uint32_t full = 1u << bits;
    // 0 used colors means a full table, such as 256 at 8 bits; the cap keeps the count within
    // palPalEntry.
    lp.palNumEntries = uint16_t(used == 0 || used > full ? full : used);
    if (at + size_t(lp.palNumEntries) * 4 > data.size()) invalid_icon();
    for (uint16_t i = 0; i < lp.palNumEntries; ++i, at += 4)
      lp.palPalEntry[i] = PALETTEENTRY{data[at + 2], data[at + 1], data[at], 0};
  }
  const int32_t stride = stride_of(width, bits), mask_stride = stride_of(width, 1);
  if (at + size_t(stride) * size_t(height) > data.size()) invalid_icon();
  // The mask rows follow the color rows. For 32x32 at 8 bits with a 40-byte header and 256 colors,
  // the color starts at 40 + 1024 = 1064 and the mask at 1064 + 1024 = 2088.
  const size_t xor_at = at, and_at = at + size_t(stride) * size_t(height);
  const bool has_and = and_at + size_t(mask_stride) * size_t(height) <= data.size();

  TBitmap color, mask;
  if (bits <= 8) color.SetPalette(CreatePalette(&lp));
  color.SetPixelFormat(DIBFormatFor(bits));
  color.SetSize(width, height);
  mask.SetPixelFormat(pf1bit);
  mask.SetSize(width, height);
  bool alpha = false;
  // One nonzero alpha byte is enough for alpha to decide. If all are 0 the file's mask is used
  // instead, as the whole icon would otherwise turn transparent.
  if (bits == 32)
    for (size_t i = xor_at + 3; i < and_at; i += 4) alpha = alpha || data[i] != 0;
  for (int32_t y = 0; y < height; ++y) {
    // File rows run from the bottom up: with height 32, row 0 comes from stored row 31.
    const size_t stored = size_t(height - 1 - y);
    auto* row = static_cast<uint8_t*>(color.ScanLine(y));
    std::memcpy(row, &data[xor_at + stored * size_t(stride)], size_t(stride));
    auto* mask_row = static_cast<uint8_t*>(mask.ScanLine(y));
    if (alpha) {
      // Alpha decides: transparent below half, and black there so the
      // color does not invert what shows through.
      std::memset(mask_row, 0, size_t(mask_stride));
      for (int32_t x = 0; x < width; ++x)
        if (row[4 * x + 3] < 128) {
          // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
          mask_row[x / 8] |= uint8_t(0x80 >> (x % 8));
          std::memset(row + 4 * x, 0, 4);
        }
    } else if (has_and) {
      std::memcpy(mask_row, &data[and_at + stored * size_t(mask_stride)], size_t(mask_stride));
    }
  }
  // The held icon is replaced only here, so a load that fails earlier keeps the old one. The
  // stream is left at the end of the chosen image, which need not be the last.
  AssignBitmaps(color, mask);
}

void TIcon::SaveToStream(TStream& Stream) {
  if (GetEmpty()) return;
  ICONINFO info;
  GetIconInfo(GetHandle(), &info);
  TBitmap color, mask;
  {
    TBitmap borrowed;
    borrowed.SetBitmapHandle(info.hbmColor);
    // Copied because the conversion to 32 bits below must not alter the icon's own bitmap.
    color.Assign(&borrowed);
    borrowed.SetBitmapHandle(info.hbmMask);
    mask.Assign(&borrowed);
  }
  color.SetPixelFormat(pf32bit);
  const int32_t mask_stride = stride_of(FWidth, 1);
  // 32x32 gives 4096 bytes of color and 32 rows of 4 mask bytes, 4224 in all.
  const uint32_t image = uint32_t(FWidth) * 4 * uint32_t(FHeight) + uint32_t(mask_stride) * uint32_t(FHeight);
  std::vector<uint8_t> out;
  put16(out, 0);
  put16(out, 1);
  put16(out, 1);
  out.push_back(uint8_t(FWidth >= 256 ? 0 : FWidth));
  out.push_back(uint8_t(FHeight >= 256 ? 0 : FHeight));
  out.push_back(0);
  out.push_back(0);
  put16(out, 1);
  put16(out, 32);
  put32(out, 40 + image);
  put32(out, 22);
  put32(out, 40);
  put32(out, uint32_t(FWidth));
  put32(out, uint32_t(FHeight) * 2);
  put16(out, 1);
  put16(out, 32);
  put32(out, BI_RGB);
  put32(out, image);
  for (int i = 0; i < 4; ++i) put32(out, 0);
  for (int32_t y = FHeight - 1; y >= 0; --y) {
    const auto* row = static_cast<const uint8_t*>(color.ScanLine(y));
    const auto* bits = static_cast<const uint8_t*>(mask.ScanLine(y));
    for (int32_t x = 0; x < FWidth; ++x) {
      out.insert(out.end(), row + 4 * x, row + 4 * x + 3);
      // Alpha is made from the mask, 0 for transparent, so LoadFromStream rebuilds the same mask.
      // A fully transparent icon has only zero alpha and is read back through the mask rows below.
      out.push_back((bits[x / 8] & (0x80 >> (x % 8))) != 0 ? 0 : 255);
    }
  }
  for (int32_t y = FHeight - 1; y >= 0; --y) {
    const auto* bits = static_cast<const uint8_t*>(mask.ScanLine(y));
    out.insert(out.end(), bits, bits + mask_stride);
  }
  Stream.WriteBuffer(out.data(), int32_t(out.size()));
}

}  // namespace host
