// The frame composer against the renderer it composes like: every frame of
// the corpus pixel for pixel, each disposal with its changed rectangle, and
// the document's changes and end under it.
#include "gif/render/frame_composer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/item.h"
#include "gif/optimize/animation_pass.h"
#include "gif/render/renderer.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/colors.h"
#include "support/corpus.h"
#include "support/document_load.h"
#include "support/frame_fixture.h"

namespace gif {

using namespace host;
namespace {

using namespace gif_test;

using TPicture = std::vector<uint32_t>;  // 0x00RRGGBB per pixel, row after row

// A TColor keeps red in its low byte, while a 32-bit bitmap pixel read as a word keeps blue there,
// so the outer bytes trade places: red 0x0000FF becomes 0xFF0000. ColorToRGB comes first because a
// TColor may also name a system color, which has no channels to swap.
uint32_t rgb_word(TColor Color) {
  const TColor c = ColorToRGB(Color);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The renderer's pictures over one pass, over the known canvas as the
// optimizer's check draws it.
std::vector<TPicture> renderer_pictures(TGIFImage& Image) {
  const int32_t width = Image.GetWidth();
  const int32_t height = Image.GetHeight();
  // The canvas gets a known color at each pixel before the renderer draws on it, so that whatever
  // shows through a transparent document can be predicted. composer_pictures fills its uncovered
  // pixels from the same KnownCanvasColor.
  TBitmap canvas;
  canvas.SetPixelFormat(pf32bit);
  canvas.SetSize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    auto* row = static_cast<uint32_t*>(canvas.ScanLine(y));
    for (int32_t x = 0; x < width; ++x) row[x] = rgb_word(KnownCanvasColor(x, y));
  }
  TBitmap picture;
  picture.SetPixelFormat(pf32bit);
  picture.SetSize(width, height);
  const TRect screen{0, 0, width, height};
  TGIFRenderer renderer(&Image);
  renderer.SetTransparent(true);
  renderer.SetBackgroundColor(Image.EffectiveBackgroundColor());
  renderer.SetAnimate(true);
  renderer.Draw(*canvas.GetCanvas(), screen);
  // Draw starts the animation. Stopping it leaves NextFrame below as the one thing that advances
  // the frames, so each is captured once, until the loop count leaves 0 at the end of the first
  // pass.
  renderer.StopAnimation();
  std::vector<TPicture> pictures;
  while (renderer.GetLoopCount() == 0) {
    picture.GetCanvas()->CopyRect(screen, renderer.GetBitmap()->GetCanvas(), screen);
    TPicture& shown = pictures.emplace_back();
    for (int32_t y = 0; y < height; ++y) {
      const auto* row = static_cast<const uint32_t*>(picture.ScanLine(y));
      // The top byte of a 32-bit bitmap pixel carries no color, so it is cleared here and on the
      // composer's side before the two are compared.
      for (int32_t x = 0; x < width; ++x) shown.push_back(row[x] & 0xFFFFFFu);
    }
    renderer.NextFrame();
  }
  return pictures;
}

// The composer's pictures over one pass, with what nothing covers shown as
// the renderer shows it: the canvas under a transparent document, else the
// background color.
std::vector<TPicture> composer_pictures(TGIFImage& Image) {
  TGIFFrameComposer composer(Image, poBGRA);
  const int32_t width = composer.GetWidth();
  const int32_t height = composer.GetHeight();
  const bool shows_through = Image.GetIsTransparent();
  const uint32_t background = rgb_word(Image.EffectiveBackgroundColor());
  // The fill is neither blank nor a likely color. A pixel the composer failed to write would keep
  // 0x12 as its alpha, count as covered and show up as 0x345678 in the comparison.
  std::vector<uint32_t> buffer(size_t(width) * size_t(height), 0x12345678u);
  std::vector<TPicture> pictures;
  while (composer.ComposeNextFrame(reinterpret_cast<uint8_t*>(buffer.data()), ptrdiff_t(width) * 4)) {
    TPicture& shown = pictures.emplace_back();
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t pixel = buffer[size_t(y) * size_t(width) + size_t(x)];
        // In poBGRA order the word reads 0xAARRGGBB, so the color needs no swapping. Alpha 0 means
        // that no frame covers the pixel, and only then is the canvas or background put in.
        shown.push_back((pixel >> 24) != 0 ? pixel & 0xFFFFFFu
                                           : (shows_through ? rgb_word(KnownCanvasColor(x, y)) : background));
      }
  }
  return pictures;
}

bool has_image(const TGIFImage& Image) {
  for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i)
    if (!Image.GetImages()->GetFrame(i)->GetEmpty()) return true;
  return false;
}

