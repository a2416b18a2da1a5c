// gifsmith encode: make a GIF from BMP and PNG files, one frame each.
#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/extension.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/messages.h"
#include "gif/format/settings.h"
#include "platform/bitmap.h"
#include "tools/document_io.h"
#include "tools/png_reader.h"
#include "tools/subcommand.h"
#include "tools/warnings.h"

namespace tool {

namespace {

constexpr TOptionRule encode_options[] = {
    {"-o", true},     {"--output", true}, {"--reduction", true}, {"--dither", true},
    {"--bits", true}, {"--delay", true},  {"--loop", true},      {"--transparent", true},
};

template <class T>
struct TNamed {
  std::string_view Name;
  T Value;
};

constexpr TNamed<gif::TColorReduction> reductions[] = {
    {"none", gif::rmNone},
    {"windows20", gif::rmWindows20},
    {"windows256", gif::rmWindows256},
    {"windows-gray", gif::rmWindowsGray},
    {"monochrome", gif::rmMonochrome},
    {"grayscale", gif::rmGrayScale},
    {"netscape", gif::rmNetscape},
    {"quantize", gif::rmQuantize},
    {"quantize-windows", gif::rmQuantizeWindows},
};

constexpr TNamed<gif::TDitherMode> dither_modes[] = {
    {"nearest", gif::dmNearest}, {"floyd-steinberg", gif::dmFloydSteinberg},
    {"stucki", gif::dmStucki},   {"sierra", gif::dmSierra},
    {"jajuni", gif::dmJaJuNi},   {"steve-arche", gif::dmSteveArche},
    {"burkes", gif::dmBurkes},
};

template <class T, size_t N>
T parse_name(const TArguments& Args, std::string_view Option, const TNamed<T> (&Names)[N], T Default) {
  const auto found = Args.Options.find(Option);
  if (found == Args.Options.end()) return Default;
  for (const TNamed<T>& named : Names)
    if (named.Name == found->second) return named.Value;
  std::string choices;
  for (const TNamed<T>& named : Names) choices += (choices.empty() ? "" : ", ") + std::string(named.Name);
  throw UsageError("invalid " + std::string(Option) + " '" + found->second + "' (one of " + choices + ")");
}

struct TSettings {
  std::string Output;
  gif::TColorReduction Reduction;
  gif::TDitherMode Dither;
  int32_t Bits;
  std::vector<int32_t> Delays;  // one a frame, the last repeated; empty: none set
  std::optional<int32_t> Loop;
  std::optional<gif::TGraphicsColor> Transparent;
};

// "--delay 10" or "--delay 10,20,5": hundredths of a second, one a frame.
std::vector<int32_t> parse_delays(const TArguments& Args) {
  const auto found = Args.Options.find("--delay");
  if (found == Args.Options.end()) return {};
  std::vector<int32_t> delays;
  const std::string& text = found->second;
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc() || end != part.data() + part.size() || value < 0 || value > 65535)
      throw UsageError("invalid --delay '" + text + "' (whole numbers from 0 to 65535, separated by commas)");
    delays.push_back(value);
    if (comma == std::string::npos) return delays;
    start = comma + 1;
  }
}

// One input made ready for the document: the bitmap to import and, per
// pixel, whether it is to be transparent.
struct TInput {
  host::TBitmap Bitmap;
  std::vector<bool> Transparent;     // empty when no pixel is
  bool Reduced = false;              // the import reduces its colors
  bool Palette = false;              // a palette bitmap, whose colors the import keeps
  bool HasTransparentColor = false;  // some pixel has the --transparent color
};

