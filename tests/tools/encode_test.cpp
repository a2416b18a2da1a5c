// gifsmith encode, run as a program: GIFs from PNG and BMP files that our
// library and the peer decoders read back with the source's colors, within
// what each reduction allows; transparency; animation settings; errors that
// leave no file behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/extension.h"
#include "gif/format/graphic_control_extension.h"
#include "platform/bitmap.h"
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

TProgramResult Gifsmith(const std::vector<std::string>& Args) { return gif_test::RunProgram(GIFSMITH_TOOL_PATH, Args); }

// --- Writing PNG files: zlib streams of stored blocks, which every decoder
// reads, so the tests need no compressor.

uint32_t Crc32(const TBytes& Bytes, size_t From) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = From; i < Bytes.size(); ++i) {
    crc ^= Bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBE32(TBytes& Out, uint32_t Value) {
  for (int shift = 24; shift >= 0; shift -= 8) Out.push_back(uint8_t(Value >> shift));
}

void Chunk(TBytes& Png, const char* Type, const TBytes& Data) {
  PutBE32(Png, uint32_t(Data.size()));
  TBytes body(Type, Type + 4);
  body.insert(body.end(), Data.begin(), Data.end());
  Png.insert(Png.end(), body.begin(), body.end());
  PutBE32(Png, Crc32(body, 0));
}

// An 8-bit RGB (Channels 3) or RGBA (Channels 4) PNG.
TBytes PngFile(int Width, int Height, int Channels, const TBytes& Pixels) {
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
  PutBE32(zlib, (b << 16) | a);
  TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  TBytes header;
  PutBE32(header, uint32_t(Width));
  PutBE32(header, uint32_t(Height));
  header.insert(header.end(), {8, uint8_t(Channels == 4 ? 6 : 2), 0, 0, 0});
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", {});
  return png;
}

// A smooth picture with gradients, waves and a bright disk, as a photo has.
TBytes PhotoPixels(int Width, int Height) {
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

// --- Reading the result.

struct TDecoded {
  int Width = 0, Height = 0;
  TBytes Rgb;                  // the first frame's colors, 3 bytes a pixel
  std::vector<uint8_t> Index;  // the first frame's color indices
  std::vector<uint32_t> Colors;
};

// Our library's view of frame Frame.
TDecoded Decode(gif::TGIFImage& Image, int Frame = 0) {
  gif::TGIFFrame* frame = Image.GetImages()->GetFrame(Frame);
  TDecoded result;
  result.Width = frame->GetWidth();
  result.Height = frame->GetHeight();
  gif::TGIFColorMap* map = frame->GetActiveColorMap();
  for (int32_t i = 0; i < map->GetCount(); ++i) result.Colors.push_back(map->GetColor(i));
  result.Index.assign(frame->GetData(), frame->GetData() + frame->GetDataSize());
  for (uint8_t i : result.Index) {
    const uint32_t c = result.Colors.at(i);
    result.Rgb.insert(result.Rgb.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
  }
  return result;
}

void Load(gif::TGIFImage& Image, const std::string& File) {
  host::TFileStream stream(File, host::fmOpenRead);
  Image.LoadFromStream(stream);
}

// Mean absolute difference per channel, of the pixels and of their 3 x 3
// box averages (what the eye sees of a dithered picture).
struct TError {
  double Pixel = 0, Smoothed = 0;
};
TError Difference(const TBytes& A, const TBytes& B, int Width, int Height) {
  TError e;
  for (size_t i = 0; i < A.size(); ++i) e.Pixel += std::abs(int(A[i]) - int(B[i]));
  e.Pixel /= double(A.size());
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
        e.Smoothed += std::abs(sa - sb) / 9.0;
        ++n;
      }
  e.Smoothed /= n;
  return e;
}

constexpr const char* kPython = gif_test::PillowPython;
constexpr const char* kConvert = gif_test::ImageMagickConvert;
constexpr const char* kIdentify = gif_test::ImageMagickIdentify;

using gif_test::HaveImageMagick;
using gif_test::HavePillow;

class Encode : public ::testing::Test {
 protected:
  void SetUp() override {
    const TProgramResult help = Gifsmith({"encode", "--help"});
    if (help.ExitCode != 0) GTEST_SKIP() << "this gifsmith has no encode subcommand";
  }

  // Runs encode and expects success.
  void Run(std::vector<std::string> Args) {
    Args.insert(Args.begin(), "encode");
    const TProgramResult r = Gifsmith(Args);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
  }

  TTempFolder folder;
};

TEST_F(Encode, PhotoWithEachReductionKeepsItsColorsWithinTheReductionsError) {
  const int w = 96, h = 64;
  const TBytes source = PhotoPixels(w, h);
  const std::string in = folder.Write("photo.png", PngFile(w, h, 3, source));
  struct Case {
    std::vector<std::string> options;
    size_t max_colors;
    double max_pixel_error, max_smoothed_error;
  } cases[] = {
      {{}, 256, 8, 3},
      {{"--bits", "4"}, 16, 28, 15},
      {{"--dither", "nearest"}, 256, 7, 4},
      {{"--dither", "stucki"}, 256, 7, 3.5},
      {{"--dither", "steve-arche"}, 256, 7, 3.5},
      {{"--reduction", "quantize-windows"}, 256, 8, 3},
      {{"--reduction", "netscape"}, 216, 20, 8},
      {{"--reduction", "windows256"}, 256, 20, 5},
      {{"--reduction", "windows20"}, 20, 50, 23},
      {{"--reduction", "grayscale"}, 256, 45, 45},
      {{"--reduction", "windows-gray", "--dither", "burkes"}, 4, 55, 45},
      {{"--reduction", "monochrome", "--dither", "sierra"}, 2, 140, 100},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& o : c.options) name += o + " ";
    SCOPED_TRACE(name);
    const std::string out = folder.File("photo.gif");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", out, in});
    Run(args);
    gif::TGIFImage image;
    Load(image, out);
    ASSERT_EQ(image.GetImages()->GetCount(), 1);
    EXPECT_EQ(image.GetWidth(), w);
    EXPECT_EQ(image.GetHeight(), h);
    const TDecoded d = Decode(image);
    EXPECT_LE(std::set<uint8_t>(d.Index.begin(), d.Index.end()).size(), c.max_colors);
    const TError e = Difference(d.Rgb, source, w, h);
    EXPECT_LE(e.Pixel, c.max_pixel_error);
    EXPECT_LE(e.Smoothed, c.max_smoothed_error);
  }
}

TEST_F(Encode, ReducedColorsAreThoseOfTheReduction) {
  const int w = 40, h = 30;
  const std::string in = folder.Write("photo.png", PngFile(w, h, 3, PhotoPixels(w, h)));
  const std::string out = folder.File("out.gif");
  struct Case {
    const char* reduction;
    bool (*allowed)(uint32_t);
  } cases[] = {
      {"netscape", [](uint32_t c) { return (c & 0xFF) % 51 == 0 && (c >> 8 & 0xFF) % 51 == 0 && (c >> 16) % 51 == 0; }},
      {"grayscale", [](uint32_t c) { return (c & 0xFF) == (c >> 8 & 0xFF) && (c & 0xFF) == (c >> 16); }},
      {"monochrome", [](uint32_t c) { return c == 0 || c == 0xFFFFFF; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reduction);
    Run({"--reduction", c.reduction, "-o", out, in});
    gif::TGIFImage image;
    Load(image, out);
    const TDecoded d = Decode(image);
    for (uint8_t i : std::set<uint8_t>(d.Index.begin(), d.Index.end()))
      EXPECT_TRUE(c.allowed(d.Colors[i])) << std::hex << d.Colors[i];
  }
}

TEST_F(Encode, PeerDecodersSeeWhatWeSee) {
  const int w = 50, h = 40;
  const std::string in = folder.Write("photo.png", PngFile(w, h, 3, PhotoPixels(w, h)));
  const std::string out = folder.File("photo.gif");
  Run({"-o", out, in});
  gif::TGIFImage image;
  Load(image, out);
  const TDecoded ours = Decode(image);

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
    EXPECT_EQ(rgb, ours.Rgb) << "giflib";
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
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(TBytes(r.Out.begin(), r.Out.end()), ours.Rgb) << "Pillow";
    ++peers;
  }
  if (HaveImageMagick()) {
    const TProgramResult id = gif_test::RunProgram(kIdentify, {"-format", "%m %w %h\n", out});
    ASSERT_EQ(id.ExitCode, 0) << id.Err;
    EXPECT_EQ(id.Out, "GIF 50 40\n");
    const TProgramResult r = gif_test::RunProgram(kConvert, {out + "[0]", "-depth", "8", "rgb:-"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(TBytes(r.Out.begin(), r.Out.end()), ours.Rgb) << "ImageMagick";
    ++peers;
  }
  if (peers == 0) GTEST_SKIP() << "no peer decoder (giflib, Pillow, ImageMagick) is installed";
}

TEST_F(Encode, NoReductionKeepsExactlyTheColorsInOrderOfFirstAppearance) {
  const TBytes green = {0, 200, 0}, red = {200, 0, 0}, blue = {0, 0, 200};
  TBytes pixels;
  for (const TBytes* p : {&green, &green, &red, &green, &blue, &red}) pixels.insert(pixels.end(), p->begin(), p->end());
  const std::string in = folder.Write("three.png", PngFile(3, 2, 3, pixels));
  const std::string out = folder.File("three.gif");
  Run({"--reduction", "none", "-o", out, in});
  gif::TGIFImage image;
  Load(image, out);
  TDecoded d = Decode(image);
  // The file's table is padded to four entries.
  ASSERT_EQ(d.Colors.size(), 4u);
  d.Colors.resize(3);
  EXPECT_EQ(d.Colors, (std::vector<uint32_t>{host::RGB(0, 200, 0), host::RGB(200, 0, 0), host::RGB(0, 0, 200)}));
  EXPECT_EQ(d.Index, (std::vector<uint8_t>{0, 0, 1, 0, 2, 1}));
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
  const std::string alpha = folder.Write("alpha.png", PngFile(4, 2, 4, rgba));
  TBytes rgb = PhotoPixels(4, 2);
  rgb[3 * 5 + 0] = 0x12;
  rgb[3 * 5 + 1] = 0x34;
  rgb[3 * 5 + 2] = 0x56;
  const std::string keyed = folder.Write("keyed.png", PngFile(4, 2, 3, rgb));
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string in;
    std::set<int> clear;
  } cases[] = {
      {"alpha, exact colors", {"--reduction", "none"}, alpha, {1, 6}},
      {"alpha, quantized", {}, alpha, {1, 6}},
      {"transparent color", {"--transparent", "#123456"}, keyed, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder.File("t.gif");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", out, c.in});
    Run(args);
    gif::TGIFImage image;
    Load(image, out);
    gif::TGIFFrame* frame = image.GetImages()->GetFrame(0);
    ASSERT_TRUE(frame->GetTransparent());
    const uint8_t index = frame->GetGraphicControlExtension()->GetTransparentColorIndex();
    const TDecoded d = Decode(image);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.Index[size_t(i)] == index, c.clear.count(i) == 1) << "pixel " << i;
    if (c.in == alpha && !c.options.empty()) {
      // Red, yellow and the transparent entry, padded to four.
      EXPECT_EQ(d.Colors.size(), 4u);
      EXPECT_EQ(std::set<uint8_t>(d.Index.begin(), d.Index.end()).size(), 3u);
    }
    if (HavePillow()) {
      const char* script = "import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).info['transparency'])";
      const TProgramResult r = gif_test::RunProgram(kPython, {"-c", script, out});
      ASSERT_EQ(r.ExitCode, 0) << r.Err;
      EXPECT_EQ(r.Out, std::to_string(index) + "\n");
    }
  }
}

TEST_F(Encode, AnimationOfSeveralFilesWithDelayAndLoop) {
  TBytes small(3 * 4 * 2 * 4, 0);  // 3 x 2, one transparent pixel
  for (size_t i = 0; i < small.size(); i += 4) small[i + 3] = 255;
  small[3] = 0;
  const std::string a = folder.Write("a.png", PngFile(3, 2, 4, small));
  const std::string b = folder.Write("b.png", PngFile(2, 5, 3, PhotoPixels(2, 5)));
  const std::string out = folder.File("anim.gif");
  // The second frame grows the logical screen, which the tool does not report.
  const TProgramResult r = Gifsmith({"encode", "--delay", "25,40", "--loop", "3", "-o", out, a, b});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  gif::TGIFImage image;
  Load(image, out);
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
  Load(still, out);
  EXPECT_EQ(still.GetImages()->GetFrame(0)->GetExtensions()->GetCount(), 0);
}

// An opaque frame before a transparent one is cleared too; GIF inputs add
// their frames as they are; an option that does nothing warns (and --strict
// makes that exit 3); "-o -" writes to standard output.
TEST_F(Encode, MixedInputsDisposalAndOptionsThatDoNothing) {
  TBytes clear(2 * 2 * 4, 255);
  clear[3] = 0;
  const std::string opaque = folder.Write("opaque.png", PngFile(2, 2, 3, PhotoPixels(2, 2)));
  const std::string transparent = folder.Write("transparent.png", PngFile(2, 2, 4, clear));
  const std::string gif = folder.File("two.gif");
  ASSERT_EQ(Gifsmith({"encode", "--delay", "7", "-o", gif, opaque, opaque}).ExitCode, 0);
  const std::string out = folder.File("mixed.gif");
  const TProgramResult r = Gifsmith({"encode", "--delay", "30", "-o", out, opaque, transparent, gif});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  gif::TGIFImage image;
  Load(image, out);
  ASSERT_EQ(image.GetImages()->GetCount(), 4);
  const struct {
    uint16_t delay;
    uint8_t disposal;
  } expected[] = {{30, gif::dmBackground}, {30, gif::dmBackground}, {7, gif::dmNone}, {7, gif::dmNone}};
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
      {"output among the inputs", {"encode", "-o", opaque, opaque}, 2, "is also an input"},
  };
  for (const auto& c : cases) {
    const TProgramResult run = Gifsmith(c.args);
    EXPECT_EQ(run.ExitCode, c.exit_code) << c.name << ": " << run.Err;
    EXPECT_NE(run.Err.find(c.warning), std::string::npos) << c.name << ": " << run.Err;
  }
  const TProgramResult piped = Gifsmith({"encode", "-o", "-", opaque});
  ASSERT_EQ(piped.ExitCode, 0) << piped.Err;
  EXPECT_EQ(piped.Out.rfind("GIF8", 0), 0u);
}

TEST_F(Encode, BitmapFiles) {
  // An 8-bit bitmap keeps its color table and indices whatever the reduction.
  host::TBitmap palette_bitmap;
  palette_bitmap.SetPixelFormat(host::pf8bit);
  host::LOGPALETTE lp;
  lp.palNumEntries = 3;
  lp.palPalEntry[0] = {9, 8, 7, 0};
  lp.palPalEntry[1] = {200, 100, 50, 0};
  lp.palPalEntry[2] = {1, 2, 3, 0};
  palette_bitmap.SetPalette(host::CreatePalette(&lp));
  palette_bitmap.SetSize(3, 1);
  auto* row = static_cast<uint8_t*>(palette_bitmap.ScanLine(0));
  row[0] = 2;
  row[1] = 0;
  row[2] = 1;
  const std::string indexed = folder.File("indexed.bmp");
  palette_bitmap.SaveToFile(indexed);
  const std::string out = folder.File("bmp.gif");
  Run({"--reduction", "monochrome", "--transparent", "#c86432", "-o", out, indexed});
  gif::TGIFImage image;
  Load(image, out);
  const TDecoded d = Decode(image);
  // The transparent color gets an entry of its own after the table's.
  EXPECT_EQ(d.Index, (std::vector<uint8_t>{2, 0, 3}));
  ASSERT_EQ(d.Colors.size(), 4u);
  EXPECT_EQ(d.Colors[0], host::RGB(9, 8, 7));
  EXPECT_EQ(d.Colors[2], host::RGB(1, 2, 3));
  EXPECT_EQ(d.Colors[3], host::RGB(200, 100, 50));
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
  Load(reduced, out);
  EXPECT_EQ(Decode(reduced).Rgb, (TBytes{10, 20, 30, 40, 50, 60}));
}

TEST_F(Encode, FailuresExitWithOneAndLeaveNoFile) {
  const std::string good = folder.Write("good.png", PngFile(2, 1, 3, {1, 2, 3, 4, 5, 6}));
  TBytes many;
  for (int i = 0; i < 300; ++i) many.insert(many.end(), {uint8_t(i), uint8_t(i >> 8), 7});
  const std::string colorful = folder.Write("colorful.png", PngFile(300, 1, 3, many));
  TBytes cut = PngFile(2, 1, 3, {1, 2, 3, 4, 5, 6});
  cut.resize(cut.size() - 20);
  const std::string truncated = folder.Write("truncated.png", cut);
  const std::string text = folder.Write("notes.png", TBytes{'h', 'e', 'l', 'l', 'o'});
  TBytes broken_bmp = {'B', 'M', 1, 2, 3};
  const std::string bmp = folder.Write("broken.bmp", broken_bmp);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{folder.File("missing.png")}, "missing.png: No such file or directory"},
      {{good, text}, "notes.png: not a BMP or PNG file"},
      {{truncated}, "truncated.png: unsupported or damaged PNG"},
      {{bmp}, "broken.bmp: "},
      {{"--reduction", "none", good, colorful}, "colorful.png: more than 256 colors"},
  };
  const std::vector<std::string> before = folder.Entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"encode", "-o", folder.File("out.gif")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TProgramResult r = Gifsmith(args);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
    EXPECT_EQ(folder.Entries(), before);
  }
}

TEST_F(Encode, WrongCommandLinesExitWithTwo) {
  const std::string good = folder.Write("good.png", PngFile(1, 1, 3, {1, 2, 3}));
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
  };
  for (std::vector<std::string> args : cases) {
    args.insert(args.begin(), "encode");
    const TProgramResult r = Gifsmith(args);
    EXPECT_EQ(r.ExitCode, 2) << args[1];
    EXPECT_NE(r.Err.find("Try 'gifsmith encode --help'"), std::string::npos) << r.Err;
  }
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"good.png"}));
}

}  // namespace
