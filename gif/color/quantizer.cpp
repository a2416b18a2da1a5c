/*
 * Turns images into palette handles and picks the classes that map pixels onto them. Pixels flow
 * one at a time into an octree whose leaves hold color sums; whenever there are more leaves than
 * the limit, nodes are merged before the next pixel is taken, so the result depends on pixel
 * order. The leaf averages then become a color table, and the table a palette. Fixed, gray and
 * copied palettes skip the tree, and two factories choose the lookup and the dither engine from
 * enumeration values.
 */
#include "gif/color/quantizer.h"

#include <algorithm>

#include "gif/format/error.h"
#include "gif/format/settings.h"

namespace gif {

using namespace host;

namespace {

constexpr int32_t kPoolBlockSize = 128;

// Count must be 1 to 256 at most, since the number is stored in 16 bits and the entries are copied
// without a check; the callers here clamp it or use fixed sizes.
HPALETTE create_palette(const PALETTEENTRY* Entries, int32_t Count) {
  LOGPALETTE palette;
  palette.palNumEntries = uint16_t(Count);
  std::copy_n(Entries, Count, palette.palPalEntry);
  return CreatePalette(&palette);
}

// Count gray levels with flags PC_NOCOLLAPSE.
HPALETTE gray_palette(const uint8_t* Levels, int32_t Count) {
  PALETTEENTRY entries[256];
  for (int32_t i = 0; i < Count; ++i) entries[i] = PALETTEENTRY{Levels[i], Levels[i], Levels[i], PC_NOCOLLAPSE};
  return create_palette(entries, Count);
}

HPALETTE windows_halftone_palette() {
  const TScreenDC dc(GetDC(NullHandle));
  GDICheck(uint32_t(dc.Get()));
  return CreateHalftonePalette(dc.Get());
}

}  // namespace

// --- Octree ---------------------------------------------------------------------

TColorQuantizer::TColorQuantizer(int32_t MaxColors, int32_t ColorBits)
    : FMaxColors(std::clamp(MaxColors, 1, 256)), FColorBits(std::clamp(ColorBits, 1, 8)) {}

// DeleteTree only returns nodes to the free list. Their memory goes when FPool is destroyed, which
// happens after this body, so the nodes are still valid here.
TColorQuantizer::~TColorQuantizer() {
  if (FTree) DeleteTree(FTree);
}

// A leaf counts itself; any other node joins the head of its level's list.
TOctreeNode* TColorQuantizer::NewNode(int32_t Level) {
  if (!FFreeNodes) {
    FPool.push_back(std::make_unique<TOctreeNode[]>(kPoolBlockSize));
    TOctreeNode* block = FPool.back().get();
    // Chains the whole block through Next. The last node pushed is the first handed out, so
    // block[127] is used before block[0].
    for (int32_t i = 0; i < kPoolBlockSize; ++i) {
      block[i].Next = FFreeNodes;
      FFreeNodes = &block[i];
    }
  }
  TOctreeNode* node = FFreeNodes;
  // The free list has to advance before the node is reset, because the reset clears Next.
  FFreeNodes = node->Next;
  *node = TOctreeNode{};
  // Nodes at depth FColorBits are leaves from the start. Others have a level of at most 7, which
  // keeps the index into the eight reducible lists in range.
  node->IsLeaf = Level == FColorBits;
  if (node->IsLeaf) {
    ++FLeafCount;
  } else {
    node->Next = FReducibleNodes[Level];
    FReducibleNodes[Level] = node;
  }
  return node;
}

// Walks from the root and creates missing nodes on the way. It stops at the first leaf, which may
// lie above depth FColorBits once ReduceTree has merged a node there. Inner nodes keep zero sums,
// as only the leaf is updated.
void TColorQuantizer::AddColor(uint8_t R, uint8_t G, uint8_t B) {
  TOctreeNode** slot = &FTree;
  for (int32_t level = 0;; ++level) {
    if (!*slot) *slot = NewNode(level);
    TOctreeNode* node = *slot;
    if (node->IsLeaf) {
      ++node->PixelCount;
      node->RedSum += R;
      node->GreenSum += G;
      node->BlueSum += B;
      return;
    }
    // Takes one bit of each channel, the highest first. For color (200, 100, 50), level 0 tests
    // 128 and gives bits 1, 0, 0, so child 4; level 1 tests 64 and gives 1, 1, 0, so child 6.
    const int32_t shift = 7 - level;
    const int32_t mask = 128 >> level;
    const int32_t index = ((R & mask) >> shift) * 4 + ((G & mask) >> shift) * 2 + ((B & mask) >> shift);
    slot = &node->Child[index];
  }
}

// The deepest level with reducible nodes wins (level 0 without a test), so
// every child merged is a leaf. One merge can drop the leaf count below the
// limit by up to six. The root is never merged whole, which would leave one
// color: MergeRootPair takes its children two at a time instead.
void TColorQuantizer::ReduceTree() {
  int32_t level = FColorBits - 1;
  while (level > 0 && !FReducibleNodes[level]) --level;
  if (level == 0) {
    MergeRootPair();
    return;
  }
  // The node leaves its reducible list before it becomes a leaf; left there, it would be picked
  // for merging again although it has no children.
  TOctreeNode* node = FReducibleNodes[level];
  FReducibleNodes[level] = node->Next;
  int64_t red_sum = 0, green_sum = 0, blue_sum = 0;
  int32_t children = 0;
  // The node's own PixelCount is still zero here, so adding the children's counts gives the exact
  // total.
  for (TOctreeNode*& child : node->Child) {
    if (!child) continue;
    red_sum += child->RedSum;
    green_sum += child->GreenSum;
    blue_sum += child->BlueSum;
    node->PixelCount += child->PixelCount;
    // Deleting reuses the child's Next for the free list. That is harmless only because the child
    // is a leaf and so on no reducible list.
    DeleteTree(child);
    ++children;
  }
  node->IsLeaf = true;
  node->RedSum = red_sum;
  node->GreenSum = green_sum;
  node->BlueSum = blue_sum;
  // The children's leaves go and the node itself becomes one: three children lower the count by 2.
  // A single child leaves it unchanged, which is why ProcessPixel reduces in a loop.
  FLeafCount -= children - 1;
}

// Only limits below 8 colors get here, when every child of the root is a
// leaf and there are more of them than the limit. The child with the fewest
// pixels (ties: the higher index) joins the one whose mean color, as the
// palette shows it, is nearest by squared RGB distance (ties: the lower
// index). The root stays in its list, since later pixels may give it new
// children.
void TColorQuantizer::MergeRootPair() {
  TOctreeNode* const root = FTree;
  // Divides with truncation, as GetPaletteColors does. The divisor is not zero, because a leaf is
  // created only to receive a pixel at once or by merging such leaves.
  const auto mean = [](const TOctreeNode& Leaf) {
    return std::array<int64_t, 3>{Leaf.RedSum / Leaf.PixelCount, Leaf.GreenSum / Leaf.PixelCount,
                                  Leaf.BlueSum / Leaf.PixelCount};
  };
  // With counts 10, 3 and 3 at children 0, 4 and 7, the choice moves from 0 to 4 and then, as
  // equal counts also replace it, to 7.
  int32_t smallest = -1;
  for (int32_t i = 0; i < 8; ++i)
    if (root->Child[i] && (smallest < 0 || root->Child[i]->PixelCount <= root->Child[smallest]->PixelCount))
      smallest = i;
  const std::array<int64_t, 3> from = mean(*root->Child[smallest]);
  int32_t nearest = -1;
  int64_t nearest_distance = 0;
  for (int32_t i = 0; i < 8; ++i) {
    if (!root->Child[i] || i == smallest) continue;
    const std::array<int64_t, 3> to = mean(*root->Child[i]);
    int64_t distance = 0;
    for (size_t c = 0; c < 3; ++c) distance += (to[c] - from[c]) * (to[c] - from[c]);
    if (nearest < 0 || distance < nearest_distance) {
      nearest = i;
      nearest_distance = distance;
    }
  }
  // Adding sums instead of averaging the two means keeps the merged leaf weighted by pixels. The
  // sums must be taken before DeleteTree hands the node back for reuse.
  TOctreeNode& into = *root->Child[nearest];
  const TOctreeNode& gone = *root->Child[smallest];
  into.PixelCount += gone.PixelCount;
  into.RedSum += gone.RedSum;
  into.GreenSum += gone.GreenSum;
  into.BlueSum += gone.BlueSum;
  DeleteTree(root->Child[smallest]);
  --FLeafCount;
}

// Frees the children first, then chains the node itself. Node refers to the parent's slot, so
// clearing it also detaches the subtree and lets AddColor create a new child there.
void TColorQuantizer::DeleteTree(TOctreeNode*& Node) {
  for (int32_t i = 7; i >= 0; --i)
    if (Node->Child[i]) DeleteTree(Node->Child[i]);
  Node->Next = FFreeNodes;
  FFreeNodes = Node;
  Node = nullptr;
}

// Index is shared by the whole recursion and advances once per leaf. It stays within the 256 quads
// because ProcessPixel leaves at most FMaxColors leaves.
void TColorQuantizer::GetPaletteColors(const TOctreeNode* Node, TRGBQuadArray& RGBQuadArray, int32_t& Index) const {
  if (Node->IsLeaf) {
    RGBQUAD& quad = RGBQuadArray[size_t(Index)];
    if (Node->PixelCount != 0) {
      quad.rgbBlue = uint8_t(Node->BlueSum / Node->PixelCount);
      quad.rgbGreen = uint8_t(Node->GreenSum / Node->PixelCount);
      quad.rgbRed = uint8_t(Node->RedSum / Node->PixelCount);
    } else {
      quad.rgbBlue = quad.rgbGreen = quad.rgbRed = 0;
    }
    quad.rgbReserved = 0;
    ++Index;
    return;
  }
  for (const TOctreeNode* child : Node->Child)
    if (child) GetPaletteColors(child, RGBQuadArray, Index);
}

int32_t TColorQuantizer::GetColorTable(TRGBQuadArray& RGBQuadArray) const {
  int32_t index = 0;
  if (FTree) GetPaletteColors(FTree, RGBQuadArray, index);
  return index;
}

bool TDIBQuantizer::ProcessImage(TDIB& DIB) {
  const int32_t width = DIB.GetBitmap()->GetWidth();
  const int32_t height = DIB.GetBitmap()->GetHeight();
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* pixel = DIB.GetScanline(row);
    // Pixels are stored blue, green, red, hence the reversed indices. The pointer is fetched anew
    // for each row, as a row's end need not be the next one's start.
    for (int32_t x = 0; x < width; ++x, pixel += 3) ProcessPixel(pixel[2], pixel[1], pixel[0]);
  }
  return true;
}