// Transparent pixels take the color of their nearest opaque neighbour on
// the left (on the right at the start of a row; the row above for a row
// without opaque pixels), so that they bring no colors of their own into
// the color table and no strange errors into the dithering.
void matte(TRGBAImage& Image, const std::vector<bool>& Transparent) {
  const size_t width = size_t(Image.Width);
  const auto first_opaque = std::find(Transparent.begin(), Transparent.end(), false);
  std::array<uint8_t, 3> fallback = {0, 0, 0};
  if (first_opaque != Transparent.end()) {
    const uint8_t* p = &Image.Pixels[size_t(first_opaque - Transparent.begin()) * 4];
    fallback = {p[0], p[1], p[2]};
  }
  for (size_t y = 0; y < size_t(Image.Height); ++y) {
    uint8_t* row = &Image.Pixels[y * width * 4];
    const auto begin = Transparent.begin() + std::ptrdiff_t(y * width);
    const auto opaque = std::find(begin, begin + std::ptrdiff_t(width), false);
    std::array<uint8_t, 3> color = fallback;
    if (opaque != begin + std::ptrdiff_t(width)) {
      const uint8_t* p = row + size_t(opaque - begin) * 4;
      color = {p[0], p[1], p[2]};
    } else if (y > 0) {
      std::copy_n(row - width * 4, width * 4, row);
      continue;
    }
    for (size_t x = 0; x < width; ++x) {
      uint8_t* p = row + x * 4;
      if (begin[std::ptrdiff_t(x)])
        std::copy(color.begin(), color.end(), p);
      else
        color = {p[0], p[1], p[2]};
    }
  }
}

// The true-color path: a mask from alpha and the transparent color, the
// transparent pixels matted, and a 24-bit bitmap.
void prepare_true_color(TRGBAImage& Image, const TSettings& Settings, TInput& Input) {
  const size_t count = size_t(Image.Width) * size_t(Image.Height);
  std::vector<bool> transparent(count);
  bool any = false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = &Image.Pixels[i * 4];
    const bool keyed = Settings.Transparent && host::RGB(p[0], p[1], p[2]) == *Settings.Transparent;
    Input.HasTransparentColor = Input.HasTransparentColor || keyed;
    const bool clear = p[3] < 128 || keyed;
    transparent[i] = clear;
    any = any || clear;
  }
  if (any) {
    matte(Image, transparent);
    Input.Transparent = std::move(transparent);
  }
  Input.Bitmap.SetPixelFormat(host::pf24bit);
  Input.Bitmap.SetSize(Image.Width, Image.Height);
  for (int32_t y = 0; y < Image.Height; ++y) {
    auto* row = static_cast<uint8_t*>(Input.Bitmap.ScanLine(y));
    const uint8_t* p = &Image.Pixels[size_t(y) * size_t(Image.Width) * 4];
    for (int32_t x = 0; x < Image.Width; ++x, p += 4, row += 3) {
      row[0] = p[2];
      row[1] = p[1];
      row[2] = p[0];
    }
  }
  Input.Reduced = Settings.Reduction != gif::rmNone;
}

// The RGBA pixels of a host bitmap, opaque.
TRGBAImage rgba_of(host::TBitmap& Bitmap) {
  host::TBitmap copy;
  copy.Assign(&Bitmap);
  copy.SetPixelFormat(host::pf24bit);
  TRGBAImage image;
  image.Width = copy.GetWidth();
  image.Height = copy.GetHeight();
  image.Pixels.resize(size_t(image.Width) * size_t(image.Height) * 4);
  uint8_t* out = image.Pixels.data();
  for (int32_t y = 0; y < image.Height; ++y) {
    const auto* row = static_cast<const uint8_t*>(copy.ScanLine(y));
    for (int32_t x = 0; x < image.Width; ++x, row += 3, out += 4) {
      out[0] = row[2];
      out[1] = row[1];
      out[2] = row[0];
      out[3] = 255;
    }
  }
  return image;
}

