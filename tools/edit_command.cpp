// gifsmith edit: the everyday changes to an animation (pick, drop, reverse
// and append frames, retime, crop, resize), to one file or to many in place.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "gif/edit/animation_frames.h"
#include "gif/edit/crop.h"
#include "gif/edit/frame_selection.h"
#include "gif/edit/metadata.h"
#include "gif/edit/playback.h"
#include "gif/edit/resize.h"
#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/loop_extension.h"
#include "gif/format/messages.h"
#include "gif/optimize/animation_optimizer.h"
#include "gif/optimize/animation_palette.h"
#include "gif/optimize/animation_pass.h"
#include "tools/document_io.h"
#include "tools/encode_names.h"
#include "tools/frame_list.h"
#include "tools/pass_limit.h"
#include "tools/subcommand.h"
#include "tools/timing_options.h"
#include "tools/warnings.h"

namespace tool {

namespace {

// The flag says whether an option takes a value. ParseArguments reads the table, and values_of
// uses it to step over the values of other options, so a wrong flag would make a value be taken
// for an option or an operand.
constexpr TOptionRule kEditOptions[] = {
    {"-o", true},       {"--output", true},   {"--in-place", false}, {"--frames", true},
    {"--delete", true}, {"--reverse", false}, {"--append", true},    {"--delay", true},
    {"--loop", true},   {"--disposal", true}, {"--crop", true},      {"--resize", true},
    {"--scale", true},  {"--colors", true},   {"--dither", true},    {"--no-metadata", false},
    kPassLimitOption,
};

struct TNamedDisposal {
  std::string_view name;
  gif::TDisposalMethod value;
};

// The words are the same as those DisposalName prints in the info summary, so what is read there
// can be typed here.
constexpr TNamedDisposal kDisposals[] = {{"none", gif::dmNone},
                                         {"keep", gif::dmNoDisposal},
                                         {"background", gif::dmBackground},
                                         {"previous", gif::dmPrevious}};

// A document read for appending: loaded once, composed once.
struct TAppended {
  // parse_plan fills in just the name; run_edit loads the image and composes the pass later, once
  // the operands have been checked.
  std::string name;
  // Picks hold a plain pointer to this image and to the pass beside it, so the list of appended
  // files must not change while frames are being arranged.
  std::unique_ptr<gif::TGIFImage> image;
  gif::TGIFShownFrames pass;
};

// A size from --resize: either side may be left out (0), to keep the aspect.
struct TSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The command line as every file is edited by it.
struct TEditPlan {
  std::optional<std::string> frames;  // --frames LIST
  std::optional<std::string> drop;    // --delete LIST
  bool reverse = false;
  std::vector<TAppended> appended;
  // Left, top, right and bottom, with right and bottom just past the area; not the width and
  // height that were typed.
  std::optional<host::TRect> crop;
  std::optional<TSize> resize;
  std::optional<int32_t> scale;  // percent
  std::optional<TDelayEdit> delay;
  // Unset leaves the loop as the file has it, which differs from kNoLoop, a request to have none.
  std::optional<int32_t> loop;  // kNoLoop: none
  std::optional<gif::TDisposalMethod> disposal;
  std::string disposal_option;  // "--disposal NAME", for messages
  int32_t colors = 0;           // --colors N; 0 keeps the colors
  gif::TDitherMode dither = gif::dmNearest;
  bool no_metadata = false;
};

// Every value of Option in Args, in order (ParseArguments keeps the last).
std::vector<std::string> values_of(const std::vector<std::string>& Args, std::string_view Option) {
  std::vector<std::string> values;
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string& arg = Args[i];
    // Everything after "--" is an operand, even when it looks like an option.
    if (arg == "--") break;
    if (arg == Option && i + 1 < Args.size()) {
      // The value is stepped over too, so a file whose name looks like an option is not read as
      // one in the next round.
      values.push_back(Args[++i]);
    } else if (arg.size() > Option.size() && arg.starts_with(Option) && arg[Option.size()] == '=') {
      // The character after the name must be '=': for "--append=b.gif" that is position 8, and the
      // value starts at 9. A longer option with the same beginning fails this test.
      values.push_back(arg.substr(Option.size() + 1));
    } else if (const auto rule = std::find_if(std::begin(kEditOptions), std::end(kEditOptions),
                                              [&](const TOptionRule& r) { return r.name == arg; });
               rule != std::end(kEditOptions) && rule->takes_value) {
      // Steps over the value of another option. In "--crop --append b.gif" the word "--append" is
      // the value of --crop, not an option, and must not add b.gif.
      ++i;
    }
  }
  return values;
}

// Text as numbers separated by Separator, each from Low to High; none for
// anything else. An empty item is 0 when Empty allows it.
std::optional<std::vector<int32_t>> numbers_of(std::string_view Text, char Separator, int32_t Low, int32_t High,
                                               bool Empty = false) {
  std::vector<int32_t> numbers;
  for (size_t start = 0;;) {
    // A missing separator gives the end of the text, so the last item is handled like the others.
    // "120x" gives 120 and then one empty item at the end, and "x120" an empty item and then 120.
    const size_t end = std::min(Text.find(Separator, start), Text.size());
    const std::string_view part = Text.substr(start, end - start);
    int32_t value = 0;
    if (!(part.empty() && Empty)) {
      const auto [ptr, error] = std::from_chars(part.data(), part.data() + part.size(), value);
      // The check of ptr refuses text left behind a number, as in "12px". from_chars itself takes
      // no leading blanks and no plus sign, and reports a number too large for 32 bits as an
      // error.
      if (part.empty() || error != std::errc() || ptr != part.data() + part.size() || value < Low || value > High)
        return std::nullopt;
    }
    numbers.push_back(value);
    // The end is tested after the item is stored, so the result always has at least one entry.
    if (end == Text.size()) return numbers;
    start = end + 1;
  }
}

// Checks the command line as far as it can be checked without a file and throws TUsageError for
// what is wrong, before any GIF is loaded. Limits that depend on the document, such as a crop past
// the screen, wait for edit_document.
TEditPlan parse_plan(const TArguments& Args, const std::vector<std::string>& Raw) {
  TEditPlan plan;
  if (Args.Has("--frames")) plan.frames = Args.options.at("--frames");
  if (Args.Has("--delete")) plan.drop = Args.options.at("--delete");
  plan.reverse = Args.Has("--reverse");
  // Taken from the raw arguments because the parsed ones keep just the last --append. The image
  // and pass stay empty for now.
  for (const std::string& file : values_of(Raw, "--append")) plan.appended.push_back({file, nullptr, {}});
  if (Args.Has("--crop")) {
    const std::string& text = Args.options.at("--crop");
    const auto numbers = numbers_of(text, ',', 0, 65535);
    if (!numbers || numbers->size() != 4 || (*numbers)[2] == 0 || (*numbers)[3] == 0)
      throw TUsageError("invalid --crop '" + text + "' (X,Y,W,H: the corner and a size of at least 1 x 1)");
    const std::vector<int32_t>& n = *numbers;
    // 10,20,300,200 becomes the edges 10, 20, 310 and 220. The largest possible sum is 131070,
    // well within 32 bits; whether the area fits the screen is checked later.
    plan.crop = host::TRect{n[0], n[1], n[0] + n[2], n[1] + n[3]};
  }
  if (Args.Has("--resize") && Args.Has("--scale")) throw TUsageError("--resize and --scale cannot be combined");
  if (Args.Has("--resize")) {
    const std::string& text = Args.options.at("--resize");
    // Items must be at least 1, so a 0 in the result can come just from a side left out. A typed
    // 0, as in "0x50", is refused.
    const auto numbers = numbers_of(text, 'x', 1, 65535, true);
    // Leaving out both sides ("x") gives no size to work from.
    if (!numbers || numbers->size() != 2 || ((*numbers)[0] == 0 && (*numbers)[1] == 0))
      throw TUsageError("invalid --resize '" + text + "' (WxH, Wx or xH, in pixels)");
    plan.resize = TSize{(*numbers)[0], (*numbers)[1]};
  }
  plan.scale = ParseNumber(Args, "--scale", 1, 10000);
  plan.delay = ParseDelayEdit(Args);
  plan.loop = ParseLoop(Args, true);
  if (Args.Has("--disposal")) {
    const std::string& name = Args.options.at("--disposal");
    const auto found = std::find_if(std::begin(kDisposals), std::end(kDisposals),
                                    [&](const TNamedDisposal& d) { return d.name == name; });
    if (found == std::end(kDisposals))
      throw TUsageError("invalid --disposal '" + name + "' (one of none, keep, background, previous)");
    plan.disposal = found->value;
    plan.disposal_option = "--disposal " + name;
  }
  // 0 is free to mean "keep the colors" because the smallest count accepted is 2.
  plan.colors = ParseNumber(Args, "--colors", 2, 256).value_or(0);
  if (Args.Has("--dither")) {
    const std::string& name = Args.options.at("--dither");
    const auto* mode = FindNamed(kDitherModes, name);
    // auto chooses for pictures that encode reduces, not for an animation.
    if (mode == nullptr || !mode->has_value())
      throw TUsageError("invalid --dither '" + name +
                        "' (one of nearest, floyd-steinberg, stucki, sierra, jajuni, steve-arche, burkes)");
    if (plan.colors == 0) throw TUsageError("--dither needs --colors");
    // FindNamed gives a pointer to an optional; the first star follows the pointer and the second
    // takes the mode, which the test above has shown to be there.
    plan.dither = **mode;
  }
  plan.no_metadata = Args.Has("--no-metadata");
  return plan;
}

// Composing Image failed with Error: "Name: cannot be composed: problem"
// (without "Name: " when Name is empty).
TToolError composing_error(const gif::TGIFImage& Image, const std::string& Name, const gif::GIFException& Error) {
  const std::string what = Name.empty() ? "" : Name + ": ";
  // A pass over the pixel limit gets a text that states the limit and the screen; other failures
  // give the library's own reason.
  if (Error.GetMessageId() != gif::sPassTooLarge)
    return TToolError(what + "cannot be composed: " + WarningText(Error.Message));
  return TToolError(what + "cannot be composed: " + PassLimitText(Image, Image.GetWidth(), Image.GetHeight()));
}

// What Image shows, Name naming it when it cannot be composed.
gif::TGIFShownFrames shown_frames(gif::TGIFImage& Image, const std::string& Name) {
  try {
    return gif::ComposeShownFrames(Image);
  } catch (const gif::GIFException& e) {
    throw composing_error(Image, Name, e);
  }
}

// Runs Edit, a library edit that composes its result to check it: a result
// that would not show what it should throws Refused(the exception), one
// that cannot be composed is named Result.
template <typename TEdit, typename TRefused>
void checked_edit(gif::TGIFImage& Image, const std::string& Result, TEdit Edit, TRefused Refused) {
  // TGIFEditException is caught before the general GIFException, as it carries the frame that
  // would show wrong. Refused is a function, not a ready message, because the text needs that
  // frame number. A failed edit may leave Image half changed, so callers let the error end the
  // work on this file.
  try {
    Edit();
  } catch (const gif::TGIFEditException& e) {
    throw Refused(e);
  } catch (const gif::GIFException& e) {
    throw composing_error(Image, Result, e);
  }
}

// --frames, --delete, --reverse and --append: the frames of the result, by
// where they come from.
std::vector<gif::TGIFFramePick> picks_for(gif::TGIFImage& Image, const gif::TGIFShownFrames& Pass, TEditPlan& Plan) {
  std::vector<gif::TGIFFramePick> picks;
  // Counts the composed pictures, not the document's frames, so the numbers the user gives refer
  // to frames that have an image.
  const int32_t count = int32_t(Pass.pictures.size());
  if (Plan.frames) {
    // The order of the list becomes the order of the picks, and a number listed twice gives two
    // picks of the same picture.
    for (const int32_t shown : ParseFrameList("--frames", *Plan.frames, count)) picks.push_back({&Image, &Pass, shown});
  } else {
    for (int32_t shown = 0; shown < count; ++shown) picks.push_back({&Image, &Pass, shown});
  }
  if (Plan.drop) {
    // These numbers refer to the picks left by --frames. With --frames 5,6,7 --delete 1 the frame
    // dropped is number 6 of the file.
    const std::vector<int32_t> listed = ParseFrameList("--delete", *Plan.drop, int32_t(picks.size()));
    // A set, so a frame listed twice is dropped once.
    const std::set<int32_t> dropped(listed.begin(), listed.end());
    std::vector<gif::TGIFFramePick> kept;
    for (size_t i = 0; i < picks.size(); ++i)
      if (dropped.count(int32_t(i)) == 0) kept.push_back(picks[i]);
    picks = std::move(kept);
  }
  // Done before the appended frames are added, so those still play forwards at the end.
  if (Plan.reverse) std::reverse(picks.begin(), picks.end());
  for (TAppended& appended : Plan.appended)
    for (int32_t shown = 0; shown < int32_t(appended.pass.pictures.size()); ++shown)
      picks.push_back({appended.image.get(), &appended.pass, shown});
  // The result needs at least one frame. This is reached when --delete names them all, or when
  // there were no pictures to begin with.
  if (picks.empty()) throw TToolError("no frame would be left; nothing is written");
  return picks;
}

void set_delays(gif::TGIFImage& Image, const TDelayEdit& Delay) {
  // The list is that of the document as it is now, after picking, dropping and appending, so
  // --delay numbers the frames of the result.
  const std::vector<gif::TGIFFrame*> frames = gif::FramesWithImages(Image);
  if (Delay.every) {
    for (gif::TGIFFrame* frame : frames) gif::GraphicControlOf(*frame).SetDelay(uint16_t(*Delay.every));
    return;
  }
  for (const auto& [index, delay] : Delay.by_frame) {
    // Entries before the bad one have been set by now, but the exception ends the edit before
    // anything is written. The signed conversion in the message makes the last frame of an
    // animation without frames read -1, not a huge number.
    if (size_t(index) >= frames.size())
      throw TUsageError("--delay: frame " + std::to_string(index) + " is past the last frame, " +
                        std::to_string(int64_t(frames.size()) - 1));
    gif::GraphicControlOf(*frames[size_t(index)]).SetDelay(uint16_t(delay));
  }
}

// The size --resize or --scale asks for, for a screen of Width x Height.
TSize new_size(const TEditPlan& Plan, int32_t Width, int32_t Height) {
  const auto scaled = [](int32_t Side, double Factor) {
    // Rounds to the nearest pixel, halves upwards: 50 percent of 321 is 160.5 and gives 161. A
    // side that would round to 0, such as 1 percent of 20, stays at 1.
    return std::clamp<int32_t>(int32_t(std::lround(Side * Factor)), 1, 65535);
  };
  if (Plan.scale) return {scaled(Width, *Plan.scale / 100.0), scaled(Height, *Plan.scale / 100.0)};
  // No --scale, so --resize must be set; edit_document calls this when one of the two is given.
  TSize size = *Plan.resize;
  // Keeps the aspect: "x120" for a screen of 320 x 240 gives a factor of 0.5 and a width of 160.
  // parse_plan refuses a size without either side, so at most one of these two lines acts. The max
  // avoids a division by zero for a screen with an empty side.
  if (size.width == 0) size.width = scaled(Width, double(size.height) / std::max(Height, 1));
  if (size.height == 0) size.height = scaled(Height, double(size.width) / std::max(Width, 1));
  return size;
}

// What Image shows, as the optimizer's check composes it.
gif::TGIFAnimationPass pass_of(gif::TGIFImage& Image, const std::string& Name) {
  // Gives the form of the composed animation that the optimizer takes as its reference and that
  // the final check compares; shown_frames gives the form that the edits take.
  try {
    return gif::ComposeAnimationPass(Image);
  } catch (const gif::GIFException& e) {
    if (e.GetMessageId() == gif::sPassTooLarge)
      throw TToolError(Name + ": cannot be composed: " + PassLimitText(Image, Image.GetWidth(), Image.GetHeight()));
    throw TToolError(Name + ": cannot be composed: " + WarningText(e.Message));
  } catch (const host::Exception& e) {
    // The buffers of a large screen cannot be made.
    throw TToolError(Name + ": cannot be composed: " + e.Message);
  }
}

// What fewer colors leave as they were: the screen and, for more than one
// picture, the loop count and the time a pass takes.
std::optional<std::string> timing_difference(const gif::TGIFAnimationPass& A, const gif::TGIFAnimationPass& B) {
  // Summed in 64 bits, so a long animation does not overflow.
  const auto time_of = [](const gif::TGIFAnimationPass& Pass) {
    int64_t time = 0;
    for (const gif::TGIFShownPicture& picture : Pass.Pictures) time += picture.Delay;
    return time;
  };
  // The text returned is put in parentheses in the error, so it has no full stop.
  if (A.Width != B.Width || A.Height != B.Height) return "the logical screen differs";
  // The number of pictures is not compared: fewer colors can make two neighbors equal and fold
  // them into one, and two of 10 hundredths against one of 20 still take the same time. For a
  // single picture neither loop nor time changes what is seen.
  if (A.Pictures.size() > 1 && (A.Loops != B.Loops || time_of(A) != time_of(B)))
    return "the loop count or the time a pass takes differs";
  return std::nullopt;
}

// What an edit made of the frames besides their pictures, which the
// animation optimizer may trade for bytes: the delay of every frame shown
// when the edit named the frames or their delays, or cropped (whose emptied
// frames keep their delays); the optimizer folds a frame that repeats the
// one before into that one, which otherwise keeps the animation's timing
// as it shows. Then the disposals --disposal set, and
// the blocks but graphic controls (its cleanup drops plain text, and the
// loop of a single frame).
std::vector<int32_t> kept_by_edit(gif::TGIFImage& Image, bool Delays, bool Disposals) {
  // The result is compared as a whole before and after the optimizer, so both calls need the same
  // flags. Two frames with delays 10 and 5 and one loop extension give 10, 5, 1 when delays count;
  // folded into one frame they would give 15, 1, which is unequal.
  std::vector<int32_t> kept;
  for (gif::TGIFFrame* frame : FramesWithImages(Image)) {
    const gif::TGIFGraphicControlExtension* gce = frame->GetGraphicControlExtension();
    // A frame without a graphic control counts as delay 0 and disposal 0, so adding a control with
    // those values is no difference.
    if (Delays) kept.push_back(gce != nullptr ? gce->GetDelay() : 0);
    if (Disposals) kept.push_back(gce != nullptr ? gce->GetDisposal() : 0);
  }
  int32_t blocks = 0;
  // Goes over every frame, not just those with an image, because extensions can also stand in a
  // frame without one. The blocks are counted, not compared by content.
  const gif::TGIFImageList& frames = *Image.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    const gif::TGIFExtensionList& list = *frames.GetFrame(i)->GetExtensions();
    for (int32_t j = 0; j < list.GetCount(); ++j)
      blocks += dynamic_cast<const gif::TGIFGraphicControlExtension*>(list.GetExtension(j)) == nullptr;
  }
  kept.push_back(blocks);
  return kept;
}

