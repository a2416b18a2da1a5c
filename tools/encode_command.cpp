// gifsmith encode: make a GIF from BMP, JPEG and PNG files, one frame each,
// and the frames of GIF files.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/extension.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/loop_extension.h"
#include "gif/format/messages.h"
#include "tools/document_io.h"
#include "tools/encode_palette.h"
#include "tools/encode_settings.h"
#include "tools/picture_input.h"
#include "tools/subcommand.h"
#include "tools/timing_options.h"
#include "tools/warnings.h"

namespace tool {

namespace {

constexpr TOptionRule kEncodeOptions[] = {
    {"-o", true},      {"--output", true}, {"--reduction", true},   {"--dither", true},          {"--bits", true},
    {"--delay", true}, {"--loop", true},   {"--transparent", true}, {"--global-palette", false}, {"--quality", true},
};

template <class T>
struct TNamed {
  std::string_view name;
  T value;
};

constexpr TNamed<gif::TColorReduction> kReductions[] = {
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

constexpr TNamed<TQuality> kQualities[] = {{"normal", qlNormal}, {"best", qlBest}};

// Empty: auto (ChooseDither).
constexpr TNamed<std::optional<gif::TDitherMode>> kDitherModes[] = {
    {"auto", std::nullopt},
    {"nearest", gif::dmNearest},
    {"floyd-steinberg", gif::dmFloydSteinberg},
    {"stucki", gif::dmStucki},
    {"sierra", gif::dmSierra},
    {"jajuni", gif::dmJaJuNi},
    {"steve-arche", gif::dmSteveArche},
    {"burkes", gif::dmBurkes},
};

template <class T, size_t N>
T parse_name(const TArguments& Args, std::string_view Option, const TNamed<T> (&Names)[N], T Default) {
  const auto found = Args.options.find(Option);
  if (found == Args.options.end()) return Default;
  for (const TNamed<T>& named : Names)
    if (named.name == found->second) return named.value;
  std::string choices;
  for (const TNamed<T>& named : Names) choices += (choices.empty() ? "" : ", ") + std::string(named.name);
  throw TUsageError("invalid " + std::string(Option) + " '" + found->second + "' (one of " + choices + ")");
}

gif::TGIFFrame& add_frame(gif::TGIFImage& Image, const std::string& FileName, TPictureInput& Input,
                          const TEncodeSettings& Settings) {
  gif::TGIFFrame* frame = nullptr;
  try {
    frame = Image.Add(&Input.bitmap);
  } catch (const gif::GIFException& e) {
    if (Settings.reduction == gif::rmNone && e.GetMessageId() == gif::sTooManyColors)
      throw TToolError(FileName + ": more than 256 colors; choose a --reduction other than none");
    throw TToolError(FileName + ": " + e.Message);
  } catch (const host::Exception& e) {
    throw TToolError(FileName + ": " + e.Message);
  }
  // A shared table is trimmed and given its transparent entry once every
  // frame is made (ShareColorTable).
  if (Settings.global_palette) return *frame;
  // A reduced picture comes with the reduction's whole color table: keep
  // only the colors its pixels use.
  if (Input.reduced) frame->GetColorMap()->Optimize();
  if (!Input.transparent.empty()) {
    const TMadeFrame made[] = {{frame, &Input}};
    ApplyTransparency(FileName, *frame->GetColorMap(), made, Settings.TransparentColor());
  }
  return *frame;
}

// One input file: a GIF document, whose frames join the output as they are,
// or a picture to make a frame of.
struct TSource {
  std::string name;                          // as messages name it
  std::unique_ptr<gif::TGIFImage> document;  // a GIF input
  std::unique_ptr<TPictureInput> picture;    // any other input
};

bool is_gif(const std::vector<uint8_t>& Bytes) {
  return Bytes.size() >= 3 && Bytes[0] == 'G' && Bytes[1] == 'I' && Bytes[2] == 'F';
}

// Reads and loads FileName, reporting the warnings of its loading.
TSource read_source(const std::string& FileName, const TArguments& Args, const TEncodeSettings& Settings,
                    std::ostream& Err) {
  TSource source;
  source.name = DisplayName(FileName);
  const std::vector<uint8_t> bytes = ReadInputFile(FileName);
  if (is_gif(bytes)) {
    source.document = std::make_unique<gif::TGIFImage>();
    ReportWarnings(Err, "encode", source.name, LoadDocument(FileName, bytes, *source.document));
    return source;
  }
  source.picture = std::make_unique<TPictureInput>();
  TPictureInput& input = *source.picture;
  LoadPicture(source.name, bytes, Settings, input);
  if (!input.warning.empty()) ReportWarning(Err, "encode", source.name, "", WarningText(input.warning));
  if (Settings.transparent && !input.has_transparent_color)
    ReportWarning(Err, "encode", source.name, "",
                  "no pixel has the --transparent color " + Args.options.at("--transparent"));
  return source;
}

// Adds the frames of Source to Image; Made receives the index of a frame
// made from a picture, Origins where each new frame came from.
void add_source(gif::TGIFImage& Image, TSource& Source, const TEncodeSettings& Settings, std::vector<int32_t>& Made,
                std::vector<TFrameOrigin>& Origins) {
  if (Source.document) {
    gif::TGIFImageList& frames = *Source.document->GetImages();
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
        throw TToolError(Source.name + ": frame " + std::to_string(i) + ": " + e.Message);
      }
      Origins.push_back({Source.name, i});
    }
    return;
  }
  Image.FDitherMode = ChooseDither(*Source.picture, Settings);
  // With --global-palette the shared palette is already the refined one.
  if (Settings.quality == qlBest && !Settings.global_palette && Source.picture->reduced)
    ReduceRefined(*Source.picture, Settings, Image.FDitherMode);
  add_frame(Image, Source.name, *Source.picture, Settings);
  Made.push_back(Image.GetImages()->GetCount() - 1);
  Origins.push_back({});
}

gif::TGIFGraphicControlExtension& control_of(gif::TGIFFrame& Frame) {
  gif::TGIFGraphicControlExtension* gce = Frame.GetGraphicControlExtension();
  return gce != nullptr ? *gce : gif::NewItem<gif::TGIFGraphicControlExtension>(&Frame);
}

// --delay: the values in order for the frames that show a picture, whatever
// input they came from, the last value for the rest.
void set_delays(gif::TGIFImage& Image, const std::vector<int32_t>& Delays) {
  if (Delays.empty()) return;
  gif::TGIFImageList& frames = *Image.GetImages();
  size_t shown = 0;
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    gif::TGIFFrame& frame = *frames.GetFrame(i);
    if (frame.GetEmpty()) continue;
    control_of(frame).SetDelay(uint16_t(Delays[std::min(shown++, Delays.size() - 1)]));
  }
}

