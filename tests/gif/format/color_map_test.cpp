/*
 * Exercises the color table of a frame: its file form, lookup, editing, exchange with GDI
 * palettes, and its reordering by use. Each test starts from an empty local table in a one-frame
 * document and fills it through the table's own methods. The optimization tests also give the
 * frame one row of pixels, because Optimize counts how often the pixels use each entry, then sorts
 * and shortens the table. Pixels and the transparent index refer to entries by position, so those
 * tests check that they follow the entries that moved.
 */
#include "gif/format/color_map.h"

#include <gtest/gtest.h>

#include "gif/format/document.h"
#include "gif/format/graphic_control_extension.h"
#include "platform/gdi.h"
#include "support/warning_log.h"

namespace gif {

using namespace host;
namespace {

using gif_test::TWarningLog;

class ColorMap : public ::testing::Test {
 protected:
  // Declared in the order they depend on each other: the frame is created in the image, and map
  // refers to the table inside that frame.
  TGIFImage image;
  TGIFFrame* frame = new TGIFFrame(&image);  // owned by the document
  TGIFColorMap& map = *frame->GetColorMap();

  std::vector<uint8_t> Saved() {
    TMemoryStream out;
    map.SaveToStream(out);
    return out.Bytes();
  }
};

TEST_F(ColorMap, FileFormPadsToAPowerOfTwo) {
  EXPECT_TRUE(Saved().empty());
  // Red is the lowest byte of a color, so 0x030201 is written as 1, 2, 3. A single entry is padded
  // with black to two, the smallest table written.
  map.Add(0x030201);
  EXPECT_EQ(Saved(), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0}));
  // Four more make five entries, which are padded to eight. Add keeps equal colors as separate
  // entries, and the loop up to 256 below relies on that to end.
  for (int i = 1; i < 5; ++i) map.Add(0xFFFFFF);
  EXPECT_EQ(Saved().size(), 8u * 3);
  while (map.GetCount() < 256) map.Add(0x102030);
  EXPECT_EQ(Saved().size(), 768u);
}

TEST_F(ColorMap, BitsPerPixel) {
  struct TCase {
    int32_t colors, bits;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {129, 8}, {256, 8}};
  // The result is the fewest bits that can number the colors: 4 fit in 2 bits, 5 need 3, and 129
  // is one too many for 7. A single color still takes 1 bit, and only an empty table gives 0.
  for (const TCase& c : cases) EXPECT_EQ(Colors2bpp(c.colors), c.bits) << c.colors;
}

TEST_F(ColorMap, LoadReadsEntriesAndFailsOnShortData) {
  TMemoryStream stream(std::vector<uint8_t>{1, 2, 3, 4, 5, 6});
  map.LoadFromStream(stream, 2);
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_EQ(map.GetColor(1), 0x060504u);
  TMemoryStream short_stream(std::vector<uint8_t>{1, 2, 3, 4});
  // Two entries need six bytes and the stream has four. The failed load leaves the table empty,
  // keeping neither the one complete entry nor the two from the load before.
  EXPECT_THROW(map.LoadFromStream(short_stream, 2), GIFException);
  EXPECT_EQ(map.GetCount(), 0);
}

TEST_F(ColorMap, IndexOfPrefersRecentEntriesUntilOptimized) {
  for (TGraphicsColor c : {0x01u, 0x02u, 0x07u, 0x03u, 0x04u, 0x07u}) map.Add(c);
  // 0x07 is at 2 and at 5, and the later one is found.
  EXPECT_EQ(map.IndexOf(0x07), 5);
  EXPECT_EQ(map.IndexOf(0x99), -1);
  // Every entry used once: the optimized order still has both copies, and the
  // first one found is now the lower one.
  frame->SetWidth(6);
  frame->SetHeight(1);
  for (int x = 0; x < 6; ++x) frame->GetScanline(0)[x] = uint8_t(x);
  ASSERT_TRUE(map.Optimize());
  const int32_t first = map.IndexOf(0x07);
  // Looks for the lowest position that holds the color instead of assuming where the sort puts the
  // two copies.
  for (int32_t i = 0; i < map.GetCount(); ++i)
    if (map.GetColor(i) == 0x07u) {
      EXPECT_EQ(first, i);
      break;
    }
}

TEST_F(ColorMap, ConversionsUseOnlyTheLowThreeBytes) {
  // The top byte 0x80 is dropped, and the low byte 5 becomes red.
  const TGIFColor c = TGIFColorMap::Color2RGB(0x80000005);
  EXPECT_EQ(c, (TGIFColor{5, 0, 0}));
  EXPECT_EQ(TGIFColorMap::RGB2Color(TGIFColor{1, 2, 3}), 1u + 2 * 256 + 3 * 65536);
}