// Optimizes the edited Image, which shows Edited: by the animation optimizer
// where it rewrites the document and keeps what the edit made of the
// frames; otherwise transparent borders are cut and pixels that repeat the
// frame beneath made transparent, the colors reduced first for --colors.
void optimize_edited(gif::TGIFImage& Image, const TEditPlan& Plan, const gif::TGIFAnimationPass& Edited) {
  // The edited document as it saves: what the optimizer must undercut, and
  // what Image goes back to when its rewrite is not taken. One that cannot
  // be saved gets the error from the save of the result.
  host::TMemoryStream saved;
  try {
    Image.SaveToStream(saved);
  } catch (const host::Exception&) {
    // Drops whatever was written before the failure, so that the size test below sees an empty
    // stream and skips the optimizer, which could not be undone without these bytes.
    saved.Clear();
  }
  if (saved.GetSize() > 0) {
    gif::TGIFAnimationOptimizeSettings settings;
    settings.keep_metadata = !Plan.no_metadata;
    settings.input_bytes = saved.GetSize();
    // The optimizer reads Edited through this pointer, so the caller's pass has to live until it
    // returns.
    settings.reference = &Edited;
    settings.colors = Plan.colors;
    settings.dither = Plan.dither;
    // --delete, --reverse and --append do not set this, so after them alone the optimizer may fold
    // frames that repeat the one before.
    const bool delays = Plan.frames.has_value() || Plan.delay.has_value() || Plan.crop.has_value();
    const bool disposals = Plan.disposal.has_value();
    // Taken before the optimizer runs, since it rewrites Image itself.
    const std::vector<int32_t> kept = kept_by_edit(Image, delays, disposals);
    if (gif::OptimizeAnimation(Image, settings).changed) {
      // The rewrite is kept, with the colors already reduced by the optimizer's own settings.
      if (kept_by_edit(Image, delays, disposals) == kept) return;
      // Saving left the position at the end of the stream; loading has to start at the first byte.
      saved.SetPosition(0);
      Image.LoadFromStream(saved);
    }
  }
  // Reached when the optimizer was skipped, changed nothing or was undone, so Image does not have
  // its reduced colors yet.
  if (Plan.colors != 0) gif::ReduceAnimationColors(Image, Plan.colors, Plan.dither);
  // rmNone leaves the colors alone here; any reduction has been done on the line above.
  Image.Optimize({gif::ooCrop, gif::ooMerge}, gif::rmNone, gif::dmNearest, 8);
}