// --- Palettes -------------------------------------------------------------------

HPALETTE BuildPalette(const TRGBQuadArray& RGBQuadArray, int32_t Colors, bool Windows) {
  PALETTEENTRY entries[256];
  int32_t first = 0;
  Colors = std::clamp(Colors, 0, 256);
  if (Windows) {
    // The 20 default colors and 236 quads fill the 256 entries exactly.
    Colors = std::min(Colors, 236);
    GetPaletteEntries(HandleCast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 20, entries);
    first = 20;
  }
  for (int32_t i = 0; i < Colors; ++i) {
    const RGBQUAD& quad = RGBQuadArray[size_t(i)];
    entries[first + i] = PALETTEENTRY{quad.rgbRed, quad.rgbGreen, quad.rgbBlue, quad.rgbReserved};
  }
  return create_palette(entries, first + Colors);
}

HPALETTE DoCreateOptimizedPaletteFromSingleBitmap(TDIB& DIB, int32_t Colors, int32_t ColorBits, bool Windows) {
  // The limit is lowered before quantizing so that the tree merges down to 236 colors. Left to
  // BuildPalette, the leaves past 236 would simply be cut off.
  if (Windows && Colors > 236) Colors = 236;
  TRGBQuadArray table{};
  int32_t count;
  {
    // The scope releases the quantizer's node pool before the palette is built; only the table and
    // its count are needed from then on.
    TDIBQuantizer quantizer(Colors, ColorBits);
    quantizer.ProcessImage(DIB);
    count = quantizer.GetColorTable(table);
  }
  return BuildPalette(table, count, Windows);
}

