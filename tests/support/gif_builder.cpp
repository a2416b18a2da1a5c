/*
 * Writes GIF data piece by piece and takes the extensions of a finished file out again. Pixel
 * indices pass through LiteralCodes, CodeWidths, PackCodes and SubBlocks in that order, and the
 * builder's image methods chain these steps. The builder appends to a single byte vector, so the
 * order of calls is the order in the file. ExtensionBlocks goes the other way and follows the
 * lengths stored in a file from block to block.
 */
#include "support/gif_builder.h"

#include <algorithm>

namespace gif_test {

std::vector<int> CodeWidths(const std::vector<uint16_t>& Codes, int MinCodeSize) {
  const int clear = 1 << MinCodeSize;
  const int end = clear + 1;
  int width = MinCodeSize + 1;
  int next = clear + 2;
  bool first = true;
  std::vector<int> widths;
  widths.reserve(Codes.size());
  for (const uint16_t code : Codes) {
    // The width is noted before the code changes any state, because a code is read with the width
    // its predecessors have set.
    widths.push_back(width);
    if (code == clear) {
      width = MinCodeSize + 1;
      next = clear + 2;
      first = true;
    } else if (code == end) {
      // The end code adds no entry and leaves the schedule as it is.
      continue;
    } else if (first) {
      first = false;
    } else if (next < 4096) {
      ++next;
      // With MinCodeSize 2, next starts at 6 and width at 3. The first code after a clear adds
      // nothing, the second makes next 7 and the third makes it 8 = 1 << 3, so the fourth code is
      // 4 bits wide.
      if (next >= (1 << width) && width < 12) ++width;
    }
  }
  return widths;
}

TBytes PackCodes(const std::vector<uint16_t>& Codes, const std::vector<int>& Widths) {
  TBytes bytes;
  uint32_t accumulator = 0;
  int bits = 0;
  for (size_t i = 0; i < Codes.size(); ++i) {
    // at() throws when there are fewer widths than codes.
    const int width = Widths.at(i);
    // The mask keeps a code that is too large out of its neighbor's bits. At most 7 bits wait
    // here, so even a 12-bit code fits the accumulator. Codes 4, 1 and 5 of 3 bits each add up to
    // 4 + 8 + 320 = 0x14C and are written as 0x4C, 0x01.
    accumulator |= (uint32_t(Codes[i]) & ((1u << width) - 1)) << bits;
    bits += width;
    while (bits >= 8) {
      bytes.push_back(uint8_t(accumulator));
      accumulator >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) bytes.push_back(uint8_t(accumulator));
  return bytes;
}

TBytes PackCodes(const std::vector<uint16_t>& Codes, int MinCodeSize) {
  return PackCodes(Codes, CodeWidths(Codes, MinCodeSize));
}

std::vector<uint16_t> LiteralCodes(const std::vector<uint8_t>& Indices, int MinCodeSize) {
  const uint16_t clear = uint16_t(1 << MinCodeSize);
  std::vector<uint16_t> codes{clear};
  // An index serves as its own code, so only indices below clear are literals; with MinCodeSize 2,
  // an index of 4 would read as another clear.
  codes.insert(codes.end(), Indices.begin(), Indices.end());
  codes.push_back(uint16_t(clear + 1));
  return codes;
}

TBytes SubBlocks(const TBytes& Data, int BlockSize, bool Terminate) {
  TBytes bytes;
  for (size_t pos = 0; pos < Data.size();) {
    // BlockSize must be at least 1, or pos would never advance. 300 bytes at 255 become blocks of
    // 255 and 45; empty Data gives no block, only the terminator.
    const size_t n = std::min<size_t>(size_t(BlockSize), Data.size() - pos);
    bytes.push_back(uint8_t(n));
    bytes.insert(bytes.end(), Data.begin() + std::ptrdiff_t(pos), Data.begin() + std::ptrdiff_t(pos + n));
    pos += n;
  }
  if (Terminate) bytes.push_back(0);
  return bytes;
}

TBytes TextBytes(std::string_view Text) { return TBytes(Text.begin(), Text.end()); }

namespace {

// The position after the sub-block chain at Pos, or 0 when the data ends first.
size_t skip_chain(const TBytes& File, size_t Pos) {
  while (Pos < File.size()) {
    const uint8_t length = File[Pos++];
    if (length == 0) return Pos;
    // A length reaching past the end of the data ends the loop, and the chain counts as cut off.
    Pos += length;
  }
  return 0;
}

size_t skip_color_table(uint8_t PackedFields, size_t Pos) {
  // Without the 0x80 bit there is no table to skip. 0x80 skips 3 * 2 = 6 bytes and 0x87 skips 3 *
  // 256 = 768.
  return (PackedFields & 0x80) != 0 ? Pos + 3 * (size_t(2) << (PackedFields & 7)) : Pos;
}

}  // namespace

std::vector<TBytes> ExtensionBlocks(const TBytes& File) {
  std::vector<TBytes> blocks;
  // The signature and version take 6 bytes and the screen descriptor 7; its packed fields are at
  // offset 10.
  if (File.size() < 13) return blocks;
  size_t pos = skip_color_table(File[10], 13);
  while (pos < File.size()) {
    const uint8_t introducer = File[pos];
    if (introducer == 0) {
      ++pos;
    } else if (introducer == '!') {
      // The chain starts after the '!' and the label. A missing label yields 0, the same result as
      // a chain that is cut off.
      const size_t end = pos + 2 <= File.size() ? skip_chain(File, pos + 2) : 0;
      if (end == 0) break;
      blocks.emplace_back(File.begin() + std::ptrdiff_t(pos), File.begin() + std::ptrdiff_t(end));
      pos = end;
    } else if (introducer == ',') {
      if (pos + 10 >= File.size()) break;
      // File[pos + 9] holds the packed fields of the descriptor. The + 1 steps over the minimum
      // code size byte, which stands between the local table and the chain.
      pos = skip_color_table(File[pos + 9], pos + 10) + 1;
      pos = skip_chain(File, pos);
      if (pos == 0) break;
    } else {
      break;
    }
  }
  return blocks;
}

TGIFBuilder& TGIFBuilder::Header(std::string_view Version) {
  Bytes(TextBytes("GIF"));
  return Bytes(TextBytes(Version));
}

TGIFBuilder& TGIFBuilder::Screen(uint16_t Width, uint16_t Height, uint8_t PackedFields, uint8_t BackgroundIndex,
                                 uint8_t AspectRatio) {
  LE16(Width).LE16(Height);
  return Byte(PackedFields).Byte(BackgroundIndex).Byte(AspectRatio);
}

TGIFBuilder& TGIFBuilder::ColorTable(std::initializer_list<uint32_t> Colors, int Entries) {
  for (const uint32_t color : Colors) Byte(uint8_t(color >> 16)).Byte(uint8_t(color >> 8)).Byte(uint8_t(color));
  for (int i = int(Colors.size()); i < Entries; ++i) Byte(0).Byte(0).Byte(0);
  return *this;
}

TGIFBuilder& TGIFBuilder::Image(uint16_t Left, uint16_t Top, uint16_t Width, uint16_t Height, uint8_t PackedFields) {
  Byte(',').LE16(Left).LE16(Top).LE16(Width).LE16(Height);
  return Byte(PackedFields);
}

TGIFBuilder& TGIFBuilder::ImageData(int MinCodeSize, const TBytes& LZWBytes, int BlockSize) {
  Byte(uint8_t(MinCodeSize));
  return Bytes(SubBlocks(LZWBytes, BlockSize));
}

TGIFBuilder& TGIFBuilder::Codes(int MinCodeSize, const std::vector<uint16_t>& Codes) {
  return ImageData(MinCodeSize, PackCodes(Codes, MinCodeSize));
}

TGIFBuilder& TGIFBuilder::Pixels(const std::vector<uint8_t>& Indices, int MinCodeSize) {
  return Codes(MinCodeSize, LiteralCodes(Indices, MinCodeSize));
}

TGIFBuilder& TGIFBuilder::Frame(uint16_t Width, uint16_t Height, const std::vector<uint8_t>& Indices, int MinCodeSize) {
  Image(0, 0, Width, Height);
  return Pixels(Indices, MinCodeSize);
}

TGIFBuilder& TGIFBuilder::Extension(uint8_t Label, const std::vector<TBytes>& SubBlocks) {
  Byte('!').Byte(Label);
  // An empty block writes a length of 0, which a reader takes for the end of the chain.
  for (const auto& block : SubBlocks) Byte(uint8_t(block.size())).Bytes(block);
  return Byte(0);
}

TGIFBuilder& TGIFBuilder::GraphicControl(uint8_t PackedFields, uint16_t Delay, uint8_t TransparentIndex) {
  Byte('!').Byte(249).Byte(4).Byte(PackedFields).LE16(Delay);
  return Byte(TransparentIndex).Byte(0);
}

TGIFBuilder& TGIFBuilder::Comment(std::string_view Text) {
  Byte('!').Byte(254);
  return Bytes(SubBlocks(TextBytes(Text)));
}

TGIFBuilder& TGIFBuilder::Application(std::string_view Ident, const std::vector<TBytes>& SubBlocks) {
  // The length byte is fixed at 11: a longer Ident is cut to that, but a shorter one is not
  // padded.
  Byte('!').Byte(255).Byte(11).Bytes(TextBytes(Ident.substr(0, 11)));
  for (const auto& block : SubBlocks) Byte(uint8_t(block.size())).Bytes(block);
  return Byte(0);
}

TGIFBuilder& TGIFBuilder::Loop(uint16_t Loops) {
  // The count follows the 1 with its low byte first: 300 gives 1, 44, 1.
  return Application("NETSCAPE2.0", {{1, uint8_t(Loops), uint8_t(Loops >> 8)}});
}

TGIFBuilder& TGIFBuilder::Trailer() { return Byte(';'); }

TGIFBuilder& TGIFBuilder::Byte(uint8_t Value) {
  FData.push_back(Value);
  return *this;
}

TGIFBuilder& TGIFBuilder::Bytes(const TBytes& Values) {
  FData.insert(FData.end(), Values.begin(), Values.end());
  return *this;
}

TGIFBuilder& TGIFBuilder::LE16(uint16_t Value) { return Byte(uint8_t(Value)).Byte(uint8_t(Value >> 8)); }

TBytes PixelPastTableGIF() {
  // Index 3 lies below the clear code 4 of the default code size, so the LZW data itself is
  // well-formed and only the table of 2 colors is too short.
  return TGIFBuilder()
      .Header()
      .Screen(2, 1, 0x80)
      .ColorTable({0x000000, 0xFFFFFF})
      .Frame(2, 1, {0, 1})
      .Frame(2, 1, {1, 3})
      .Trailer()
      .Data();
}

}  // namespace gif_test
