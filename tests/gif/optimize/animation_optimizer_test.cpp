// The animation optimizer: each way it makes a document smaller, on a small
// fixture that needs it, and the document left as it is when nothing smaller
// comes out. Every case compares one pass of the animation before and after,
// with the result saved and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/optimize/animation_optimizer.h"
#include "gif/optimize/animation_pass.h"
#include "gif/optimize/internal/encoded_size.h"
#include "gif/optimize/internal/pixel_choice.h"
#include "support/document_load.h"
#include "support/gif_builder.h"

namespace gif {
namespace {

using gif_test::TBytes;
using gif_test::TGIFBuilder;

constexpr uint16_t kWidth = 32;
constexpr uint16_t kHeight = 16;

// 256 distinct colors, 0xRRGGBB entry i.
TBytes table_256() {
  TBytes bytes;
  for (int i = 0; i < 256; ++i) bytes.insert(bytes.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
  return bytes;
}

// A screen of kWidth x kHeight with the 256 colors of table_256 as the
// global table.
TGIFBuilder full_table_screen() {
  TGIFBuilder b;
  b.Header().Screen(kWidth, kHeight, 0x87).Bytes(table_256());
  return b;
}

// Every one of the 256 colors, twice, scattered over the screen.
std::vector<uint8_t> all_colors() {
  std::vector<uint8_t> pixels(kWidth * kHeight);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37 % 256);
  return pixels;
}

TGIFBuilder& full_frame(TGIFBuilder& B, const std::vector<uint8_t>& Pixels, uint8_t Control = 0,
                        uint8_t Transparent = 0) {
  return B.GraphicControl(Control, 10, Transparent).Frame(kWidth, kHeight, Pixels, 8);
}

const TGIFFrame& frame_of(const TGIFImage& Image, int32_t Index) { return *Image.GetImages()->GetFrame(Index); }

struct TCase {
  const char* name;
  std::function<TBytes()> make;
  bool changes;
  // What the result shows of the technique, checked on it as read back.
  std::function<void(const TGIFImage&)> check;
};

const TCase kCases[] = {
    {"a frame with a full table is cut to what changed",
     [] {
       TGIFBuilder b = full_table_screen();
       std::vector<uint8_t> pixels = all_colors();
       full_frame(b, pixels);
       for (int y = 5; y < 7; ++y)
         for (int x = 10; x < 13; ++x) pixels[size_t(y * kWidth + x)] ^= 0x55;
       full_frame(b, pixels);
       return b.Trailer().Data();
     },
     true,
     [](const TGIFImage& Image) {
       ASSERT_EQ(Image.GetImages()->GetCount(), 2);
       EXPECT_EQ(frame_of(Image, 1).GetBoundsRect(), (host::TRect{10, 5, 13, 7}));
     }},
    {"a frame with a full table gets a transparent index for what repeats",
     [] {
       TGIFBuilder b = full_table_screen();
       std::vector<uint8_t> pixels = all_colors();
       full_frame(b, pixels);
       // Two corners change: the rectangle is the whole screen, and the
       // rest repeats what lies beneath.
       pixels.front() ^= 1;
       pixels.back() ^= 1;
       full_frame(b, pixels);
       return b.Trailer().Data();
     },
     true, [](const TGIFImage& Image) { EXPECT_TRUE(frame_of(Image, 1).GetTransparent()); }},
    {"long runs that repeat go transparent, single pixels keep their color",
     [] {
       TGIFBuilder b;
       b.Header().Screen(kWidth, kHeight, 0x81).ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
       // Frame 2: a pattern of period 4 in row 0 and rows 8 to 15, rows 1
       // to 7 as frame 1 has them; frame 1 has the pattern's color at every
       // fifth pixel of those rows only.
       std::vector<uint8_t> first(kWidth * kHeight), second(kWidth * kHeight);
       for (int y = 0; y < kHeight; ++y)
         for (int x = 0; x < kWidth; ++x) {
           const size_t p = size_t(y * kWidth + x);
           const bool pattern = y == 0 || y >= 8;
           second[p] = pattern ? uint8_t(x % 4) : uint8_t((x * 3 + y) % 4);
           first[p] = !pattern || x % 5 == 0 ? second[p] : uint8_t((second[p] + 1) % 4);
         }
       b.GraphicControl(0, 10, 0).Frame(kWidth, kHeight, first);
       b.GraphicControl(0, 10, 0).Frame(kWidth, kHeight, second);
       return b.Trailer().Data();
     },
     true,
     [](const TGIFImage& Image) {
       const TGIFFrame& frame = frame_of(Image, 1);
       ASSERT_TRUE(frame.GetTransparent());
       // Column 0 repeats in every row: the frame starts at column 1.
       ASSERT_EQ(frame.GetBoundsRect(), (host::TRect{1, 0, kWidth, kHeight}));
       const uint8_t transparent = frame.GetGraphicControlExtension()->GetTransparentColorIndex();
       EXPECT_EQ(frame.GetScanline(4)[7 - 1], transparent);
       EXPECT_NE(frame.GetScanline(10)[5 - 1], transparent);
     }},
    {"local tables of the same colors join into the global table",
     [] {
       TGIFBuilder b;
       b.Header().Screen(kWidth, kHeight, 0);
       std::vector<uint8_t> pixels(kWidth * kHeight);
       for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i / 7 % 4);
       for (int n = 0; n < 3; ++n) {
         // Frame n lists the colors rotated by n.
         std::vector<uint8_t> own(pixels);
         for (uint8_t& p : own) p = uint8_t((p + 4 - n) % 4);
         const uint32_t colors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
         b.GraphicControl(0, 10, 0).Image(0, 0, kWidth, kHeight, 0x81);
         b.ColorTable({colors[n % 4], colors[(n + 1) % 4], colors[(n + 2) % 4], colors[(n + 3) % 4]});
         b.Pixels(own);
         pixels[size_t(n * 40 + 3)] = uint8_t((pixels[size_t(n * 40 + 3)] + 1) % 4);
       }
       return b.Trailer().Data();
     },
     true,
     [](const TGIFImage& Image) {
       EXPECT_GT(Image.GetColorMap()->GetCount(), 0);
       for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i)
         EXPECT_EQ(frame_of(Image, i).GetColorMap()->GetCount(), 0) << "frame " << i;
     }},
    {"a table of 256 colors shrinks to the few used",
     [] {
       TGIFBuilder b = full_table_screen();
       std::vector<uint8_t> pixels(kWidth * kHeight);
       for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 3 * 100);
       full_frame(b, pixels);
       pixels[40] = 7;
       full_frame(b, pixels);
       return b.Trailer().Data();
     },
     true,
     [](const TGIFImage& Image) {
       for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i)
         EXPECT_LE(frame_of(Image, i).GetActiveColorMap()->GetCount(), 8) << "frame " << i;
     }},
    {"a sprite cleared to the background after each frame moves",
     [] {
       TGIFBuilder b;
       b.Header().Screen(kWidth, kHeight, 0x81).ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
       for (int n = 0; n < 3; ++n) {
         std::vector<uint8_t> pixels(kWidth * kHeight, 3);
         for (int y = 2; y < 6; ++y)
           for (int x = 0; x < 4; ++x) pixels[size_t((y + n * 3) * kWidth + x + n * 9)] = uint8_t((x + y) % 3);
         full_frame(b, pixels, 0x09, 3);  // dmBackground, transparent index 3
       }
       return b.Trailer().Data();
     },
     true,
     [](const TGIFImage& Image) {
       for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i)
         EXPECT_LT(frame_of(Image, i).GetWidth(), kWidth) << "frame " << i;
     }},
    // Such a document is rebuilt over a first frame that covers the
    // screen; for frames as small as these that is larger.
    {"frames of an opaque document that leave the background showing",
     [] {
       TGIFBuilder b;
       b.Header().Screen(kWidth, kHeight, 0x81, 2).ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
       std::vector<uint8_t> pixels(8 * 8, 1);
       b.GraphicControl(0, 10, 0).Image(4, 4, 8, 8).Pixels(pixels);
       pixels[9] = 0;
       b.GraphicControl(0x08, 10, 0).Image(20, 4, 8, 8).Pixels(pixels);
       b.GraphicControl(0, 10, 0).Image(4, 4, 8, 8).Pixels(pixels);
       return b.Trailer().Data();
     },
     false, nullptr},
    {"a frame that shows the picture before it again gives that one its time",
     [] {
       TGIFBuilder b;
       b.Header().Screen(kWidth, kHeight, 0x81).ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
       std::vector<uint8_t> pixels(kWidth * kHeight, 1);
       b.GraphicControl(0, 10, 0).Frame(kWidth, kHeight, pixels);
       b.GraphicControl(0, 20, 0).Frame(kWidth, kHeight, pixels);
       pixels[77] = 2;
       b.GraphicControl(0, 10, 0).Frame(kWidth, kHeight, pixels);
       return b.Trailer().Data();
     },
     true,
     [](const TGIFImage& Image) {
       ASSERT_EQ(Image.GetImages()->GetCount(), 2);
       EXPECT_EQ(frame_of(Image, 0).GetGraphicControlExtension()->GetDelay(), 30);
     }},
    {"a frame drawing nothing after a clear is no repeat of the picture before",
     [] {
       TGIFBuilder b;
       b.Header().Screen(kWidth, kHeight, 0x81).ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
       std::vector<uint8_t> pixels(kWidth * kHeight, 1);
       pixels[5] = 2;
       full_frame(b, pixels, 0x08);                                        // dmBackground
       full_frame(b, std::vector<uint8_t>(kWidth * kHeight, 3), 0x09, 3);  // transparent everywhere
       return b.Trailer().Data();
     },
     true,
     [](const TGIFImage& Image) {
       ASSERT_EQ(Image.GetImages()->GetCount(), 2);
       EXPECT_EQ(frame_of(Image, 1).GetWidth() * frame_of(Image, 1).GetHeight(), 1);
     }},
    {"an animation that is small already stays as it is",
     [] {
       TGIFBuilder b;
       b.Header().Screen(1, 1, 0x80).ColorTable({0x000000, 0xFFFFFF});
       b.GraphicControl(0, 10, 0).Frame(1, 1, {0});
       b.GraphicControl(0, 10, 0).Frame(1, 1, {1});
       return b.Trailer().Data();
     },
     false, nullptr},
};

