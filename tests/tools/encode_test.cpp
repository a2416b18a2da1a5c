// gifsmith encode, run as a program: GIFs from PNG, JPEG and BMP files that
// our library and the peer decoders read back with the source's colors,
// within what each reduction allows; transparency; animation settings; one
// global palette for all frames; errors that leave no file behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/extension.h"
#include "gif/format/graphic_control_extension.h"
#include "platform/bitmap.h"
#include "support/corpus.h"
#include "support/crc32.h"
#include "support/gif_builder.h"
#include "support/process.h"
#include "support/temp_folder.h"

#ifdef GIFSMITH_HAVE_GIFLIB
#include <gif_lib.h>
#endif

#ifndef GIFSMITH_TOOL_PATH
#error "the tests of the tool need GIFSMITH_TOOL_PATH"
#endif

namespace {

using gif_test::TProgramResult;
using gif_test::TTempFolder;
using TBytes = std::vector<uint8_t>;

TProgramResult gifsmith(const std::vector<std::string>& Args) { return gif_test::RunProgram(GIFSMITH_TOOL_PATH, Args); }

// --- Writing PNG files: zlib streams of stored blocks, which every decoder
// reads, so the tests need no compressor.

void put_b_e32(TBytes& Out, uint32_t Value) {
  for (int shift = 24; shift >= 0; shift -= 8) Out.push_back(uint8_t(Value >> shift));
}

void chunk(TBytes& Png, const char* Type, const TBytes& Data) {
  put_b_e32(Png, uint32_t(Data.size()));
  TBytes body(Type, Type + 4);
  body.insert(body.end(), Data.begin(), Data.end());
  Png.insert(Png.end(), body.begin(), body.end());
  put_b_e32(Png, gif_test::Crc32(body));
}

// An 8-bit RGB (Channels 3) or RGBA (Channels 4) PNG.
TBytes png_file(int Width, int Height, int Channels, const TBytes& Pixels) {
  TBytes raw;
  const size_t row = size_t(Width) * size_t(Channels);
  for (int y = 0; y < Height; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), Pixels.begin() + std::ptrdiff_t(y * row), Pixels.begin() + std::ptrdiff_t((y + 1) * row));
  }
  TBytes zlib = {0x78, 0x01};
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    zlib.push_back(at + n >= raw.size() ? 1 : 0);
    zlib.insert(zlib.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
    zlib.insert(zlib.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
  }
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put_b_e32(zlib, (b << 16) | a);
  TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  TBytes header;
  put_b_e32(header, uint32_t(Width));
  put_b_e32(header, uint32_t(Height));
  header.insert(header.end(), {8, uint8_t(Channels == 4 ? 6 : 2), 0, 0, 0});
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlib);
  chunk(png, "IEND", {});
  return png;
}

// A smooth picture with gradients, waves and a bright disk, as a photo has.
TBytes photo_pixels(int Width, int Height) {
  TBytes pixels;
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const double disk = std::hypot(x - Width * 0.7, y - Height * 0.35) < Height * 0.2 ? 60 : 0;
      pixels.push_back(uint8_t(std::min(255.0, 30 + 180.0 * x / Width + disk)));
      pixels.push_back(uint8_t(std::min(255.0, 40 + 150.0 * y / Height + disk)));
      pixels.push_back(uint8_t(std::min(255.0, 128 + 90 * std::sin(x / 9.0) * std::cos(y / 7.0) + disk / 2)));
    }
  }
  return pixels;
}

// A flat interface: a light background, panels and buttons of one color
// each, and a title bar shaded across and down, which gives the picture
// more than 256 colors while most pixels equal their neighbour.
TBytes interface_pixels(int Width, int Height) {
  TBytes pixels;
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      uint8_t r = 236, g = 238, b = 242;
      if (y < 12) {
        r = uint8_t(40 + 2 * x);
        g = uint8_t(60 + 9 * y);
        b = 200;
      } else if (x >= 8 && x < 56 && y >= 20 && y < 70) {
        r = 255, g = 255, b = 255;
      } else if (x >= 64 && x < 112 && y >= 56 && y < 70) {
        r = 30, g = 110, b = 220;
      }
      pixels.insert(pixels.end(), {r, g, b});
    }
  }
  return pixels;
}

// --- Reading the result.

struct TDecoded {
  int width = 0, height = 0;
  TBytes rgb;                  // the first frame's colors, 3 bytes a pixel
  std::vector<uint8_t> index;  // the first frame's color indices
  std::vector<uint32_t> colors;
};

// Our library's view of frame Frame.
TDecoded decode(gif::TGIFImage& Image, int Frame = 0) {
  gif::TGIFFrame* frame = Image.GetImages()->GetFrame(Frame);
  TDecoded result;
  result.width = frame->GetWidth();
  result.height = frame->GetHeight();
  gif::TGIFColorMap* map = frame->GetActiveColorMap();
  for (int32_t i = 0; i < map->GetCount(); ++i) result.colors.push_back(map->GetColor(i));
  result.index.assign(frame->GetData(), frame->GetData() + frame->GetDataSize());
  for (uint8_t i : result.index) {
    const uint32_t c = result.colors.at(i);
    result.rgb.insert(result.rgb.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
  }
  return result;
}

void load(gif::TGIFImage& Image, const std::string& File) {
  host::TFileStream stream(File, host::fmOpenRead);
  Image.LoadFromStream(stream);
}

// Mean absolute difference per channel, of the pixels and of their 3 x 3
// box averages (what the eye sees of a dithered picture).
struct TError {
  double pixel = 0, smoothed = 0;
};
TError difference(const TBytes& A, const TBytes& B, int Width, int Height) {
  TError e;
  for (size_t i = 0; i < A.size(); ++i) e.pixel += std::abs(int(A[i]) - int(B[i]));
  e.pixel /= double(A.size());
  int n = 0;
  for (int y = 1; y + 1 < Height; ++y)
    for (int x = 1; x + 1 < Width; ++x)
      for (int c = 0; c < 3; ++c) {
        int sa = 0, sb = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const size_t at = (size_t(y + dy) * size_t(Width) + size_t(x + dx)) * 3 + size_t(c);
            sa += A[at];
            sb += B[at];
          }
        e.smoothed += std::abs(sa - sb) / 9.0;
        ++n;
      }
  e.smoothed /= n;
  return e;
}