// Edits Image as Plan says. Its problems throw TToolError without the
// file's name.
void edit_document(gif::TGIFImage& Image, TEditPlan& Plan) {
  // The count is copied before the frames are arranged: the loop extension belongs to a frame of
  // the file, which the arranging may replace, and the pointer is not to be used after that.
  const gif::TGIFAppExtNSLoop* given = gif::FirstLoopExtension(Image);
  std::optional<int32_t> loop = Plan.loop;
  if (!loop && given != nullptr) loop = given->GetLoops();

  // None of these options means that the frames stay as loaded, and the cost and the risk of
  // refusal that come with rebuilding them are avoided.
  const bool arrange = Plan.frames || Plan.drop || Plan.reverse || !Plan.appended.empty();
  if (arrange) {
    const gif::TGIFShownFrames pass = shown_frames(Image, "");
    // The picks point into pass and into the plan's appended files, so both must outlive the call
    // to ArrangeFrames.
    const std::vector<gif::TGIFFramePick> picks = picks_for(Image, pass, Plan);
    // The larger of each side is taken separately: a 100 x 300 file with a 200 x 50 one appended
    // gets a screen of 200 x 300.
    int32_t width = Image.GetWidth();
    int32_t height = Image.GetHeight();
    for (const TAppended& appended : Plan.appended) {
      width = std::max(width, appended.image->GetWidth());
      height = std::max(height, appended.image->GetHeight());
    }
    checked_edit(
        Image, "the edited animation", [&] { gif::ArrangeFrames(Image, picks, width, height); },
        [](const gif::TGIFEditException& E) {
          // The number is that of the frame in the new order, not in the input.
          return TToolError("frame " + std::to_string(E.GetFrame()) +
                            " of the edited animation would not show its picture; nothing is written");
        });
  }
  if (Plan.crop) {
    const host::TRect& area = *Plan.crop;
    // Compared with the screen as it is now, which appended files may have enlarged. 100,0,300,200
    // on a screen of 320 x 240 has its right edge at 400 and is refused; an edge equal to the
    // screen's is allowed.
    if (area.Right > Image.GetWidth() || area.Bottom > Image.GetHeight())
      throw TToolError("--crop: " + std::to_string(area.Left) + "," + std::to_string(area.Top) + "," +
                       std::to_string(area.Width()) + "," + std::to_string(area.Height()) +
                       " reaches past the logical screen of " + std::to_string(Image.GetWidth()) + "x" +
                       std::to_string(Image.GetHeight()));
    // Composed anew, because a pass taken before the arranging no longer describes these frames.
    // Resizing and setting disposals do the same for the same reason.
    const gif::TGIFShownFrames shown = shown_frames(Image, "--crop");
    checked_edit(
        Image, "the cropped animation", [&] { gif::CropAnimation(Image, area, shown); },
        [](const gif::TGIFEditException& E) {
          return TToolError("--crop: frame " + std::to_string(E.GetFrame()) +
                            " would not show the crop of its picture; nothing is written");
        });
  }
  if (Plan.resize || Plan.scale) {
    // Worked out from the screen after the crop: a crop to 200 x 100 with --scale 50 ends at 100 x
    // 50.
    const TSize size = new_size(Plan, Image.GetWidth(), Image.GetHeight());
    const gif::TGIFShownFrames shown = shown_frames(Image, "--resize");
    try {
      gif::ResizeAnimation(Image, size.width, size.height, shown);
    } catch (const gif::TGIFEditException& e) {
      throw TToolError("--resize: frame " + std::to_string(e.GetFrame()) +
                       " would not show its resized picture; nothing is written");
    } catch (const gif::GIFException& e) {
      // Too many pixels for one document gets its own message with the frame count and size, which
      // the user can lower; everything else is a failure to compose.
      if (e.GetMessageId() != gif::sImageTooLarge) throw composing_error(Image, "the resized animation", e);
      throw TToolError("--resize: " + std::to_string(shown.pictures.size()) + " frames of " +
                       std::to_string(size.width) + "x" + std::to_string(size.height) +
                       " are past the size limit of a document");
    }
  }
  if (Plan.delay) set_delays(Image, *Plan.delay);
  // After arranging, the loop is set even without --loop, to give the new frames the count that
  // was read from the file at the start. With neither, the file's own extension is left untouched.
  if (arrange || Plan.loop) {
    const int32_t loops = loop.value_or(kNoLoop);
    gif::SetLoops(Image, loops == kNoLoop ? std::nullopt : std::optional<uint16_t>(uint16_t(loops)));
  }
  if (Plan.disposal) {
    const std::string& name = Plan.disposal_option;
    // Composed after the delays are set and before the disposals change, as the pictures that the
    // new disposals must still show.
    const gif::TGIFShownFrames shown = shown_frames(Image, name);
    checked_edit(
        Image, name, [&] { gif::SetDisposals(Image, *Plan.disposal, shown); },
        [&](const gif::TGIFEditException& E) {
          // Two frames are named: the one whose disposal does the damage, and the later one that
          // shows it.
          return TToolError(name + ": frame " + std::to_string(E.GetCause()) +
                            " disposed of that way changes what frame " + std::to_string(E.GetFrame()) +
                            " shows; nothing is written");
        });
  }
  // Dropped before the optimizer counts the blocks, so that the blocks removed here are not taken
  // for its loss.
  if (Plan.no_metadata) gif::DropMetadata(Image);
  // The picture of the finished edit, taken once every option but --colors has been applied. It
  // serves the optimizer as its reference and the check below as the result to match.
  const gif::TGIFAnimationPass edited = pass_of(Image, "the edited animation");
  optimize_edited(Image, Plan, edited);
  // Fewer colors change the pictures, not the screen, the loop or the time.
  const gif::TGIFAnimationPass optimized = pass_of(Image, "the optimized animation");
  // Without --colors the pictures must match as well; with it just the screen, the loop and the
  // time can be held to. A difference throws here, before anything is saved.
  if (const auto difference =
          Plan.colors == 0 ? gif::AnimationPassDifference(edited, optimized) : timing_difference(edited, optimized))
    throw TToolError("the optimized result would show another animation (" + *difference + "); nothing is written");
}

