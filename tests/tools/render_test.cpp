// gifsmith render, run as a program: the document, one frame, or a frame as
// the animation shows it drawn into a PNG, scaled, tiled, opaque or over a
// color; errors that leave no file; and the first frame of the corpus files
// beside Pillow and ImageMagick.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "support/corpus.h"
#include "support/document_load.h"
#include "support/gif_builder.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace {

using namespace gif_test;

// A 4 x 2 logical screen (global colors red, green, blue, white; background
// index 2) with two frames: red and the transparent index 3 at (1, 1), then
// green all over.
TBytes two_frames() {
  return gif_test::TGIFBuilder()
      .Header()
      .Screen(4, 2, 0x81, 2)
      .ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF})
      .GraphicControl(0x01, 0, 3)
      .Image(1, 1, 2, 1)
      .Pixels({0, 3})
      .Image(0, 0, 4, 2)
      .Pixels(std::vector<uint8_t>(8, 1))
      .Trailer()
      .Data();
}

// A 3 x 2 screen (red, green, blue, white; white transparent where a frame
// says so) of four frames with one disposal each, and a comment after them,
// which makes a frame without an image:
// 0: red all over, kept;
// 1: a green pixel at (0, 0), disposed to what was there before it;
// 2: blue at (1, 0) beside a transparent pixel at (2, 0), disposed to the
//    background;
// 3: a white pixel at (2, 1).
TBytes disposals() {
  return gif_test::TGIFBuilder()
      .Header()
      .Screen(3, 2, 0x81, 0)
      .ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF})
      .GraphicControl(1 << 2, 5, 0)
      .Frame(3, 2, std::vector<uint8_t>(6, 0))
      .GraphicControl(3 << 2, 5, 0)
      .Image(0, 0, 1, 1)
      .Pixels({1})
      .GraphicControl((2 << 2) | 0x01, 5, 3)
      .Image(1, 0, 2, 1)
      .Pixels({2, 3})
      .Image(2, 1, 1, 1)
      .Pixels({3})
      .Comment("the end")
      .Trailer()
      .Data();
}

