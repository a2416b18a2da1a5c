// gifsmith encode: make a GIF from BMP, JPEG and PNG files, one frame each,
// and the frames of GIF files.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/messages.h"
#include "platform/scope_exit.h"
#include "tools/document_io.h"
#include "tools/encode_names.h"
#include "tools/encode_pictures.h"
#include "tools/encode_settings.h"
#include "tools/picture_input.h"
#include "tools/subcommand.h"
#include "tools/timing_options.h"
#include "tools/warnings.h"

namespace tool {

namespace {

// Pairs each option with whether it takes a value; --global-palette alone takes none and is read
// by its presence. -o and --output are separate keys, so run_encode has to look up both. A new
// option needs an entry here, a read in run_encode and a paragraph in the usage text of
// EncodeCommand.
constexpr TOptionRule kEncodeOptions[] = {
    {"-o", true},      {"--output", true}, {"--reduction", true},   {"--dither", true},          {"--bits", true},
    {"--delay", true}, {"--loop", true},   {"--transparent", true}, {"--global-palette", false}, {"--quality", true},
};

// Turns an option's text into its enumerator by looking it up in Names. An absent option gives
// Default, while an unknown name is a usage error that lists the accepted ones. N is deduced from
// the array, so a table can grow without a change at the calls.
template <class T, size_t N>
T parse_name(const TArguments& Args, std::string_view Option, const TNamed<T> (&Names)[N], T Default) {
  const auto found = Args.options.find(Option);
  if (found == Args.options.end()) return Default;
  // A null pointer means no match, so an enumerator with the value zero still counts as found.
  if (const T* value = FindNamed(Names, found->second)) return *value;
  throw TUsageError("invalid " + std::string(Option) + " '" + found->second + "' (one of " + NameList(Names) + ")");
}

// Decides the kind of an input by its content, not by its file name. Only the first three bytes
// count, so a damaged file that starts with GIF still goes to LoadDocument, which then judges the
// rest.
bool is_gif(const std::vector<uint8_t>& Bytes) {
  // The size test comes first, so that an empty or very short file is never indexed past its end.
  return Bytes.size() >= 3 && Bytes[0] == 'G' && Bytes[1] == 'I' && Bytes[2] == 'F';
}

// Adds the frames of the GIF input Document, named Name, to Image as they
// are; Origins receives where each came from.
void add_gif_frames(gif::TGIFImage& Image, gif::TGIFImage& Document, const std::string& Name,
                    std::vector<TFrameOrigin>& Origins) {
  gif::TGIFImageList& frames = *Document.GetImages();
  // The index counts frames of extensions only as well, so the number in errors and origins is the
  // position in the input's whole frame list, starting at 0.
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    gif::TGIFFrame* frame = frames.GetFrame(i);
    // Covers both ways of copying, so a library exception from either becomes a TToolError with
    // the input's name and the frame's index, such as "a.gif: frame 2: ...".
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
      throw TToolError(Name + ": frame " + std::to_string(i) + ": " + e.Message);
    }
    // Appended only once the frame has joined Image, one entry a frame, which keeps the entry's
    // index equal to the output frame's index.
    Origins.push_back({Name, i});
  }
}

// Where each frame of the output came from, for the save's errors, and
// whether the frames of a GIF input are being copied.
struct TGIFInputs {
  // Indexed by output frame. Frames made from pictures have blank entries when a GIF input follows
  // them, and none when they come after the last GIF, so the list can be shorter than the frame
  // list. With two pictures, a GIF of three frames and another picture, entries 0 and 1 are blank,
  // 2 to 4 name the GIF, and frame 5 has no entry.
  std::vector<TFrameOrigin> origins;
  // True only while an add_frames callback runs; the warning callback in run_encode reads it.
  bool copying = false;
};

// Reads and loads FileName, reporting the warnings of its loading. A GIF
// document's frames join the output as they are, a picture of any other
// kind becomes a frame.
TEncodeInput read_input(const std::string& FileName, const TArguments& Args, const TEncodeSettings& Settings,
                        TGIFInputs& Gifs, std::ostream& Err) {
  TEncodeInput input;
  input.name = DisplayName(FileName);
  // The input is read once and its bytes are handed on to either loader, because standard input
  // could not be read a second time.
  const std::vector<uint8_t> bytes = ReadInputFile(FileName);
  if (is_gif(bytes)) {
    // Shared, because the add_frames callback runs after this function has returned and must keep
    // the document alive until then. The callback holds Gifs by reference only, so the caller's
    // object has to outlive it.
    auto document = std::make_shared<gif::TGIFImage>();
    ReportWarnings(Err, "encode", input.name, LoadDocument(FileName, bytes, *document));
    input.screen_width = document->GetWidth();
    input.screen_height = document->GetHeight();
    // The frames of a GIF input are copied through their bytes, which
    // repeats the warnings their loading already reported.
    input.add_frames = [document, name = input.name, &Gifs](gif::TGIFImage& Image) {
      Gifs.copying = true;
      // Clears the flag also when add_gif_frames throws; left set, it would silence the warnings
      // of whatever came next.
      const host::TScopeExit copied([&] { Gifs.copying = false; });
      // The frames made from pictures so far have no origin to name.
      Gifs.origins.resize(size_t(Image.GetImages()->GetCount()));
      add_gif_frames(Image, *document, name, Gifs.origins);
    };
    return input;
  }
  // From here on the input is a picture: this branch fills picture and leaves add_frames unset,
  // the reverse of the GIF branch above.
  input.picture = std::make_unique<TPictureInput>();
  LoadPicture(input.name, bytes, Settings, *input.picture);
  if (!input.picture->warning.empty())
    ReportWarning(Err, "encode", input.name, "", WarningText(input.picture->warning));
  // Tested after LoadPicture, which is given the settings and fills in has_transparent_color. The
  // lookup of the option's text relies on settings.transparent being set only from that same
  // option.
  if (Settings.transparent && !input.picture->has_transparent_color)
    ReportWarning(Err, "encode", input.name, "",
                  "no pixel has the --transparent color " + Args.options.at("--transparent"));
  return input;
}