// Edits In as Plan says and saves it as Out.
void edit_file(const std::string& In, const std::string& Out, TEditPlan& Plan, std::ostream& Err) {
  const std::string name = DisplayName(In);
  gif::TGIFImage image;
  ReportWarnings(Err, "edit", name, LoadDocument(In, image));
  try {
    edit_document(image, Plan);
  } catch (const TToolError& e) {
    // The functions below edit_document do not know which file they work on, so the input's name
    // is added here.
    throw TToolError(name + ": " + e.what());
  }
  TWarningList saving;
  // No origins are given, since frames may have been moved, merged or appended and their index no
  // longer tells where they came from. The type is spelled out because a bare {} would fit the
  // overload with a source name too.
  const std::vector<uint8_t> bytes = SavedDocument(image, Out, std::vector<TFrameOrigin>{}, &saving);
  ReportWarnings(Err, "edit", DisplayName(Out, true), saving);
  // The input was read completely and the result encoded before this line, so with --in-place a
  // file can be written over itself. The save's warnings are already out if the write fails.
  WriteOutputFile(Out, bytes);
}

// "gifsmith edit: FILE: problem" for a failure while editing File in place;
// the messages of most failures begin with the file's name already.
std::string failure_line(const std::string& File, const std::string& Message) {
  const std::string name = DisplayName(File);
  // "a.gif: cannot be composed" already names the file and just gets the command in front; a
  // message such as "it is also appended" gets the name as well. The colon is part of the test, so
  // a message that merely begins with the same letters does not pass.
  if (Message.starts_with(name + ": ")) return "gifsmith edit: " + Message;
  return "gifsmith edit: " + name + ": " + Message;
}

