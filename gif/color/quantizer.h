// Target palettes of color reduction: the octree quantizer that builds an
// optimized palette from an image, the fixed palettes, the palette copy, and
// the factories that pair a palette with its color lookup and a dither mode
// with its engine. Every palette handle returned here belongs to the caller.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/color/color_lookup.h"
#include "gif/color/dib.h"
#include "gif/color/dither.h"
#include "gif/format/types.h"

namespace gif {

using TRGBQuadArray = std::array<host::RGBQUAD, 256>;

// A node of the color octree. Child i holds the colors whose bits at this
// level are red = bit 2 of i, green = bit 1, blue = bit 0. The sums are
// 64-bit, so a leaf holds any number of pixels an image can have.
struct TOctreeNode {
  bool IsLeaf = false;
  int64_t PixelCount = 0;
  int64_t RedSum = 0;
  int64_t GreenSum = 0;
  int64_t BlueSum = 0;
  TOctreeNode* Next = nullptr;  // the next node of this level's reducible list
  TOctreeNode* Child[8] = {};   // owned through the quantizer's node pool
};

// Octree color quantization. Colors are classified by their top ColorBits
// bits per channel; after every pixel the tree is reduced to at most
// MaxColors leaves, by merging the children of the most recently created
// node of the deepest level that has any, so memory stays bounded whatever
// the image size. Once only the root is left to reduce (limits below 8
// colors), its children are merged two at a time, so a limit of 2 or 4 still
// gives that many colors. The table holds the average color of each leaf.
//
// Owns its tree; the nodes come from a pool that only grows while the tree
// reaches a new size, so steady-state pixels allocate nothing.
class TColorQuantizer {
 public:
  // MaxColors is limited to 1..256 and ColorBits to 1..8.
  TColorQuantizer(int32_t MaxColors, int32_t ColorBits);
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;
  virtual ~TColorQuantizer();

  void ProcessPixel(uint8_t R, uint8_t G, uint8_t B) {
    AddColor(R, G, B);
    while (FLeafCount > FMaxColors) ReduceTree();
  }
  // One quad (blue, green, red, 0) per leaf in tree order from index 0;
  // returns their number, the leaf count.
  int32_t GetColorTable(TRGBQuadArray& RGBQuadArray) const;
  int32_t GetLeafCount() const { return FLeafCount; }

 private:
  TOctreeNode* NewNode(int32_t Level);
  void AddColor(uint8_t R, uint8_t G, uint8_t B);
  void ReduceTree();
  void MergeRootPair();
  void DeleteTree(TOctreeNode*& Node);
  void GetPaletteColors(const TOctreeNode* Node, TRGBQuadArray& RGBQuadArray, int32_t& Index) const;

  TOctreeNode* FTree = nullptr;  // the root, absent until the first color
  int32_t FLeafCount = 0;
  TOctreeNode* FReducibleNodes[8] = {};  // per level: nodes that are not leaves, newest first
  int32_t FMaxColors;
  int32_t FColorBits;
  std::vector<std::unique_ptr<TOctreeNode[]>> FPool;  // owned node blocks
  TOctreeNode* FFreeNodes = nullptr;                  // unused pool nodes, chained through Next
};

class TDIBQuantizer : public TColorQuantizer {
 public:
  using TColorQuantizer::TColorQuantizer;
  // Feeds every pixel of a 24-bit reader's bitmap, rows top to bottom, each
  // left to right.
  bool ProcessImage(TDIB& DIB);
};

// A new palette, owned by the caller, of Colors quads (the reserved byte becomes
// the flags); with Windows, the host's 20 default colors first and at most 236
// quads after them.
host::HPALETTE BuildPalette(const TRGBQuadArray& RGBQuadArray, int32_t Colors, bool Windows);
// The octree palette (classified by ColorBits bits per channel) of a 24-bit
// reader's image, of at most Colors entries (236 with Windows, after the 20
// default colors); owned by the caller.
host::HPALETTE DoCreateOptimizedPaletteFromSingleBitmap(TDIB& DIB, int32_t Colors, int32_t ColorBits, bool Windows);
// The fixed or copied palette of a color reduction, owned by the caller;
// NullHandle for rmNone, rmQuantize and rmQuantizeWindows. rmWindows20 gives
// the host's stock default palette, whose deletion the host ignores. rmPalette throws sNoPalette unless
// CustomPalette is a palette with entries.
host::HPALETTE CreateDitherPalette(TColorReduction ColorReduction, host::HPALETTE CustomPalette);
// A new palette owned by the caller of 216 entries; entry r * 36 + g * 6 + b
// is (51 r, 51 g, 51 b).
host::HPALETTE WebPalette();
// A new palette owned by the caller with the same entries, or NullHandle for
// no palette or an empty one.
host::HPALETTE CopyPalette(host::HPALETTE Palette);
// The lookup of a color reduction over Palette: the arithmetic lookups for
// rmMonochrome, rmGrayScale and rmNetscape, TGenericColorMapper otherwise.
std::unique_ptr<TColorLookup> CreateColorMapper(host::HPALETTE Palette, TColorReduction ColorReduction);
// The engine of a dither mode (it borrows the lookup), or nullptr for a value
// outside the enumeration.
std::unique_ptr<TDitherEngine> CreateDitherer(TDitherMode DitherMode, int32_t Width, TColorLookup* ColorLookup);

}  // namespace gif