HPALETTE WebPalette() {
  // Six steps of 51 span 0 to 255 in each channel. For r, g, b of 1, 2, 3 the index is 36 + 12 + 3
  // = 51 and the color (51, 102, 153).
  PALETTEENTRY entries[216];
  for (int32_t r = 0; r < 6; ++r)
    for (int32_t g = 0; g < 6; ++g)
      for (int32_t b = 0; b < 6; ++b)
        entries[r * 36 + g * 6 + b] = PALETTEENTRY{uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0};
  return create_palette(entries, 216);
}

HPALETTE CopyPalette(HPALETTE Palette) {
  if (Palette == NullHandle) return NullHandle;
  uint16_t count = 0;
  // For a palette GetObject stores just its 16-bit entry count, so a two-byte buffer is enough.
  if (GetObject(ToObject(Palette), sizeof(count), &count) == 0 || count == 0) return NullHandle;
  PALETTEENTRY entries[256];
  // The request is capped at the size of the local array, so a larger palette is copied only up to
  // its first 256 entries.
  const uint32_t fetched = GetPaletteEntries(Palette, 0, std::min<uint32_t>(count, 256), entries);
  return create_palette(entries, int32_t(fetched));
}

HPALETTE CreateDitherPalette(TColorReduction ColorReduction, HPALETTE CustomPalette) {
  switch (ColorReduction) {
    case rmWindows20:
      return HandleCast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    case rmWindows256:
      return windows_halftone_palette();
    case rmWindowsGray: {
      static constexpr uint8_t levels[] = {0, 128, 192, 255};
      return gray_palette(levels, 4);
    }
    case rmMonochrome: {
      static constexpr uint8_t levels[] = {0, 255};
      return gray_palette(levels, 2);
    }
    case rmGrayScale: {
      uint8_t levels[256];
      for (int32_t i = 0; i < 256; ++i) levels[i] = uint8_t(i);
      return gray_palette(levels, 256);
    }
    case rmNetscape:
      return WebPalette();
    case rmPalette: {
      if (CustomPalette == NullHandle) Error(sNoPalette);
      const HPALETTE copy = CopyPalette(CustomPalette);
      // CopyPalette also gives NullHandle for a palette without entries, so that case ends in the
      // same error as no palette at all.
      if (copy == NullHandle) Error(sNoPalette);
      return copy;
    }
    default:
      return NullHandle;
  }
}

