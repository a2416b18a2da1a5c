/*
 * Makes the palettes for color reduction and the lookup and dithering objects that go with them.
 * For a palette fitted to an image, each pixel adds to the sums of one octree leaf, merging folds
 * leaves together, and the mean color of each remaining leaf becomes a palette entry. The tree's
 * nodes come from a pool, and one link field, Next, threads a node into either the free list or
 * its level's list of reducible nodes. Fixed, stock and copied palettes take no part in the tree,
 * and two factories at the end turn enum values into objects.
 */
#include "gif/color/quantizer.h"

#include <algorithm>

#include "gif/format/error.h"
#include "gif/format/settings.h"

namespace gif {

using namespace host;

namespace {

constexpr int32_t PoolBlockSize = 128;

// Count must be at most 256; the fullest callers reach exactly that.
HPALETTE create_palette(const PALETTEENTRY* Entries, int32_t Count) {
  LOGPALETTE Palette;
  Palette.palNumEntries = uint16_t(Count);
  std::copy_n(Entries, Count, Palette.palPalEntry);
  return CreatePalette(&Palette);
}

// Count gray levels with flags PC_NOCOLLAPSE.
HPALETTE gray_palette(const uint8_t* Levels, int32_t Count) {
  PALETTEENTRY Entries[256];
  for (int32_t i = 0; i < Count; ++i) Entries[i] = PALETTEENTRY{Levels[i], Levels[i], Levels[i], PC_NOCOLLAPSE};
  return create_palette(Entries, Count);
}

HPALETTE windows_halftone_palette() {
  const TScreenDC DC(GetDC(NullHandle));
  GDICheck(uint32_t(DC.Get()));
  return CreateHalftonePalette(DC.Get());
}

}  // namespace

// --- Octree ---------------------------------------------------------------------

TColorQuantizer::TColorQuantizer(int32_t MaxColors, int32_t ColorBits)
    : FMaxColors(std::clamp(MaxColors, 1, 256)), FColorBits(std::clamp(ColorBits, 1, 8)) {}

// DeleteTree only puts the nodes back on the free list; their memory goes when FPool releases its
// blocks, after this body has run.
TColorQuantizer::~TColorQuantizer() {
  if (FTree) DeleteTree(FTree);
}

// A leaf counts itself; any other node joins the head of its level's list.
TOctreeNode* TColorQuantizer::NewNode(int32_t Level) {
  // An empty free list is refilled with a whole block, every node of it linked through Next. FPool
  // owns the blocks, so nodes are handled as plain pointers and never deleted singly.
  if (!FFreeNodes) {
    FPool.push_back(std::make_unique<TOctreeNode[]>(PoolBlockSize));
    TOctreeNode* Block = FPool.back().get();
    for (int32_t i = 0; i < PoolBlockSize; ++i) {
      Block[i].Next = FFreeNodes;
      FFreeNodes = &Block[i];
    }
  }
  TOctreeNode* Node = FFreeNodes;
  // The list head has to move on before the node is reset, because the reset clears Next.
  FFreeNodes = Node->Next;
  *Node = TOctreeNode{};
  // Levels run from 0 at the root to FColorBits, where every node is a leaf, so only levels below
  // FColorBits have reducible lists.
  Node->IsLeaf = Level == FColorBits;
  if (Node->IsLeaf) {
    ++FLeafCount;
  } else {
    Node->Next = FReducibleNodes[Level];
    FReducibleNodes[Level] = Node;
  }
  return Node;
}

// Walks down from the root, creating missing nodes, until it meets a leaf. That leaf may lie above
// level FColorBits when ReduceTree has merged a node, and then it takes in every color below it.
void TColorQuantizer::AddColor(uint8_t R, uint8_t G, uint8_t B) {
  TOctreeNode** Slot = &FTree;
  for (int32_t Level = 0;; ++Level) {
    if (!*Slot) *Slot = NewNode(Level);
    TOctreeNode* Node = *Slot;
    if (Node->IsLeaf) {
      ++Node->PixelCount;
      Node->RedSum += R;
      Node->GreenSum += G;
      Node->BlueSum += B;
      return;
    }
    // One bit of each channel, highest first, picks the child. For R=200, G=100, B=50, level 0
    // gives bits 1, 0, 0 and index 4, and level 1 gives bits 1, 1, 0 and index 6.
    const int32_t Shift = 7 - Level;
    const int32_t Mask = 128 >> Level;
    const int32_t Index = ((R & Mask) >> Shift) * 4 + ((G & Mask) >> Shift) * 2 + ((B & Mask) >> Shift);
    Slot = &Node->Child[Index];
  }
}

// The deepest level with reducible nodes wins (level 0 without a test), so
// every child merged is a leaf. One merge can drop the leaf count below the
// limit by up to six. The root is never merged whole, which would leave one
// color: MergeRootPair takes its children two at a time instead.
void TColorQuantizer::ReduceTree() {
  int32_t Level = FColorBits - 1;
  while (Level > 0 && !FReducibleNodes[Level]) --Level;
  if (Level == 0) {
    MergeRootPair();
    return;
  }
  TOctreeNode* Node = FReducibleNodes[Level];
  // Taken off the list while Next still links it: the node turns into a leaf, and a leaf in the
  // list would be merged again.
  FReducibleNodes[Level] = Node->Next;
  int64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
  int32_t Children = 0;
  // A reference to the slot, so that DeleteTree clears the pointer in the parent as well. The sums
  // are read first because the child is recycled there.
  for (TOctreeNode*& Child : Node->Child) {
    if (!Child) continue;
    RedSum += Child->RedSum;
    GreenSum += Child->GreenSum;
    BlueSum += Child->BlueSum;
    Node->PixelCount += Child->PixelCount;
    DeleteTree(Child);
    ++Children;
  }
  Node->IsLeaf = true;
  Node->RedSum = RedSum;
  Node->GreenSum = GreenSum;
  Node->BlueSum = BlueSum;
  // The children vanish as leaves and the node becomes one: five children lower the count by 4,
  // while a single child leaves it unchanged.
  FLeafCount -= Children - 1;
}

// Only limits below 8 colors get here, when every child of the root is a
// leaf and there are more of them than the limit. The child with the fewest
// pixels (ties: the higher index) joins the one whose mean color, as the
// palette shows it, is nearest by squared RGB distance (ties: the lower
// index). The root stays in its list, since later pixels may give it new
// children.
void TColorQuantizer::MergeRootPair() {
  // Needs at least two children under the root, or there is no partner to merge with. The
  // divisions in mean rely on every leaf holding a pixel, which AddColor ensures by counting one
  // in each leaf it creates.
  TOctreeNode* const Root = FTree;
  const auto mean = [](const TOctreeNode& Leaf) {
    return std::array<int64_t, 3>{Leaf.RedSum / Leaf.PixelCount, Leaf.GreenSum / Leaf.PixelCount,
                                  Leaf.BlueSum / Leaf.PixelCount};
  };
  int32_t Smallest = -1;
  for (int32_t i = 0; i < 8; ++i)
    if (Root->Child[i] && (Smallest < 0 || Root->Child[i]->PixelCount <= Root->Child[Smallest]->PixelCount))
      Smallest = i;
  const std::array<int64_t, 3> From = mean(*Root->Child[Smallest]);
  int32_t Nearest = -1;
  int64_t NearestDistance = 0;
  for (int32_t i = 0; i < 8; ++i) {
    if (!Root->Child[i] || i == Smallest) continue;
    const std::array<int64_t, 3> To = mean(*Root->Child[i]);
    int64_t Distance = 0;
    for (size_t c = 0; c < 3; ++c) Distance += (To[c] - From[c]) * (To[c] - From[c]);
    if (Nearest < 0 || Distance < NearestDistance) {
      Nearest = i;
      NearestDistance = Distance;
    }
  }
  // Adding sums and counts, not means, keeps the result weighted by pixels: 2 pixels summing to 20
  // and 6 summing to 600 give 620 / 8 = 77, where averaging the means 10 and 100 would give 55.
  TOctreeNode& Into = *Root->Child[Nearest];
  const TOctreeNode& Gone = *Root->Child[Smallest];
  Into.PixelCount += Gone.PixelCount;
  Into.RedSum += Gone.RedSum;
  Into.GreenSum += Gone.GreenSum;
  Into.BlueSum += Gone.BlueSum;
  DeleteTree(Root->Child[Smallest]);
  --FLeafCount;
}

// Recycles the children before the node and nulls the caller's pointer. It leaves FLeafCount and
// the reducible lists alone, so while the tree is in use it suits only leaves, with the caller
// correcting the count.
void TColorQuantizer::DeleteTree(TOctreeNode*& Node) {
  for (int32_t i = 7; i >= 0; --i)
    if (Node->Child[i]) DeleteTree(Node->Child[i]);
  Node->Next = FFreeNodes;
  FFreeNodes = Node;
  Node = nullptr;
}

// Visits children in index order, so the table's order follows the tree and not how often a color
// occurs. The array needs room for every leaf.
void TColorQuantizer::GetPaletteColors(const TOctreeNode* Node, TRGBQuadArray& RGBQuadArray, int32_t& Index) const {
  if (Node->IsLeaf) {
    RGBQUAD& Quad = RGBQuadArray[size_t(Index)];
    if (Node->PixelCount != 0) {
      Quad.rgbBlue = uint8_t(Node->BlueSum / Node->PixelCount);
      Quad.rgbGreen = uint8_t(Node->GreenSum / Node->PixelCount);
      Quad.rgbRed = uint8_t(Node->RedSum / Node->PixelCount);
    } else {
      Quad.rgbBlue = Quad.rgbGreen = Quad.rgbRed = 0;
    }
    Quad.rgbReserved = 0;
    ++Index;
    return;
  }
  for (const TOctreeNode* Child : Node->Child)
    if (Child) GetPaletteColors(Child, RGBQuadArray, Index);
}

int32_t TColorQuantizer::GetColorTable(TRGBQuadArray& RGBQuadArray) const {
  int32_t Index = 0;
  if (FTree) GetPaletteColors(FTree, RGBQuadArray, Index);
  return Index;
}

// Expects 24-bit scanlines, whose bytes run blue, green, red.
bool TDIBQuantizer::ProcessImage(TDIB& DIB) {
  const int32_t Width = DIB.GetBitmap()->GetWidth();
  const int32_t Height = DIB.GetBitmap()->GetHeight();
  for (int32_t Row = 0; Row < Height; ++Row) {
    const uint8_t* Pixel = DIB.GetScanline(Row);
    for (int32_t x = 0; x < Width; ++x, Pixel += 3) ProcessPixel(Pixel[2], Pixel[1], Pixel[0]);
  }
  return true;
}

// --- Palettes -------------------------------------------------------------------

HPALETTE BuildPalette(const TRGBQuadArray& RGBQuadArray, int32_t Colors, bool Windows) {
  PALETTEENTRY Entries[256];
  int32_t First = 0;
  Colors = std::clamp(Colors, 0, 256);
  if (Windows) {
    // The 20 default palette entries come first, leaving 256 - 20 = 236 places.
    Colors = std::min(Colors, 236);
    GetPaletteEntries(HandleCast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 20, Entries);
    First = 20;
  }
  for (int32_t i = 0; i < Colors; ++i) {
    const RGBQUAD& Quad = RGBQuadArray[size_t(i)];
    Entries[First + i] = PALETTEENTRY{Quad.rgbRed, Quad.rgbGreen, Quad.rgbBlue, Quad.rgbReserved};
  }
  return create_palette(Entries, First + Colors);
}

HPALETTE DoCreateOptimizedPaletteFromSingleBitmap(TDIB& DIB, int32_t Colors, int32_t ColorBits, bool Windows) {
  // Limiting the quantizer itself makes it merge down to 236 colors; otherwise BuildPalette would
  // simply cut off the last leaves of the table.
  if (Windows && Colors > 236) Colors = 236;
  TRGBQuadArray Table{};
  int32_t Count;
  {
    // The inner scope frees the tree before the palette is built; only Table and Count are needed
    // from here on.
    TDIBQuantizer Quantizer(Colors, ColorBits);
    Quantizer.ProcessImage(DIB);
    Count = Quantizer.GetColorTable(Table);
  }
  return BuildPalette(Table, Count, Windows);
}

// Six levels per channel, 51 apart, cover 0 to 255. The entry at r * 36 + g * 6 + b can be
// computed from a color: r=5, g=2, b=0 is entry 192, color (255, 102, 0).
HPALETTE WebPalette() {
  PALETTEENTRY Entries[216];
  for (int32_t r = 0; r < 6; ++r)
    for (int32_t g = 0; g < 6; ++g)
      for (int32_t b = 0; b < 6; ++b)
        Entries[r * 36 + g * 6 + b] = PALETTEENTRY{uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0};
  return create_palette(Entries, 216);
}

HPALETTE CopyPalette(HPALETTE Palette) {
  if (Palette == NullHandle) return NullHandle;
  uint16_t Count = 0;
  // For a palette, GetObject yields its number of entries as a 16-bit value.
  if (GetObject(ToObject(Palette), sizeof(Count), &Count) == 0 || Count == 0) return NullHandle;
  PALETTEENTRY Entries[256];
  const uint32_t Fetched = GetPaletteEntries(Palette, 0, std::min<uint32_t>(Count, 256), Entries);
  return create_palette(Entries, int32_t(Fetched));
}

// Ownership differs by case: rmWindows20 hands out the shared stock palette, the other handled
// reductions create a new one, and unlisted values give NullHandle.
HPALETTE CreateDitherPalette(TColorReduction ColorReduction, HPALETTE CustomPalette) {
  switch (ColorReduction) {
    case rmWindows20:
      return HandleCast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    case rmWindows256:
      return windows_halftone_palette();
    case rmWindowsGray: {
      static constexpr uint8_t Levels[] = {0, 128, 192, 255};
      return gray_palette(Levels, 4);
    }
    case rmMonochrome: {
      static constexpr uint8_t Levels[] = {0, 255};
      return gray_palette(Levels, 2);
    }
    case rmGrayScale: {
      uint8_t Levels[256];
      for (int32_t i = 0; i < 256; ++i) Levels[i] = uint8_t(i);
      return gray_palette(Levels, 256);
    }
    case rmNetscape:
      return WebPalette();
    case rmPalette: {
      if (CustomPalette == NullHandle) Error(sNoPalette);
      // The copy keeps the result independent of the caller's palette. A palette without entries
      // yields no copy and is reported like a missing one.
      const HPALETTE Copy = CopyPalette(CustomPalette);
      if (Copy == NullHandle) Error(sNoPalette);
      return Copy;
    }
    default:
      return NullHandle;
  }
}

// --- Factories ------------------------------------------------------------------

std::unique_ptr<TColorLookup> CreateColorMapper(HPALETTE Palette, TColorReduction ColorReduction) {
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

// A mode not listed gives nullptr, so the result needs a check before use. dmNearest uses the base
// class itself.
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
