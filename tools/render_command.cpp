// gifsmith render: draw a GIF document, one of its frames, or a frame as the
// animation shows it, into a PNG.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "gif/render/frame_composer.h"
#include "gif/render/renderer.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/colors.h"
#include "platform/scope_exit.h"
#include "tools/canvas_alpha.h"
#include "tools/color_names.h"
#include "tools/document_io.h"
#include "tools/io/png_writer.h"
#include "tools/subcommand.h"
#include "tools/warnings.h"

namespace tool {

namespace {

// As in the other commands, the flag tells whether the option takes a value; --tile and --opaque
// are plain switches.
constexpr TOptionRule kRenderOptions[] = {
    {"-o", true},      {"--output", true}, {"--frame", true},   {"--composed", true},
    {"--tile", false}, {"--size", true},   {"--opaque", false}, {"--background", true},
};

// A canvas of 32-bit pixels takes 4 bytes a pixel, and the PNG as much again.
constexpr int64_t kMaxCanvasPixels = int64_t(1) << 26;

// A canvas size in pixels. The zero defaults also serve parse_size, whose range check refuses a
// side that was never filled in.
struct TSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The parsed command line. parse_settings guarantees that output is not empty, that frame and
// composed are not both set, and that tile comes with frame; the drawing code relies on this and
// does not check again.
struct TSettings {
  std::string input;
  std::string output;
  std::optional<int32_t> frame;     // drawn alone
  std::optional<int32_t> composed;  // drawn as the animation shows it
  bool tile = false;
  std::optional<TSize> size;
  bool opaque = false;
  std::optional<host::TColor> background;  // none: transparent
};

// Reads WIDTHxHEIGHT, or gives nothing when the option is absent, in which case run_render takes
// the logical screen.
std::optional<TSize> parse_size(const TArguments& Args) {
  const auto found = Args.options.find("--size");
  if (found == Args.options.end()) return std::nullopt;
  const std::string& text = found->second;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  TSize size;
  const auto [x, width_error] = std::from_chars(begin, end, size.width);
  // The test against end must come before x is read, as a text such as "320" stops right at the
  // end. For "320x240" the first number stops at the x.
  bool valid = width_error == std::errc() && x != end && (*x == 'x' || *x == 'X');
  if (valid) {
    const auto [rest, height_error] = std::from_chars(x + 1, end, size.height);
    // The second number has to use up the text, so "320x240px" is refused. Numbers too big for 32
    // bits already fail with an error code; negative ones parse and are caught by the range check
    // below.
    valid = height_error == std::errc() && rest == end;
  }
  if (!valid || size.width < 1 || size.height < 1 || size.width > 65535 || size.height > 65535)
    throw TUsageError("invalid --size '" + text + "' (WIDTHxHEIGHT, each from 1 to 65535)");
  return size;
}

TSettings parse_settings(const std::vector<std::string>& Args) {
  const TArguments args = ParseArguments(Args, kRenderOptions, 1);
  TSettings settings;
  settings.input = args.operands[0];
  if (args.Has("-o")) settings.output = args.options.at("-o");
  if (args.Has("--output")) settings.output = args.options.at("--output");
  if (settings.output.empty()) throw TUsageError("missing -o OUT.png");
  // Standard output has no name to judge. For a file the extension is lowered, ASCII letters only,
  // so OUT.PNG passes; a name without an extension passes too.
  if (!IsStandardStream(settings.output)) {
    std::string extension = std::filesystem::path(settings.output).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    if (!extension.empty() && extension != ".png")
      throw TUsageError("cannot write '" + settings.output + "': render writes PNG files only (name it OUT.png)");
  }
  // Frame numbers count from 0. The upper end is left open here, because the number of frames is
  // known only after loading; run_render checks it.
  settings.frame = ParseNumber(args, "--frame", 0, INT32_MAX);
  settings.composed = ParseNumber(args, "--composed", 0, INT32_MAX);
  if (settings.frame && settings.composed) throw TUsageError("give --frame N or --composed N, not both");
  settings.tile = args.Has("--tile");
  // The tile switch reaches only the drawing of a single frame, so without --frame it would have
  // no effect.
  if (settings.tile && !settings.frame) throw TUsageError("--tile needs --frame N");
  settings.size = parse_size(args);
  settings.opaque = args.Has("--opaque");
  settings.background = ParseBackground(args, "--background");
  return settings;
}

// Draws frame Index as the document's renderer shows it in a pass of the
// animation: the renderer draws the first frame onto the canvas and steps
// on to Index, composing each frame on the way (it composes a frame when its
// bitmap is asked for), and the composition of Index then covers the canvas.
void draw_shown_frame(gif::TGIFImage& Image, host::TCanvas& Canvas, const host::TRect& Whole, int32_t Index) {
  // Animation is switched on before the renderer is created, since run_render has turned it off
  // for the other ways of drawing.
  Image.SetAnimate(true);
  Image.SetAnimationSpeed(100);
  const std::unique_ptr<gif::TCustomGIFRenderer> renderer = Image.CreateRenderer();
  renderer->Draw(Canvas, Whole);
  while (renderer->GetFrameIndex() != Index) {
    // A loop count other than 0 means the pass has wrapped round without landing on Index. Without
    // this exit the loop would go on forever for a frame the renderer skips.
    if (renderer->GetLoopCount() != 0) throw TToolError("the animation does not show frame " + std::to_string(Index));
    renderer->NextFrame();
    // The returned bitmap is not used; asking for it is what composes the frame. Leaving the call
    // out would lose this frame's pixels from what later frames build on.
    renderer->GetBitmap();
  }
  Canvas.StretchDraw(Whole, renderer->GetBitmap());
}

// Fills the canvas with Fill, gives the document Fill as its draw
// background color, and draws.
void draw(gif::TGIFImage& Image, const TSettings& Settings, host::TBitmap& Canvas, host::TColor Fill) {
  // Set for each call, because render draws the same document twice with different fills, and what
  // the document fills itself must match the canvas. Otherwise those areas would not differ
  // between the two and would count as covered.
  Image.FDrawBackgroundColor = Fill;
  const host::TRect whole{0, 0, Canvas.GetWidth(), Canvas.GetHeight()};
  host::TCanvas& canvas = *Canvas.GetCanvas();
  host::FillSolid(canvas, whole, Fill);
  if (Settings.frame)
    Image.GetImages()->GetFrame(*Settings.frame)->Draw(canvas, whole, Image.GetTransparent(), Settings.tile);
  else if (Settings.composed)
    draw_shown_frame(Image, canvas, whole, *Settings.composed);
  else
    Image.Draw(canvas, whole);
}

// A canvas of 32-bit pixels, blue, green, red and an unused byte each.
struct TCanvasBitmap {
  // One row holds 4 bytes a pixel, the layout that RowFromCanvases is given in render.
  explicit TCanvasBitmap(TSize Size) {
    FBitmap.SetPixelFormat(host::pf32bit);
    FBitmap.SetSize(Size.width, Size.height);
  }
  const uint8_t* Row(int32_t Y) { return static_cast<const uint8_t*>(FBitmap.ScanLine(Y)); }
  host::TBitmap FBitmap;
};

// The picture: drawn once over the background color, or, for a transparent
// background, over black and over white. GIF transparency is all or
// nothing, so a pixel that differs between the two is one nothing covered.
TRGBAImage render(gif::TGIFImage& Image, const TSettings& Settings, TSize Size) {
  TRGBAImage out;
  out.width = Size.width;
  out.height = Size.height;
  // Widened before multiplying. At the largest canvas run_render allows, 1 << 26 pixels, this is
  // 268,435,456 bytes.
  out.pixels.resize(size_t(Size.width) * size_t(Size.height) * 4);
  TCanvasBitmap first(Size);
  draw(Image, Settings, first.FBitmap, Settings.background.value_or(host::clBlack));
  std::optional<TCanvasBitmap> second;
  // The second drawing is needed only to find uncovered pixels. Such a pixel is black on the first
  // canvas and white on the second, while a covered one has the same color on both.
  if (!Settings.background) {
    second.emplace(Size);
    draw(Image, Settings, second->FBitmap, host::clWhite);
  }
  // With a background color there is no second canvas, and the first is passed twice: no pixel
  // differs, so none counts as uncovered.
  for (int32_t y = 0; y < Size.height; ++y)
    RowFromCanvases(out.pixels.data() + size_t(y) * size_t(Size.width) * 4, first.Row(y),
                    second ? second->Row(y) : first.Row(y), Size.width);
  return out;
}

// Whether the frame composer gives the picture render draws: the first
// frame, or with --composed the frame as the animation shows it, on the
// logical screen, through its transparency, in its exact colors.
bool composes(gif::TGIFImage& Image, const TSettings& Settings, TSize Size) {
  // The composer works on whole composed frames with their transparency, so a frame drawn alone,
  // --opaque or a document with transparency switched off must go through render.
  if (Settings.frame || Settings.opaque || !Image.GetTransparent()) return false;
  const gif::TGIFImageList& frames = *Image.GetImages();
  // The count is tested before frame 0 is touched. A --composed frame needs no such test here, as
  // run_render has already made sure that it exists and has an image.
  if (!Settings.composed && (frames.GetCount() == 0 || frames.GetFrame(0)->GetEmpty())) return false;
  return gif::TGIFFrameComposer::ComposesAsRenderer(Image, Size.width, Size.height);
}

// The first frame, or the --composed one, composed over the background
// color when there is one.
TRGBAImage compose(gif::TGIFImage& Image, const TSettings& Settings) {
  // Used only after composes has agreed, so the composer's own width and height serve as the
  // picture's size.
  gif::TGIFFrameComposer composer(Image, gif::poRGBA);
  TRGBAImage out;
  out.width = composer.GetWidth();
  out.height = composer.GetHeight();
  out.pixels.resize(size_t(out.width) * size_t(out.height) * 4);
  const int32_t index = Settings.composed.value_or(0);
  bool more = true;
  // Composes frame after frame into the same buffer until the wanted index is reached, so the
  // buffer ends up holding the last one composed. For --composed 2 the frames before it are
  // composed first, because their disposal decides what lies beneath. The loop also ends when the
  // composer reports no further frame.
  while (more && composer.GetFrameIndex() < index)
    more = composer.ComposeNextFrame(out.pixels.data(), ptrdiff_t(out.width) * 4);
  // The background is put in last, and only where no frame left a pixel; without one those pixels
  // stay transparent.
  if (Settings.background) FillUncovered(out, host::ColorToRGB(*Settings.background));
  return out;
}

// Checks that need no file come first, then loading, then the checks against the document, then
// the drawing. The output is written last, so an earlier failure leaves an existing file alone.
int run_render(const std::vector<std::string>& Args, std::ostream&, std::ostream& Err) {
  const TSettings settings = parse_settings(Args);
  CheckOperands(settings.output, {settings.input});
  const std::string file_name = DisplayName(settings.input);
  const TRepeatReport repeats(Err);
  gif::TGIFImage image;
  ReportWarnings(Err, "render", file_name, LoadDocument(settings.input, image));

  const int32_t count = image.GetImages()->GetCount();
  // At most one of the two is set, so one index can stand for both in the range check.
  const std::optional<int32_t> index = settings.frame ? settings.frame : settings.composed;
  // Valid numbers run from 0 to count - 1: a file with 3 frames refuses 3. This must precede the
  // look at the composed frame below, which fetches it by that number.
  if (index && *index >= count)
    throw TToolError(file_name + ": no frame " + std::to_string(*index) + " (the file has " + std::to_string(count) +
                     (count == 1 ? " frame)" : " frames)"));
  if (settings.composed && image.GetImages()->GetFrame(*settings.composed)->GetEmpty())
    throw TToolError(file_name + ": frame " + std::to_string(*settings.composed) +
                     " has no image, so the animation does not show it");
  // The size from the command line wins and cannot be zero; a zero side can come only from the
  // document's own logical screen.
  const TSize size = settings.size.value_or(TSize{image.GetWidth(), image.GetHeight()});
  if (size.width == 0 || size.height == 0) throw TToolError(file_name + ": the logical screen is empty; give --size");
  // Multiplied in 64 bits, as 65535 x 65535 does not fit in 32. A picture of 8192 x 8192 is
  // exactly the limit and still passes.
  if (int64_t(size.width) * size.height > kMaxCanvasPixels)
    throw TToolError(file_name + ": a picture of " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                     " pixels is too large to render");

  // Both switches must be set before composes is called: it reads the transparency, and the plain
  // drawing shows the first frame because animation is off.
  image.SetAnimate(false);
  if (settings.opaque) image.SetTransparent(false);
  // Warnings raised while drawing are reported as they occur, with the place taken from the object
  // that sent them. The handler refers to local variables, so it must not outlive this function's
  // frame.
  image.OnWarning = [&](host::TObject* Sender, gif::TGIFSeverity, const std::string& Message) {
    ReportWarning(Err, "render", file_name, WarningPlace(image, Sender), WarningText(Message));
  };
  // Clears the handler on each way out, exceptions included. The guard is declared after image and
  // so is destroyed before it, which means image is torn down without a handler.
  const host::TScopeExit detach([&image] { image.OnWarning = nullptr; });
  TRGBAImage picture;
  try {
    picture = composes(image, settings, size) ? compose(image, settings) : render(image, settings, size);
  } catch (const host::Exception& e) {
    throw TToolError(file_name + ": " + e.Message);
  } catch (const TToolError& e) {
    // A message from the drawing code, such as the one about a frame the animation does not show,
    // lacks the file name, so it is added here.
    throw TToolError(file_name + ": " + e.what());
  }
  // The PNG is encoded completely before WriteOutputFile is entered, so an encoding error cannot
  // leave a partial file.
  WriteOutputFile(settings.output, EncodePNG(DisplayName(settings.output, true), picture));
  return kExitSuccess;
}

}  // namespace

// Needs extern for the same reason as the other command object: const alone would hide it from the
// code that looks commands up.
extern const TSubcommand RenderCommand{
    "render", "draw a GIF, one of its frames, or a frame as shown, into a PNG",
    "usage: gifsmith [--strict] render [--frame N [--tile] | --composed N] [--size WxH]\n"
    "           [--opaque] [--background COLOR|transparent] FILE -o OUT.png\n"
    "\n"
    "Draws FILE, not animated, onto a canvas of its logical screen size (or\n"
    "--size, which scales the picture) and writes the canvas as OUT.png; either\n"
    "may be '-' (standard input, standard output). Only PNG is written: an OUT\n"
    "named for another format (OUT.jpg, OUT.gif) is refused. The canvas is\n"
    "first filled with the background; with 'transparent' (the default) the\n"
    "PNG has an alpha channel and the pixels nothing covers stay transparent.\n"
    "Without --frame or --composed the document draws itself: its first frame\n"
    "in place on the logical screen. Warnings go to standard error ('gifsmith\n"
    "render: FILE: warning: frame 3: premature end of data') and do not stop\n"
    "the drawing; with --strict the exit status is then 3. OUT.png is replaced\n"
    "only when it has been written completely; on failure it is left as it\n"
    "was. OUT.png may not be FILE itself.\n"
    "\n"
    "options:\n"
    "  -o, --output OUT.png   the PNG file to write\n"
    "  --frame N              draw frame N (from 0) alone, at its place on the\n"
    "                         logical screen\n"
    "  --tile                 with --frame, repeat the frame across the canvas\n"
    "                         from its place, a logical screen apart\n"
    "  --composed N           draw frame N (from 0) as the animation shows it:\n"
    "                         composed over the frames before it by their\n"
    "                         disposal methods, as 'gifsmith frames' writes it\n"
    "  --size WxH             the canvas size in pixels (default: the logical\n"
    "                         screen)\n"
    "  --opaque               draw transparent pixels in their palette colors\n"
    "  --background COLOR     the canvas color: #rrggbb, a CSS color name such\n"
    "                         as teal or rebeccapurple (in any case), or\n"
    "                         transparent (the default); a color also fills\n"
    "                         what the document itself fills with its\n"
    "                         background color\n"
    "  --strict               exit with status 3 after any warning\n"
    "  -h, --help             show this help\n",
    run_render};

}  // namespace tool