class Render : public ::testing::Test {
 protected:
  // Runs render on the two-frame file with Args and returns the picture.
  TRGBAPicture Run(std::vector<std::string> Args) {
    const std::string in = folder.Write("two.gif", two_frames());
    const std::string out = folder.File("out.png");
    Args.insert(Args.begin(), {"render", in, "-o", out});
    const TProgramResult r = Gifsmith(Args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::optional<TRGBAPicture> picture = gif_test::ReadPNGFile(out);
    EXPECT_TRUE(picture);
    return picture.value_or(TRGBAPicture{});
  }

  TTempFolder folder;
};

TEST_F(Render, TheDocumentsFirstFrameWithWhatNothingCoversTransparent) {
  const TRGBAPicture picture = Run({});
  EXPECT_EQ(picture.width, 4);
  EXPECT_EQ(picture.height, 2);
  EXPECT_EQ(PicturePixels(picture), (std::vector<uint32_t>{kClearRGBA, kClearRGBA, kClearRGBA, kClearRGBA, kClearRGBA,
                                                           kRedRGBA, kClearRGBA, kClearRGBA}));
}

TEST_F(Render, BackgroundsAndOpaqueDrawing) {
  const uint32_t olive = RGBA(0x80, 0x80, 0);
  for (const char* color : {"#808000", "olive", "OLIVE"})
    EXPECT_EQ(PicturePixels(Run({"--background", color})),
              (std::vector<uint32_t>{olive, olive, olive, olive, olive, kRedRGBA, olive, olive}))
        << color;
  // Opaque: the transparent pixel shows its own color; the document fills
  // the rest with its background color, which is the one asked for.
  EXPECT_EQ(PicturePixels(Run({"--opaque", "--background", "#808000"})),
            (std::vector<uint32_t>{olive, olive, olive, olive, olive, kRedRGBA, kWhiteRGBA, olive}));
  EXPECT_EQ(PicturePixels(Run({"--opaque"})), (std::vector<uint32_t>{kClearRGBA, kClearRGBA, kClearRGBA, kClearRGBA,
                                                                     kClearRGBA, kRedRGBA, kWhiteRGBA, kClearRGBA}));
}

// The CSS names, in any case; transparent among them in any case too.
TEST_F(Render, BackgroundsByName) {
  const struct {
    const char* name;
    uint32_t color;
  } cases[] = {
      {"aliceblue", RGBA(0xF0, 0xF8, 0xFF)},   {"RebeccaPurple", RGBA(0x66, 0x33, 0x99)},
      {"grey", RGBA(0x80, 0x80, 0x80)},        {"DarkSlateGray", RGBA(0x2F, 0x4F, 0x4F)},
      {"yellowgreen", RGBA(0x9A, 0xCD, 0x32)}, {"lightgoldenrodyellow", RGBA(0xFA, 0xFA, 0xD2)},
      {"#AbCdEf", RGBA(0xAB, 0xCD, 0xEF)},     {"Transparent", kClearRGBA},
  };
  for (const auto& c : cases) EXPECT_EQ(PixelAt(Run({"--background", c.name}), 0, 0), c.color) << c.name;
}

// Each frame as --composed draws it is the picture frames writes for it:
// composed on the logical screen, and scaled, transparent or over a color,
// where the renderer draws it.
TEST_F(Render, ComposedFramesAreTheFramesTheAnimationShows) {
  const std::string in = folder.Write("disposals.gif", disposals());
  const uint32_t r = kRedRGBA;
  const uint32_t c = kClearRGBA;
  const std::vector<std::vector<uint32_t>> shown = {
      {r, r, r, r, r, r},
      {kGreenRGBA, r, r, r, r, r},
      {r, kBlueRGBA, r, r, r, r},
      {r, c, c, r, r, kWhiteRGBA},
  };
  const struct {
    std::vector<std::string> render;
    std::vector<std::string> frames;
  } cases[] = {
      {{}, {}},
      {{"--background", "Teal"}, {"--background", "#008080"}},
      {{"--size", "6x4"}, {"--scale", "200"}},
      {{"--size", "6x4", "--background", "#000080"}, {"--scale", "200", "--background", "NAVY"}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.render.empty() ? "plain" : t.render[1]);
    const std::string out = folder.File("frames");
    std::vector<std::string> frames_args = {"frames"};
    frames_args.insert(frames_args.end(), t.frames.begin(), t.frames.end());
    frames_args.insert(frames_args.end(), {in, out});
    const TProgramResult frames = Gifsmith(frames_args);
    ASSERT_EQ(frames.exit_code, 0) << frames.err;
    for (int index = 0; index < 4; ++index) {
      std::vector<std::string> args = {"render", "--composed", std::to_string(index), in, "-o", folder.File("out.png")};
      args.insert(args.end(), t.render.begin(), t.render.end());
      const TProgramResult drawn = Gifsmith(args);
      ASSERT_EQ(drawn.exit_code, 0) << drawn.err;
      const std::optional<TRGBAPicture> picture = gif_test::ReadPNGFile(folder.File("out.png"));
      const std::optional<TRGBAPicture> expected =
          gif_test::ReadPNGFile(out + "/frame_000" + std::to_string(index) + ".png");
      ASSERT_TRUE(picture && expected) << index;
      EXPECT_EQ(picture->width, expected->width);
      EXPECT_EQ(PicturePixels(*picture), PicturePixels(*expected)) << "frame " << index;
      if (t.render.empty()) {
        EXPECT_EQ(PicturePixels(*picture), shown[size_t(index)]) << "frame " << index;
      }
    }
  }
  // --frame draws the frame alone, where --composed draws what shows.
  ASSERT_EQ(Gifsmith({"render", "--frame", "2", in, "-o", folder.File("alone.png")}).exit_code, 0);
  const std::optional<TRGBAPicture> alone = gif_test::ReadPNGFile(folder.File("alone.png"));
  ASSERT_TRUE(alone);
  EXPECT_EQ(PicturePixels(*alone), (std::vector<uint32_t>{c, kBlueRGBA, c, c, c, c}));
}

TEST_F(Render, SizeScalesThePictureToWhereScaleRectSaysIt) {
  gif_test::TLoadOutcome loaded = gif_test::LoadGif(two_frames());
  ASSERT_FALSE(loaded.error);
  const gif::TGIFFrame* first = loaded.image->GetImages()->GetFrame(0);
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{8, 4}, {6, 3}, {13, 7}, {3, 2}}) {
    const host::TRect place = first->ScaleRect(host::TRect{0, 0, w, h});
    const TRGBAPicture picture = Run({"--size", std::to_string(w) + "x" + std::to_string(h)});
    ASSERT_EQ(picture.width, w);
    ASSERT_EQ(picture.height, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inside = x >= place.Left && x < place.Right && y >= place.Top && y < place.Bottom;
        // The frame's left pixel is red, its right one transparent.
        const bool left_half = (x - place.Left) * 2 < place.Right - place.Left;
        EXPECT_EQ(PixelAt(picture, x, y), inside && left_half ? kRedRGBA : kClearRGBA)
            << w << "x" << h << " at " << x << ", " << y;
      }
  }
}