void load_input(const std::string& FileName, const std::vector<uint8_t>& bytes, const TSettings& Settings,
                TInput& Input) {
  const auto check_size = [&](int64_t Width, int64_t Height) {
    if (Width == 0 || Height == 0) throw ToolError(FileName + ": the picture is empty");
    if (Width > 65535 || Height > 65535 || Width * Height > gif::GIFMaximumImagePixels)
      throw ToolError(FileName + ": the picture (" + std::to_string(Width) + " x " + std::to_string(Height) +
                      ") is too large for a GIF frame");
  };
  if (IsPNG(bytes)) {
    TRGBAImage image = ReadPNG(FileName, bytes, 65535, gif::GIFMaximumImagePixels);
    check_size(image.Width, image.Height);
    prepare_true_color(image, Settings, Input);
    return;
  }
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') throw ToolError(FileName + ": not a BMP or PNG file");
  try {
    host::TMemoryStream stream(bytes);
    Input.Bitmap.LoadFromStream(stream);
  } catch (const host::Exception& e) {
    throw ToolError(FileName + ": " + e.Message);
  }
  check_size(Input.Bitmap.GetWidth(), Input.Bitmap.GetHeight());
  const host::TPixelFormat format = Input.Bitmap.GetPixelFormat();
  if (format == host::pf1bit || format == host::pf4bit || format == host::pf8bit) {
    // Palette bitmaps keep their own colors; only the transparent color
    // needs their pixels as colors.
    Input.Palette = true;
    if (!Settings.Transparent) return;
    const TRGBAImage image = rgba_of(Input.Bitmap);
    std::vector<bool> transparent(size_t(image.Width) * size_t(image.Height));
    bool any = false;
    for (size_t i = 0; i < transparent.size(); ++i) {
      const uint8_t* p = &image.Pixels[i * 4];
      transparent[i] = host::RGB(p[0], p[1], p[2]) == *Settings.Transparent;
      any = any || transparent[i];
    }
    Input.HasTransparentColor = any;
    if (any) Input.Transparent = std::move(transparent);
    return;
  }
  TRGBAImage image = rgba_of(Input.Bitmap);
  Input.Bitmap.Assign(nullptr);
  prepare_true_color(image, Settings, Input);
}

// Gives the masked pixels a transparent index of their own: a new entry
// when the color table has room, else an entry no opaque pixel uses, else
// (only for reduced colors, which are approximate anyway) the least used
// entry, whose pixels move to the nearest other entry.
void apply_transparency(const std::string& FileName, gif::TGIFFrame& Frame, const TInput& Input,
                        gif::TGraphicsColor Color) {
  gif::TGIFColorMap* map = Frame.GetColorMap();
  uint8_t* pixels = Frame.GetData();
  const size_t count = size_t(Frame.GetDataSize());
  std::array<int64_t, 256> uses{};
  for (size_t i = 0; i < count; ++i)
    if (!Input.Transparent[i]) ++uses[pixels[i]];
  int32_t index = -1;
  if (map->GetCount() < 256) {
    index = map->Add(Color);
  } else {
    const auto unused = std::find(uses.begin(), uses.end(), 0);
    if (unused != uses.end()) {
      index = int32_t(unused - uses.begin());
    } else if (!Input.Reduced) {
      throw ToolError(FileName + ": 256 colors in use leave no room for a transparent one" +
                      (Input.Palette ? "" : "; choose a --reduction other than none"));
    } else {
      index = int32_t(std::min_element(uses.begin(), uses.end()) - uses.begin());
      const gif::TGIFColor gone = map->Entry(index);
      int32_t nearest = -1;
      int64_t best = INT64_MAX;
      for (int32_t i = 0; i < 256; ++i) {
        if (i == index) continue;
        const gif::TGIFColor& c = map->Entry(i);
        const int64_t dr = c.Red - gone.Red, dg = c.Green - gone.Green, db = c.Blue - gone.Blue;
        const int64_t distance = dr * dr + dg * dg + db * db;
        if (distance < best) {
          best = distance;
          nearest = i;
        }
      }
      for (size_t i = 0; i < count; ++i)
        if (pixels[i] == index) pixels[i] = uint8_t(nearest);
    }
    map->SetColor(index, Color);
  }
  for (size_t i = 0; i < count; ++i)
    if (Input.Transparent[i]) pixels[i] = uint8_t(index);
  gif::TGIFGraphicControlExtension* gce = Frame.GetGraphicControlExtension();
  if (gce == nullptr) gce = new gif::TGIFGraphicControlExtension(&Frame);  // joins the frame's extensions
  gce->SetTransparentColorIndex(uint8_t(index));
  gce->SetTransparent(true);
}