constexpr const char* kPython = gif_test::kPillowPython;
constexpr const char* kConvert = gif_test::kImageMagickConvert;
constexpr const char* kIdentify = gif_test::kImageMagickIdentify;

using gif_test::HaveImageMagick;
using gif_test::HavePillow;

class Encode : public ::testing::Test {
 protected:
  void SetUp() override {
    const TProgramResult help = gifsmith({"encode", "--help"});
    if (help.exit_code != 0) GTEST_SKIP() << "this gifsmith has no encode subcommand";
  }

  // Runs encode and expects success.
  void Run(std::vector<std::string> Args) {
    Args.insert(Args.begin(), "encode");
    const TProgramResult r = gifsmith(Args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }

  // Its destructor removes the files once the test is over, whether it passed or not.
  TTempFolder folder;
};

TEST_F(Encode, PhotoWithEachReductionKeepsItsColorsWithinTheReductionsError) {
  const int w = 96, h = 64;
  const TBytes source = photo_pixels(w, h);
  const std::string in = folder.Write("photo.png", png_file(w, h, 3, source));
  struct TCase {
    std::vector<std::string> options;
    size_t max_colors;
    double max_pixel_error, max_smoothed_error;
  } cases[] = {
      {{"--quality", "normal"}, 256, 8, 3},
      {{"--quality", "normal", "--bits", "4"}, 16, 28, 15},
      {{"--quality", "normal", "--dither", "nearest"}, 256, 7, 4},
      {{"--quality", "normal", "--dither", "stucki"}, 256, 7, 3.5},
      {{"--quality", "normal", "--dither", "steve-arche"}, 256, 7, 3.5},
      // The refined palette, the default, does better than the octree's
      // above.
      {{}, 256, 5.3, 2},
      {{"--quality", "best", "--dither", "floyd-steinberg"}, 256, 5.3, 2},
      {{"--dither", "nearest"}, 256, 4.5, 2.6},
      {{"--dither", "floyd-steinberg", "--bits", "4"}, 16, 18, 9},
      {{"--reduction", "quantize-windows"}, 256, 8, 3},
      {{"--reduction", "netscape"}, 216, 20, 8},
      {{"--reduction", "windows256"}, 256, 20, 5},
      {{"--reduction", "windows20"}, 20, 50, 23},
      {{"--reduction", "grayscale"}, 256, 45, 45},
      {{"--reduction", "windows-gray", "--dither", "burkes"}, 4, 55, 45},
      {{"--reduction", "monochrome", "--dither", "sierra"}, 2, 140, 100},
  };
  for (const TCase& c : cases) {
    std::string name;
    for (const std::string& o : c.options) name += o + " ";
    SCOPED_TRACE(name);
    const std::string out = folder.File("photo.gif");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", out, in});
    Run(args);
    gif::TGIFImage image;
    load(image, out);
    ASSERT_EQ(image.GetImages()->GetCount(), 1);
    EXPECT_EQ(image.GetWidth(), w);
    EXPECT_EQ(image.GetHeight(), h);
    const TDecoded d = decode(image);
    EXPECT_LE(std::set<uint8_t>(d.index.begin(), d.index.end()).size(), c.max_colors);
    const TError e = difference(d.rgb, source, w, h);
    EXPECT_LE(e.pixel, c.max_pixel_error);
    EXPECT_LE(e.smoothed, c.max_smoothed_error);
  }
}

// --quality normal is the octree with Floyd-Steinberg dithering unless
// --dither says otherwise, and the other reductions dither the same way:
// these are their files from before the default became best, byte for byte.
TEST_F(Encode, NormalQualityAndOtherReductionsKeepTheirFiles) {
  const std::string photo = folder.Write("photo.png", png_file(96, 64, 3, photo_pixels(96, 64)));
  const std::string flat = folder.Write("flat.png", png_file(120, 80, 3, interface_pixels(120, 80)));
  struct TCase {
    std::vector<std::string> args;
    uint32_t crc;
  } cases[] = {
      {{"--quality", "normal", photo}, 446277727},
      {{"--quality", "normal", "--bits", "4", photo}, 2804840561},
      {{"--quality", "normal", flat}, 2084274722},
      {{"--quality", "normal", "--global-palette", photo, flat}, 1295033132},
      {{"--reduction", "quantize-windows", photo}, 3167026006},
      {{"--reduction", "netscape", photo}, 3384872700},
  };
  for (TCase& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    SCOPED_TRACE(name);
    const std::string out = folder.File("out.gif");
    c.args.insert(c.args.begin(), {"-o", out});
    Run(c.args);
    EXPECT_EQ(gif_test::Crc32(*gif_test::ReadFileBytes(out)), c.crc);
  }
}

// The default is --quality best with --dither auto. A picture of at most
// 256 colors keeps them exactly, whatever the dithering, even where the
// refined palette's histogram would merge them (grays one apart); a flat
// picture is not dithered, a photo is; an explicit --dither wins.
TEST_F(Encode, DefaultKeepsFewColorsAndDithersOnlyPhotos) {
  const int w = 100, h = 60;
  TBytes grays;
  for (int i = 0; i < w * h; ++i) grays.insert(grays.end(), 3, uint8_t(i * 7 % 200));
  const std::string few = folder.Write("grays.png", png_file(w, h, 3, grays));
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--dither", "floyd-steinberg"}, {"--global-palette"}}) {
    SCOPED_TRACE(options.empty() ? "" : options[0]);
    const std::string out = folder.File("grays.gif");
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-o", out, few});
    Run(args);
    gif::TGIFImage image;
    load(image, out);
    EXPECT_EQ(decode(image).rgb, grays);
  }