TEST(FrameComposer, ComposesTheCorpusAsTheRendererDoes) {
  if (!HaveCorpus()) GTEST_SKIP() << "no corpus";
  int compared = 0;
  for (const std::string& name : CorpusGifFiles()) {
    std::ifstream file(CorpusDir() + "/" + name, std::ios::binary);
    const TBytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    TLoadOutcome loaded = LoadGif(bytes);
    if (!loaded.image) continue;
    TGIFImage& image = *loaded.image;
    if (image.GetDoDither() || !has_image(image)) continue;
    const int64_t area = int64_t(image.GetWidth()) * image.GetHeight();
    // The area is computed in 64 bits so that large screens cannot overflow it. Files whose pass
    // exceeds 2^23 = 8,388,608 pixels are passed over, which bounds the time and the memory for
    // the pictures kept.
    if (area == 0 || AnimationPassPixels(image, image.GetWidth(), image.GetHeight()) > (int64_t{1} << 23)) continue;
    std::vector<TPicture> expected;
    try {
      expected = renderer_pictures(image);
    } catch (const Exception&) {
      // A document the renderer cannot draw must fail in the composer as well, and with a
      // GIFException; returning pictures for it would count as a difference.
      EXPECT_THROW(composer_pictures(image), GIFException) << name;
      continue;
    }
    const std::vector<TPicture> actual = composer_pictures(image);
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < actual.size(); ++i) {
      if (actual[i] == expected[i]) continue;
      // The scan needs no bound: both pictures hold width * height pixels and are known to differ,
      // so it stops at the first difference.
      size_t at = 0;
      while (actual[i][at] == expected[i][at]) ++at;
      ADD_FAILURE() << name << ": frame " << i << " differs first at pixel " << at << " (" << std::hex << actual[i][at]
                    << " against " << expected[i][at] << ")";
      break;
    }
    ++compared;
  }
  RecordProperty("compared", compared);
  // Without this, a corpus whose files were all passed over would let the test succeed with
  // nothing compared.
  EXPECT_GT(compared, 0);
}

// A 4 x 1 screen; each frame a 1 x 1 dot.
TGIFFrame* add_dot(TGIFImage& Image, int32_t X, TColor Color, TDisposalMethod Disposal, bool Transparent = false) {
  // Index 0 is the given color and index 1 white. A transparent dot uses index 1, which is
  // declared transparent below, so it draws nothing but still occupies its pixel as a frame.
  TGIFFrame* frame = MakeFrame(Image, 1, 1, {Color, kWhite}, {uint8_t(Transparent ? 1 : 0)});
  frame->SetLeft(X);
  auto* gce = &NewItem<TGIFGraphicControlExtension>(frame);
  gce->SetDisposal(Disposal);
  // The delay depends on the position, so the test can tell whose delay is reported: the dot at 2
  // gives 5 + 2 = 7.
  gce->SetDelay(uint16_t(5 + X));
  if (Transparent) {
    gce->SetTransparentColorIndex(1);
    gce->SetTransparent(true);
  }
  return frame;
}