// --- Factories ------------------------------------------------------------------

std::unique_ptr<TColorLookup> CreateColorMapper(HPALETTE Palette, TColorReduction ColorReduction) {
  // The choice rests on ColorReduction alone and Palette is not checked against it, so both should
  // come from the same CreateDitherPalette call.
  switch (ColorReduction) {
    case rmMonochrome:
      return std::make_unique<TMonochromeLookup>(Palette);
    case rmGrayScale:
      return std::make_unique<TGrayScaleLookup>(Palette);
    case rmNetscape:
      return std::make_unique<TNetscapeColorLookup>(Palette);
    default:
      return TGenericColorMapper->Create(Palette);
  }
}

std::unique_ptr<TDitherEngine> CreateDitherer(TDitherMode DitherMode, int32_t Width, TColorLookup* ColorLookup) {
  switch (DitherMode) {
    case dmNearest:
      return std::make_unique<TDitherEngine>(Width, ColorLookup);
    case dmFloydSteinberg:
      return std::make_unique<TFloydSteinbergDitherer>(Width, ColorLookup);
    case dmStucki:
      return std::make_unique<TStuckiDitherer>(Width, ColorLookup);
    case dmSierra:
      return std::make_unique<TSierraDitherer>(Width, ColorLookup);
    case dmJaJuNi:
      return std::make_unique<TJaJuNiDitherer>(Width, ColorLookup);
    case dmSteveArche:
      return std::make_unique<TSteveArcheDitherer>(Width, ColorLookup);
    case dmBurkes:
      return std::make_unique<TBurkesDitherer>(Width, ColorLookup);
    default:
      return nullptr;
  }
}

}  // namespace gif