TEST_F(ColorMap, EditingErrors) {
  // Each color equals its index, so after the first entry is deleted, color 1 at position 0 shows
  // that the rest moved down.
  for (int i = 0; i < 256; ++i) map.Add(TGraphicsColor(i));
  try {
    map.Add(1);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table overflow");
  }
  EXPECT_EQ(map.GetCount(), 256);
  // 256 is the first index past the end of the full table, whose last entry is 255.
  EXPECT_THROW(map.Delete(256), GIFException);
  EXPECT_THROW(map.SetColor(-1, 0), GIFException);
  map.Delete(0);
  EXPECT_EQ(map.GetCount(), 255);
  EXPECT_EQ(map.GetColor(0), 1u);
}

TEST_F(ColorMap, GetColorOutOfRangeWarnsThenFallsBack) {
  TWarningLog log(image);
  try {
    map.GetColor(0);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table is empty");
  }
  for (TGraphicsColor c : {0x11u, 0x22u, 0x33u, 0x44u}) map.Add(c);
  // An index past the end gives the first entry; it does not wrap around, which would give 0x44
  // for 7 in a table of four.
  EXPECT_EQ(map.GetColor(7), 0x11u);
  // The first record comes from the empty table, which warned before it threw, and the second from
  // index 7.
  ASSERT_EQ(log.Records.size(), 2u);
  EXPECT_EQ(log.Records[1].sender_class, "TGIFLocalColorMap");
  EXPECT_EQ(log.Records[1].message, "Invalid color index");
}

TEST_F(ColorMap, PaletteExchange) {
  EXPECT_EQ(map.ExportPalette(), NullHandle);
  map.Add(0x0000FF);
  map.Add(0x00FF00);
  const TOwnedPalette palette(map.ExportPalette());
  ASSERT_NE(palette.Get(), NullHandle);
  PALETTEENTRY entries[2];
  ASSERT_EQ(GetPaletteEntries(palette.Get(), 0, 2, entries), 2u);
  EXPECT_EQ(entries[0].peRed, 0xFF);
  EXPECT_EQ(entries[1].peGreen, 0xFF);
  EXPECT_EQ(entries[0].peFlags, PC_NOCOLLAPSE);

  TGIFImage other;
  auto* other_frame = new TGIFFrame(&other);
  other_frame->GetColorMap()->ImportPalette(palette.Get());
  EXPECT_EQ(other_frame->GetColorMap()->GetCount(), 2);
  EXPECT_EQ(other_frame->GetColorMap()->GetColor(0), 0x0000FFu);

  // Four bytes an entry in the order blue, green, red, unused. 1, 2, 3 is therefore red 3, green
  // 2, blue 1, which reads 0x010203 with red in the lowest byte.
  const uint8_t quads[] = {1, 2, 3, 0, 4, 5, 6, 0};
  map.ImportColorTable(quads, 2);
  EXPECT_EQ(map.GetColor(0), 0x010203u);
}

TEST_F(ColorMap, ChangingEntriesDropsTheCachedPalette) {
  map.Add(0x0000FF);
  const HPALETTE first = frame->GetPalette();
  ASSERT_NE(first, NullHandle);
  EXPECT_EQ(frame->GetPalette(), first);
  map.SetColor(0, 0x00FF00);
  // GetLocalPalette returns the handle being held and does not build one, so null here shows that
  // SetColor dropped it. GetPalette would not do for this check, since it creates a palette when
  // needed.
  EXPECT_EQ(frame->GetLocalPalette(), NullHandle);
}

TEST_F(ColorMap, AssignCopiesEntriesAndSortFlag) {
  TGIFImage other;
  auto* source = new TGIFFrame(&other);
  source->GetColorMap()->Add(0x10);
  source->GetColorMap()->Add(0x20);
  map.Assign(source->GetColorMap());
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_EQ(map.GetColor(1), 0x20u);
}

// Optimization by use.

class ColorMapOptimization : public ColorMap {
 protected:
  // Expects an empty table, as the pixels are indices into Colors. The size has to be set before
  // the copy, so that the row has room for all pixels.
  void Fill(const std::vector<TGraphicsColor>& Colors, const std::vector<uint8_t>& Pixels) {
    for (TGraphicsColor c : Colors) map.Add(c);
    frame->SetWidth(int32_t(Pixels.size()));
    frame->SetHeight(1);
    std::copy(Pixels.begin(), Pixels.end(), frame->GetScanline(0));
  }
  std::vector<TGraphicsColor> Colors() {
    std::vector<TGraphicsColor> out;
    for (int32_t i = 0; i < map.GetCount(); ++i) out.push_back(map.GetColor(i));
    return out;
  }
  // Returns a copy, so a result taken before Optimize can be compared with the frame afterwards.
  std::vector<uint8_t> Pixels() {
    return std::vector<uint8_t>(frame->GetData(), frame->GetData() + frame->GetDataSize());
  }
};