// Read as bytes from low to high, the word is FF 00 00 FF: red, green, blue, alpha. The poBGRA
// tests below write their colors out, since red and blue trade places there.
constexpr uint32_t kR = 0xFF0000FFu;  // red in RGBA
constexpr uint32_t kG = 0xFF00FF00u;
constexpr uint32_t kB = 0xFFFF0000u;

TEST(FrameComposer, UndoesEachDisposalAndReportsTheChangedRectangle) {
  struct TCase {
    const char* name;
    TDisposalMethod first;
    TDisposalMethod second;
    std::vector<uint32_t> third;  // the screen after the third frame
    TRect changed;                // by the third frame
  };
  // A frame's disposal takes effect when the next one is composed. In "background" the green dot
  // at 1 is cleared as the blue one arrives at 2, so the changed rectangle joins both and runs
  // from 1 up to, not including, 3. In the last case the red dot was already cleared by the second
  // call, so the third rectangle still starts at 1.
  const TCase cases[] = {
      {"keep", dmNone, dmNone, {kR, kG, kB, 0}, TRect{2, 0, 3, 1}},
      {"code 5 keeps", TDisposalMethod(5), TDisposalMethod(5), {kR, kG, kB, 0}, TRect{2, 0, 3, 1}},
      {"background", dmNone, dmBackground, {kR, 0, kB, 0}, TRect{1, 0, 3, 1}},
      {"previous", dmNone, dmPrevious, {kR, 0, kB, 0}, TRect{1, 0, 3, 1}},
      {"previous after background", dmBackground, dmPrevious, {0, 0, kB, 0}, TRect{1, 0, 3, 1}},
  };
  for (const TCase& c : cases) {
    TGIFImage image;
    image.SetWidth(4);
    image.SetHeight(1);
    add_dot(image, 0, kRed, c.first);
    add_dot(image, 1, kGreen, c.second);
    add_dot(image, 2, kBlue, dmNone);
    TGIFFrameComposer composer(image);
    // The junk fill shows that the first frame writes the whole screen, blank pixels included. The
    // changed rectangle therefore covers all four pixels although the dot covers one.
    std::vector<uint32_t> screen(4, 0xDEADBEEFu);
    auto* pixels = reinterpret_cast<uint8_t*>(screen.data());
    ASSERT_TRUE(composer.ComposeNextFrame(pixels, 16)) << c.name;
    EXPECT_EQ(composer.GetChangedRect(), (TRect{0, 0, 4, 1})) << c.name;
    EXPECT_EQ(screen, (std::vector<uint32_t>{kR, 0, 0, 0})) << c.name;
    ASSERT_TRUE(composer.ComposeNextFrame(pixels, 16)) << c.name;
    ASSERT_TRUE(composer.ComposeNextFrame(pixels, 16)) << c.name;
    EXPECT_EQ(screen, c.third) << c.name;
    EXPECT_EQ(composer.GetChangedRect(), c.changed) << c.name;
    EXPECT_EQ(composer.GetFrameIndex(), 2) << c.name;
    EXPECT_EQ(composer.GetDelay(), 7) << c.name;
    // The false marks the end of a pass and delivers no picture. The call after it starts over
    // from a blank screen, without a trace of the earlier dots.
    EXPECT_FALSE(composer.ComposeNextFrame(pixels, 16)) << c.name;
    ASSERT_TRUE(composer.ComposeNextFrame(pixels, 16)) << c.name << ": the next pass";
    EXPECT_EQ(screen, (std::vector<uint32_t>{kR, 0, 0, 0})) << c.name;
  }
}