  const std::string photo = folder.Write("photo.png", png_file(96, 64, 3, photo_pixels(96, 64)));
  const std::string flat = folder.Write("flat.png", png_file(120, 80, 3, interface_pixels(120, 80)));
  const auto encode = [&](std::vector<std::string> Args) {
    const std::string out = folder.File("out.gif");
    Args.insert(Args.begin(), {"-o", out});
    Run(Args);
    return *gif_test::ReadFileBytes(out);
  };
  struct TCase {
    std::vector<std::string> args, same, other;
  } cases[] = {
      {{flat}, {"--quality", "best", "--dither", "nearest", flat}, {"--dither", "floyd-steinberg", flat}},
      {{"--dither", "auto", flat}, {"--dither", "nearest", flat}, {"--dither", "sierra", flat}},
      {{photo}, {"--quality", "best", "--dither", "steve-arche", photo}, {"--dither", "nearest", photo}},
      // auto with the octree's palette makes the same choice.
      {{"--quality", "normal", "--dither", "auto", flat},
       {"--quality", "normal", "--dither", "nearest", flat},
       {"--quality", "normal", flat}},
  };
  for (const TCase& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    SCOPED_TRACE(name);
    const TBytes file = encode(c.args);
    EXPECT_EQ(file, encode(c.same));
    EXPECT_NE(file, encode(c.other));
  }
}

TEST_F(Encode, ReducedColorsAreThoseOfTheReduction) {
  const int w = 40, h = 30;
  const std::string in = folder.Write("photo.png", png_file(w, h, 3, photo_pixels(w, h)));
  const std::string out = folder.File("out.gif");
  struct TCase {
    const char* reduction;
    bool (*allowed)(uint32_t);
  } cases[] = {
      {"netscape",
       [](uint32_t Color) {
         return (Color & 0xFF) % 51 == 0 && (Color >> 8 & 0xFF) % 51 == 0 && (Color >> 16) % 51 == 0;
       }},
      {"grayscale",
       [](uint32_t Color) { return (Color & 0xFF) == (Color >> 8 & 0xFF) && (Color & 0xFF) == (Color >> 16); }},
      {"monochrome", [](uint32_t Color) { return Color == 0 || Color == 0xFFFFFF; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.reduction);
    Run({"--reduction", c.reduction, "-o", out, in});
    gif::TGIFImage image;
    load(image, out);
    const TDecoded d = decode(image);
    for (uint8_t i : std::set<uint8_t>(d.index.begin(), d.index.end()))
      EXPECT_TRUE(c.allowed(d.colors[i])) << std::hex << d.colors[i];
  }
}

TEST_F(Encode, PeerDecodersSeeWhatWeSee) {
  const int w = 50, h = 40;
  const std::string in = folder.Write("photo.png", png_file(w, h, 3, photo_pixels(w, h)));
  const std::string out = folder.File("photo.gif");
  Run({"-o", out, in});
  gif::TGIFImage image;
  load(image, out);
  const TDecoded ours = decode(image);

  int peers = 0;
#ifdef GIFSMITH_HAVE_GIFLIB
  {
    int error = 0;
    GifFileType* file = DGifOpenFileName(out.c_str(), &error);
    ASSERT_NE(file, nullptr) << "giflib error " << error;
    ASSERT_EQ(DGifSlurp(file), GIF_OK) << "giflib error " << file->Error;
    ASSERT_EQ(file->ImageCount, 1);
    const SavedImage& frame = file->SavedImages[0];
    const ColorMapObject* map = frame.ImageDesc.ColorMap != nullptr ? frame.ImageDesc.ColorMap : file->SColorMap;
    ASSERT_NE(map, nullptr);
    TBytes rgb;
    for (int i = 0; i < w * h; ++i) {
      const GifColorType& c = map->Colors[frame.RasterBits[i]];
      rgb.insert(rgb.end(), {c.Red, c.Green, c.Blue});
    }
    EXPECT_EQ(rgb, ours.rgb) << "giflib";
    DGifCloseFile(file, &error);
    ++peers;
  }
#endif
  if (HavePillow()) {
    const TProgramResult r =
        gif_test::RunProgram(kPython, {"-c",
                                       "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                                       "sys.stdout.buffer.write(im.convert('RGB').tobytes())",
                                       out});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(TBytes(r.out.begin(), r.out.end()), ours.rgb) << "Pillow";
    ++peers;
  }
  if (HaveImageMagick()) {
    const TProgramResult id = gif_test::RunProgram(kIdentify, {"-format", "%m %w %h\n", out});
    ASSERT_EQ(id.exit_code, 0) << id.err;
    EXPECT_EQ(id.out, "GIF 50 40\n");
    const TProgramResult r = gif_test::RunProgram(kConvert, {out + "[0]", "-depth", "8", "rgb:-"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(TBytes(r.out.begin(), r.out.end()), ours.rgb) << "ImageMagick";
    ++peers;
  }
  if (peers == 0) GTEST_SKIP() << "no peer decoder (giflib, Pillow, ImageMagick) is installed";
}

TEST_F(Encode, NoReductionKeepsExactlyTheColorsInOrderOfFirstAppearance) {
  const TBytes green = {0, 200, 0}, red = {200, 0, 0}, blue = {0, 0, 200};
  TBytes pixels;
  for (const TBytes* p : {&green, &green, &red, &green, &blue, &red}) pixels.insert(pixels.end(), p->begin(), p->end());
  const std::string in = folder.Write("three.png", png_file(3, 2, 3, pixels));
  const std::string out = folder.File("three.gif");
  Run({"--reduction", "none", "-o", out, in});
  gif::TGIFImage image;
  load(image, out);
  TDecoded d = decode(image);
  // The file's table is padded to four entries.
  ASSERT_EQ(d.colors.size(), 4u);
  d.colors.resize(3);
  EXPECT_EQ(d.colors, (std::vector<uint32_t>{host::RGB(0, 200, 0), host::RGB(200, 0, 0), host::RGB(0, 0, 200)}));
  EXPECT_EQ(d.index, (std::vector<uint8_t>{0, 0, 1, 0, 2, 1}));
  EXPECT_FALSE(image.GetImages()->GetFrame(0)->GetTransparent());
}

TEST_F(Encode, AlphaBelow128AndTheTransparentColorBecomeTransparent) {
  // Alpha 127 is transparent, 128 opaque; the transparent pixels' own
  // colors (all different) do not count as colors of the picture.
  TBytes rgba;
  for (int i = 0; i < 8; ++i) {
    const bool clear = i == 1 || i == 6;
    rgba.insert(rgba.end(), {uint8_t(clear ? 10 * i : 200), uint8_t(i == 3 ? 255 : 0), 0, uint8_t(clear ? 127 : 128)});
  }
  const std::string alpha = folder.Write("alpha.png", png_file(4, 2, 4, rgba));
  TBytes rgb = photo_pixels(4, 2);
  rgb[3 * 5 + 0] = 0x12;
  rgb[3 * 5 + 1] = 0x34;
  rgb[3 * 5 + 2] = 0x56;
  const std::string keyed = folder.Write("keyed.png", png_file(4, 2, 3, rgb));
  struct TCase {
    const char* name;
    std::vector<std::string> options;
    std::string in;
    std::set<int> clear;
  } cases[] = {
      {"alpha, exact colors", {"--reduction", "none"}, alpha, {1, 6}},
      {"alpha, quantized", {}, alpha, {1, 6}},
      {"transparent color", {"--transparent", "#123456"}, keyed, {5}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder.File("t.gif");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", out, c.in});
    Run(args);
    gif::TGIFImage image;
    load(image, out);
    gif::TGIFFrame* frame = image.GetImages()->GetFrame(0);
    ASSERT_TRUE(frame->GetTransparent());
    const uint8_t index = frame->GetGraphicControlExtension()->GetTransparentColorIndex();
    const TDecoded d = decode(image);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.index[size_t(i)] == index, c.clear.count(i) == 1) << "pixel " << i;
    if (c.in == alpha && !c.options.empty()) {
      // Red, yellow and the transparent entry, padded to four.
      EXPECT_EQ(d.colors.size(), 4u);
      EXPECT_EQ(std::set<uint8_t>(d.index.begin(), d.index.end()).size(), 3u);
    }
    if (HavePillow()) {
      const char* script = "import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).info['transparency'])";
      const TProgramResult r = gif_test::RunProgram(kPython, {"-c", script, out});
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.out, std::to_string(index) + "\n");
    }
  }
}

TEST_F(Encode, AnimationOfSeveralFilesWithDelayAndLoop) {
  TBytes small(3 * 4 * 2 * 4, 0);  // 3 x 2, one transparent pixel
  for (size_t i = 0; i < small.size(); i += 4) small[i + 3] = 255;
  small[3] = 0;
  const std::string a = folder.Write("a.png", png_file(3, 2, 4, small));
  const std::string b = folder.Write("b.png", png_file(2, 5, 3, photo_pixels(2, 5)));
  const std::string out = folder.File("anim.gif");
  // The second frame grows the logical screen, which the tool does not report.
  const TProgramResult r = gifsmith({"encode", "--delay", "25,40", "--loop", "3", "-o", out, a, b});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  gif::TGIFImage image;
  load(image, out);
  ASSERT_EQ(image.GetImages()->GetCount(), 2);
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetHeight(), 5);
  for (int i = 0; i < 2; ++i) {
    gif::TGIFFrame* frame = image.GetImages()->GetFrame(i);
    EXPECT_EQ(frame->GetLeft(), 0);
    EXPECT_EQ(frame->GetTop(), 0);
    ASSERT_NE(frame->GetGraphicControlExtension(), nullptr);
    EXPECT_EQ(frame->GetGraphicControlExtension()->GetDelay(), i == 0 ? 25 : 40);
    // One frame is transparent, so every frame is cleared after it shows.
    EXPECT_EQ(frame->GetGraphicControlExtension()->GetDisposal(), gif::dmBackground);
  }
  gif::TGIFFrame* first = image.GetImages()->GetFrame(0);
  ASSERT_GE(first->GetExtensions()->GetCount(), 2);
  auto* loop = dynamic_cast<gif::TGIFAppExtNSLoop*>(first->GetExtensions()->GetExtension(0));
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->GetLoops(), 3);
  EXPECT_EQ(image.GetImages()->GetFrame(1)->GetExtensions()->GetCount(), 1);

  // Without --delay and --loop a single frame has no extension.
  Run({"-o", out, b});
  gif::TGIFImage still;
  load(still, out);
  EXPECT_EQ(still.GetImages()->GetFrame(0)->GetExtensions()->GetCount(), 0);
}