TEST_F(Render, OneFrameAloneInPlaceOrTiledOnTheLogicalScreenGrid) {
  const TRGBAPicture second = Run({"--frame", "1"});
  EXPECT_EQ(PicturePixels(second), std::vector<uint32_t>(8, kGreenRGBA));
  // Frame 0, a 2 x 1 frame at (1, 1) of a 4 x 2 screen, tiled across 10 x 5:
  // corners at x 1, 5, 9 and y 1, 3, the last column cut by the canvas.
  const TRGBAPicture tiled = Run({"--frame", "0", "--tile", "--size", "10x5"});
  ASSERT_EQ(tiled.width, 10);
  ASSERT_EQ(tiled.height, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool red = (y == 1 || y == 3) && (x == 1 || x == 5 || x == 9);
      EXPECT_EQ(PixelAt(tiled, x, y), red ? kRedRGBA : kClearRGBA) << x << ", " << y;
    }
  // Opaque tiles show the transparent pixel's color too.
  const TRGBAPicture opaque = Run({"--frame", "0", "--tile", "--opaque"});
  EXPECT_EQ(PicturePixels(opaque), (std::vector<uint32_t>{kClearRGBA, kClearRGBA, kClearRGBA, kClearRGBA, kClearRGBA,
                                                          kRedRGBA, kWhiteRGBA, kClearRGBA}));
}

TEST_F(Render, FailuresExitWithOneAndLeaveNoFile) {
  const std::string good = folder.Write("two.gif", two_frames());
  const std::string disposals_gif = folder.Write("disposals.gif", disposals());
  const std::string broken = folder.Write("broken.gif", TBytes{'G', 'I', 'F', '8', '9', 'a', 1});
  // One pixel and no color table anywhere.
  const std::string colorless =
      folder.Write("colorless.gif", gif_test::TGIFBuilder().Header().Screen(1, 1).Frame(1, 1, {0}).Trailer().Data());
  const std::string empty = folder.Write("empty.gif", gif_test::TGIFBuilder().Header().Screen(0, 0).Trailer().Data());
  const std::string existing = folder.Write("existing.png", TBytes{1, 2, 3});
  struct TCase {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{folder.File("missing.gif"), "-o", folder.File("out.png")}, "missing.gif: No such file or directory"},
      {{broken, "-o", folder.File("out.png")}, "broken.gif: "},
      {{good, "--frame", "2", "-o", folder.File("out.png")}, "two.gif: no frame 2 (the file has 2 frames)"},
      {{good, "--composed", "2", "-o", folder.File("out.png")}, "two.gif: no frame 2 (the file has 2 frames)"},
      {{disposals_gif, "--composed", "4", "-o", folder.File("out.png")},
       "disposals.gif: frame 4 has no image, so the animation does not show it"},
      {{colorless, "-o", folder.File("out.png")}, "colorless.gif: No global or local color table defined"},
      {{empty, "-o", folder.File("out.png")}, "empty.gif: the logical screen is empty"},
      {{colorless, "-o", existing}, "colorless.gif: No global or local color table defined"},
  };
  const std::vector<std::string> before = folder.Entries();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"render"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TProgramResult r = Gifsmith(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(folder.Entries(), before);
  }
  EXPECT_EQ(gif_test::ReadFileBytes(existing), (TBytes{1, 2, 3}));
}