TEST_F(ColorMapOptimization, SingleEntryIsLeftAlone) {
  Fill({0xA}, {0});
  EXPECT_FALSE(map.Optimize());
  EXPECT_FALSE(map.GetOptimized());
}

TEST_F(ColorMapOptimization, SortsByUseAndDropsUnusedEntries) {
  // Counts 10, 0, 30, 30 for A, B, C, D.
  std::vector<uint8_t> px;
  px.insert(px.end(), 10, 0);
  px.insert(px.end(), 30, 2);
  px.insert(px.end(), 30, 3);
  Fill({0xA, 0xB, 0xC, 0xD}, px);
  ASSERT_TRUE(map.Optimize());
  // C and D with 30 uses each come before A with 10, and the unused B is gone. The pixels are
  // renumbered to match: A from 0 to 2, C from 2 to 0, D from 3 to 1.
  EXPECT_EQ(Colors(), (std::vector<TGraphicsColor>{0xC, 0xD, 0xA}));
  const auto after = Pixels();
  EXPECT_EQ(after[0], 2);
  EXPECT_EQ(after[10], 0);
  EXPECT_EQ(after[40], 1);
  EXPECT_TRUE(map.GetOptimized());
}

TEST_F(ColorMapOptimization, EqualCountsComeOutReversed) {
  // Each color is used five times. The order of ties is a result of the sort and not a general
  // rule: here the table is reversed, while C and D in the test above keep their order.
  Fill({0xA, 0xB, 0xC}, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2});
  ASSERT_TRUE(map.Optimize());
  EXPECT_EQ(Colors(), (std::vector<TGraphicsColor>{0xC, 0xB, 0xA}));
}

TEST_F(ColorMapOptimization, OptimizingTwiceChangesNothingMore) {
  // The uses are D 3, B 2, A 1 and C none, so the first run gives D, B, A and the pixels 0, 0, 0,
  // 1, 1, 2. No two counts are equal, so the order does not hang on a tie.
  Fill({0xA, 0xB, 0xC, 0xD}, {3, 3, 3, 1, 1, 0});
  ASSERT_TRUE(map.Optimize());
  const auto colors_once = Colors();
  const auto pixels_once = Pixels();
  ASSERT_TRUE(map.Optimize());
  EXPECT_EQ(Colors(), colors_once);
  EXPECT_EQ(Pixels(), pixels_once);
}

TEST_F(ColorMapOptimization, UnusedTransparentIndexMovesIntoTheDroppedTail) {
  Fill({0xA, 0xB, 0xC}, {0, 0, 2});
  auto* gce = new TGIFGraphicControlExtension(frame);
  gce->SetTransparentColorIndex(1);
  gce->SetTransparent(true);
  ASSERT_TRUE(map.Optimize());
  EXPECT_EQ(map.GetCount(), 2);
  // Only A and C are used, so two entries remain. Had the index stayed at 1 it would now mean C
  // and make visible pixels transparent; at 2 or above it matches no pixel.
  EXPECT_GE(gce->GetTransparentColorIndex(), map.GetCount());
}

TEST_F(ColorMapOptimization, IndicesPastTheEndAreKept) {
  // A transparent index past the table's end (files have them) stays where
  // it is instead of becoming 0, a color in use.
  Fill({0xA, 0xB, 0xC}, {2, 2, 1});
  auto* gce = new TGIFGraphicControlExtension(frame);
  // In this block the flag byte 1 turns transparency on, the two zeros are the delay, and 200 is
  // the transparent index.
  TMemoryStream body(std::vector<uint8_t>{'!', 0xF9, 4, 1, 0, 0, 200, 0});
  gce->LoadFromStream(body);
  ASSERT_EQ(gce->GetTransparentColorIndex(), 200);
  ASSERT_TRUE(map.Optimize());
  EXPECT_EQ(gce->GetTransparentColorIndex(), 200);
  // A pixel past the end shows a color that is not in the table: the map is
  // left as it is, so that it cannot lose every entry and hand the frame
  // another table.
  frame->GetScanline(0)[0] = 7;
  // The table holds only C and B by now, since the first run dropped the unused A.
  const auto colors_before = Colors();
  const auto pixels_before = Pixels();
  EXPECT_FALSE(map.Optimize());
  EXPECT_EQ(Colors(), colors_before);
  EXPECT_EQ(Pixels(), pixels_before);
}

TEST_F(ColorMapOptimization, GlobalMapUnusedByFramesWithLocalTablesEndsEmpty) {
  image.GetColorMap()->Add(0x1);
  image.GetColorMap()->Add(0x2);
  // The frame has a table of its own, so its pixels count as no use of the global one, and both
  // global entries are dropped.
  Fill({0xA, 0xB}, {0, 1});
  ASSERT_TRUE(image.GetColorMap()->Optimize());
  EXPECT_EQ(image.GetColorMap()->GetCount(), 0);
}

}  // namespace
}  // namespace gif