// An opaque frame before a transparent one is cleared too; GIF inputs add
// their frames as they are; an option that does nothing warns (and --strict
// makes that exit 3); "-o -" writes to standard output.
TEST_F(Encode, MixedInputsDisposalAndOptionsThatDoNothing) {
  TBytes clear(2 * 2 * 4, 255);
  clear[3] = 0;
  const std::string opaque = folder.Write("opaque.png", png_file(2, 2, 3, photo_pixels(2, 2)));
  const std::string transparent = folder.Write("transparent.png", png_file(2, 2, 4, clear));
  const std::string gif = folder.File("two.gif");
  ASSERT_EQ(gifsmith({"encode", "--delay", "7", "-o", gif, opaque, opaque}).exit_code, 0);
  const std::string out = folder.File("mixed.gif");
  const TProgramResult r = gifsmith({"encode", "--delay", "30", "-o", out, opaque, transparent, gif});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  gif::TGIFImage image;
  load(image, out);
  ASSERT_EQ(image.GetImages()->GetCount(), 4);
  const struct {
    uint16_t delay;
    uint8_t disposal;
  } expected[] = {{30, gif::dmBackground}, {30, gif::dmBackground}, {30, gif::dmNone}, {30, gif::dmNone}};
  for (int i = 0; i < 4; ++i) {
    const auto* gce = image.GetImages()->GetFrame(i)->GetGraphicControlExtension();
    ASSERT_NE(gce, nullptr) << i;
    EXPECT_EQ(gce->GetDelay(), expected[i].delay) << i;
    EXPECT_EQ(gce->GetDisposal(), expected[i].disposal) << i;
  }

  const struct {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string warning;
  } cases[] = {
      {"bits with a fixed palette",
       {"encode", "--reduction", "netscape", "--bits", "4", "-o", out, opaque},
       0,
       "warning: has no effect with --reduction netscape"},
      {"a color no pixel has",
       {"encode", "--transparent", "#123456", "-o", out, opaque},
       0,
       "opaque.png: warning: no pixel has the --transparent color #123456"},
      {"strict", {"--strict", "encode", "--transparent", "#123456", "-o", out, opaque}, 3, "no pixel has"},
      {"a global palette for GIF inputs only",
       {"encode", "--global-palette", "-o", out, gif},
       0,
       "--global-palette: warning: has no effect without BMP, JPEG or PNG inputs"},
      {"a transparent color for GIF inputs only",
       {"encode", "--transparent", "#123456", "-o", out, gif, gif},
       0,
       "gifsmith encode: --transparent: warning: has no effect without BMP, JPEG or PNG inputs\n"},
      {"output among the inputs", {"encode", "-o", opaque, opaque}, 2, "is also an input"},
  };
  for (const auto& c : cases) {
    const TProgramResult run = gifsmith(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.warning), std::string::npos) << c.name << ": " << run.err;
  }
  const TProgramResult piped = gifsmith({"encode", "-o", "-", opaque});
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.out.rfind("GIF8", 0), 0u);
}