gif::TGIFFrame& add_frame(gif::TGIFImage& Image, const std::string& FileName, TInput& Input,
                          const TSettings& Settings) {
  gif::TGIFFrame* frame = nullptr;
  try {
    frame = Image.Add(&Input.Bitmap);
  } catch (const gif::GIFException& e) {
    if (Settings.Reduction == gif::rmNone && e.GetMessageId() == gif::sTooManyColors)
      throw ToolError(FileName + ": more than 256 colors; choose a --reduction other than none");
    throw ToolError(FileName + ": " + e.Message);
  } catch (const host::Exception& e) {
    throw ToolError(FileName + ": " + e.Message);
  }
  // A reduced picture comes with the reduction's whole color table: keep
  // only the colors its pixels use.
  if (Input.Reduced) frame->GetColorMap()->Optimize();
  if (!Input.Transparent.empty())
    apply_transparency(FileName, *frame, Input, Settings.Transparent.value_or(gif::GIFDefaultTransparentColor));
  return *frame;
}

bool is_gif(const std::vector<uint8_t>& Bytes) {
  return Bytes.size() >= 3 && Bytes[0] == 'G' && Bytes[1] == 'I' && Bytes[2] == 'F';
}

int run_encode(const std::vector<std::string>& Args, std::ostream&, std::ostream& Err) {
  const TArguments args = ParseArguments(Args, encode_options, OperandsOf(Args, encode_options));
  if (args.Operands.empty()) throw UsageError("missing input file");
  TSettings settings;
  if (args.Has("-o")) settings.Output = args.Options.at("-o");
  if (args.Has("--output")) settings.Output = args.Options.at("--output");
  if (settings.Output.empty()) throw UsageError("missing -o OUT");
  settings.Reduction = parse_name(args, "--reduction", reductions, gif::rmQuantize);
  settings.Dither = parse_name(args, "--dither", dither_modes, gif::dmFloydSteinberg);
  settings.Bits = ParseNumber(args, "--bits", 1, 8).value_or(8);
  settings.Delays = parse_delays(args);
  settings.Loop = ParseNumber(args, "--loop", 0, 65535);
  settings.Transparent = ParseColor(args, "--transparent");
  CheckOperands(settings.Output, args.Operands);
  // Only the optimized palettes have a size to choose.
  if (args.Has("--bits") && settings.Reduction != gif::rmQuantize && settings.Reduction != gif::rmQuantizeWindows)
    ReportWarning(Err, "encode", "--bits", "", "has no effect with --reduction " + args.Options.at("--reduction"));

  std::string current;  // the file the document is working on, for warnings
  gif::TGIFImage image;
  image.FColorReduction = settings.Reduction;
  image.FDitherMode = settings.Dither;
  image.FReductionBits = settings.Bits;
  // Each frame grows the logical screen to its own size; the warning about
  // that says nothing here, since every frame sits at the top left.
  image.OnWarning = [&](host::TObject* Sender, gif::TGIFSeverity, const std::string& Message) {
    if (image.GetWarningMessageId() != gif::sScreenSizeExceeded)
      ReportWarning(Err, "encode", current, WarningPlace(image, Sender), WarningText(Message));
  };
  // The frames made here from pictures (GIF inputs keep their frames as
  // they are), by their index in the output.
  std::vector<int32_t> made;
  for (const std::string& file_name : args.Operands) {
    current = DisplayName(file_name);
    const std::vector<uint8_t> bytes = ReadInputFile(file_name);
    if (is_gif(bytes)) {
      gif::TGIFImage source;
      for (const TWarningRecord& warning : LoadDocument(file_name, bytes, source))
        ReportWarning(Err, "encode", current, warning.Place, WarningText(warning.Message));
      try {
        image.Add(&source);
      } catch (const host::Exception& e) {
        throw ToolError(current + ": " + e.Message);
      }
      continue;
    }
    TInput input;
    load_input(current, bytes, settings, input);
    if (settings.Transparent && !input.HasTransparentColor)
      ReportWarning(Err, "encode", current, "",
                    "no pixel has the --transparent color " + args.Options.at("--transparent"));
    add_frame(image, current, input, settings);
    made.push_back(image.GetImages()->GetCount() - 1);
  }
  gif::TGIFImageList& frames = *image.GetImages();
  // A transparent pixel shows what lies below it: in an animation with any
  // transparent frame, each frame made here is cleared to the background
  // after it shows, so that no earlier frame shows through a later one.
  bool any_transparent = false;
  for (int32_t i = 0; i < frames.GetCount(); ++i)
    any_transparent = any_transparent || frames.GetFrame(i)->GetTransparent();
  const bool clear_each = frames.GetCount() > 1 && any_transparent;
  for (size_t i = 0; i < made.size(); ++i) {
    gif::TGIFFrame& frame = *frames.GetFrame(made[i]);
    if (settings.Delays.empty() && !clear_each) continue;
    gif::TGIFGraphicControlExtension* gce = frame.GetGraphicControlExtension();
    if (gce == nullptr) gce = new gif::TGIFGraphicControlExtension(&frame);  // joins the frame's extensions
    if (!settings.Delays.empty()) gce->SetDelay(uint16_t(settings.Delays[std::min(i, settings.Delays.size() - 1)]));
    if (clear_each) gce->SetDisposal(gif::dmBackground);
  }
  if (settings.Loop) {
    gif::TGIFFrame* first = frames.GetFrame(0);
    auto* loop = new gif::TGIFAppExtNSLoop(first);  // joins the frame's extensions
    loop->SetLoops(uint16_t(*settings.Loop));
    // Players look for the loop before the first graphic control.
    gif::TGIFExtensionList* extensions = first->GetExtensions();
    extensions->Move(extensions->IndexOf(loop), 0);
  }
  current = DisplayName(settings.Output, true);
  SaveDocument(image, settings.Output);
  return ExitSuccess;
}

}  // namespace