// Checks the options and operands before any input is read, then lets EncodePictures fill image
// through the callbacks in calls, and saves last. A failure on the way leaves by an exception, so
// SaveDocument is reached only with every frame in place.
int run_encode(const std::vector<std::string>& Args, std::ostream&, std::ostream& Err) {
  const TArguments args = ParseArguments(Args, kEncodeOptions, OperandsOf(Args, kEncodeOptions));
  const TRepeatReport repeats(Err);
  if (args.operands.empty()) throw TUsageError("missing input file");
  TEncodeSettings settings;
  if (args.Has("-o")) settings.output = args.options.at("-o");
  // Read second, so --output wins over -o when both are given, whatever their order on the command
  // line. An empty name counts as missing.
  if (args.Has("--output")) settings.output = args.options.at("--output");
  if (settings.output.empty()) throw TUsageError("missing -o OUT");
  settings.reduction = parse_name(args, "--reduction", kReductions, gif::rmQuantize);
  settings.bits = ParseNumber(args, "--bits", 1, 8).value_or(8);
  // The order matters: the default quality depends on the reduction, and the default dither on the
  // quality. Without options this gives quantize, then best, then auto.
  settings.quality = parse_name(args, "--quality", kQualities, DefaultQuality(settings.reduction));
  settings.dither = parse_name(args, "--dither", kDitherModes, DefaultDither(settings.quality));
  // DefaultQuality must not give qlBest for any other reduction, or a plain --reduction netscape
  // would end here.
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
  // The lookup of --reduction cannot fail: the default is rmQuantize, so a fixed palette can only
  // come from the option itself.
  if (fixed_palette_bits)
    ReportWarning(Err, "encode", "--bits", "", "has no effect with --reduction " + args.options.at("--reduction"));

  gif::TGIFImage image;
  TGIFInputs gifs;
  const auto report = [&](const std::string& Name, host::TObject* Sender, const std::string& Message) {
    ReportWarning(Err, "encode", Name, WarningPlace(image, Sender), WarningText(Message));
  };
  TEncodeCalls calls;
  // Files are loaded when EncodePictures asks for them by index, not all up front here.
  calls.read = [&](size_t Index) { return read_input(args.operands[Index], args, settings, gifs, Err); };
  calls.warning = [&](const std::string& Name, host::TObject* Sender, gif::TGIFSeverity, const std::string& Message) {
    // Drops only what arrives through this callback during a copy; read_input reports the warnings
    // of loading directly, so those still appear.
    if (!gifs.copying) report(Name, Sender, Message);
  };
  // Both paths throw, so the first frame that fails ends the command before anything is saved.
  calls.frame_failed = [&](const std::string& Name, const host::Exception& Error) {
    // Error may be an exception of another kind, for which the cast gives null; the test below
    // checks that before it asks for the message id.
    const auto* gif_error = dynamic_cast<const gif::GIFException*>(&Error);
    if (settings.reduction == gif::rmNone && gif_error != nullptr && gif_error->GetMessageId() == gif::sTooManyColors)
      throw TToolError(Name + ": more than 256 colors; choose a --reduction other than none");
    throw TToolError(Name + ": " + Error.Message);
  };
  // GIF inputs keep their frames as they are: the options for the frames
  // made from pictures do nothing without such frames.
  if (EncodePictures(image, args.operands.size(), settings, calls) == 0) {
    // --delay and --loop are left out because they apply to the frames of GIF inputs too.
    for (const char* option : {"--reduction", "--dither", "--bits", "--quality", "--global-palette", "--transparent"}) {
      // --bits is skipped when the fixed palette has already earned it a warning, so it is not
      // reported twice. The string_view makes the comparison one of text, not of pointers.
      if (!args.Has(option) || (option == std::string_view("--bits") && fixed_palette_bits)) continue;
      ReportWarning(Err, "encode", option, "", "has no effect without BMP, JPEG or PNG inputs");
    }
  }
  const std::string output_name = DisplayName(settings.output, true);
  // Installed only after the frames are made, so that warnings raised while saving carry the
  // output's name instead of an input's.
  image.OnWarning = [&](host::TObject* Sender, gif::TGIFSeverity, const std::string& Message) {
    report(output_name, Sender, Message);
  };
  // The origins let an error in saving a copied frame name the input and the frame it came from.
  SaveDocument(image, settings.output, gifs.origins);
  // Returned after warnings as well; the status 3 of --strict is not decided in this function.
  return kExitSuccess;
}

}  // namespace

// A const object at namespace scope is local to its file by default; extern gives it external
// linkage, so that other files can refer to the command.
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
                                       "  --loop N             how often an animation repeats (0 or forever:\n"
                                       "                       without end)\n"
                                       "  --transparent COLOR  pixels of this color (#rrggbb) become transparent\n"
                                       "  --strict             exit with status 3 after any warning\n"
                                       "  -h, --help           show this help\n",
                                       run_encode};

}  // namespace tool