TEST(AnimationOptimizer, EachTechniqueKeepsTheAnimation) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const TBytes input = c.make();
    gif_test::TLoadOutcome loaded = gif_test::LoadGif(input);
    ASSERT_FALSE(loaded.error) << *loaded.error;
    TGIFImage& image = *loaded.image;
    const TGIFAnimationPass before = ComposeAnimationPass(image);
    const std::optional<TBytes> saved_before = gif_test::SaveGif(image);
    ASSERT_TRUE(saved_before);

    const TGIFAnimationOptimizeResult result = OptimizeAnimation(image, {});
    EXPECT_EQ(result.changed, c.changes);
    EXPECT_EQ(result.bytes_before, int64_t(saved_before->size()));
    const std::optional<TBytes> saved = gif_test::SaveGif(image);
    ASSERT_TRUE(saved);
    EXPECT_EQ(result.bytes_after, int64_t(saved->size()));
    if (result.changed)
      EXPECT_LT(saved->size(), saved_before->size());
    else
      EXPECT_EQ(*saved, *saved_before);
    gif_test::TLoadOutcome reloaded = gif_test::LoadGif(*saved);
    ASSERT_FALSE(reloaded.error) << *reloaded.error;
    EXPECT_EQ(AnimationPassDifference(before, ComposeAnimationPass(*reloaded.image)), std::nullopt);
    if (c.check) c.check(*reloaded.image);
  }
}