TEST_F(Render, WrongCommandLinesExitWithTwo) {
  const std::string good = folder.Write("two.gif", two_frames());
  const std::string gif_named_png = folder.Write("gif.png", two_frames());
  const std::string out = folder.File("out.png");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{good}, "missing -o OUT.png"},
      {{"-o", out}, "missing file operand"},
      {{"--tile", good, "-o", out}, "--tile needs --frame N"},
      {{"--frame", "-1", good, "-o", out}, "invalid --frame '-1'"},
      {{"--frame", "0", "--composed", "1", good, "-o", out}, "give --frame N or --composed N, not both"},
      {{"--composed", "x", good, "-o", out}, "invalid --composed 'x'"},
      {{"--size", "0x3", good, "-o", out}, "invalid --size '0x3'"},
      {{"--size", "4by3", good, "-o", out}, "invalid --size '4by3'"},
      {{"--size", "70000x1", good, "-o", out}, "invalid --size '70000x1'"},
      {{"--background", "reddish", good, "-o", out},
       "invalid --background 'reddish' (a color as #rrggbb or a CSS color name such as teal, or transparent)"},
      {{"--background", "#12345", good, "-o", out}, "invalid --background '#12345'"},
      {{"--background", "#1234567", good, "-o", out}, "invalid --background '#1234567'"},
      {{good, "-o", folder.File("out.jpg")},
       "cannot write '" + folder.File("out.jpg") + "': render writes PNG files only (name it OUT.png)"},
      {{good, "-o", folder.File("out.GIF")}, "render writes PNG files only"},
      {{good, "-o", good}, "render writes PNG files only"},
      {{gif_named_png, "-o", gif_named_png}, "is also an input"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "render");
    const TProgramResult r = Gifsmith(args);
    EXPECT_EQ(r.exit_code, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Try 'gifsmith render --help'"), std::string::npos) << r.err;
  }
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"gif.png", "two.gif"}));
  EXPECT_EQ(gif_test::ReadFileBytes(good), two_frames());
  EXPECT_EQ(gif_test::ReadFileBytes(gif_named_png), two_frames());
}

// --- The first frame of the corpus files beside the peers ------------------------

// Pillow's first frame of each file as RGBA, after a header of width and
// height; NAME.error when it cannot read the file.
constexpr const char* kPillowFirstFrames = R"(
import struct, sys
from PIL import Image
folder = sys.argv[1]
for name, path in zip(sys.argv[2::2], sys.argv[3::2]):
    try:
        with Image.open(path) as im:
            im.seek(0)
            frame = im.convert("RGBA")
        with open(folder + "/" + name + ".pillow", "wb") as out:
            out.write(struct.pack("<II", frame.width, frame.height))
            out.write(frame.tobytes())
    except Exception as error:
        open(folder + "/" + name + ".error", "w").write(repr(error))
)";

std::optional<TRGBAPicture> read_pillow_frame(const std::string& Path) {
  const std::optional<TBytes> bytes = gif_test::ReadFileBytes(Path);
  if (!bytes || bytes->size() < 8) return std::nullopt;
  uint32_t size[2];
  std::memcpy(size, bytes->data(), 8);
  TRGBAPicture picture;
  picture.width = int32_t(size[0]);
  picture.height = int32_t(size[1]);
  if (bytes->size() != 8 + size_t(size[0]) * size[1] * 4) return std::nullopt;
  picture.pixels.assign(bytes->begin() + 8, bytes->end());
  return picture;
}

