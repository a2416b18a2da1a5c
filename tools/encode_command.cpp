// gifsmith encode: make a GIF from BMP, JPEG and PNG files, one frame each,
// and the frames of GIF files.
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "gif/color/color_reduction.h"
#include "gif/color/dib.h"
#include "gif/color/palette_refine.h"
#include "gif/color/quantizer.h"
#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/extension.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/messages.h"
#include "gif/format/settings.h"
#include "platform/bitmap.h"
#include "tools/document_io.h"
#include "tools/io/jpeg_reader.h"
#include "tools/io/png_reader.h"
#include "tools/subcommand.h"
#include "tools/warnings.h"

namespace tool {

namespace {

constexpr TOptionRule encode_options[] = {
    {"-o", true},      {"--output", true}, {"--reduction", true},   {"--dither", true},          {"--bits", true},
    {"--delay", true}, {"--loop", true},   {"--transparent", true}, {"--global-palette", false}, {"--quality", true},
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

// best: the octree palette refined by k-means (gif/color/palette_refine.h).
enum class TQuality { Normal, Best };
constexpr TNamed<TQuality> qualities[] = {{"normal", TQuality::Normal}, {"best", TQuality::Best}};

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
  TQuality Quality;
  std::vector<int32_t> Delays;  // one a frame, the last repeated; empty: none set
  std::optional<int32_t> Loop;
  std::optional<gif::TGraphicsColor> Transparent;
  bool GlobalPalette = false;  // one color table for every frame made from a picture
};

// The color of transparent pixels in the color table.
gif::TGraphicsColor transparent_color(const TSettings& Settings) {
  return Settings.Transparent.value_or(gif::GIFDefaultTransparentColor);
}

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
  std::string Warning;               // damage the decoder worked around, in its words
};

// Transparent pixels take the color of their nearest opaque neighbour on
// the left (on the right at the start of a row; the row above for a row
// without opaque pixels), so that they bring no colors of their own into
// the color table and no strange errors into the dithering.
void matte(TRGBAImage& Image, const std::vector<bool>& Transparent) {
  const size_t width = size_t(Image.width);
  const auto first_opaque = std::find(Transparent.begin(), Transparent.end(), false);
  std::array<uint8_t, 3> fallback = {0, 0, 0};
  if (first_opaque != Transparent.end()) {
    const uint8_t* p = &Image.pixels[size_t(first_opaque - Transparent.begin()) * 4];
    fallback = {p[0], p[1], p[2]};
  }
  for (size_t y = 0; y < size_t(Image.height); ++y) {
    uint8_t* row = &Image.pixels[y * width * 4];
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
  const size_t count = size_t(Image.width) * size_t(Image.height);
  std::vector<bool> transparent(count);
  bool any = false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = &Image.pixels[i * 4];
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
  Input.Bitmap.SetSize(Image.width, Image.height);
  for (int32_t y = 0; y < Image.height; ++y) {
    auto* row = static_cast<uint8_t*>(Input.Bitmap.ScanLine(y));
    const uint8_t* p = &Image.pixels[size_t(y) * size_t(Image.width) * 4];
    for (int32_t x = 0; x < Image.width; ++x, p += 4, row += 3) {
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
  image.width = copy.GetWidth();
  image.height = copy.GetHeight();
  image.pixels.resize(size_t(image.width) * size_t(image.height) * 4);
  uint8_t* out = image.pixels.data();
  for (int32_t y = 0; y < image.height; ++y) {
    const auto* row = static_cast<const uint8_t*>(copy.ScanLine(y));
    for (int32_t x = 0; x < image.width; ++x, row += 3, out += 4) {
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
  if (IsPNG(bytes) || IsJPEG(bytes)) {
    TRGBAImage image = IsPNG(bytes) ? ReadPNG(FileName, bytes, 65535, gif::GIFMaximumImagePixels)
                                    : ReadJPEG(FileName, bytes, 65535, gif::GIFMaximumImagePixels, Input.Warning);
    check_size(image.width, image.height);
    prepare_true_color(image, Settings, Input);
    return;
  }
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
    throw ToolError(FileName + ": not a BMP, JPEG or PNG file");
  try {
    host::TMemoryStream stream(bytes);
    Input.Bitmap.LoadFromStream(stream);
  } catch (const host::Exception& e) {
    throw ToolError(FileName + ": " + e.Message);
  }
  check_size(Input.Bitmap.GetWidth(), Input.Bitmap.GetHeight());
  const host::TPixelFormat format = Input.Bitmap.GetPixelFormat();
  if (!Settings.GlobalPalette && (format == host::pf1bit || format == host::pf4bit || format == host::pf8bit)) {
    // Palette bitmaps keep their own colors (unless they share the global
    // one); only the transparent color needs their pixels as colors.
    Input.Palette = true;
    if (!Settings.Transparent) return;
    const TRGBAImage image = rgba_of(Input.Bitmap);
    std::vector<bool> transparent(size_t(image.width) * size_t(image.height));
    bool any = false;
    for (size_t i = 0; i < transparent.size(); ++i) {
      const uint8_t* p = &image.pixels[i * 4];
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

// A frame made from a picture, and the picture.
struct TMadeFrame {
  gif::TGIFFrame* Frame;
  const TInput* Input;
};

// The pixels of a made frame.
std::span<uint8_t> pixels_of(const TMadeFrame& Made) {
  return {Made.Frame->GetData(), size_t(Made.Frame->GetDataSize())};
}

// Gives the masked pixels of Frames, which share the color table Map, one
// transparent index: a new entry when the table has room, else an entry no
// opaque pixel uses, else (only for reduced colors, which are approximate
// anyway) the least used entry, whose pixels move to the nearest other
// entry. Name is what messages name the table by.
void apply_transparency(const std::string& Name, gif::TGIFColorMap& Map, std::span<const TMadeFrame> Frames,
                        gif::TGraphicsColor Color) {
  const auto masked = [](const TMadeFrame& Made, size_t Pixel) {
    return !Made.Input->Transparent.empty() && Made.Input->Transparent[Pixel];
  };
  std::array<int64_t, 256> uses{};
  for (const TMadeFrame& made : Frames) {
    const std::span<uint8_t> pixels = pixels_of(made);
    for (size_t i = 0; i < pixels.size(); ++i)
      if (!masked(made, i)) ++uses[pixels[i]];
  }
  // Frames that share a table were all reduced, or all kept their colors.
  const TInput& input = *Frames.front().Input;
  int32_t index = -1;
  if (Map.GetCount() < 256) {
    index = Map.Add(Color);
  } else {
    const auto unused = std::find(uses.begin(), uses.end(), 0);
    if (unused != uses.end()) {
      index = int32_t(unused - uses.begin());
    } else if (!input.Reduced) {
      throw ToolError(Name + ": 256 colors in use leave no room for a transparent one" +
                      (input.Palette ? "" : "; choose a --reduction other than none"));
    } else {
      index = int32_t(std::min_element(uses.begin(), uses.end()) - uses.begin());
      const gif::TGIFColor gone = Map.Entry(index);
      int32_t nearest = -1;
      int64_t best = INT64_MAX;
      for (int32_t i = 0; i < 256; ++i) {
        if (i == index) continue;
        const gif::TGIFColor& c = Map.Entry(i);
        const int64_t dr = c.Red - gone.Red, dg = c.Green - gone.Green, db = c.Blue - gone.Blue;
        const int64_t distance = dr * dr + dg * dg + db * db;
        if (distance < best) {
          best = distance;
          nearest = i;
        }
      }
      for (const TMadeFrame& made : Frames)
        for (uint8_t& pixel : pixels_of(made))
          if (pixel == index) pixel = uint8_t(nearest);
    }
    Map.SetColor(index, Color);
  }
  for (const TMadeFrame& made : Frames) {
    if (made.Input->Transparent.empty()) continue;
    const std::span<uint8_t> pixels = pixels_of(made);
    for (size_t i = 0; i < pixels.size(); ++i)
      if (masked(made, i)) pixels[i] = uint8_t(index);
    gif::TGIFGraphicControlExtension* gce = made.Frame->GetGraphicControlExtension();
    if (gce == nullptr) gce = &gif::NewItem<gif::TGIFGraphicControlExtension>(made.Frame);
    gce->SetTransparentColorIndex(uint8_t(index));
    gce->SetTransparent(true);
  }
}

// --quality best: the picture reduced through its refined palette, so that
// the import takes the result over as a palette bitmap.
void reduce_refined(TInput& Input, const TSettings& Settings) {
  const host::TOwnedPalette palette(gif::CreateRefinedPalette(Input.Bitmap, 1 << Settings.Bits));
  const std::unique_ptr<host::TBitmap> reduced =
      gif::ReduceColors(Input.Bitmap, gif::rmPalette, Settings.Dither, Settings.Bits, palette.Get());
  Input.Bitmap.Assign(reduced.get());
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
  // A shared table is trimmed and given its transparent entry once every
  // frame is made (share_color_table).
  if (Settings.GlobalPalette) return *frame;
  // A reduced picture comes with the reduction's whole color table: keep
  // only the colors its pixels use.
  if (Input.Reduced) frame->GetColorMap()->Optimize();
  if (!Input.Transparent.empty()) {
    const TMadeFrame made[] = {{frame, &Input}};
    apply_transparency(FileName, *frame->GetColorMap(), made, transparent_color(Settings));
  }
  return *frame;
}

// One input file: a GIF document, whose frames join the output as they are,
// or a picture to make a frame of.
struct TSource {
  std::string Name;                          // as messages name it
  std::unique_ptr<gif::TGIFImage> Document;  // a GIF input
  std::unique_ptr<TInput> Picture;           // any other input
};

bool is_gif(const std::vector<uint8_t>& Bytes) {
  return Bytes.size() >= 3 && Bytes[0] == 'G' && Bytes[1] == 'I' && Bytes[2] == 'F';
}

// Reads and loads FileName, reporting the warnings of its loading.
TSource read_source(const std::string& FileName, const TArguments& Args, const TSettings& Settings, std::ostream& Err) {
  TSource source;
  source.Name = DisplayName(FileName);
  const std::vector<uint8_t> bytes = ReadInputFile(FileName);
  if (is_gif(bytes)) {
    source.Document = std::make_unique<gif::TGIFImage>();
    for (const TWarningRecord& warning : LoadDocument(FileName, bytes, *source.Document))
      ReportWarning(Err, "encode", source.Name, warning.Place, WarningText(warning.Message));
    return source;
  }
  source.Picture = std::make_unique<TInput>();
  TInput& input = *source.Picture;
  load_input(source.Name, bytes, Settings, input);
  if (!input.Warning.empty()) ReportWarning(Err, "encode", source.Name, "", WarningText(input.Warning));
  if (Settings.Transparent && !input.HasTransparentColor)
    ReportWarning(Err, "encode", source.Name, "",
                  "no pixel has the --transparent color " + Args.Options.at("--transparent"));
  return source;
}

// Adds the frames of Source to Image; Made receives the index of a frame
// made from a picture, Origins where each new frame came from.
void add_source(gif::TGIFImage& Image, TSource& Source, const TSettings& Settings, std::vector<int32_t>& Made,
                std::vector<TFrameOrigin>& Origins) {
  if (Source.Document) {
    gif::TGIFImageList& frames = *Source.Document->GetImages();
    for (int32_t i = 0; i < frames.GetCount(); ++i) {
      gif::TGIFFrame* frame = frames.GetFrame(i);
      try {
        if (frame->GetEmpty()) {
          // A frame of extensions only (a comment before the trailer): the
          // copy of a frame takes nothing from an empty one, so its
          // extensions are copied on their own.
          gif::NewItem<gif::TGIFFrame>(
              &Image, [&](gif::TGIFFrame& Copy) { Copy.GetExtensions()->Assign(frame->GetExtensions()); });
        } else {
          Image.Add(frame);
        }
      } catch (const host::Exception& e) {
        throw ToolError(Source.Name + ": frame " + std::to_string(i) + ": " + e.Message);
      }
      Origins.push_back({Source.Name, i});
    }
    return;
  }
  // With --global-palette the shared palette is already the refined one.
  if (Settings.Quality == TQuality::Best && !Settings.GlobalPalette && Source.Picture->Reduced)
    reduce_refined(*Source.Picture, Settings);
  add_frame(Image, Source.Name, *Source.Picture, Settings);
  Made.push_back(Image.GetImages()->GetCount() - 1);
  Origins.push_back({});
}

// With --global-palette, before any frame is made: one palette, from the
// pixels of every picture, that the import reduces each of them to. It is
// the octree's colors of them all (6 bits a channel, as for one picture),
// refined with --quality best, or with --reduction none every color they
// have. A fixed palette is the same
// for every picture already and needs nothing here.
void share_palette(gif::TGIFImage& Image, std::vector<TSource>& Sources, const TSettings& Settings) {
  gif::TRGBQuadArray table{};
  int32_t count = 0;
  const bool windows = Settings.Reduction == gif::rmQuantizeWindows;
  host::TOwnedPalette palette;
  if (Settings.Quality == TQuality::Best) {
    gif::TRefinedPalette refined(1 << Settings.Bits);
    for (TSource& source : Sources) {
      if (!source.Picture) continue;
      gif::TDIBReader reader(source.Picture->Bitmap, host::pf24bit);
      refined.AddImage(reader);
    }
    palette.Reset(refined.CreatePalette());
  } else if (Settings.Reduction == gif::rmQuantize || windows) {
    gif::TDIBQuantizer quantizer(windows ? std::min(1 << Settings.Bits, 236) : 1 << Settings.Bits, 6);
    for (TSource& source : Sources) {
      if (!source.Picture) continue;
      gif::TDIBReader reader(source.Picture->Bitmap, host::pf24bit);
      quantizer.ProcessImage(reader);
    }
    count = quantizer.GetColorTable(table);
  } else if (Settings.Reduction == gif::rmNone) {
    std::unordered_set<uint32_t> seen;
    for (TSource& source : Sources) {
      if (!source.Picture) continue;
      host::TBitmap& bitmap = source.Picture->Bitmap;
      for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const auto* pixel = static_cast<const uint8_t*>(bitmap.ScanLine(y));
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x, pixel += 3) {
          if (!seen.insert(uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16).second) continue;
          if (count == 256)
            throw ToolError(
                "--global-palette: the pictures have more than 256 colors together; choose a --reduction other than "
                "none");
          table[size_t(count++)] = host::RGBQUAD{pixel[0], pixel[1], pixel[2], 0};
        }
      }
    }
  } else {
    return;
  }
  if (palette.Get() == host::NullHandle) palette.Reset(gif::BuildPalette(table, count, windows));
  Image.FColorReduction = gif::rmPalette;
  for (TSource& source : Sources)
    if (source.Picture) source.Picture->Bitmap.SetPalette(gif::CopyPalette(palette.Get()));
}

// With --global-palette, once every frame is made: the frames made from
// pictures all have the same color table, which becomes the document's
// global one, and they keep none of their own. A reduced table then keeps
// only the colors in use, and the masked pixels get one transparent entry.
void share_color_table(gif::TGIFImage& Image, const std::vector<TSource>& Sources, const std::vector<int32_t>& Made,
                       const TSettings& Settings) {
  gif::TGIFImageList& frames = *Image.GetImages();
  std::vector<TMadeFrame> shared;
  for (const TSource& source : Sources)
    if (source.Picture) shared.push_back({frames.GetFrame(Made[shared.size()]), source.Picture.get()});
  gif::TGIFColorMap& map = *Image.GetColorMap();
  map.Assign(shared.front().Frame->GetColorMap());
  for (const TMadeFrame& made : shared) {
    made.Frame->GetColorMap()->Clear();
    made.Frame->GetColorMap()->Changed();
  }
  // A frame of a GIF input without any color table shows the global one
  // too; trimming it would renumber that frame's pixels.
  int32_t users = 0;
  for (int32_t i = 0; i < frames.GetCount(); ++i)
    users += !frames.GetFrame(i)->GetEmpty() && frames.GetFrame(i)->GetActiveColorMap() == &map;
  if (shared.front().Input->Reduced && users == int32_t(shared.size())) map.Optimize();
  if (std::any_of(shared.begin(), shared.end(),
                  [](const TMadeFrame& Made) { return !Made.Input->Transparent.empty(); }))
    apply_transparency("--global-palette", map, shared, transparent_color(Settings));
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
  settings.Quality = parse_name(args, "--quality", qualities, TQuality::Normal);
  if (settings.Quality == TQuality::Best && settings.Reduction != gif::rmQuantize)
    throw UsageError("--quality best needs --reduction quantize");
  settings.Delays = parse_delays(args);
  settings.Loop = ParseNumber(args, "--loop", 0, 65535);
  settings.Transparent = ParseColor(args, "--transparent");
  settings.GlobalPalette = args.Has("--global-palette");
  CheckOperands(settings.Output, args.Operands);
  // Only the optimized palettes have a size to choose.
  const bool fixed_palette_bits =
      args.Has("--bits") && settings.Reduction != gif::rmQuantize && settings.Reduction != gif::rmQuantizeWindows;
  if (fixed_palette_bits)
    ReportWarning(Err, "encode", "--bits", "", "has no effect with --reduction " + args.Options.at("--reduction"));

  std::string current;  // the file the document is working on, for warnings
  gif::TGIFImage image;
  image.FColorReduction = settings.Reduction;
  image.FDitherMode = settings.Dither;
  image.FReductionBits = settings.Bits;
  // Each frame grows the logical screen to its own size; the warning about
  // that says nothing here, since every frame sits at the top left. The
  // frames of a GIF input are copied through their bytes, which repeats
  // the warnings their loading already reported.
  bool copying_gif = false;
  image.OnWarning = [&](host::TObject* Sender, gif::TGIFSeverity, const std::string& Message) {
    if (!copying_gif && image.GetWarningMessageId() != gif::sScreenSizeExceeded)
      ReportWarning(Err, "encode", current, WarningPlace(image, Sender), WarningText(Message));
  };
  // The frames made here from pictures (GIF inputs keep their frames as
  // they are), by their index in the output.
  std::vector<int32_t> made;
  // Where each frame of the output came from, for the save's errors.
  std::vector<TFrameOrigin> origins;
  const auto add = [&](TSource& Source) {
    current = Source.Name;
    copying_gif = Source.Document != nullptr;
    add_source(image, Source, settings, made, origins);
    copying_gif = false;
  };
  // A global palette needs every picture before the first frame is made;
  // otherwise each input becomes frames as soon as it is read.
  std::vector<TSource> sources;
  for (const std::string& file_name : args.Operands) {
    current = DisplayName(file_name);
    TSource source = read_source(file_name, args, settings, Err);
    if (settings.GlobalPalette)
      sources.push_back(std::move(source));
    else
      add(source);
  }
  if (settings.GlobalPalette) {
    const bool pictures =
        std::any_of(sources.begin(), sources.end(), [](const TSource& S) { return S.Picture != nullptr; });
    if (pictures) share_palette(image, sources, settings);
    for (TSource& source : sources) add(source);
    if (pictures) share_color_table(image, sources, made, settings);
  }
  // GIF inputs keep their frames as they are: the options for the frames
  // made from pictures do nothing without such frames.
  if (made.empty()) {
    for (const char* option :
         {"--reduction", "--dither", "--bits", "--quality", "--global-palette", "--delay", "--transparent"}) {
      if (!args.Has(option) || (option == std::string_view("--bits") && fixed_palette_bits)) continue;
      ReportWarning(Err, "encode", option, "", "has no effect without BMP, JPEG or PNG inputs");
    }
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
    if (gce == nullptr) gce = &gif::NewItem<gif::TGIFGraphicControlExtension>(&frame);
    if (!settings.Delays.empty()) gce->SetDelay(uint16_t(settings.Delays[std::min(i, settings.Delays.size() - 1)]));
    if (clear_each) gce->SetDisposal(gif::dmBackground);
  }
  if (settings.Loop) {
    gif::TGIFFrame* first = frames.GetFrame(0);
    auto* loop = &gif::NewItem<gif::TGIFAppExtNSLoop>(first);
    loop->SetLoops(uint16_t(*settings.Loop));
    // Players look for the loop before the first graphic control.
    gif::TGIFExtensionList* extensions = first->GetExtensions();
    extensions->Move(extensions->IndexOf(loop), 0);
  }
  current = DisplayName(settings.Output, true);
  SaveDocument(image, settings.Output, origins);
  return ExitSuccess;
}

}  // namespace

extern const TSubcommand EncodeCommand{"encode", "make a GIF from BMP, JPEG, PNG and GIF files",
                                       "usage: gifsmith [--strict] encode [OPTIONS] -o OUT IN...\n"
                                       "\n"
                                       "Makes OUT from the files IN, in order; IN and OUT may be '-' (standard\n"
                                       "input, standard output). A BMP, JPEG or PNG file becomes one frame at the\n"
                                       "top left of a logical screen as large as the largest; bitmaps of 1, 4 or 8\n"
                                       "bits keep their own colors, other pictures are reduced to at most 256\n"
                                       "colors, and PNG pixels with alpha below 128 become transparent. Grayscale\n"
                                       "and CMYK JPEG files become RGB. A GIF file adds its frames as they are\n"
                                       "(position, color table, extensions, and frames of extensions only); the\n"
                                       "options below but -o and --loop apply to the other inputs. In an animation\n"
                                       "with transparent pixels every frame made here is disposed to the\n"
                                       "background, so that no earlier frame shows through a later one. Warnings\n"
                                       "go to standard error ('gifsmith encode: IN: warning: frame 3: premature\n"
                                       "end of data'); with --strict the exit status is then 3. An option that\n"
                                       "does nothing is a warning that names it: --bits with a fixed palette, a\n"
                                       "--transparent color no pixel has, and an option for pictures when all\n"
                                       "inputs are GIF files. OUT is replaced only when it has been written\n"
                                       "completely, and may not be one of the inputs.\n"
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
                                       "  --global-palette     one color table for every frame made from a BMP,\n"
                                       "                       JPEG or PNG file (palette bitmaps too), in the\n"
                                       "                       header: the palette is made from all of their pixels\n"
                                       "                       and the frames carry no table of their own, which\n"
                                       "                       suits animations and makes them smaller\n"
                                       "  --quality LEVEL      normal (the default) or best: the optimized palette\n"
                                       "                       refined by k-means over the pictures' colors,\n"
                                       "                       closer to them and slower (with --reduction\n"
                                       "                       quantize only)\n"
                                       "  --delay CS[,CS...]   the time each frame shows, in hundredths of a second:\n"
                                       "                       one value for all, or one a frame (the last repeats)\n"
                                       "  --loop N             how often an animation repeats (0: forever)\n"
                                       "  --transparent COLOR  pixels of this color (#rrggbb) become transparent\n"
                                       "  --strict             exit with status 3 after any warning\n"
                                       "  -h, --help           show this help\n",
                                       run_encode};

}  // namespace tool