// Each frame keeps its own pixels where the rebuilt form would be larger:
// optimizing a result again never makes it larger.
TEST(AnimationOptimizer, AResultOptimizedAgainGrowsNot) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.name);
    gif_test::TLoadOutcome once = gif_test::LoadGif(c.make());
    OptimizeAnimation(*once.image, {});
    const TBytes first = *gif_test::SaveGif(*once.image);
    gif_test::TLoadOutcome twice = gif_test::LoadGif(first);
    const TGIFAnimationPass before = ComposeAnimationPass(*twice.image);
    const TGIFAnimationOptimizeResult again = OptimizeAnimation(*twice.image, {});
    EXPECT_EQ(again.bytes_before, int64_t(first.size()));
    EXPECT_LE(again.bytes_after, again.bytes_before);
    EXPECT_EQ(AnimationPassDifference(before, ComposeAnimationPass(*twice.image)), std::nullopt);
  }
}

TEST(AnimationOptimizer, KeepsMetadataWhenToldAndReportsProgress) {
  TGIFBuilder b;
  b.Header().Screen(kWidth, kHeight, 0x81).ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
  b.Comment("made by hand");
  std::vector<uint8_t> pixels(kWidth * kHeight, 1);
  for (int n = 0; n < 3; ++n) {
    pixels[size_t(n * 50)] = 2;
    b.GraphicControl(0, 10, 0).Frame(kWidth, kHeight, pixels);
  }
  const TBytes input = b.Trailer().Data();
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    gif_test::TLoadOutcome loaded = gif_test::LoadGif(input);
    TGIFAnimationOptimizeSettings settings;
    settings.keep_metadata = keep;
    std::vector<int32_t> done;
    settings.progress = [&done](int32_t Done, int32_t Total) {
      EXPECT_EQ(Total, 3);
      done.push_back(Done);
    };
    ASSERT_TRUE(OptimizeAnimation(*loaded.image, settings).changed);
    EXPECT_EQ(done, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(frame_of(*loaded.image, 0).GetExtensions()->GetCount() > 1, keep);
  }
}