// ImageMagick's first frame composed on its logical screen, as it writes
// it (a picture without transparency comes out opaque, in gray or color);
// none when it cannot read the file.
std::optional<TRGBAPicture> image_magick_frame(const std::string& Path) {
  const TProgramResult r =
      gif_test::RunProgram(gif_test::kImageMagickConvert, {Path + "[0]", "-coalesce", "-depth", "8", "pam:-"});
  const std::string end = "ENDHDR\n";
  const size_t header_end = r.out.find(end);
  if (r.exit_code != 0 || header_end == std::string::npos) return std::nullopt;
  const std::string header = r.out.substr(0, header_end);
  const auto field = [&](const std::string& Name) {
    const size_t at = header.find("\n" + Name + " ");
    return at == std::string::npos ? -1 : std::stoi(header.substr(at + Name.size() + 2));
  };
  TRGBAPicture picture;
  picture.width = field("WIDTH");
  picture.height = field("HEIGHT");
  const int depth = field("DEPTH");  // gray, gray and alpha, color, color and alpha
  const int maximum = field("MAXVAL");
  if (depth < 1 || depth > 4 || maximum < 1 || maximum > 255 || picture.width <= 0 || picture.height <= 0)
    return std::nullopt;
  const size_t start = header_end + end.size();
  const size_t count = size_t(picture.width) * size_t(picture.height);
  if (r.out.size() != start + count * size_t(depth)) return std::nullopt;
  const auto sample = [&](size_t At) { return uint8_t(uint8_t(r.out[start + At]) * 255 / maximum); };
  for (size_t i = 0; i < count; ++i) {
    const size_t at = i * size_t(depth);
    const uint8_t red = sample(at);
    const bool gray = depth <= 2;
    const uint8_t green = gray ? red : sample(at + 1);
    const uint8_t blue = gray ? red : sample(at + 2);
    const uint8_t alpha = depth == 2 || depth == 4 ? sample(at + size_t(depth) - 1) : 255;
    picture.pixels.insert(picture.pixels.end(), {red, green, blue, alpha});
  }
  return picture;
}

// Where our first frame differs from a peer's, for a reason that follows
// from our rules.
enum TDifference {
  // The peer paints the screen around an opaque first frame in a color of
  // its own (Pillow: color index 0; ImageMagick: the background color);
  // nothing covers those pixels here, so they stay transparent.
  dfUncoveredScreen,
  // A pixel whose index has no entry in the color table is black here.
  dfIndexBeyondColorTable,
  dfCount
};
constexpr const char* kDifferenceNames[dfCount] = {"uncovered screen", "index beyond the color table"};

// A corpus file, what our library loaded and what the tool rendered.
struct TRendered {
  std::string path;  // relative to the corpus
  std::unique_ptr<gif::TGIFImage> image;
  TRGBAPicture picture;
};

// Larger files add time, not cases.
constexpr int64_t kPixelBudget = int64_t(1) << 18;

// Every corpus file with a frame that the tool renders, each content once
// (some suites share files).
std::vector<TRendered> render_corpus(const TTempFolder& Folder) {
  std::vector<TRendered> rendered;
  std::set<size_t> seen;  // hashes of the contents
  for (const std::string& path : gif_test::CorpusGifFiles()) {
    const std::string full = *gif_test::CorpusFile(path);
    const std::optional<TBytes> bytes = gif_test::ReadFileBytes(full);
    if (!bytes || int64_t(bytes->size()) > kPixelBudget / 4 ||
        !seen.insert(std::hash<std::string_view>{}(
                         std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())))
             .second)
      continue;
    gif_test::TLoadOutcome loaded = gif_test::LoadGif(*bytes);
    if (loaded.error || loaded.image->GetEmpty() ||
        int64_t(loaded.image->GetWidth()) * loaded.image->GetHeight() > kPixelBudget ||
        loaded.image->GetTotalPixels() > kPixelBudget)
      continue;
    const std::string out = Folder.File(std::to_string(rendered.size()) + ".png");
    if (Gifsmith({"render", full, "-o", out}).exit_code != 0) continue;
    std::optional<TRGBAPicture> picture = gif_test::ReadPNGFile(out);
    if (!picture) {
      ADD_FAILURE() << path << ": the tool wrote no readable PNG";
      continue;
    }
    rendered.push_back({path, std::move(loaded.image), std::move(*picture)});
  }
  return rendered;
}