extern const TSubcommand EncodeCommand{"encode", "make a GIF from BMP, PNG and GIF files",
                                       "usage: gifsmith [--strict] encode [OPTIONS] -o OUT IN...\n"
                                       "\n"
                                       "Makes OUT from the files IN, in order ('-': standard input or output).\n"
                                       "A BMP or PNG file becomes one frame at the top left of a logical screen\n"
                                       "as large as the largest; bitmaps of 1, 4 or 8 bits keep their own\n"
                                       "colors, other pictures are reduced to at most 256 colors, and PNG pixels\n"
                                       "with alpha below 128 become transparent. A GIF file adds its frames as\n"
                                       "they are (position, color table, extensions); the options below apply to\n"
                                       "the other inputs. In an animation with transparent pixels every frame\n"
                                       "made here is disposed to the background, so that no earlier frame shows\n"
                                       "through a later one. An option that does nothing (--bits with a fixed\n"
                                       "palette, a --transparent color no pixel has) is a warning. OUT is\n"
                                       "replaced only when it has been written completely, and may not be one of\n"
                                       "the inputs.\n"
                                       "\n"
                                       "options:\n"
                                       "  -o, --output OUT     the GIF file to write\n"
                                       "  --reduction METHOD   how to reduce true-color pictures: none (at most 256\n"
                                       "                       colors, kept exactly), windows20, windows256,\n"
                                       "                       windows-gray, monochrome, grayscale, netscape (the\n"
                                       "                       216 web colors), quantize (an optimized palette, the\n"
                                       "                       default) or quantize-windows\n"
                                       "  --dither MODE        nearest, floyd-steinberg (the default), stucki,\n"
                                       "                       sierra, jajuni, steve-arche or burkes\n"
                                       "  --bits N             colors of an optimized palette: 2^N, N from 1 to 8\n"
                                       "                       (default 8)\n"
                                       "  --delay CS[,CS...]   the time each frame shows, in hundredths of a second:\n"
                                       "                       one value for all, or one a frame (the last repeats)\n"
                                       "  --loop N             how often an animation repeats (0: forever)\n"
                                       "  --transparent COLOR  pixels of this color (#rrggbb) become transparent\n"
                                       "  --strict             exit with status 3 after any warning\n"
                                       "  -h, --help           show this help\n",
                                       run_encode};

}  // namespace tool
