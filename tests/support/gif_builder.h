// An in-memory GIF byte builder for tests. Each call appends one piece of a
// file exactly as given, so fixtures can be well-formed or broken on
// purpose; nothing is checked or repaired.
//
//   auto bytes = gif_test::TGIFBuilder()
//                    .Header()                          // "GIF89a"
//                    .Screen(2, 1, 0x80)                // global table of 2 entries follows
//                    .ColorTable({0x000000, 0xFFFFFF})
//                    .GraphicControl(0x01, 10, 0)       // transparent index 0, 10/100 s
//                    .Frame(2, 1, {0, 1})               // descriptor and literal LZW data
//                    .Trailer()
//                    .Data();
//
// LZW data. Codes are packed least significant bit first, the way a GIF
// decoder reads them. With minimum code size m the clear code is 2^m, the end
// code 2^m + 1, and codes start m + 1 bits wide. The first code after a clear
// (or at the start) adds no dictionary entry; every later code except clear
// and end adds one while fewer than 4096 exist, and the width grows by one bit
// as soon as the next free code reaches 2^width (never past 12 bits).
// CodeWidths computes that schedule; PackCodes takes it or any other.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/classes.h"

namespace gif_test {

using TBytes = std::vector<uint8_t>;

// The width in bits a decoder reads each of Codes with.
std::vector<int> CodeWidths(const std::vector<uint16_t>& Codes, int MinCodeSize);
// Codes packed least significant bit first with the widths given, one per
// code (only the low Width bits of a code are written); the last byte is
// padded with zero bits.
TBytes PackCodes(const std::vector<uint16_t>& Codes, const std::vector<int>& Widths);
// Codes packed with the decoder's own width schedule.
TBytes PackCodes(const std::vector<uint16_t>& Codes, int MinCodeSize);
// A clear code, one literal code per index, and the end code.
std::vector<uint16_t> LiteralCodes(const std::vector<uint8_t>& Indices, int MinCodeSize);
// Data cut into sub-blocks of at most BlockSize (1 to 255) bytes, each with
// its length byte, then the 0 terminator unless Terminate is false.
TBytes SubBlocks(const TBytes& Data, int BlockSize = 255, bool Terminate = true);
// The bytes of a text, without a terminating zero.
TBytes TextBytes(std::string_view Text);

// The extension blocks of a GIF file, each from its '!' through its
// terminator, in file order. The walk follows the block structure (skipping
// images) and stops at the trailer, at an unknown byte or where the data ends;
// a block cut off by the end of the data is left out.
std::vector<TBytes> ExtensionBlocks(const TBytes& File);

class TGIFBuilder {
 public:
  // "GIF" and a three-character version.
  TGIFBuilder& Header(std::string_view Version = "89a");
  // The logical screen descriptor; PackedFields 0x80 announces a global
  // table of 2 << (PackedFields & 7) entries.
  TGIFBuilder& Screen(uint16_t Width, uint16_t Height, uint8_t PackedFields = 0, uint8_t BackgroundIndex = 0,
                      uint8_t AspectRatio = 0);
  // Colors as 0xRRGGBB, padded with black to Entries entries when Entries is
  // larger than the list.
  TGIFBuilder& ColorTable(std::initializer_list<uint32_t> Colors, int Entries = 0);
  // The 10-byte image descriptor (with the ',' separator).
  TGIFBuilder& Image(uint16_t Left, uint16_t Top, uint16_t Width, uint16_t Height, uint8_t PackedFields = 0);
  // The minimum code size byte and LZWBytes as a sub-block chain.
  TGIFBuilder& ImageData(int MinCodeSize, const TBytes& LZWBytes, int BlockSize = 255);
  // ImageData of Codes packed with the decoder's width schedule.
  TGIFBuilder& Codes(int MinCodeSize, const std::vector<uint16_t>& Codes);
  // ImageData of the indices as literal codes.
  TGIFBuilder& Pixels(const std::vector<uint8_t>& Indices, int MinCodeSize = 2);
  // An image at (0, 0) without local table, with its pixels as literal codes.
  TGIFBuilder& Frame(uint16_t Width, uint16_t Height, const std::vector<uint8_t>& Indices, int MinCodeSize = 2);

  // '!', Label, each of SubBlocks with its length byte, and the terminator.
  TGIFBuilder& Extension(uint8_t Label, const std::vector<TBytes>& SubBlocks);
  // A graphic control extension with block size 4 and terminator 0.
  TGIFBuilder& GraphicControl(uint8_t PackedFields, uint16_t Delay, uint8_t TransparentIndex);
  // A comment extension whose text is cut into sub-blocks of 255 bytes.
  TGIFBuilder& Comment(std::string_view Text);
  // '!', 255, block size 11, the 11 characters of Ident, the sub-blocks and
  // the terminator.
  TGIFBuilder& Application(std::string_view Ident, const std::vector<TBytes>& SubBlocks);
  // The "NETSCAPE2.0" loop extension with one loop sub-block.
  TGIFBuilder& Loop(uint16_t Loops);
  TGIFBuilder& Trailer();

  TGIFBuilder& Byte(uint8_t Value);
  TGIFBuilder& Bytes(const TBytes& Values);
  TGIFBuilder& LE16(uint16_t Value);

  const TBytes& Data() const { return FData; }
  // A memory stream over a copy of the bytes, positioned at the start.
  host::TMemoryStream Stream() const { return host::TMemoryStream(FData); }

 private:
  TBytes FData;
};

// A 2 x 1 file of two frames under a global table of 2 colors, the second
// frame with a pixel of index 3: it loads with a warning and cannot be saved.
TBytes PixelPastTableGIF();

}  // namespace gif_test