TEST(FrameComposer, RunOfPreviousFramesRestoresTheScreenBeforeIt) {
  TGIFImage image;
  image.SetWidth(4);
  image.SetHeight(1);
  add_dot(image, 0, kRed, dmNone);
  add_dot(image, 1, kGreen, dmPrevious);
  add_dot(image, 2, kBlue, dmPrevious);
  add_dot(image, 3, kGreen, dmNone, true);  // transparent: shows what lies under it
  TGIFFrameComposer composer(image, poBGRA);
  std::vector<uint32_t> screen(4);
  auto* pixels = reinterpret_cast<uint8_t*>(screen.data());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(composer.ComposeNextFrame(pixels, 16));
  EXPECT_EQ(screen, (std::vector<uint32_t>{0xFFFF0000u, 0, 0xFF0000FFu, 0}));
  ASSERT_TRUE(composer.ComposeNextFrame(pixels, 16));
  EXPECT_EQ(screen, (std::vector<uint32_t>{0xFFFF0000u, 0, 0, 0}));
  // The rectangle joins the blue dot just undone at 2 with the new frame at 3, and the latter
  // counts although it is transparent and changes no pixel.
  EXPECT_EQ(composer.GetChangedRect(), (TRect{2, 0, 4, 1}));
}

// The second pass saves for its first frame afresh, though the first ended
// on a frame disposed to the previous picture.
TEST(FrameComposer, EveryPassSavesForItsFirstPreviousFrame) {
  TGIFImage image;
  image.SetWidth(4);
  image.SetHeight(1);
  // This frame covers pixels 0 and 1 and must give way to blank ones. The last frame of a pass
  // covers only pixel 2, so a picture saved for that rectangle could not serve here in the second
  // pass; both passes have to show the same three screens.
  TGIFFrame* wide = MakeFrame(image, 2, 1, {kRed, kWhite}, {0, 0});
  NewItem<TGIFGraphicControlExtension>(wide).SetDisposal(dmPrevious);
  add_dot(image, 2, kGreen, dmNone);
  add_dot(image, 2, kBlue, dmPrevious);
  TGIFFrameComposer composer(image);
  std::vector<uint32_t> screen(4);
  auto* pixels = reinterpret_cast<uint8_t*>(screen.data());
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(composer.ComposeNextFrame(pixels, 16)) << pass;
    EXPECT_EQ(screen, (std::vector<uint32_t>{kR, kR, 0, 0})) << pass;
    ASSERT_TRUE(composer.ComposeNextFrame(pixels, 16)) << pass;
    EXPECT_EQ(screen, (std::vector<uint32_t>{0, 0, kG, 0})) << pass;
    ASSERT_TRUE(composer.ComposeNextFrame(pixels, 16)) << pass;
    EXPECT_EQ(screen, (std::vector<uint32_t>{0, 0, kB, 0})) << pass;
    EXPECT_FALSE(composer.ComposeNextFrame(pixels, 16)) << pass;
  }
}

TEST(FrameComposer, RestartsWhenTheFramesChangeAndThrowsOnceTheDocumentIsGone) {
  // The document is held by pointer so that it can be destroyed while the composer still exists.
  auto image = std::make_unique<TGIFImage>();
  image->SetWidth(4);
  image->SetHeight(1);
  add_dot(*image, 0, kRed, dmNone);
  add_dot(*image, 1, kGreen, dmNone);
  TGIFFrameComposer composer(*image);
  std::vector<uint32_t> screen(4);
  auto* pixels = reinterpret_cast<uint8_t*>(screen.data());
  ASSERT_TRUE(composer.ComposeNextFrame(pixels, 16));
  image->GetImages()->Delete(0);
  ASSERT_TRUE(composer.ComposeNextFrame(pixels, 16));
  // The deletion turns the green dot into frame 0, and the composer begins again there instead of
  // going on to index 1, which is gone. The red pixel of the old first frame is cleared as well.
  EXPECT_EQ(composer.GetFrameIndex(), 0);
  EXPECT_EQ(screen, (std::vector<uint32_t>{0, kG, 0, 0}));
  image.reset();
  EXPECT_THROW(composer.ComposeNextFrame(pixels, 16), GIFException);
}

}  // namespace
}  // namespace gif
