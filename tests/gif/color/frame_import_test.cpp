// A frame made from another frame, from bitmaps of each kind, from other
// graphics, with their transparency; and the document's Add.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/extension.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/settings.h"
#include "platform/canvas.h"
#include "platform/gdi.h"
#include "platform/icon.h"
#include "platform/picture.h"
#include "platform/scope_exit.h"
#include "support/render_probe.h"
#include "support/warning_log.h"

namespace gif {

using namespace host;
namespace {

using gif_test::MakePalette;
using gif_test::PaletteColors;
using gif_test::TProgressLog;
using gif_test::TProgressRecord;
using gif_test::TWarningLog;
using TBytes = std::vector<uint8_t>;

// A bitmap of the format whose rows are the given bytes as the format lays
// them out (24-bit: blue, green, red). Palette formats get Colors as their
// color table.
std::unique_ptr<TBitmap> make_bitmap(TPixelFormat Format, int Width, const std::vector<TGraphicsColor>& Colors,
                                     const std::vector<TBytes>& Rows) {
  // Rows hold packed scan lines. One may be shorter than the bitmap's scan line, which is padded
  // to four bytes, but a longer one would make memcpy write past it. A 24-bit row of width 1 is 3
  // bytes in a line of 4.
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(Format);
  if (!Colors.empty()) bitmap->SetPalette(MakePalette(Colors));
  bitmap->SetSize(Width, int32_t(Rows.size()));
  for (size_t y = 0; y < Rows.size(); ++y) std::memcpy(bitmap->ScanLine(int32_t(y)), Rows[y].data(), Rows[y].size());
  return bitmap;
}

// A 24-bit bitmap of one row of colors.
std::unique_ptr<TBitmap> color_row(const std::vector<TGraphicsColor>& Colors) {
  TBytes row;
  // One color becomes three bytes: RGB(250, 10, 10) is appended as 10, 10, 250.
  for (TGraphicsColor c : Colors) row.insert(row.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
  return make_bitmap(pf24bit, int(Colors.size()), {}, {row});
}

// One byte per pixel, rows joined without padding, so two rows of width 3 give six bytes. The
// result is a copy and stays valid when the frame is assigned again.
TBytes pixels(TGIFFrame* Frame) { return TBytes(Frame->GetData(), Frame->GetData() + Frame->GetDataSize()); }

// Reads the frame's own map, not the document's. Order and duplicates are kept, so tests can pin
// the index of a color.
std::vector<TGraphicsColor> map_colors(TGIFFrame* Frame) {
  std::vector<TGraphicsColor> colors;
  for (int32_t i = 0; i < Frame->GetColorMap()->GetCount(); ++i) colors.push_back(Frame->GetColorMap()->GetColor(i));
  return colors;
}

class FrameImport : public ::testing::Test {
 protected:
  // Declared before the frame because members are initialized in this order and the frame's
  // constructor takes the document's address.
  TGIFImage image;
  TGIFFrame* frame = new TGIFFrame(&image);  // owned by the document's frame list
};

TEST_F(FrameImport, SelfChangesNothingAndNilClears) {
  frame->GetColorMap()->Add(RGB(1, 2, 3));
  frame->SetWidth(2);
  frame->SetHeight(1);
  // An import that cleared the target first would lose the very data it is about to read.
  frame->Assign(frame);
  EXPECT_EQ(frame->GetWidth(), 2);
  EXPECT_EQ(frame->GetColorMap()->GetCount(), 1);
  frame->Assign(nullptr);
  EXPECT_TRUE(frame->GetEmpty());
  EXPECT_EQ(frame->GetColorMap()->GetCount(), 0);
}

TEST_F(FrameImport, FrameCopyTakesTheActiveColorsExtensionsAndBitmap) {
  TGIFImage other;
  other.GetColorMap()->Add(RGB(10, 20, 30));
  other.GetColorMap()->Add(RGB(40, 50, 60));
  // This frame gets no colors of its own and draws with the map of its document. The copy lives in
  // a document whose map is empty, so the two colors have to arrive in the frame's own map.
  auto* source = new TGIFFrame(&other);
  source->SetWidth(2);
  source->SetHeight(1);
  // Sets pixel 0 alone; pixel 1 keeps index 0, hence the {1, 0} expected below.
  source->GetScanline(0)[0] = 1;
  auto* gce = new TGIFGraphicControlExtension(source);
  gce->SetDelay(7);
  gce->SetTransparent(true);
  // Makes sure that the source has a rendered bitmap before the copy is taken.
  ASSERT_NE(source->GetBitmap(), nullptr);

  frame->Assign(source);
  EXPECT_EQ(frame->GetWidth(), 2);
  EXPECT_EQ(pixels(frame), (TBytes{1, 0}));
  EXPECT_EQ(map_colors(frame), (std::vector<TGraphicsColor>{RGB(10, 20, 30), RGB(40, 50, 60)}));
  ASSERT_NE(frame->GetGraphicControlExtension(), nullptr);
  // The copy needs an extension object of its own: both frames live in different documents, and a
  // shared one would tie their lifetimes together.
  EXPECT_NE(frame->GetGraphicControlExtension(), gce);
  EXPECT_EQ(frame->GetGraphicControlExtension()->GetDelay(), 7);
  EXPECT_TRUE(frame->GetTransparent());
  // Asked before GetBitmap is called on the copy. That call gave the source a bitmap nobody had
  // set, so it could hide an import that dropped the bitmap.
  ASSERT_TRUE(frame->GetHasBitmap());
  EXPECT_NE(frame->GetBitmap(), source->GetBitmap());
  EXPECT_EQ(gif_test::IndexRows(*frame->GetBitmap()), gif_test::IndexRows(*source->GetBitmap()));
}

TEST(FrameImportFormats, PaletteBitmapsAreTakenOverWithTheirColors) {
  const std::vector<TGraphicsColor> two = {RGB(0, 0, 0), RGB(255, 255, 255)};
  std::vector<TGraphicsColor> sixteen;
  // The sixteen colors all differ, from (0, 0, 255) to (240, 0, 15), so a map in another order
  // would be noticed.
  for (int i = 0; i < 16; ++i) sixteen.push_back(RGB(uint8_t(i * 16), 0, uint8_t(255 - i * 16)));
  // In the 4-bit case the high half of a byte is the left pixel: 0x2F, 0x70 is 2, 15, 7, and the
  // last half byte is padding because the width is 3.
  struct TCase {
    const char* name;
    TPixelFormat format;
    int width;
    std::vector<TGraphicsColor> colors;
    std::vector<TBytes> rows;
    TBytes pixels;
  } cases[] = {
      // Pixel 0 is bit 7 of the first byte, pixel 9 bit 6 of the second.
      {"1 bit, 10 wide", pf1bit, 10, two, {{0x81, 0x40, 0, 0}}, {1, 0, 0, 0, 0, 0, 0, 1, 0, 1}},
      {"4 bits", pf4bit, 3, sixteen, {{0x2F, 0x70, 0, 0}, {0x01, 0x20, 0, 0}}, {2, 15, 7, 0, 1, 2}},
      {"8 bits with 16 colors", pf8bit, 4, sixteen, {{0, 5, 15, 9}}, {0, 5, 15, 9}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto bitmap = make_bitmap(c.format, c.width, c.colors, c.rows);
    TGIFImage image;
    auto* frame = new TGIFFrame(&image);  // owned by the document's frame list
    // Has to be listening before Assign, or the check for no warnings would pass without proving
    // anything.
    TWarningLog warnings(image);
    frame->Assign(bitmap.get());
    EXPECT_EQ(frame->GetWidth(), c.width);
    EXPECT_EQ(frame->GetHeight(), int(c.rows.size()));
    EXPECT_EQ(pixels(frame), c.pixels);
    // The whole color table is expected in its old order, including entries that no pixel uses:
    // the 8-bit case uses four of its sixteen.
    EXPECT_EQ(map_colors(frame), c.colors);
    EXPECT_FALSE(frame->GetTransparent());
    EXPECT_TRUE(warnings.Records.empty());
    // The import must not convert the caller's bitmap in place.
    EXPECT_EQ(bitmap->GetPixelFormat(), c.format);
  }
}

TEST_F(FrameImport, EightBitIndicesBeyondTheColorTableBecomeZero) {
  // Two colors allow the indices 0 and 1, so the 7 is out of range. The fourth byte is padding, as
  // the width is 3.
  auto bitmap = make_bitmap(pf8bit, 3, {RGB(1, 1, 1), RGB(2, 2, 2)}, {{1, 7, 1, 0}});
  TWarningLog warnings(image);
  frame->Assign(bitmap.get());
  EXPECT_EQ(pixels(frame), (TBytes{1, 0, 1}));
  ASSERT_EQ(warnings.Records.size(), 1u);
  EXPECT_EQ(warnings.Records[0].sender, frame);
  EXPECT_EQ(warnings.Records[0].severity, gsWarning);
  EXPECT_EQ(warnings.Records[0].message, "Bitmap image is not valid");
}

TEST_F(FrameImport, TrueColorWithoutReduction) {
  image.FColorReduction = rmNone;
  const std::vector<TGraphicsColor> colors = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(200, 0, 0), RGB(0, 0, 200),
                                              RGB(0, 200, 0)};
  frame->Assign(color_row(colors).get());
  // Red and green occur twice and blue once, so this order agrees both with first appearance and
  // with falling use.
  EXPECT_EQ(map_colors(frame), (std::vector<TGraphicsColor>{RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)}));
  EXPECT_EQ(pixels(frame), (TBytes{0, 1, 0, 2, 1}));

  // More colors than a cache's worth, repeating: every pixel keeps its color.
  std::vector<TGraphicsColor> many;
  // The pair (i % 11, i % 3) repeats after 33 steps, so 40 pixels have 33 different colors and the
  // last 7 repeat the first 7.
  for (int i = 0; i < 40; ++i) many.push_back(RGB(uint8_t(i % 11), uint8_t(i % 3), 0));
  frame->Assign(color_row(many).get());
  ASSERT_EQ(frame->GetColorMap()->GetCount(), 33);
  // Compares through the map, so the test does not depend on which index a color got.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(frame->GetColorMap()->GetColor(frame->GetData()[i]), many[size_t(i)]);
}

TEST_F(FrameImport, TrueColorOverflowFailsAndStillEndsTheProgress) {
  image.FColorReduction = rmNone;
  std::vector<TGraphicsColor> colors;
  // The low byte goes into red and the carry into green, which keeps all 300 colors different; a
  // map holds at most 256.
  for (int i = 0; i < 300; ++i) colors.push_back(RGB(uint8_t(i), uint8_t(i / 256), 0));
  TProgressLog log(image);
  try {
    frame->Assign(color_row(colors).get());
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table overflow");
  }
  // The single row is never completed, so the closing report still says 0 percent. Listeners get
  // their psEnding even though an exception leaves Assign.
  EXPECT_EQ(log.Records.back(), (TProgressRecord{psEnding, 0, false, "Converting"}));
}

TEST_F(FrameImport, ReducedBitmapsGetTheReductionsColors) {
  // Two colors, far apart: a two-color octree keeps both exactly.
  image.FColorReduction = rmQuantize;
  image.FReductionBits = 1;
  auto bitmap = color_row({RGB(250, 10, 10), RGB(10, 10, 250), RGB(250, 10, 10)});
  frame->Assign(bitmap.get());
  EXPECT_EQ(bitmap->GetPixelFormat(), pf24bit);
  // The order of the octree's entries is left open, so colors are compared rather than indices.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(frame->GetColorMap()->GetColor(frame->GetData()[i]), i == 1 ? RGB(10, 10, 250) : RGB(250, 10, 10));

  image.FColorReduction = rmNetscape;
  frame->Assign(color_row({RGB(0, 51, 255)}).get());
  // The color is an entry of the 6 x 6 x 6 cube with steps of 51: 0 * 36 + 1 * 6 + 5 = 11.
  EXPECT_EQ(pixels(frame), (TBytes{11}));
  EXPECT_EQ(frame->GetColorMap()->GetColor(11), RGB(0, 51, 255));
}

TEST_F(FrameImport, TransparentColorOfAPaletteBitmap) {
  const std::vector<TGraphicsColor> colors = {RGB(0, 0, 0), RGB(9, 9, 9), RGB(255, 255, 255)};
  auto bitmap = make_bitmap(pf8bit, 2, colors, {{2, 1, 0, 0}});
  bitmap->SetTransparent(true);
  bitmap->SetTransparentColor(RGB(9, 9, 9));
  frame->Assign(bitmap.get());
  ASSERT_TRUE(frame->GetTransparent());
  // The key is already in the color table, so its own index is used and no entry is added.
  EXPECT_EQ(frame->GetGraphicControlExtension()->GetTransparentColorIndex(), 1);

  // This color is not in the table. The frame still carries the extension from the first import,
  // so the empty extension list also shows that an import removes what an earlier one left.
  bitmap->SetTransparentColor(RGB(1, 1, 1));
  frame->Assign(bitmap.get());
  EXPECT_FALSE(frame->GetTransparent());
  EXPECT_EQ(frame->GetExtensions()->GetCount(), 0);
}

TEST_F(FrameImport, TransparentColorOfATrueColorBitmapBecomesAMask) {
  image.FColorReduction = rmNone;
  const TGraphicsColor key = RGB(0, 255, 0);
  auto bitmap = color_row({RGB(1, 1, 1), key, RGB(1, 1, 1), RGB(2, 2, 2)});
  bitmap->SetTransparent(true);
  bitmap->SetTransparentColor(key);
  frame->Assign(bitmap.get());
  ASSERT_TRUE(frame->GetTransparent());
  const uint8_t index = frame->GetGraphicControlExtension()->GetTransparentColorIndex();
  // The map was sorted by use before the transparent color was added.
  EXPECT_EQ(map_colors(frame), (std::vector<TGraphicsColor>{RGB(1, 1, 1), RGB(2, 2, 2), key, key}));
  // Entry 2 is the key as an ordinary color, entry 3 the one added for transparency. The masked
  // pixel is moved to 3, and no pixel refers to 2 any more.
  EXPECT_EQ(index, 3);
  EXPECT_EQ(pixels(frame), (TBytes{0, 3, 0, 1}));
  EXPECT_TRUE(frame->HasMask());
  EXPECT_EQ(gif_test::MaskRows(frame->GetMask()), (std::vector<std::string>{".X.."}));
}

TEST_F(FrameImport, MaskWithoutRoomOrWithoutPixelsMakesNoTransparency) {
  image.FColorReduction = rmNone;
  // The key color is nowhere in the picture.
  auto bitmap = color_row({RGB(1, 1, 1), RGB(2, 2, 2), RGB(2, 2, 2)});
  bitmap->SetTransparent(true);
  bitmap->SetTransparentColor(RGB(0, 255, 0));
  frame->Assign(bitmap.get());
  EXPECT_FALSE(frame->GetTransparent());
  // No transparent entry is added, and the map is in order of use: (2, 2, 2) occurs twice and so
  // comes first.
  EXPECT_EQ(map_colors(frame), (std::vector<TGraphicsColor>{RGB(2, 2, 2), RGB(1, 1, 1)}));

  // 256 colors all in use leave no room for a transparent one.
  std::vector<TGraphicsColor> colors;
  for (int i = 0; i < 256; ++i) colors.push_back(RGB(uint8_t(i), 7, 7));
  bitmap = color_row(colors);
  bitmap->SetTransparent(true);
  // This is the color of pixel 5, so unlike in the case above the mask does have a pixel; what is
  // lacking is a free entry.
  bitmap->SetTransparentColor(RGB(5, 7, 7));
  frame->Assign(bitmap.get());
  EXPECT_FALSE(frame->GetTransparent());
  EXPECT_EQ(frame->GetColorMap()->GetCount(), 256);
}

TEST_F(FrameImport, ProgressEvery32Rows) {
  image.FColorReduction = rmNone;
  // Of 64 rows, rows 0 and 32 report: 0 * 100 / 64 = 0 and 32 * 100 / 64 = 50 percent.
  auto bitmap = make_bitmap(pf24bit, 1, {}, std::vector<TBytes>(64, TBytes{1, 2, 3}));
  TProgressLog log(image);
  frame->Assign(bitmap.get());
  const std::vector<TProgressRecord> want = {{psStarting, 0, false, "Converting"},
                                             {psRunning, 0, false, "Converting"},
                                             {psRunning, 50, false, "Converting"},
                                             {psEnding, 100, false, "Converting"}};
  EXPECT_EQ(log.Records, want);

  // An empty bitmap gives an empty frame without any report.
  log.Records.clear();
  TBitmap empty;
  // The frame still holds the 64 rows from before, so it has to be emptied, not just left alone.
  frame->Assign(&empty);
  EXPECT_TRUE(frame->GetEmpty());
  EXPECT_TRUE(log.Records.empty());
}

TEST_F(FrameImport, ImportOverARenderedFrameReplacesItsPalette) {
  frame->GetColorMap()->Add(RGB(5, 5, 5));
  frame->SetWidth(1);
  frame->SetHeight(1);
  // Asking for the bitmap and the palette makes the frame hold both, built from (5, 5, 5). If the
  // import kept them, the palette read at the end would be the old one.
  ASSERT_NE(frame->GetBitmap(), nullptr);
  ASSERT_NE(frame->GetLocalPalette(), NullHandle);
  auto bitmap = make_bitmap(pf8bit, 2, {RGB(7, 7, 7), RGB(8, 8, 8)}, {{1, 0, 0, 0}});
  frame->Assign(bitmap.get());
  EXPECT_EQ(pixels(frame), (TBytes{1, 0}));
  EXPECT_EQ(PaletteColors(frame->GetPalette()), (std::vector<TGraphicsColor>{RGB(7, 7, 7), RGB(8, 8, 8)}));
}

TEST_F(FrameImport, DeviceBitmapOfAPaletteScreenIsTakenOver) {
  // The saved depth is captured before the next line changes it. It is restored at the end of the
  // scope, also when an ASSERT leaves the test early, so later tests see the usual screen.
  TScopeExit restore([saved = GetScreenBitsPerPixel()] { SetScreenBitsPerPixel(saved); });
  SetScreenBitsPerPixel(8);
  TBitmap bitmap;  // a device bitmap like the screen's
  bitmap.SetSize(2, 1);
  ASSERT_EQ(bitmap.GetPixelFormat(), pfDevice);
  // Only pixel 1 is painted; pixel 0 stays black, as checked below.
  bitmap.GetCanvas()->SetPixels(1, 0, RGB(255, 255, 255));
  image.FColorReduction = rmMonochrome;  // would give a two-entry map
  frame->Assign(&bitmap);
  // More than two entries prove that the bitmap's palette was taken over and the monochrome
  // reduction was not applied.
  EXPECT_GT(frame->GetColorMap()->GetCount(), 2);
  EXPECT_EQ(frame->GetColorMap()->GetColor(frame->GetData()[0]), RGB(0, 0, 0));
  EXPECT_EQ(frame->GetColorMap()->GetColor(frame->GetData()[1]), RGB(255, 255, 255));
}

// A graphic that no bitmap can take over; it can only be drawn.
class TSolidGraphic : public TGraphic {
 public:
  HOST_CLASS_NAME(TSolidGraphic)
  void Draw(TCanvas& ACanvas, const TRect& Rect) override {
    ACanvas.GetBrush()->SetColor(RGB(30, 60, 90));
    ACanvas.FillRect(Rect);
  }
  bool GetEmpty() const override { return false; }
  int32_t GetWidth() const override { return 3; }
  int32_t GetHeight() const override { return 2; }
  // The setters do nothing, so the size stays 3 x 2 whatever the importer asks for.
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) override {}
};

TEST_F(FrameImport, OtherGraphicsAreDrawnIntoABitmap) {
  image.FColorReduction = rmNone;
  TSolidGraphic graphic;
  frame->Assign(&graphic);
  EXPECT_EQ(frame->GetWidth(), 3);
  EXPECT_EQ(frame->GetHeight(), 2);
  // A single color means that the drawing covered the whole bitmap; any background left over would
  // add a second entry.
  EXPECT_EQ(map_colors(frame), (std::vector<TGraphicsColor>{RGB(30, 60, 90)}));
}

TEST_F(FrameImport, IconsBringTheirMask) {
  image.FColorReduction = rmNone;
  const TGraphicsColor red = RGB(255, 0, 0);
  auto color = color_row({red, RGB(0, 0, 255), red});
  // 1 bits are transparent: the middle pixel.
  auto mask = make_bitmap(pf1bit, 3, {RGB(0, 0, 0), RGB(255, 255, 255)}, {{0x40, 0, 0, 0}});
  TIcon icon;
  icon.AssignBitmaps(*color, *mask);
  frame->Assign(&icon);
  EXPECT_EQ(frame->GetWidth(), 3);
  ASSERT_TRUE(frame->GetTransparent());
  const uint8_t index = frame->GetGraphicControlExtension()->GetTransparentColorIndex();
  EXPECT_EQ(frame->GetData()[1], index);
  EXPECT_EQ(frame->GetColorMap()->GetColor(frame->GetData()[0]), red);
  EXPECT_EQ(frame->GetColorMap()->GetColor(frame->GetData()[2]), red);
  // The masked pixel loses its blue: its index leads to the default transparent color.
  EXPECT_EQ(frame->GetColorMap()->GetColor(index), GIFDefaultTransparentColor);
}

TEST_F(FrameImport, PicturesGiveTheirGraphic) {
  auto bitmap = make_bitmap(pf8bit, 2, {RGB(3, 3, 3), RGB(4, 4, 4)}, {{1, 0, 0, 0}});
  TPicture picture;
  picture.SetGraphic(bitmap.get());
  frame->Assign(&picture);
  EXPECT_EQ(pixels(frame), (TBytes{1, 0}));
  TPicture empty;
  // A picture without a graphic acts like nil and clears the pixels of the import before.
  frame->Assign(&empty);
  EXPECT_TRUE(frame->GetEmpty());
}

TEST_F(FrameImport, UnsupportedSourceIsRefusedByTheHost) {
  TStringList text;
  // The document's Add refuses the same kind of object with a GIFException instead.
  EXPECT_THROW(frame->Assign(&text), EConvertError);
}

TEST(DocumentAdd, FramesFromGraphicsDocumentsAndFrames) {
  TGIFImage image;
  image.FColorReduction = rmNone;
  int changes = 0;
  image.OnChange = [&](TObject*) { ++changes; };
  auto bitmap = color_row({RGB(1, 1, 1), RGB(2, 2, 2)});
  TGIFFrame* first = image.Add(bitmap.get());
  ASSERT_EQ(image.GetImages()->GetCount(), 1);
  EXPECT_EQ(image.GetImages()->GetFrame(0), first);
  EXPECT_EQ(image.GetWidth(), 2);

  changes = 0;
  TGIFFrame* copy = image.Add(first);
  EXPECT_EQ(pixels(copy), pixels(first));
  // However many parts of the frame are copied, the owner hears of one change.
  EXPECT_EQ(changes, 1);
  // A document added to itself doubles its frames.
  TGIFFrame* last = image.Add(&image);
  EXPECT_EQ(image.GetImages()->GetCount(), 4);
  EXPECT_EQ(last, image.GetImages()->GetFrame(3));

  TGIFImage empty;
  EXPECT_EQ(image.Add(&empty), nullptr);
}

TEST(DocumentAdd, FailuresAddNothing) {
  TGIFImage image;
  image.FColorReduction = rmNone;
  TStringList text;
  try {
    image.Add(&text);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Object type not supported for operation");
  }
  std::vector<TGraphicsColor> colors;
  // Color 256 is (0, 1, 1) and differs from color 0, (0, 0, 1), so there is one color too many for
  // a map.
  for (int i = 0; i < 257; ++i) colors.push_back(RGB(uint8_t(i), uint8_t(i >> 8), 1));
  EXPECT_THROW(image.Add(color_row(colors).get()), GIFException);
  // Covers both failures: the second one happens during the import, and the frame begun for it
  // must not stay in the list.
  EXPECT_EQ(image.GetImages()->GetCount(), 0);
}

}  // namespace
}  // namespace gif
