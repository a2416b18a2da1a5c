#include "tools/encode_pictures.h"

#include <algorithm>
#include <vector>

#include "gif/format/application_extension.h"
#include "gif/format/extension.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/loop_extension.h"
#include "gif/format/messages.h"
#include "platform/scope_exit.h"
#include "tools/encode_palette.h"

namespace tool {

namespace {

gif::TGIFFrame& add_frame(gif::TGIFImage& Image, const std::string& Name, TPictureInput& Input,
                          const TEncodeSettings& Settings, const TEncodeCalls& Calls) {
  gif::TGIFFrame* frame = nullptr;
  try {
    frame = Image.Add(&Input.bitmap);
  } catch (const host::Exception& e) {
    if (Calls.frame_failed) Calls.frame_failed(Name, e);
    throw;
  }
  // A shared table is trimmed and given its transparent entry once every
  // frame is made (ShareColorTable).
  if (Settings.global_palette) return *frame;
  // A reduced picture comes with the reduction's whole color table: keep
  // only the colors its pixels use.
  if (Input.reduced) frame->GetColorMap()->Optimize();
  if (!Input.transparent.empty()) {
    const TMadeFrame made[] = {{frame, &Input}};
    ApplyTransparency(Name, *frame->GetColorMap(), made, Settings.TransparentColor());
  }
  return *frame;
}

gif::TGIFGraphicControlExtension& control_of(gif::TGIFFrame& Frame) {
  gif::TGIFGraphicControlExtension* gce = Frame.GetGraphicControlExtension();
  return gce != nullptr ? *gce : gif::NewItem<gif::TGIFGraphicControlExtension>(&Frame);
}

// The values in order for the frames that show a picture, the last value
// for the rest.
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
// for it: Loops sets it; without Loops the first one the frames have gives
// it. Other programs read the first loop extension or the last, so the
// others go.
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

// The logical screen covers every frame, and at least Width x Height.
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

}  // namespace

size_t EncodePictures(gif::TGIFImage& Image, size_t Count, const TEncodeSettings& Settings, const TEncodeCalls& Calls) {
  Image.FColorReduction = Settings.reduction;
  Image.FReductionBits = Settings.bits;
  std::string current;  // the input the document is working on, for warnings
  const gif::TGIFWarning report = Image.OnWarning;
  Image.OnWarning = [&](host::TObject* Sender, gif::TGIFSeverity Severity, const std::string& Message) {
    if (Calls.warning && Image.GetWarningMessageId() != gif::sScreenSizeExceeded)
      Calls.warning(current, Sender, Severity, Message);
  };
  const host::TScopeExit restore([&] { Image.OnWarning = report; });

  // The frames made from pictures, by their index in the output.
  std::vector<int32_t> made;
  int32_t screen_width = 0;
  int32_t screen_height = 0;
  const auto add = [&](TEncodeInput& Input) {
    current = Input.name;
    screen_width = std::max(screen_width, Input.screen_width);
    screen_height = std::max(screen_height, Input.screen_height);
    if (!Input.picture) {
      Input.add_frames(Image);
      return;
    }
    Image.FDitherMode = ChooseDither(*Input.picture, Settings);
    // With a global palette the shared palette is already the refined one.
    if (Settings.quality == qlBest && !Settings.global_palette && Input.picture->reduced)
      ReduceRefined(*Input.picture, Settings, Image.FDitherMode);
    add_frame(Image, Input.name, *Input.picture, Settings, Calls);
    made.push_back(Image.GetImages()->GetCount() - 1);
  };
  if (Settings.global_palette) {
    // The shared palette needs every picture before the first frame is made.
    std::vector<TEncodeInput> inputs;
    for (size_t i = 0; i < Count; ++i) {
      inputs.push_back(Calls.read(i));
      current = inputs.back().name;
    }
    std::vector<TPictureInput*> pictures;
    for (TEncodeInput& input : inputs)
      if (input.picture) pictures.push_back(input.picture.get());
    if (!pictures.empty()) SharePalette(Image, pictures, Settings);
    for (TEncodeInput& input : inputs) add(input);
    // The frames made from pictures, in the order of their pictures.
    std::vector<TMadeFrame> shared;
    for (size_t i = 0; i < pictures.size(); ++i) shared.push_back({Image.GetImages()->GetFrame(made[i]), pictures[i]});
    if (!shared.empty()) ShareColorTable(Image, shared, Settings);
  } else {
    for (size_t i = 0; i < Count; ++i) {
      TEncodeInput input = Calls.read(i);
      add(input);
    }
  }
  gif::TGIFImageList& frames = *Image.GetImages();
  // A transparent pixel shows what lies below it: in an animation with any
  // transparent frame, each frame made from a picture is cleared to the
  // background after it shows.
  bool any_transparent = false;
  for (int32_t i = 0; i < frames.GetCount(); ++i)
    any_transparent = any_transparent || frames.GetFrame(i)->GetTransparent();
  if (frames.GetCount() > 1 && any_transparent)
    for (const int32_t index : made) control_of(*frames.GetFrame(index)).SetDisposal(gif::dmBackground);
  set_delays(Image, Settings.delays);
  set_loop(Image, Settings.loop);
  cover_frames(Image, screen_width, screen_height);
  return made.size();
}

}  // namespace tool