// One loop extension at most, first on the first frame, where players look
// for it: --loop sets it; without --loop the first GIF input that has one
// gives it. Other programs read the first loop extension or the last, so
// the GIF inputs' others go.
void set_loop(gif::TGIFImage& Image, const std::optional<int32_t>& Loops) {
  gif::TGIFImageList& frames = *Image.GetImages();
  if (frames.GetCount() == 0) return;
  gif::TGIFFrame& first = *frames.GetFrame(0);
  const gif::TGIFAppExtNSLoop* given = gif::FirstLoopExtension(Image);
  gif::TGIFAppExtNSLoop* kept = nullptr;
  if (given != nullptr || Loops) {
    kept = &gif::NewItem<gif::TGIFAppExtNSLoop>(&first, [&](gif::TGIFAppExtNSLoop& Loop) {
      if (given != nullptr) Loop.Assign(const_cast<gif::TGIFAppExtNSLoop*>(given));
      if (Loops) Loop.SetLoops(uint16_t(*Loops));
    });
    first.GetExtensions()->Move(first.GetExtensions()->IndexOf(kept), 0);
  }
  for (int32_t i = 0; i < frames.GetCount(); ++i)
    frames.GetFrame(i)->GetExtensions()->DeleteWhere([&](const gif::TGIFItem& Item) {
      return &Item != kept && dynamic_cast<const gif::TGIFAppExtNSLoop*>(&Item) != nullptr;
    });
}