// A GIF input's frames on a screen that covers them, its loop extension once
// on the first frame (set by --loop, else the first GIF input's), and
// --delay for its frames too.
TEST_F(Encode, GIFInputsKeepScreenLoopAndTakeDelays) {
  // Two 2 x 2 frames at (2, 1) on a 4 x 3 screen that loops forever.
  gif_test::TGIFBuilder builder;
  builder.Header().Screen(4, 3, 0x80).ColorTable({0x000000, 0xFFFFFF}).Loop(0);
  for (int i = 0; i < 2; ++i) builder.GraphicControl(0, 10, 0).Image(2, 1, 2, 2).Pixels({0, 1, 1, uint8_t(i)});
  const std::string anim = folder.Write("anim.gif", builder.Trailer().Data());
  const std::string small = folder.Write("small.png", png_file(1, 1, 3, photo_pixels(1, 1)));
  const std::string out = folder.File("out.gif");
  struct TExpected {
    int32_t width, height;
    uint16_t loops;
    std::vector<uint16_t> delays;  // of the frames from anim.gif
  };
  const struct {
    const char* name;
    std::vector<std::string> args;
    TExpected expected;
  } cases[] = {
      {"the GIF alone", {anim}, {4, 3, 0, {10, 10}}},
      {"a smaller picture first", {small, anim}, {4, 3, 0, {10, 10}}},
      {"--loop replaces the GIF's loop count", {"--loop", "3", anim}, {4, 3, 3, {10, 10}}},
      {"--delay retimes the GIF's frames", {"--delay", "5,9", anim}, {4, 3, 0, {5, 9}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"encode", "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TProgramResult run = gifsmith(args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    gif::TGIFImage image;
    load(image, out);
    EXPECT_EQ(image.GetWidth(), c.expected.width);
    EXPECT_EQ(image.GetHeight(), c.expected.height);
    int loops = 0;
    for (const TBytes& block : gif_test::ExtensionBlocks(*gif_test::ReadFileBytes(out)))
      loops += block.size() > 14 && std::string(block.begin() + 3, block.begin() + 14) == "NETSCAPE2.0";
    EXPECT_EQ(loops, 1);
    const gif::TGIFFrame& first = *image.GetImages()->GetFrame(0);
    const auto* loop = dynamic_cast<const gif::TGIFAppExtNSLoop*>(first.GetExtensions()->GetExtension(0));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->GetLoops(), c.expected.loops);
    const int32_t count = image.GetImages()->GetCount();
    ASSERT_GE(count, 2);
    for (int32_t i = 0; i < 2; ++i)
      EXPECT_EQ(image.GetImages()->GetFrame(count - 2 + i)->GetGraphicControlExtension()->GetDelay(),
                c.expected.delays[size_t(i)]);
  }
}

// GIF inputs, also from standard input: every frame arrives with all its
// extensions, a frame of extensions only too; pixels past their color table
// fail the save, reported against the input and its frame.
TEST_F(Encode, GifInputsKeepEveryFrameAndAnswerForTheirPixels) {
  // A 2-entry table; an extension of an unregistered label (which warns), a
  // graphic control, a frame, and a comment after it that makes a frame
  // without an image.
  const TBytes commented = gif_test::TGIFBuilder()
                               .Header()
                               .Screen(2, 1, 0x80)
                               .ColorTable({0x000000, 0xFFFFFF})
                               .Extension(2, {{1, 2, 3}})
                               .GraphicControl(0x04, 20, 0)
                               .Frame(2, 1, {0, 1})
                               .Comment("the end")
                               .Trailer()
                               .Data();
  const std::string out = folder.File("out.gif");
  const TProgramResult piped = gif_test::RunProgram(GIFSMITH_TOOL_PATH, {"encode", "-o", out, "-"}, commented);
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  // Reported once, as it loads; copying the frame does not repeat it.
  EXPECT_EQ(piped.err,
            "gifsmith encode: standard input: warning: unknown extension of frame 0: unknown extension type\n");
  const std::string info = gifsmith({"info", out}).out;
  EXPECT_NE(info.find("  gce: delay 20 cs, disposal keep\n"
                      "frame 1: 0 x 0 at (0, 0), no pixels\n"
                      "  comment: \"the end\"\n"),
            std::string::npos)
      << info;

  // Frame 1 has a pixel of index 3.
  const TBytes beyond = gif_test::PixelPastTableGIF();
  const std::string bad = folder.Write("bad.gif", beyond);
  const std::string png = folder.Write("first.png", png_file(1, 1, 3, {1, 2, 3}));
  const std::string failed = folder.File("failed.gif");
  const struct {
    std::vector<std::string> inputs;
    std::string error;
  } cases[] = {
      // The output's frame 2 is frame 1 of the second input.
      {{png, bad}, bad + ": frame 1: color not in color table, so it cannot be written as " + failed},
      {{"-"}, "standard input: frame 1: color not in color table, so it cannot be written as " + failed},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"encode", "-o", failed};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    const TProgramResult r = gif_test::RunProgram(GIFSMITH_TOOL_PATH, args, beyond);
    EXPECT_EQ(r.exit_code, 1) << c.error;
    EXPECT_NE(r.err.find("warning: frame 1: pixel index beyond color table\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.error + "\n"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(failed));
  }
}

// A 3 x 1 bitmap of 8 bits a pixel with three colors, (1, 2, 3), (9, 8, 7)
// and (200, 100, 50), written as Path: indices 2, 0, 1 into its table of
// (9, 8, 7), (200, 100, 50), (1, 2, 3).
void write_indexed_bitmap(const std::string& Path) {
  host::TBitmap bitmap;
  bitmap.SetPixelFormat(host::pf8bit);
  host::LOGPALETTE lp;
  lp.palNumEntries = 3;
  lp.palPalEntry[0] = {9, 8, 7, 0};
  lp.palPalEntry[1] = {200, 100, 50, 0};
  lp.palPalEntry[2] = {1, 2, 3, 0};
  bitmap.SetPalette(host::CreatePalette(&lp));
  bitmap.SetSize(3, 1);
  auto* row = static_cast<uint8_t*>(bitmap.ScanLine(0));
  row[0] = 2;
  row[1] = 0;
  row[2] = 1;
  bitmap.SaveToFile(Path);
}

TEST_F(Encode, BitmapFiles) {
  // An 8-bit bitmap keeps its color table and indices whatever the reduction.
  const std::string indexed = folder.File("indexed.bmp");
  write_indexed_bitmap(indexed);
  const std::string out = folder.File("bmp.gif");
  Run({"--reduction", "monochrome", "--transparent", "#c86432", "-o", out, indexed});
  gif::TGIFImage image;
  load(image, out);
  const TDecoded d = decode(image);
  // The transparent color gets an entry of its own after the table's.
  EXPECT_EQ(d.index, (std::vector<uint8_t>{2, 0, 3}));
  ASSERT_EQ(d.colors.size(), 4u);
  EXPECT_EQ(d.colors[0], host::RGB(9, 8, 7));
  EXPECT_EQ(d.colors[2], host::RGB(1, 2, 3));
  EXPECT_EQ(d.colors[3], host::RGB(200, 100, 50));
  ASSERT_TRUE(image.GetImages()->GetFrame(0)->GetTransparent());
  EXPECT_EQ(image.GetImages()->GetFrame(0)->GetGraphicControlExtension()->GetTransparentColorIndex(), 3);

  // A 24-bit bitmap is reduced like a PNG.
  host::TBitmap true_color;
  true_color.SetPixelFormat(host::pf24bit);
  true_color.SetSize(2, 1);
  auto* bgr = static_cast<uint8_t*>(true_color.ScanLine(0));
  const uint8_t pixels[] = {30, 20, 10, 60, 50, 40};
  std::copy(std::begin(pixels), std::end(pixels), bgr);
  const std::string direct = folder.File("direct.bmp");
  true_color.SaveToFile(direct);
  Run({"--reduction", "none", "-o", out, direct});
  gif::TGIFImage reduced;
  load(reduced, out);
  EXPECT_EQ(decode(reduced).rgb, (TBytes{10, 20, 30, 40, 50, 60}));
}

// Frame F of an animation: PhotoPixels(Width, Height) moving 5 pixels to
// the left a frame.
TBytes moving_photo(int Width, int Height, int F) {
  const int wide = Width + 5 * F;
  const TBytes pixels = photo_pixels(wide, Height);
  TBytes frame;
  for (int y = 0; y < Height; ++y) {
    const auto row = pixels.begin() + std::ptrdiff_t((size_t(y) * size_t(wide) + size_t(5 * F)) * 3);
    frame.insert(frame.end(), row, row + std::ptrdiff_t(Width * 3));
  }
  return frame;
}

// One octree over the pictures of all frames gives the header's table and
// no frame a table of its own; the file is smaller; the frames keep their
// colors; the masked pixels of every frame share one transparent entry that
// no opaque pixel uses; a GIF input keeps its own table.
TEST_F(Encode, GlobalPaletteIsOneTableForEveryPictureFrame) {
  const int w = 40, h = 30, count = 6;
  std::vector<TBytes> sources;
  std::vector<std::string> inputs;
  for (int f = 0; f < count; ++f) {
    sources.push_back(moving_photo(w, h, f));
    inputs.push_back(folder.Write(std::to_string(f) + ".png", png_file(w, h, 3, sources.back())));
  }
  const std::string local = folder.File("local.gif");
  const std::string global = folder.File("global.gif");
  std::vector<std::string> args = {"--quality", "normal", "--delay", "10", "-o", local};
  args.insert(args.end(), inputs.begin(), inputs.end());
  Run(args);
  args[5] = global;
  args.insert(args.begin(), "--global-palette");
  Run(args);
  const auto local_size = std::filesystem::file_size(local);
  const auto global_size = std::filesystem::file_size(global);
  EXPECT_LT(global_size, local_size);
  gif::TGIFImage image;
  load(image, global);
  ASSERT_EQ(image.GetImages()->GetCount(), count);
  EXPECT_GT(image.GetColorMap()->GetCount(), 128);
  for (int f = 0; f < count; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(image.GetImages()->GetFrame(f)->GetColorMap()->GetCount(), 0);
    const TError e = difference(decode(image, f).rgb, sources[size_t(f)], w, h);
    EXPECT_LE(e.pixel, 8);
    EXPECT_LE(e.smoothed, 3);
  }

  // --quality best refines the one shared palette: still one table, and the
  // frames closer to their pictures.
  const std::string best = folder.File("best.gif");
  args[6] = best;
  args[2] = "best";
  Run(args);
  gif::TGIFImage refined;
  load(refined, best);
  ASSERT_EQ(refined.GetImages()->GetCount(), count);
  double plain_error = 0, refined_error = 0;
  for (int f = 0; f < count; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(refined.GetImages()->GetFrame(f)->GetColorMap()->GetCount(), 0);
    plain_error += difference(decode(image, f).rgb, sources[size_t(f)], w, h).pixel;
    refined_error += difference(decode(refined, f).rgb, sources[size_t(f)], w, h).pixel;
  }
  EXPECT_LT(refined_error, plain_error);

  // Pixel 0 of the second picture and pixel 5 of the third are transparent;
  // the GIF input is the still of the first picture.
  TBytes second(size_t(w * h) * 4, 255), third(size_t(w * h) * 4, 255);
  for (size_t i = 0; i < size_t(w * h); ++i)
    for (size_t c = 0; c < 3; ++c) second[i * 4 + c] = third[i * 4 + c] = sources[1][i * 3 + c];
  second[3] = 0;
  third[5 * 4 + 3] = 0;
  const std::string still = folder.File("still.gif");
  Run({"-o", still, inputs[0]});
  Run({"--global-palette", "-o", global, inputs[0], folder.Write("second.png", png_file(w, h, 4, second)),
       folder.Write("third.png", png_file(w, h, 4, third)), still});
  gif::TGIFImage mixed;
  load(mixed, global);
  ASSERT_EQ(mixed.GetImages()->GetCount(), 4);
  const gif::TGIFGraphicControlExtension* gce = mixed.GetImages()->GetFrame(1)->GetGraphicControlExtension();
  ASSERT_TRUE(gce != nullptr && gce->GetTransparent());
  const uint8_t clear = gce->GetTransparentColorIndex();
  EXPECT_LT(clear, mixed.GetColorMap()->GetCount());
  EXPECT_EQ(mixed.GetImages()->GetFrame(2)->GetGraphicControlExtension()->GetTransparentColorIndex(), clear);
  const std::set<size_t> masked[] = {{}, {0}, {5}};
  for (int f = 0; f < 3; ++f) {
    gif::TGIFFrame* frame = mixed.GetImages()->GetFrame(f);
    EXPECT_EQ(frame->GetColorMap()->GetCount(), 0) << f;
    for (size_t i = 0; i < size_t(frame->GetDataSize()); ++i)
      EXPECT_EQ(frame->GetData()[i] == clear, masked[f].count(i) == 1) << f << ", pixel " << i;
  }
  gif::TGIFImage original;
  load(original, still);
  gif::TGIFFrame* kept = mixed.GetImages()->GetFrame(3);
  EXPECT_GT(kept->GetColorMap()->GetCount(), 0);
  EXPECT_EQ(decode(mixed, 3).rgb, decode(original).rgb);
}

// With --reduction none the global table holds every color of every picture
// exactly, palette bitmaps' colors among them.
TEST_F(Encode, GlobalPaletteOfExactColors) {
  const std::string indexed = folder.File("indexed.bmp");
  write_indexed_bitmap(indexed);
  const TBytes rgb = {1, 2, 3, 40, 50, 60, 200, 100, 50, 40, 50, 60};
  const std::string png = folder.Write("four.png", png_file(2, 2, 3, rgb));
  const std::string out = folder.File("exact.gif");
  Run({"--reduction", "none", "--global-palette", "-o", out, indexed, png});
  gif::TGIFImage image;
  load(image, out);
  ASSERT_EQ(image.GetImages()->GetCount(), 2);
  // (1, 2, 3), (9, 8, 7), (200, 100, 50) and (40, 50, 60), padded to eight.
  std::set<uint32_t> colors;
  for (int32_t i = 0; i < image.GetColorMap()->GetCount(); ++i) colors.insert(image.GetColorMap()->GetColor(i));
  EXPECT_EQ(colors, (std::set<uint32_t>{host::RGB(1, 2, 3), host::RGB(9, 8, 7), host::RGB(200, 100, 50),
                                        host::RGB(40, 50, 60), host::RGB(0, 0, 0)}));
  EXPECT_EQ(image.GetImages()->GetFrame(0)->GetColorMap()->GetCount(), 0);
  EXPECT_EQ(image.GetImages()->GetFrame(1)->GetColorMap()->GetCount(), 0);
  EXPECT_EQ(decode(image, 0).rgb, (TBytes{1, 2, 3, 9, 8, 7, 200, 100, 50}));
  EXPECT_EQ(decode(image, 1).rgb, rgb);
}

// Pillow writes the JPEG files: left half red, right half blue, 16 x 8.
constexpr const char* kPillowJpegs = R"(
import sys
from PIL import Image
folder = sys.argv[1]
picture = Image.new("RGB", (16, 8), (0, 0, 255))
picture.paste((255, 0, 0), (0, 0, 8, 8))
picture.save(folder + "/color.jpg", quality=95, subsampling=0)
picture.convert("L").save(folder + "/gray.jpg", quality=95)
picture.convert("CMYK").save(folder + "/cmyk.jpg", quality=95)
picture.save(folder + "/progressive.jpg", quality=95, subsampling=0, progressive=True)
Image.effect_noise((96, 96), 60).save(folder + "/noise.jpg", quality=95)
)";

// The JPEG file Jpeg without its Adobe segment (APP14), or unchanged
// without one.
TBytes without_adobe_segment(const TBytes& Jpeg) {
  TBytes out(Jpeg.begin(), Jpeg.begin() + 2);
  size_t at = 2;
  // Segments up to the first scan: a marker and a length that counts itself.
  while (at + 4 <= Jpeg.size() && Jpeg[at] == 0xFF && Jpeg[at + 1] != 0xDA) {
    const size_t end = at + 2 + (size_t(Jpeg[at + 2]) << 8 | Jpeg[at + 3]);
    if (Jpeg[at + 1] != 0xEE)
      out.insert(out.end(), Jpeg.begin() + std::ptrdiff_t(at), Jpeg.begin() + std::ptrdiff_t(end));
    at = end;
  }
  out.insert(out.end(), Jpeg.begin() + std::ptrdiff_t(at), Jpeg.end());
  return out;
}

TEST_F(Encode, JpegFilesInColorGrayAndCmyk) {
  if (!HavePillow()) GTEST_SKIP() << "Pillow (python3-pil) writes the JPEG files and is not installed";
  const TProgramResult made = gif_test::RunProgram(kPython, {"-c", kPillowJpegs, folder.Path().string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const TBytes cmyk = *gif_test::ReadFileBytes(folder.File("cmyk.jpg"));
  const TBytes plain = without_adobe_segment(cmyk);
  ASSERT_LT(plain.size(), cmyk.size());
  folder.Write("cmyk-plain.jpg", plain);
  const TBytes red = {255, 0, 0}, blue = {0, 0, 255}, black = {0, 0, 0};
  struct TCase {
    const char* file;
    TBytes left, right;
  } cases[] = {
      {"color.jpg", red, blue},
      {"progressive.jpg", red, blue},
      {"gray.jpg", {76, 76, 76}, {29, 29, 29}},
      // Adobe's CMYK values are inverted: 255 is no ink.
      {"cmyk.jpg", red, blue},
      // Without the Adobe segment the same values are amounts of ink, and
      // 255 of black ink is black.
      {"cmyk-plain.jpg", black, black},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string out = folder.File("jpeg.gif");
    const TProgramResult r = gifsmith({"encode", "-o", out, folder.File(c.file)});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    gif::TGIFImage image;
    load(image, out);
    const TDecoded d = decode(image);
    ASSERT_EQ(d.width, 16);
    ASSERT_EQ(d.height, 8);
    for (const auto& [x, expected] : {std::pair{2, c.left}, std::pair{13, c.right}})
      for (size_t channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(d.rgb[size_t(4 * 16 + x) * 3 + channel], expected[channel], 12) << "x " << x;
  }

  // Data cut short decodes with a warning in the decoder's words; --strict
  // then exits with 3.
  TBytes noise = *gif_test::ReadFileBytes(folder.File("noise.jpg"));
  noise.resize(noise.size() * 3 / 4);
  const std::string cut = folder.Write("cut.jpg", noise);
  const std::string out = folder.File("cut.gif");
  const TProgramResult r = gifsmith({"encode", "-o", out, cut});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "gifsmith encode: " + cut + ": warning: premature end of JPEG file\n");
  EXPECT_EQ(gifsmith({"--strict", "encode", "-o", out, cut}).exit_code, 3);
}

// A progressive 8 x 8 gray JPEG of Scans equal scans of the DC
// coefficient, each the one code "0" (a difference of 0) padded with ones.
TBytes many_scans(int Scans) {
  TBytes jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};  // start of image, quantization table 0:
  jpeg.insert(jpeg.end(), 64, 1);
  // progressive frame: 8 bits, 8 x 8, one component
  jpeg.insert(jpeg.end(), {0xFF, 0xC2, 0, 11, 8, 0, 8, 0, 8, 1, 1, 0x11, 0});
  jpeg.insert(jpeg.end(), {0xFF, 0xC4, 0, 20, 0, 1});  // DC table 0: one code of 1 bit,
  jpeg.insert(jpeg.end(), 15, 0);
  jpeg.push_back(0);  // for the difference 0
  for (int i = 0; i < Scans; ++i) jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0, 0, 0x7F});
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

TEST_F(Encode, FailuresExitWithOneAndLeaveNoFile) {
  const std::string good = folder.Write("good.png", png_file(2, 1, 3, {1, 2, 3, 4, 5, 6}));
  TBytes many;
  for (int i = 0; i < 300; ++i) many.insert(many.end(), {uint8_t(i), uint8_t(i >> 8), 7});
  const std::string colorful = folder.Write("colorful.png", png_file(300, 1, 3, many));
  TBytes cut = png_file(2, 1, 3, {1, 2, 3, 4, 5, 6});
  cut.resize(cut.size() - 20);
  const std::string truncated = folder.Write("truncated.png", cut);
  const std::string text = folder.Write("notes.png", TBytes{'h', 'e', 'l', 'l', 'o'});
  TBytes broken_bmp = {'B', 'M', 1, 2, 3};
  const std::string bmp = folder.Write("broken.bmp", broken_bmp);
  const std::string broken_jpeg = folder.Write("broken.jpg", TBytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 3, 0, 0xFF, 0xD9});
  // The markers of a 60000 x 60000 gray picture up to its first scan: the
  // size alone is refused, before anything is decoded.
  const std::string huge_jpeg =
      folder.Write("huge.jpg", TBytes{0xFF, 0xD8,  // start of image
                                                   // frame: 8 bits, 60000 x 60000, one component
                                      0xFF, 0xC0, 0, 11, 8, 0xEA, 0x60, 0xEA, 0x60, 1, 1, 0x11, 0,
                                      // scan of that component
                                      0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0});
  const std::string scans = folder.Write("scans.jpg", many_scans(501));
  // 150 colors each, 300 together.
  TBytes first_colors, second_colors;
  for (int i = 0; i < 150; ++i) {
    first_colors.insert(first_colors.end(), {uint8_t(i), 1, 2});
    second_colors.insert(second_colors.end(), {uint8_t(i), 3, 4});
  }
  const std::string first = folder.Write("first.png", png_file(150, 1, 3, first_colors));
  const std::string second = folder.Write("second.png", png_file(150, 1, 3, second_colors));
  struct TCase {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{folder.File("missing.png")}, "missing.png: No such file or directory"},
      {{good, text}, "notes.png: not a BMP, JPEG or PNG file"},
      {{truncated}, "truncated.png: unsupported or damaged PNG"},
      {{bmp}, "broken.bmp: "},
      {{broken_jpeg}, "broken.jpg: unsupported or damaged JPEG: "},
      {{huge_jpeg}, "huge.jpg: the picture (60000 x 60000) is too large for a GIF frame"},
      {{scans}, "scans.jpg: unsupported or damaged JPEG: more than 500 progressive scans"},
      {{"--reduction", "none", good, colorful}, "colorful.png: more than 256 colors"},
      {{"--reduction", "none", "--global-palette", first, second}, "more than 256 colors together"},
  };
  const std::vector<std::string> before = folder.Entries();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"encode", "-o", folder.File("out.gif")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TProgramResult r = gifsmith(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(folder.Entries(), before);
  }
}

TEST_F(Encode, WrongCommandLinesExitWithTwo) {
  const std::string good = folder.Write("good.png", png_file(1, 1, 3, {1, 2, 3}));
  const std::string out = folder.File("out.gif");
  const std::vector<std::vector<std::string>> cases = {
      {good},
      {"-o", out},
      {"--bits", "9", "-o", out, good},
      {"--bits", "x", "-o", out, good},
      {"--reduction", "octree", "-o", out, good},
      {"--dither", "random", "-o", out, good},
      {"--transparent", "red", "-o", out, good},
      {"--delay", "-1", "-o", out, good},
      {"--quality", "fast", "-o", out, good},
      {"--quality", "best", "--reduction", "netscape", "-o", out, good},
  };
  for (std::vector<std::string> args : cases) {
    args.insert(args.begin(), "encode");
    const TProgramResult r = gifsmith(args);
    EXPECT_EQ(r.exit_code, 2) << args[1];
    EXPECT_NE(r.err.find("Try 'gifsmith encode --help'"), std::string::npos) << r.err;
  }
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"good.png"}));
}

}  // namespace