int run_edit(const std::vector<std::string>& Args, std::ostream&, std::ostream& Err) {
  const bool in_place = std::find(Args.begin(), std::find(Args.begin(), Args.end(), "--"), "--in-place") != Args.end();
  const size_t operands = OperandsOf(Args, kEditOptions);
  // Without --in-place at most two operands are asked for. None or one still reaches the checks
  // below, which say exactly what is missing.
  const TArguments args = ParseArguments(Args, kEditOptions, in_place ? operands : std::min<size_t>(operands, 2));
  // Set before the first composing, which happens for the appended files below.
  ApplyPassLimit(args);
  TEditPlan plan = parse_plan(args, Args);
  const TRepeatReport repeats(Err);

  // The files that are read and must not be written over. In place these are the appended ones
  // alone.
  std::vector<std::string> inputs;
  for (const TAppended& appended : plan.appended) inputs.push_back(appended.name);
  std::string out;
  if (args.Has("-o")) out = args.options.at("-o");
  // When both spellings are given, --output wins, wherever it stands.
  if (args.Has("--output")) out = args.options.at("--output");
  if (in_place) {
    if (!out.empty()) throw TUsageError("--in-place writes each file over itself: give no -o");
    if (args.operands.empty()) throw TUsageError("missing file operand");
    for (const std::string& file : args.operands)
      if (IsStandardStream(file)) throw TUsageError("--in-place needs files, not standard input");
  } else {
    if (args.operands.empty()) throw TUsageError("missing input file");
    if (args.operands.size() == 2) {
      // IN OUT and -o OUT are two ways to name the same thing; with both, the second operand has
      // no meaning.
      if (!out.empty()) throw TUsageError("unexpected operand '" + args.operands[1] + "'");
      out = args.operands[1];
    }
    if (out.empty()) throw TUsageError("missing -o OUT");
    inputs.push_back(args.operands[0]);
    // Checked before the appended files are loaded, so a refused output costs no work, and
    // standard input is not read twice.
    CheckOperands(out, inputs);
  }

  // Loaded and composed once, then used for every file edited in place. This stands outside the
  // loop that catches errors per file, so an appended file that cannot be read ends the whole
  // command.
  for (TAppended& appended : plan.appended) {
    appended.image = std::make_unique<gif::TGIFImage>();
    const std::string name = DisplayName(appended.name);
    ReportWarnings(Err, "edit", name, LoadDocument(appended.name, *appended.image));
    appended.pass = shown_frames(*appended.image, name);
  }

  if (!in_place) {
    edit_file(args.operands[0], out, plan, Err);
    return kExitSuccess;
  }
  bool failed = false;
  for (const std::string& file : args.operands) {
    // Each file's failure becomes one line on Err and the loop goes on; files already written stay
    // written. The host's exceptions are caught on their own because their text is in Message.
    try {
      if (std::find(inputs.begin(), inputs.end(), file) != inputs.end())
        throw TUsageError("it is also appended; it cannot be edited in place");
      // The same plan serves every file, so nothing in the edit may store the state of one file in
      // it.
      edit_file(file, file, plan, Err);
    } catch (const host::Exception& e) {
      Err << failure_line(file, e.Message) << '\n';
      failed = true;
    } catch (const std::exception& e) {
      Err << failure_line(file, e.what()) << '\n';
      failed = true;
    }
  }
  // One failed file is enough for the failure status, whatever happened to the others.
  return failed ? kExitFailure : kExitSuccess;
}

}  // namespace