// The logical screen covers every frame, and at least Width x Height (the
// largest screen of the GIF inputs).
void cover_frames(gif::TGIFImage& Image, int32_t Width, int32_t Height) {
  int32_t width = std::max(Image.GetWidth(), Width);
  int32_t height = std::max(Image.GetHeight(), Height);
  gif::TGIFImageList& frames = *Image.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    const gif::TGIFFrame& frame = *frames.GetFrame(i);
    if (frame.GetEmpty()) continue;
    width = std::max(width, frame.GetLeft() + frame.GetWidth());
    height = std::max(height, frame.GetTop() + frame.GetHeight());
  }
  Image.SetWidth(width);
  Image.SetHeight(height);
}

int run_encode(const std::vector<std::string>& Args, std::ostream&, std::ostream& Err) {
  const TArguments args = ParseArguments(Args, kEncodeOptions, OperandsOf(Args, kEncodeOptions));
  const TRepeatReport repeats(Err);
  if (args.operands.empty()) throw TUsageError("missing input file");
  TEncodeSettings settings;
  if (args.Has("-o")) settings.output = args.options.at("-o");
  if (args.Has("--output")) settings.output = args.options.at("--output");
  if (settings.output.empty()) throw TUsageError("missing -o OUT");
  settings.reduction = parse_name(args, "--reduction", kReductions, gif::rmQuantize);
  settings.bits = ParseNumber(args, "--bits", 1, 8).value_or(8);
  settings.quality =
      parse_name(args, "--quality", kQualities, settings.reduction == gif::rmQuantize ? qlBest : qlNormal);
  settings.dither = parse_name(args, "--dither", kDitherModes,
                               settings.quality == qlBest ? std::nullopt : std::optional(gif::dmFloydSteinberg));
  if (settings.quality == qlBest && settings.reduction != gif::rmQuantize)
    throw TUsageError("--quality best needs --reduction quantize");
  settings.delays = ParseDelays(args);
  settings.loop = ParseLoop(args, false);
  settings.transparent = ParseColor(args, "--transparent");
  settings.global_palette = args.Has("--global-palette");
  CheckOperands(settings.output, args.operands);
  // Only the optimized palettes have a size to choose.
  const bool fixed_palette_bits =
      args.Has("--bits") && settings.reduction != gif::rmQuantize && settings.reduction != gif::rmQuantizeWindows;
  if (fixed_palette_bits)
    ReportWarning(Err, "encode", "--bits", "", "has no effect with --reduction " + args.options.at("--reduction"));

  std::string current;  // the file the document is working on, for warnings
  gif::TGIFImage image;
  image.FColorReduction = settings.reduction;
  image.FReductionBits = settings.bits;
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
  // The largest logical screen of the GIF inputs.
  host::TRect gif_screen{};
  const auto add = [&](TSource& Source) {
    current = Source.name;
    if (Source.document) {
      gif_screen.Right = std::max(gif_screen.Right, Source.document->GetWidth());
      gif_screen.Bottom = std::max(gif_screen.Bottom, Source.document->GetHeight());
    }
    copying_gif = Source.document != nullptr;
    add_source(image, Source, settings, made, origins);
    copying_gif = false;
  };
  // A global palette needs every picture before the first frame is made;
  // otherwise each input becomes frames as soon as it is read.
  std::vector<TSource> sources;
  for (const std::string& file_name : args.operands) {
    current = DisplayName(file_name);
    TSource source = read_source(file_name, args, settings, Err);
    if (settings.global_palette)
      sources.push_back(std::move(source));
    else
      add(source);
  }
  if (settings.global_palette) {
    std::vector<TPictureInput*> pictures;
    for (TSource& source : sources)
      if (source.picture) pictures.push_back(source.picture.get());
    if (!pictures.empty()) SharePalette(image, pictures, settings);
    for (TSource& source : sources) add(source);
    // The frames made from pictures, in the order of their pictures.
    std::vector<TMadeFrame> shared;
    for (size_t i = 0; i < pictures.size(); ++i) shared.push_back({image.GetImages()->GetFrame(made[i]), pictures[i]});
    if (!shared.empty()) ShareColorTable(image, shared, settings);
  }
  // GIF inputs keep their frames as they are: the options for the frames
  // made from pictures do nothing without such frames.
  if (made.empty()) {
    for (const char* option : {"--reduction", "--dither", "--bits", "--quality", "--global-palette", "--transparent"}) {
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
  if (clear_each)
    for (const int32_t index : made) control_of(*frames.GetFrame(index)).SetDisposal(gif::dmBackground);
  set_delays(image, settings.delays);
  set_loop(image, settings.loop);
  cover_frames(image, gif_screen.Width(), gif_screen.Height());
  current = DisplayName(settings.output, true);
  SaveDocument(image, settings.output, origins);
  return kExitSuccess;
}

}  // namespace

extern const TSubcommand EncodeCommand{"encode", "make a GIF from BMP, JPEG, PNG and GIF files",
                                       "usage: gifsmith [--strict] encode [OPTIONS] -o OUT IN...\n"
                                       "\n"
                                       "Makes OUT from the files IN, in order; IN and OUT may be '-' (standard\n"
                                       "input, standard output). A BMP, JPEG or PNG file becomes one frame at the\n"
                                       "top left of a logical screen that covers every frame; bitmaps of 1, 4 or 8\n"
                                       "bits keep their own colors, other pictures are reduced to at most 256\n"
                                       "colors, and PNG pixels with alpha below 128 become transparent. Grayscale\n"
                                       "and CMYK JPEG files become RGB. A GIF file adds its frames as they are\n"
                                       "(position, color table, extensions, and frames of extensions only); the\n"
                                       "options below but -o, --delay and --loop apply to the other inputs. The\n"
                                       "output has one loop extension at most: --loop sets it, and without --loop\n"
                                       "the first GIF input that has one gives it. In an animation\n"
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
                                       "  --dither MODE        auto, nearest, floyd-steinberg, stucki, sierra,\n"
                                       "                       jajuni, steve-arche or burkes; the default is auto\n"
                                       "                       with --quality best, floyd-steinberg otherwise.\n"
                                       "                       auto dithers no picture of at most 2^N colors (N of\n"
                                       "                       --bits) and no flat one, where half of the pixels\n"
                                       "                       or more equal their left neighbour (screenshots,\n"
                                       "                       interfaces), and others with steve-arche\n"
                                       "  --bits N             colors of an optimized palette: 2^N, N from 1 to 8\n"
                                       "                       (default 8)\n"
                                       "  --global-palette     one color table for every frame made from a BMP,\n"
                                       "                       JPEG or PNG file (palette bitmaps too), in the\n"
                                       "                       header: the palette is made from all of their pixels\n"
                                       "                       and the frames carry no table of their own, which\n"
                                       "                       suits animations and makes them smaller\n"
                                       "  --quality LEVEL      best (the default with --reduction quantize): the\n"
                                       "                       optimized palette refined by k-means over the\n"
                                       "                       pictures' colors, or their own colors exactly when\n"
                                       "                       they have at most 2^N; or normal: the octree's\n"
                                       "                       palette alone, faster and farther from them\n"
                                       "                       (best with --reduction quantize only)\n"
                                       "  --delay CS[,CS...]   the time each frame shows, in hundredths of a second:\n"
                                       "                       one value for all, or one a frame (the last repeats),\n"
                                       "                       GIF inputs' frames included\n"
                                       "  --loop N             how often an animation repeats (0: forever)\n"
                                       "  --transparent COLOR  pixels of this color (#rrggbb) become transparent\n"
                                       "  --strict             exit with status 3 after any warning\n"
                                       "  -h, --help           show this help\n",
                                       run_encode};

}  // namespace tool
