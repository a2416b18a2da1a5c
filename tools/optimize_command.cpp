// gifsmith optimize: make a GIF file smaller without changing what it shows.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/extension.h"
#include "gif/format/frame.h"
#include "gif/format/text_extension.h"
#include "gif/optimize/animation_optimizer.h"
#include "gif/optimize/animation_palette.h"
#include "gif/optimize/animation_pass.h"
#include "gif/optimize/animation_quality.h"
#include "gif/optimize/lossy.h"
#include "tools/document_io.h"
#include "tools/encode_names.h"
#include "tools/pass_limit.h"
#include "tools/subcommand.h"
#include "tools/warnings.h"

namespace tool {

namespace {

// The flag after each name says whether a value follows it. The short and long spellings of the
// output option are separate entries, so run_optimize looks both up.
constexpr TOptionRule kOptimizeOptions[] = {
    {"-o", true},         {"--output", true},    {"--crop", false},          {"--merge", false},
    {"--cleanup", false}, {"--colormap", false}, {"--keep-metadata", false}, {"--lossy", true},
    {"--colors", true},   {"--dither", true},    kPassLimitOption,
};

// The dither modes --dither names: encode's, but for auto, which measures a
// single picture.
gif::TDitherMode parse_dither(const TArguments& Args) {
  // Without the option the mode is dmNearest, which is also what the optimizer gets when --colors
  // is not in use.
  const auto found = Args.options.find("--dither");
  if (found == Args.options.end()) return gif::dmNearest;
  const std::optional<gif::TDitherMode>* mode = FindNamed(kDitherModes, found->second);
  // Two cases fall through to the error: a null pointer, for a name that is not in the table, and
  // an entry without a value, which encode knows but this command cannot use. The list of names in
  // the message leaves such entries out, so it offers just what is accepted here.
  if (mode != nullptr && mode->has_value()) return **mode;
  std::string names;
  for (const auto& named : kDitherModes)
    if (named.value.has_value()) names += (names.empty() ? "" : ", ") + std::string(named.name);
  throw TUsageError("invalid --dither '" + found->second + "' (one of " + names + ")");
}

// "48.81 dB", or "infinite" when no pixel differs.
std::string psnr_text(double Psnr) {
  // Infinity needs its own words, since the format below would print it as "inf dB". It arises
  // when no pixel differs, and run_optimize also sets it when the input's own bytes are written. A
  // finite 48.812 becomes "48.81 dB".
  if (std::isinf(Psnr)) return "infinite (no pixel differs)";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f dB", Psnr);
  return text;
}

// Animations of more frames than this show their progress on a terminal.
constexpr int32_t kProgressFrames = 100;

// Composing the check needs a few buffers of the logical screen's size at 4
// bytes a pixel.
constexpr int64_t kMaxScreenPixels = int64_t(1) << 25;

// The blocks the cleanup may drop, counted in a document.
struct TMetadata {
  int32_t comments = 0;
  int32_t plain_texts = 0;
  std::map<std::string, int32_t> applications;  // by identifier and authentication code
};

// Counts the extension blocks attached to the frames of Image. run_optimize calls it on the input
// before optimizing and on the result read back, and dropped() subtracts the two counts.
TMetadata metadata_of(const gif::TGIFImage& Image) {
  TMetadata found;
  const gif::TGIFImageList& frames = *Image.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    const gif::TGIFExtensionList& list = *frames.GetFrame(i)->GetExtensions();
    for (int32_t j = 0; j < list.GetCount(); ++j) {
      // The casts test the block's dynamic type; one that is neither a comment, a plain text nor
      // an application block is not counted.
      const gif::TGIFExtension* extension = list.GetExtension(j);
      if (dynamic_cast<const gif::TGIFCommentExtension*>(extension) != nullptr) ++found.comments;
      if (dynamic_cast<const gif::TGIFTextExtension*>(extension) != nullptr) ++found.plain_texts;
      if (const auto* application = dynamic_cast<const gif::TGIFApplicationExtension*>(extension)) {
        const gif::TGIFApplicationRec& rec = application->GetIdent();
        // The two fields are joined without a separator, so the identifier "XMP Data" with the
        // code "XMP" gives the key "XMP DataXMP".
        std::string name(rec.Identifier.begin(), rec.Identifier.end());
        name.append(rec.Authentication.begin(), rec.Authentication.end());
        // Identifiers are meant to be printable; show anything else as '?'.
        for (char& c : name)
          if (c < 0x20 || c > 0x7E) c = '?';
        // A name seen for the first time starts at zero. The key is the cleaned name, so two
        // blocks that differ only in unprintable bytes share one count.
        ++found.applications[name];
      }
    }
  }
  return found;
}

// Only a count of exactly 1 takes the singular: "1 comment", "2 comments".
std::string count_of(int32_t Count, const char* One, const char* Many) {
  return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

// "2 comments, 1 plain text, application blocks: XMP DataXMP 1" or "nothing".
std::string dropped(const TMetadata& Before, const TMetadata& After) {
  std::string text;
  // Puts ", " before each part but the first, so the order of the calls below is the order in the
  // text.
  const auto add = [&text](const std::string& Part) { text += (text.empty() ? "" : ", ") + Part; };
  // The subtraction is done only when the count fell, so a negative number is never printed.
  if (Before.comments > After.comments) add(count_of(Before.comments - After.comments, "comment", "comments"));
  if (Before.plain_texts > After.plain_texts)
    add(count_of(Before.plain_texts - After.plain_texts, "plain text", "plain texts"));
  std::string applications;
  // Goes through the names in Before; a name found in After alone was not dropped and is not
  // reported. The map keeps the names sorted, so the text is the same from run to run.
  for (const auto& [name, count] : Before.applications) {
    const auto kept = After.applications.find(name);
    // A name missing from After counts as 0 kept. With 3 blocks before and 1 after, 2 are gone;
    // with no entry after, all 3 are.
    const int32_t gone = count - (kept != After.applications.end() ? kept->second : 0);
    if (gone > 0) applications += (applications.empty() ? "" : ", ") + name + " " + std::to_string(gone);
  }
  if (!applications.empty()) add("application blocks: " + applications);
  return text.empty() ? "nothing" : text;
}

// One pass of the renderer over Image; Which names the document in messages.
gif::TGIFAnimationPass compose(gif::TGIFImage& Image, const std::string& Which) {
  // The product is taken in 64 bits, because two large sides can overflow 32. The limit of 1 << 25
  // is 33,554,432 pixels, so a screen of 8192 x 4096 just passes, and one buffer of that size
  // takes 128 MiB.
  if (int64_t(Image.GetWidth()) * Image.GetHeight() > kMaxScreenPixels)
    throw TToolError(Which + ": its logical screen of " + std::to_string(Image.GetWidth()) + "x" +
                     std::to_string(Image.GetHeight()) + " is too large to check the result; nothing is written");
  try {
    return gif::ComposeAnimationPass(Image);
  } catch (const gif::GIFException& e) {
    // Only the refusal for too many pixels gets the text about the limit, which names the option
    // that raises it. A different GIFException goes on to the caller as it is: a rethrow leaves
    // the whole try statement, so the handler below does not see it.
    if (e.GetMessageId() != gif::sPassTooLarge) throw;
    throw TToolError(Which + ": cannot be composed to check the result: " +
                     PassLimitText(Image, Image.GetWidth(), Image.GetHeight()) + "; nothing is written");
  } catch (const host::Exception& e) {
    // Other host exceptions become a TToolError that carries the document's name, so the user can
    // tell whether the input or the result failed to compose.
    throw TToolError(Which + ": cannot be composed to check the result (" + WarningText(e.Message) +
                     "); nothing is written");
  }
}

// Part as a share of Whole with one decimal: 512 of 2048 gives "25.0%". An empty Whole counts as
// 100%, which avoids a division by zero.
std::string percent_of(size_t Part, size_t Whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", Whole == 0 ? 100.0 : 100.0 * double(Part) / double(Whole));
  return text;
}

// Works in memory until the single write near the end: load, record what the input shows,
// optimize, save to a buffer, read that buffer back and compare. Each failed check throws before
// WriteOutputFile, so OUT is not touched. Keep new checks above that call.
int run_optimize(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  // The operands are counted before parsing, because the command has two forms: IN OUT with two
  // operands, and IN -o OUT with one. A count other than 2 is parsed as the second form.
  const size_t operands = OperandsOf(Args, kOptimizeOptions);
  const TArguments args = ParseArguments(Args, kOptimizeOptions, operands == 2 ? 2 : 1);
  const std::string& in = args.operands[0];
  std::string out;
  // When both spellings are given, --output wins because it is read last.
  if (args.Has("-o")) out = args.options.at("-o");
  if (args.Has("--output")) out = args.options.at("--output");
  if (args.operands.size() == 2) {
    // An output operand and an output option together are refused instead of one silently winning.
    // An option with an empty value counts as not given here.
    if (!out.empty()) throw TUsageError("OUT given twice: as an operand and with -o");
    out = args.operands[1];
  }
  if (out.empty()) throw TUsageError("missing OUT.gif (gifsmith optimize IN OUT, or IN -o OUT)");
  CheckOperands(out, {in});

  // The phases chosen by name run as they always have; without any, the
  // animation optimizer rebuilds the frames.
  gif::TGIFOptimizeOptions options;
  if (args.Has("--crop")) options.Include(gif::ooCrop);
  if (args.Has("--merge")) options.Include(gif::ooMerge);
  if (args.Has("--cleanup")) options.Include(gif::ooCleanup);
  if (args.Has("--colormap")) options.Include(gif::ooColorMap);
  // This must be read before ooKeepMetadata is included. Otherwise --keep-metadata alone would
  // make the set non-empty and run the phases in place of the animation optimizer.
  const bool phases = !options.Empty();
  const bool keep_metadata = args.Has("--keep-metadata");
  if (keep_metadata) options.Include(gif::ooKeepMetadata);
  // An absent option and an explicit 0 both give 0, which turns the lossy step off.
  const int32_t lossy = ParseNumber(args, "--lossy", 0, gif::GIFMaxLossy).value_or(0);
  const int32_t colors = ParseNumber(args, "--colors", 2, 256).value_or(0);
  const gif::TDitherMode dither = parse_dither(args);
  // Tests for the options themselves, not their values: --lossy 0 gives lossy == 0 but still takes
  // the route that reports a PSNR.
  const bool changes_pictures = args.Has("--lossy") || args.Has("--colors");
  if (args.Has("--dither") && !args.Has("--colors")) throw TUsageError("--dither needs --colors");
  if (phases && changes_pictures)
    throw TUsageError(std::string(args.Has("--lossy") ? "--lossy" : "--colors") +
                      " works with the animation optimizer, not with --crop, --merge, --cleanup or --colormap");
  // The limit is a global of the library, so it has to be set before the first pass is composed.
  ApplyPassLimit(args);

  // These bytes are needed to the end: for the optimizer's size to beat, for the summary, and as
  // the output itself when nothing smaller comes out.
  const std::vector<uint8_t> input = ReadInputFile(in);
  const TRepeatReport repeats(Err);
  gif::TGIFImage image;
  ReportWarnings(Err, "optimize", DisplayName(in), LoadDocument(in, input, image));
  // The metadata, the frame count and the composed pass are taken now, because the optimizer
  // changes image in place and the input's state could not be read from it later.
  const TMetadata before = metadata_of(image);
  const int32_t frames_before = image.GetImages()->GetCount();
  const gif::TGIFAnimationPass shown = compose(image, DisplayName(in));
  // With --lossy or --colors the result is checked against the input as
  // loaded, and, for the bound of --lossy, against the input with the
  // colors step done.
  gif::TGIFImage loaded;
  gif::TGIFImage reduced;
  if (changes_pictures) {
    // Filled while image still holds the input as loaded; after the optimizer has run it would be
    // too late.
    loaded.Assign(&image);
    // The reduced reference is needed only when both options act. With --lossy alone the bound is
    // measured from loaded, and with --colors alone no distance bound is checked.
    if (colors > 0 && lossy > 0) {
      reduced.Assign(&image);
      gif::ReduceAnimationColors(reduced, colors, dither);
    }
  }
  // Stays false when the phases run, since they cannot be combined with --colors.
  bool colors_reduced = false;

  if (phases) {
    image.Optimize(options, gif::rmNone, gif::dmNearest, 8);
  } else {
    gif::TGIFAnimationOptimizeSettings settings;
    settings.keep_metadata = keep_metadata;
    settings.input_bytes = int64_t(input.size());
    // Passes a pointer, not a copy, so shown has to outlive the optimizer call. It is also used
    // again for the comparison below.
    settings.reference = &shown;
    settings.lossy = lossy;
    settings.colors = colors;
    settings.dither = dither;
    // Both conditions must hold: an animation of 100 frames shows no progress and one of 101 does,
    // and standard error must be a terminal, so that a log file does not fill with overwritten
    // lines.
    const bool show_progress = frames_before > kProgressFrames && ::isatty(STDERR_FILENO) == 1;
    if (show_progress)
      settings.progress = [&Err](int32_t Done, int32_t Total) {
        // The carriage return rewrites the same line for each report. As no newline follows, the
        // flush is what makes the text appear.
        Err << "\roptimize: frame " << Done << " of " << Total << std::flush;
      };
    // The optimizer says whether it really reduced the colors. It can leave them alone despite
    // --colors, when the tables already use no more than asked, and the checks below depend on
    // which happened.
    colors_reduced = gif::OptimizeAnimation(image, settings).colors_reduced;
    // Ends the progress line, so that a warning or the summary does not continue it.
    if (show_progress) Err << '\n';
  }
  // The document is saved to a buffer, with its warnings collected and then reported under the
  // output's name.
  TWarningList saving;
  std::vector<uint8_t> output = SavedDocument(image, out, in, &saving);
  ReportWarnings(Err, "optimize", DisplayName(out, true), saving);

  // What a reader of the output will see: the saved bytes read back.
  gif::TGIFImage result;
  // The reload gets a handler that discards warnings, so reading the result back adds no messages
  // to those of loading and saving.
  result.OnWarning = [](host::TObject*, gif::TGIFSeverity, const std::string&) {};
  try {
    host::TMemoryStream stream(output);
    result.LoadFromStream(stream);
  } catch (const host::Exception& e) {
    // A result the library cannot read is refused here, before the comparisons that need it.
    throw TToolError(DisplayName(in) + ": the result cannot be read back (" + WarningText(e.Message) +
                     "); nothing is written");
  }
  // Stays empty on the lossless route, and the summary then has no PSNR line.
  std::optional<gif::TAnimationQuality> quality;
  if (!changes_pictures) {
    // The lossless route accepts no difference at all. The returned optional is empty when the two
    // passes agree and otherwise describes the difference for the message.
    if (const auto difference = gif::AnimationPassDifference(shown, compose(result, "the result")))
      throw TToolError(DisplayName(in) + ": the result would show another animation (" + *difference +
                       "); nothing is written");
  } else {
    // Pictures may change on this route but the timing may not, so it is compared separately, and
    // first.
    if (const auto difference = gif::AnimationTimingDifference(result, loaded))
      throw TToolError(DisplayName(in) + ": the result would time the animation otherwise (" + *difference +
                       "); nothing is written");
    if (lossy > 0) {
      // The bound of --lossy counts from the picture that step started with: the reduced one if
      // the colors were reduced, otherwise the input. Measuring from the input after a reduction
      // would charge the palette's error to --lossy.
      const auto within = gif::CompareAnimations(result, colors_reduced ? reduced : loaded);
      // An empty result, meaning no comparison was possible, is refused just like one beyond the
      // bound. A distance equal to the bound passes: with --lossy 20, whose distance is 10, a
      // maximum of 10 is accepted.
      if (!within || within->max_distance > gif::LossyBound(lossy))
        throw TToolError(DisplayName(in) + ": the result would stray further than --lossy " + std::to_string(lossy) +
                         " allows; nothing is written");
    }
    // The reported figure is against the input as loaded, even after a color reduction, so it
    // covers the loss of both steps.
    quality = gif::CompareAnimations(result, loaded);
  }
  // Nothing smaller, and the colors as they were: the input's own bytes are
  // the result.
  const bool kept = output.size() >= input.size() && !colors_reduced;
  // The PSNR was measured on the output that is now discarded. The input's own bytes differ from
  // the input in no pixel, hence infinity.
  if (kept && quality) quality->psnr = std::numeric_limits<double>::infinity();
  if (kept) {
    output = input;
    Err << "gifsmith optimize: " << DisplayName(in) << ": nothing smaller came out; its own bytes are written\n";
  }
  WriteOutputFile(out, output);

  // With the document on standard output, the summary goes to standard error.
  std::ostream& summary = IsStandardStream(out) ? Err : Out;
  // When the input is kept, result still describes the discarded output, so the frame count comes
  // from the input and the dropped line reads "nothing".
  const int32_t frames_after = kept ? frames_before : result.GetImages()->GetCount();
  summary << "size: " << input.size() << " -> " << output.size() << " bytes ("
          << percent_of(output.size(), input.size()) << ")\n"
          << "frames: " << frames_before << " -> " << frames_after << " (" << frames_before - frames_after
          << " removed)\n"
          << "dropped: " << (kept ? std::string("nothing") : dropped(before, metadata_of(result))) << '\n';
  if (quality) summary << "psnr: " << psnr_text(quality->psnr) << " against the input\n";
  return kExitSuccess;
}

}  // namespace

// A const object at namespace scope is private to its source file by default; extern gives it the
// linkage other files need to refer to it.
extern const TSubcommand OptimizeCommand{
    "optimize", "make a GIF file smaller without changing what it shows",
    "usage: gifsmith [--strict] optimize [--crop] [--merge] [--cleanup] [--colormap] [--keep-metadata]\n"
    "           [--lossy N] [--colors N [--dither MODE]] [--max-pass-pixels N] IN (OUT | -o OUT)\n"
    "\n"
    "Loads IN, optimizes the document and saves it as OUT; either may be '-'\n"
    "(standard input, standard output). Without a phase named, every frame is\n"
    "rebuilt from what the animation shows: cut to the rectangle that changes,\n"
    "with pixels that repeat what lies beneath transparent or in their own\n"
    "color, whichever packs smaller, and the color tables joined into one\n"
    "global table and shrunk to the colors used; a frame keeps its own pixels\n"
    "where they pack smaller, and metadata goes as with --cleanup. Progress\n"
    "goes to standard error when that is a terminal. The phases, run instead\n"
    "when named, and what both keep:\n"
    "  --colormap       sort the color tables by use and drop unused colors\n"
    "  --merge          make pixels that repeat the frame beneath transparent\n"
    "  --cleanup        drop transparency and disposal that do nothing, comments,\n"
    "                   plain text, unknown application blocks and graphic\n"
    "                   controls that set nothing\n"
    "  --crop           cut transparent borders; remove frames that show nothing\n"
    "  --keep-metadata  keep comments and unknown application blocks (XMP data,\n"
    "                   ICC profiles) through the cleanup\n"
    "\n"
    "Two options let the rebuilt animation show a little less than IN, for a\n"
    "smaller file (not with the phases; together, the colors come first):\n"
    "  --lossy N        0 (lossless) to 200: a pixel may take any color within\n"
    "                   a distance of what IN shows there that grows with N (5\n"
    "                   at 10, 10 at 20, 15 at 80, 25 at 200, in RGB values),\n"
    "                   chosen for long LZW strings\n"
    "  --colors N       2 to 256: one palette of at most N colors (a transparent\n"
    "                   entry counted) for the whole animation, the refined\n"
    "                   palette of every composed frame; an animation whose\n"
    "                   tables use no more colors is left as it is\n"
    "  --dither MODE    how --colors redraws the frames: nearest (the default),\n"
    "                   floyd-steinberg, stucki, sierra, jajuni, steve-arche or\n"
    "                   burkes\n"
    "With them, the result must keep every frame, its delay and the loop count,\n"
    "and with --lossy every composed pixel within the distance of N from IN's\n"
    "(after --colors, from IN's with the colors reduced); the summary adds the\n"
    "PSNR of the result against IN over every composed frame.\n"
    "\n"
    "Every frame of IN and of the result, as a reader of OUT sees it, is\n"
    "composed with the library's renderer (one pass, transparent, over a known\n"
    "canvas); when the two differ in any picture, in how long a picture shows\n"
    "(the delays as the files store them) or in the loop count, nothing is\n"
    "written and the exit status is 1. Otherwise prints the size before and\n"
    "after, the frames removed and what the cleanup dropped (on standard error\n"
    "when OUT is '-'). Warnings found while loading go to standard error\n"
    "('gifsmith optimize: IN: warning: frame 3: premature end of data'); with\n"
    "--strict the exit status is then 3. OUT is replaced only when it has been\n"
    "written completely, and may not be IN itself. When the result is not\n"
    "smaller than IN, IN's own bytes are written, and standard error says so.\n"
    "A pass that would compose more pixels than --max-pass-pixels allows is\n"
    "refused, and nothing is written.\n"
    "\n"
    "options:\n"
    "  -o, --output OUT     the optimized file\n"
    "  --max-pass-pixels N  refuse, before anything is composed or written, a\n"
    "                       pass that composes more than N pixels (the logical\n"
    "                       screen's area times the frames that show; default\n"
    "                       4294967296, 2,000 frames of 1920 x 1080 and more)\n"
    "  --strict             exit with status 3 after any warning\n"
    "  -h, --help           show this help\n",
    run_optimize};

}  // namespace tool