// The help text repeats rules that the code above enforces: the order of the options in
// edit_document, the ranges in parse_plan and the names in kDisposals. A change to one of these
// needs the same change here.
extern const TSubcommand EditCommand{"edit", "pick, reorder, retime, crop and resize the frames of a GIF",
                                     "usage: gifsmith [--strict] edit [OPTIONS] IN -o OUT\n"
                                     "       gifsmith [--strict] edit [OPTIONS] IN OUT\n"
                                     "       gifsmith [--strict] edit --in-place [OPTIONS] FILE...\n"
                                     "\n"
                                     "Loads IN, changes it as the options say and saves the result as OUT,\n"
                                     "optimized as by 'gifsmith optimize' (every frame rebuilt from what the\n"
                                     "animation shows) where that keeps the disposals set, the blocks kept and,\n"
                                     "after --frames, --delay or --crop, each frame's delay (a frame that shows\n"
                                     "the picture before again may else join it), else with transparent\n"
                                     "borders cut and pixels that repeat the frame beneath made transparent; IN\n"
                                     "and OUT may be '-' (standard input, standard output). With --in-place each\n"
                                     "FILE is edited and written over itself; a file that fails gets one line\n"
                                     "'gifsmith edit: FILE: problem' and the others are still done. The options\n"
                                     "apply in this order, each to the frames the ones before it left (frames\n"
                                     "are numbered from 0, counting those with an image):\n"
                                     "  --frames LIST     keep the frames listed (0-5,9,12-), in that order; a\n"
                                     "                    frame may repeat\n"
                                     "  --delete LIST     drop the frames listed\n"
                                     "  --reverse         play the frames backwards\n"
                                     "  --append FILE     add the frames of another GIF at the end, with their\n"
                                     "                    colors and timing; the logical screen grows to hold\n"
                                     "                    them (repeatable)\n"
                                     "  --crop X,Y,W,H    cut the animation to the W x H area at (X, Y); a frame\n"
                                     "                    left without pixels keeps its delay\n"
                                     "  --resize WxH      resample every frame as it shows to W x H (Wx or xH\n"
                                     "                    keep the aspect): by area where a side shrinks, by a\n"
                                     "                    Mitchell cubic where it grows, in linear light, then\n"
                                     "                    the colors reduced to one refined table; a pixel\n"
                                     "                    within 4 a channel of the color it was last drawn\n"
                                     "                    for keeps what it showed\n"
                                     "  --scale PERCENT   the same by a percentage of the size\n"
                                     "  --delay CS        every frame's delay, in hundredths of a second;\n"
                                     "  --delay I=CS,...  or the delay of the frames named\n"
                                     "  --loop N          how often the animation repeats (0 or forever: without\n"
                                     "                    end; none: no loop extension, it plays once)\n"
                                     "  --disposal WHAT   none, keep, background or previous for every frame;\n"
                                     "                    refused, naming the frame, where it would change what\n"
                                     "                    a frame shows\n"
                                     "  --no-metadata     drop comments and application blocks but the loop\n"
                                     "  --colors N        one table of at most N colors (2 to 256) for the whole\n"
                                     "                    animation, made at the end as the result is optimized;\n"
                                     "                    the check below then holds the timing and the loop\n"
                                     "  --dither MODE     how pixels take the colors of --colors: nearest (the\n"
                                     "                    default), floyd-steinberg, stucki, sierra, jajuni,\n"
                                     "                    steve-arche or burkes\n"
                                     "\n"
                                     "Dropping and moving frames keeps what every remaining frame shows: a frame\n"
                                     "drawn over one that is gone becomes a frame of its whole picture (reduced\n"
                                     "to 255 colors when it has more). Every change is checked by composing the\n"
                                     "frames; when the result would not show what it should, nothing is written\n"
                                     "and the exit status is 1. Warnings found while loading go to standard\n"
                                     "error; with --strict the exit status is then 3. OUT is replaced only when\n"
                                     "it has been written completely, and may not be IN itself. Exit status with\n"
                                     "--in-place: 1 when any file failed, else 3 when any warned under --strict,\n"
                                     "else 0.\n"
                                     "\n"
                                     "options:\n"
                                     "  -o, --output OUT     the edited file\n"
                                     "  --in-place           edit each FILE and write it over itself\n"
                                     "  --max-pass-pixels N  refuse a pass that composes more than N pixels\n"
                                     "  --strict             exit with status 3 after any warning\n"
                                     "  -h, --help           show this help\n",
                                     run_edit};

}  // namespace tool