// Compares our picture with a peer's where both have pixels (the peer's
// screen may be smaller: ours grows to hold every frame), explaining each
// difference by one of our rules and counting it; a difference no rule
// explains fails.
void compare(const TRendered& File, const TRGBAPicture& Peer, const char* PeerName, int (&Counts)[dfCount]) {
  SCOPED_TRACE(std::string(PeerName) + ": " + File.path);
  const TRGBAPicture& ours = File.picture;
  ASSERT_LE(Peer.width, ours.width);
  ASSERT_LE(Peer.height, ours.height);
  gif::TGIFFrame* frame = File.image->GetImages()->GetFrame(0);
  const bool transparent = frame->GetTransparent();
  const int32_t colors = frame->GetActiveColorMap()->GetCount();
  std::optional<uint32_t> fill;  // the peer's color around the frame
  int unexplained = 0;
  for (int32_t y = 0; y < Peer.height; ++y)
    for (int32_t x = 0; x < Peer.width; ++x) {
      const uint32_t a = PixelAt(ours, x, y);
      const uint32_t b = PixelAt(Peer, x, y);
      if (a == b || (a >> 24 == 0 && b >> 24 == 0)) continue;
      const int32_t fx = x - frame->GetLeft();
      const int32_t fy = y - frame->GetTop();
      const bool inside = !frame->GetEmpty() && fx >= 0 && fy >= 0 && fx < frame->GetWidth() && fy < frame->GetHeight();
      if (!inside) {
        if (a == kClearRGBA && b >> 24 == 255 && !transparent && fill.value_or(b) == b) {
          fill = b;
          ++Counts[dfUncoveredScreen];
          continue;
        }
      } else {
        const uint8_t index = frame->GetData()[size_t(fy) * size_t(frame->GetWidth()) + size_t(fx)];
        if (index >= colors && a == RGBA(0, 0, 0)) {
          ++Counts[dfIndexBeyondColorTable];
          continue;
        }
      }
      if (++unexplained <= 3)
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): ours " << std::hex << a << ", " << PeerName << " " << b;
    }
  EXPECT_EQ(unexplained, 0);
}

TEST(RenderPeers, TheFirstFrameAgreesWithPillowAndImageMagickButWhereOurRulesDiffer) {
  if (!gif_test::HaveCorpus()) GTEST_SKIP() << "no corpus at " << gif_test::CorpusDir();
  const bool pillow = gif_test::HavePillow();
  const bool magick = gif_test::HaveImageMagick();
  if (!pillow && !magick) GTEST_SKIP() << "neither Pillow (python3-pil) nor ImageMagick is installed";
  TTempFolder folder;
  const std::vector<TRendered> files = render_corpus(folder);
  ASSERT_GT(files.size(), 150u);

  if (pillow) {
    std::vector<std::string> args = {"-c", kPillowFirstFrames, folder.Path().string()};
    for (size_t i = 0; i < files.size(); ++i) {
      args.push_back(std::to_string(i));
      args.push_back(*gif_test::CorpusFile(files[i].path));
    }
    const TProgramResult run = gif_test::RunProgram(gif_test::kPillowPython, args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    int counts[dfCount] = {};
    int compared = 0;
    for (size_t i = 0; i < files.size(); ++i) {
      const std::optional<TRGBAPicture> peer = read_pillow_frame(folder.File(std::to_string(i) + ".pillow"));
      if (!peer) continue;
      ++compared;
      compare(files[i], *peer, "Pillow", counts);
    }
    EXPECT_GT(compared, 150);
    std::printf("Pillow: %d files\n", compared);
    for (int d = 0; d < dfCount; ++d) std::printf("Pillow: %s: %d pixels\n", kDifferenceNames[d], counts[d]);
  }
  if (magick) {
    int counts[dfCount] = {};
    int compared = 0;
    for (const TRendered& file : files) {
      const std::optional<TRGBAPicture> peer = image_magick_frame(*gif_test::CorpusFile(file.path));
      if (!peer) continue;
      ++compared;
      compare(file, *peer, "ImageMagick", counts);
    }
    EXPECT_GT(compared, 150);
    std::printf("ImageMagick: %d files\n", compared);
    for (int d = 0; d < dfCount; ++d) std::printf("ImageMagick: %s: %d pixels\n", kDifferenceNames[d], counts[d]);
  }
}

}  // namespace