// The choices of a frame keep every pixel that must keep its color, over
// more pixels than one dictionary of 4,096 codes takes; on this pattern of
// long repeats and single ones the choice along the dictionary packs no
// worse than all of them transparent.
TEST(AnimationOptimizer, PixelChoicesKeepWhatMustStay) {
  constexpr uint8_t kTransparent = 4;
  std::vector<uint8_t> own(20000), flexible(20000);
  for (size_t i = 0; i < own.size(); ++i) {
    own[i] = uint8_t(i * 7 / 3 % 4);
    flexible[i] = i % 50 < 30 || i % 50 == 40;
  }
  std::vector<uint8_t> chosen(own.size()), all(own.size()), runs(own.size());
  choose_pixels(own.data(), flexible.data(), int64_t(own.size()), 2, kTransparent, chosen.data());
  transparent_runs(own.data(), flexible.data(), int64_t(own.size()), 1, kTransparent, all.data());
  transparent_runs(own.data(), flexible.data(), int64_t(own.size()), 8, kTransparent, runs.data());
  for (size_t i = 0; i < own.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(chosen[i] == own[i] || (flexible[i] && chosen[i] == kTransparent));
    ASSERT_EQ(all[i], flexible[i] ? kTransparent : own[i]);
    // Runs of 30 go transparent, the single pixel between them does not.
    ASSERT_EQ(runs[i], flexible[i] && i % 50 < 30 ? kTransparent : own[i]);
  }
  EXPECT_LE(image_data_bytes(chosen.data(), 200, 100, 5), image_data_bytes(all.data(), 200, 100, 5));
}

// With near colors, every pixel takes its own index, the transparent one
// where allowed, or one of its wanted color's near entries, each within the
// bound; on a noisy ramp of close grays that packs far smaller than the
// pixels' own indices, and the same choice without near colors is the
// lossless one.
TEST(AnimationOptimizer, LossyPixelChoicesStayAmongTheAllowedIndices) {
  constexpr uint8_t kTransparent = 32;
  constexpr int32_t kBound = 10;
  std::vector<uint32_t> colors;  // 32 grays 3 apart, RGBA bytes in a 32-bit value
  for (uint32_t i = 0; i < 32; ++i) colors.push_back(0xFF000000u | i * 3 * 0x010101u);
  const TNearColors near = near_colors(colors.data(), 32, kBound, 8);
  std::vector<uint8_t> own(6400), flexible(6400);
  std::vector<int16_t> wanted(6400);
  uint32_t seed = 1;
  for (size_t i = 0; i < own.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    own[i] = uint8_t(std::clamp(int32_t(i % 80 / 3) + int32_t(seed >> 16) % 3 - 1, 0, 31));
    wanted[i] = own[i];
    flexible[i] = i % 7 == 0 ? uint8_t(1 + i % 4) : 0;
  }
  std::vector<uint8_t> chosen(own.size()), lossless(own.size()), plain(own.size());
  choose_pixels(own.data(), flexible.data(), int64_t(own.size()), 6, kTransparent, chosen.data(), wanted.data(), &near);
  for (size_t i = 0; i < own.size(); ++i) {
    SCOPED_TRACE(i);
    if (chosen[i] == own[i] || (flexible[i] != 0 && chosen[i] == kTransparent)) continue;
    const auto& allowed = near.of[size_t(own[i])];
    ASSERT_TRUE(std::any_of(allowed.begin(), allowed.end(), [&](const TNearColor& c) { return c.index == chosen[i]; }));
    ASSERT_LE(std::abs(int32_t(chosen[i]) - int32_t(own[i])) * 3, kBound);
  }
  EXPECT_LT(image_data_bytes(chosen.data(), 80, 80, 33), image_data_bytes(own.data(), 80, 80, 33) * 2 / 3);
  choose_pixels(own.data(), flexible.data(), int64_t(own.size()), 6, kTransparent, lossless.data());
  choose_pixels(own.data(), flexible.data(), int64_t(own.size()), 6, kTransparent, plain.data(), wanted.data(),
                nullptr);
  EXPECT_EQ(plain, lossless);
}

}  // namespace
}  // namespace gif
