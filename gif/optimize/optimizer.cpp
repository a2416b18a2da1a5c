// The document optimizer: compacts the color tables, drops transparency and
// disposal settings that do nothing, makes pixels that repeat the previous
// frame transparent, strips extensions that carry no picture, cuts
// transparent borders and removes what is left empty.
//
// Whatever a phase changes must leave the animation showing the same
// pictures for the same times. Where the plain phase would not, the change
// is narrowed; each such place says what it keeps and why. The reasoning
// follows how frames are composed in one pass:
//   - an empty frame is never shown, so "previous" and "next" below mean the
//     nearest non-empty frames;
//   - before a frame disposed to the previous picture is drawn, the buffer is
//     saved unless the frame before it is disposed that way too, and the save
//     comes after the frame before it is undone: what comes back is the
//     picture from before the frame was drawn;
//   - a document with a transparent frame is composed over what lies beneath
//     it, and its background disposal restores that; a document without one
//     is composed over, and cleared to, its background color.
#include <algorithm>
#include <vector>

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/extension.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/internal/disposal.h"
#include "gif/format/internal/lzw_stream.h"
#include "gif/format/loop_extension.h"
#include "gif/format/text_extension.h"
#include "gif/optimize/internal/encoded_size.h"
#include "gif/optimize/internal/pixel_use.h"
#include "platform/scope_exit.h"
#include "platform/sysutils.h"

namespace gif {

using namespace host;

namespace {

bool contains(const TRect& Outer, const TRect& Inner) {
  return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Outer.Right >= Inner.Right &&
         Outer.Bottom >= Inner.Bottom;
}

// Whether the document, composed with every frame opaque and Skip left out,
// shows its background color anywhere in one pass. Before each frame is
// drawn, the background shows in one rectangle at most that the frame must
// cover: the whole screen before the first frame, the area of a frame
// cleared to the background, and after a frame disposed to the previous
// picture the rectangle that showed before that frame was drawn (the
// picture it brings back). Any other place the background showed in was
// already uncovered at an earlier frame. The last frame's disposal is never
// seen.
bool background_shows(const TGIFImage& Image, const TGIFFrame* Skip) {
  const TGIFImageList& frames = *Image.GetImages();
  TRect cleared{0, 0, Image.GetHeader()->GetLogicalScreenDescriptor().ScreenWidth,
                Image.GetHeader()->GetLogicalScreenDescriptor().ScreenHeight};
  bool any_cleared = true;
  bool any = false;
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    const TGIFFrame* frame = frames.GetFrame(i);
    if (frame == Skip || frame->GetEmpty()) continue;
    if (any_cleared && !contains(frame->GetBoundsRect(), cleared)) return true;
    any = true;
    switch (disposal_effect(frame)) {
      case deKeep:
        any_cleared = false;
        break;
      case deBackground:
        cleared = frame->GetBoundsRect();
        any_cleared = true;
        break;
      case dePrevious:
        break;
    }
  }
  return !any;
}

bool pixels_outside_tables(const TGIFImage& Image) {
  const TGIFImageList& frames = *Image.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    const TGIFFrame& frame = *frames.GetFrame(i);
    if (frame.GetEmpty()) continue;
    const int32_t colors = frame.GetActiveColorMap()->GetCount();
    if (colors < 256 && *std::max_element(frame.GetData(), frame.GetData() + frame.GetDataSize()) >= colors)
      return true;
  }
  return false;
}

bool is_metadata(const TGIFExtension* Extension) {
  return dynamic_cast<const TGIFCommentExtension*>(Extension) != nullptr ||
         dynamic_cast<const TGIFUnknownAppExtension*>(Extension) != nullptr;
}

bool holds(const TGIFFrame& Frame, bool (*Test)(const TGIFExtension*)) {
  const TGIFExtensionList& list = *Frame.GetExtensions();
  for (int32_t j = 0; j < list.GetCount(); ++j)
    if (Test(list.GetExtension(j))) return true;
  return false;
}

int32_t graphic_controls_of(const TGIFFrame& Frame) {
  const TGIFExtensionList& list = *Frame.GetExtensions();
  int32_t count = 0;
  for (int32_t j = 0; j < list.GetCount(); ++j)
    count += dynamic_cast<const TGIFGraphicControlExtension*>(list.GetExtension(j)) != nullptr;
  return count;
}

// The bytes of a frame's pixels as the encoder packs them, for comparing
// two versions of one frame: codes as wide as its table needs, or as its
// largest pixel needs when that lies past the table's end.
int64_t encoded_size(const TGIFFrame& Frame) {
  const uint8_t largest = *std::max_element(Frame.GetData(), Frame.GetData() + Frame.GetDataSize());
  const int32_t bits = std::max(Frame.GetActiveColorMap()->GetBitsPerPixel(), Colors2bpp(largest + 1));
  TCountingStream counter;
  TLZWEncoder encoder;
  encoder.Compress(counter, bits, Frame.GetWidth(), Frame.GetHeight(), Frame.GetInterlaced(), Frame.GetData(), 256);
  return counter.GetSize();
}

// What Merge may change besides the pixels of a frame that has a graphic
// control extension, to put back when its result is not kept: the
// transparent flag and a new entry of the local table. An entry added to the
// global table stays, as other frames may take it.
class TFrameSettings {
 public:
  TFrameSettings() = default;
  explicit TFrameSettings(const TGIFFrame& Frame)
      : FTransparent(Frame.GetTransparent()),
        FIndex(Frame.GetGraphicControlExtension()->GetTransparentColorIndex()),
        FLocalColors(Frame.GetColorMap()->GetCount()) {}

  // False when Merge replaced a transparent index (one past the table's
  // end), which cannot be set back.
  bool Undoable(const TGIFFrame& Frame) const {
    return !FTransparent || Frame.GetGraphicControlExtension()->GetTransparentColorIndex() == FIndex;
  }

  void Restore(TGIFFrame& Frame) const {
    if (!FTransparent) Frame.GetGraphicControlExtension()->SetTransparent(false);
    TGIFColorMap& local = *Frame.GetColorMap();
    while (local.GetCount() > FLocalColors) local.Delete(local.GetCount() - 1);
  }

 private:
  bool FTransparent = false;
  uint8_t FIndex = 0;
  int32_t FLocalColors = 0;
};

class TOptimizer {
 public:
  TOptimizer(TGIFImage& Image, TGIFOptimizeOptions Options)
      : FImage(Image),
        FFrames(*Image.GetImages()),
        FOptions(Options),
        FMaxProg(8 * int64_t(FFrames.GetCount())),
        FLive(FFrames.GetCount()) {}

  void Run() {
    FMalformed = pixels_outside_tables(FImage);
    FCameTransparent.resize(size_t(FFrames.GetCount()));
    for (int32_t i = 0; i < FFrames.GetCount(); ++i)
      FCameTransparent[size_t(i)] = FFrames.GetFrame(i)->GetTransparent();
    if (FOptions.Contains(ooColorMap) && !FMalformed) OptimizeColorMaps();
    if (FOptions.Contains(ooCleanup))
      CleanupSettings();
    else
      FProg += 2 * FFrames.GetCount();
    if (FOptions.Contains(ooMerge))
      MergeFrames();
    else
      FProg += FFrames.GetCount();
    FProg += FFrames.GetCount();
    if (FOptions.Contains(ooCleanup)) CleanupExtensions();
    if (FOptions.Contains(ooCrop))
      CropFrames();
    else
      FProg += FFrames.GetCount();
    FProg += FFrames.GetCount();
    if (FOptions.Contains(ooCleanup)) CleanupControls();
  }

 private:
  void Report() {
    FImage.Progress(&FImage, psRunning, PercentOf(FProg, FMaxProg), false, EmptyRect, sProgressOptimizing);
  }

  // Phase 1. The logical screen's background color is named by its
  // position in the global table, so it follows its color there; a color
  // that no pixel uses is added back after the used ones.
  void OptimizeColorMaps() {
    TGIFColorMap& global = *FImage.GetColorMap();
    if (global.GetCount() > 0) {
      TGIFHeader& header = *FImage.GetHeader();
      // An index past the table's end draws with the first entry.
      const uint8_t old_index = header.GetBackgroundColorIndex();
      const TGIFColor background = global.Entry(old_index < global.GetCount() ? old_index : 0);
      if (global.Optimize()) {
        int32_t index = -1;
        for (int32_t i = 0; i < global.GetCount() && index < 0; ++i)
          if (global.Entry(i) == background) index = i;
        // Entries are dropped only when unused, so a table without the
        // color has room for it.
        if (index < 0) index = global.Add(TGIFColorMap::RGB2Color(background));
        header.SetBackgroundColorIndex(uint8_t(index));
      }
    }
    for (int32_t i = 0; i < FFrames.GetCount(); ++i) {
      ++FProg;
      TGIFColorMap& local = *FFrames.GetFrame(i)->GetColorMap();
      if (local.GetCount() > 0) {
        local.Optimize();
        Report();
      }
    }
  }

  // Phase 2.
  void CleanupSettings() {
    const int32_t count = FFrames.GetCount();
    // A transparent flag that no pixel uses does nothing, unless it is the
    // last one and the document, composed without transparency, would show
    // its background color where it showed what lies beneath: that flag stays.
    std::vector<bool> unused(size_t(count), false);
    bool any_kept = false;
    int32_t first_unused = -1;
    for (int32_t i = 0; i < count; ++i) {
      const TGIFFrame& frame = *FFrames.GetFrame(i);
      if (!frame.GetTransparent()) continue;
      const uint8_t index = frame.GetGraphicControlExtension()->GetTransparentColorIndex();
      unused[size_t(i)] = !uses_index(frame, index);
      any_kept = any_kept || !unused[size_t(i)];
      if (unused[size_t(i)] && first_unused < 0) first_unused = i;
    }
    if (!any_kept && first_unused >= 0 && background_shows(FImage, nullptr)) unused[size_t(first_unused)] = false;
    for (int32_t i = 0; i < count; ++i) {
      ++FProg;
      if (unused[size_t(i)]) {
        FFrames.GetFrame(i)->GetGraphicControlExtension()->SetTransparent(false);
        Report();
      }
    }

    // A disposal is dropped when the next frame covers the frame opaquely.
    // A frame disposed to the previous picture brings back the picture from
    // before it was drawn, which differs from keeping it only inside its own
    // area. But when the next frame is disposed to the previous picture as
    // well, the picture it saves would then hold this frame instead of what
    // was there before it; then the frame keeps its disposal.
    for (int32_t i = 0; i + 1 < count; ++i) {
      ++FProg;
      TGIFFrame& frame = *FFrames.GetFrame(i);
      const TGIFFrame& next = *FFrames.GetFrame(i + 1);
      const TDisposalEffect disposal = disposal_effect(&frame);
      if (disposal == deKeep || next.GetTransparent()) continue;
      TRect overlap;
      if (!IntersectRect(overlap, frame.GetBoundsRect(), next.GetBoundsRect())) continue;
      const bool restores_more = disposal == dePrevious && disposal_effect(&next) == dePrevious;
      if (overlap == frame.GetBoundsRect() && !next.GetEmpty() && !restores_more)
        frame.GetGraphicControlExtension()->SetDisposal(dmNone);
      Report();
    }
  }

  // Phase 3. Each frame is compared with the frame whose picture it is drawn
  // over: frames disposed to the previous picture are stepped over. The
  // frames are visited from the last, so that each comparison sees a
  // predecessor that has not been merged itself yet.
  void MergeFrames() {
    const int32_t count = FFrames.GetCount();
    // In a document without transparency, the first transparent pixel would
    // let what lies beneath show where the background color showed.
    if (!FImage.GetIsTransparent() && background_shows(FImage, nullptr)) {
      FProg += count;
      return;
    }
    // beneath[j]: the frame at or before j that is not disposed to the
    // previous picture (frame 0 at the latest), found once for all frames.
    std::vector<int32_t> beneath(size_t(count), 0);
    for (int32_t j = 1; j < count; ++j)
      beneath[size_t(j)] = disposal_effect(FFrames.GetFrame(j)) == dePrevious ? beneath[size_t(j - 1)] : j;
    TGIFGlobalTransparentIndex shared;
    std::vector<uint8_t> saved;
    for (int32_t i = count - 1; i >= 1; --i) {
      ++FProg;
      TGIFFrame& frame = *FFrames.GetFrame(i);
      // A frame that came transparent had its transparent pixels placed by
      // whoever wrote it, who may have left repeating pixels opaque where
      // that packs better; more transparent pixels scattered among them can
      // break the runs the encoder packs. Such a frame (it has its graphic
      // control extension still) keeps its pixels and settings unless the
      // merged ones encode smaller.
      const bool weigh = FCameTransparent[size_t(i)] && !frame.GetEmpty();
      const TFrameSettings settings = weigh ? TFrameSettings(frame) : TFrameSettings();
      if (weigh) saved.assign(frame.GetData(), frame.GetData() + frame.GetDataSize());
      frame.Merge(FFrames.GetFrame(beneath[size_t(i - 1)]), &shared);
      if (weigh && settings.Undoable(frame) && !std::equal(saved.begin(), saved.end(), frame.GetData())) {
        const int64_t merged = encoded_size(frame);
        std::swap_ranges(saved.begin(), saved.end(), frame.GetData());
        if (merged < encoded_size(frame))
          std::copy(saved.begin(), saved.end(), frame.GetData());
        else
          settings.Restore(frame);
      }
      Report();
    }
  }

  // Pixels past the end of their table (only malformed files have them)
  // are written with codes as wide as the largest table of the document
  // needs. Such a document keeps every table as large as it is: the color
  // tables are not optimized, and no frame with a table of its own goes.
  bool KeepsTable(const TGIFFrame& Frame) const { return FMalformed && Frame.GetColorMap()->GetCount() > 0; }

  // Frames leave the list at the end of the phase that drops them, all in
  // one pass; until then a dropped frame is empty and without extensions,
  // so that it is never shown, and FLive counts the frames that stay.
  void Drop(int32_t I) {
    if (FDropped.empty()) FDropped.assign(size_t(FFrames.GetCount()), false);
    FDropped[size_t(I)] = true;
    --FLive;
  }

  void RemoveDropped() {
    if (FDropped.empty()) return;
    size_t index = 0;
    FFrames.DeleteWhere([&](const TGIFItem&) { return FDropped[index++]; });
    FDropped.clear();
  }

  // A frame without pixels or extensions carries nothing. The last frame of
  // the document stays all the same, since a document without frames cannot
  // be saved.
  void DropIfLeftover(int32_t I) {
    const TGIFFrame& frame = *FFrames.GetFrame(I);
    if (frame.GetEmpty() && frame.GetExtensions()->GetCount() == 0 && FLive > 1 && !KeepsTable(frame)) Drop(I);
  }

  // Phase 4. The loop count is read from the first loop extension of the
  // document, wherever it is; it moves to the first frame so that it stays.
  void CleanupExtensions() {
    const bool keep_metadata = FOptions.Contains(ooKeepMetadata);
    const TGIFAppExtNSLoop* kept_loop = nullptr;
    if (FLive > 1) {
      const TGIFAppExtNSLoop* loop = FirstLoopExtension(FImage);
      TGIFFrame& first = *FFrames.GetFrame(0);
      if (loop != nullptr && loop->GetFrame() != &first) {
        auto* moved = &NewItem<TGIFAppExtNSLoop>(
            &first, [&](TGIFAppExtNSLoop& Copy) { Copy.Assign(const_cast<TGIFAppExtNSLoop*>(loop)); });
        first.GetExtensions()->Move(first.GetExtensions()->GetCount() - 1, 0);
        loop = moved;
      }
      kept_loop = loop;
    }
    for (int32_t i = FFrames.GetCount() - 1; i >= 0; --i) {
      TGIFExtensionList& list = *FFrames.GetFrame(i)->GetExtensions();
      for (int32_t j = list.GetCount() - 1; j >= 0; --j) {
        const TGIFExtension* extension = list.GetExtension(j);
        const bool loop = dynamic_cast<const TGIFAppExtNSLoop*>(extension) != nullptr;
        const bool drop = (loop && (extension != kept_loop || FLive == 1)) ||
                          dynamic_cast<const TGIFTextExtension*>(extension) != nullptr ||
                          (!keep_metadata && is_metadata(extension));
        if (drop) list.Delete(j);
      }
      DropIfLeftover(i);
    }
    RemoveDropped();
    Report();
  }

  // Phase 5. The frames are visited from the last; a frame changes only
  // itself, so the nearest shown frame before each is the one the phase
  // began with, and the nearest after it is the last one visited that was
  // left with pixels.
  void CropFrames() {
    const int32_t count = FFrames.GetCount();
    int32_t transparent = 0;
    for (int32_t i = 0; i < count; ++i) transparent += FFrames.GetFrame(i)->GetTransparent();
    std::vector<const TGIFFrame*> shown_before(size_t(count), nullptr);
    for (int32_t i = 1; i < count; ++i) {
      const TGIFFrame* previous = FFrames.GetFrame(i - 1);
      shown_before[size_t(i)] = previous->GetEmpty() ? shown_before[size_t(i - 1)] : previous;
    }
    const TGIFFrame* shown_after = nullptr;
    // No frame holding it is removed, so it stays the same one.
    const TGIFAppExtNSLoop* kept_loop = FirstLoopExtension(FImage);
    for (int32_t i = count - 1; i >= 0; --i) {
      ++FProg;
      const TGIFFrame& frame = *FFrames.GetFrame(i);
      if (!frame.GetEmpty() && frame.GetTransparent()) {
        if (CropFrame(i, shown_before[size_t(i)], shown_after, transparent, kept_loop)) --transparent;
        Report();
      }
      if (!frame.GetEmpty()) shown_after = &frame;
    }
    RemoveDropped();
  }

  // Crops frame I, or, when it is transparent everywhere, shrinks or drops
  // it; true when it was dropped. Previous and Next: the nearest shown
  // frames before and after it.
  bool CropFrame(int32_t I, const TGIFFrame* Previous, const TGIFFrame* Next, int32_t Transparent,
                 const TGIFAppExtNSLoop* KeptLoop) {
    TGIFFrame& frame = *FFrames.GetFrame(I);
    TGIFGraphicControlExtension& gce = *frame.GetGraphicControlExtension();
    const TRect keep = frame.GetCropRect();
    if (disposal_effect(gce.GetDisposal()) == deBackground) {
      // Cropping shrinks the area cleared after the frame, so earlier frames
      // would stay where its transparent border cleared them. That clear
      // shows nothing when no frame follows or the next one covers it
      // opaquely: then the disposal itself can go.
      const bool clear_unseen =
          Next == nullptr || (!Next->GetTransparent() && contains(Next->GetBoundsRect(), frame.GetBoundsRect()));
      // Its border is background already when the frame comes first or
      // right after a clear of a rectangle around it; transparent
      // everywhere, the frame then draws nothing and its clear changes
      // nothing.
      const bool border_clear = Previous == nullptr || (disposal_effect(Previous) == deBackground &&
                                                        contains(Previous->GetBoundsRect(), frame.GetBoundsRect()));
      if (!clear_unseen && !border_clear) return false;
      if (clear_unseen || IsRectEmpty(keep)) gce.SetDisposal(dmNone);
    }
    if (!IsRectEmpty(keep)) {
      frame.CropTo(keep);
      return false;
    }
    // Transparent everywhere: Crop removes such a frame when its delay is 0
    // in a document of several frames. The removal shows the same only when:
    //   - a frame before it is kept on screen: the first frame shows the
    //     initial picture, and one after a clear or a return to the previous
    //     picture shows the picture that made, each a picture of its own;
    //   - it is not the last transparent frame of a document that would then
    //     show its background color instead of what lies beneath;
    //   - it does not hold the loop extension, or metadata that is kept.
    // Otherwise it stays as one transparent pixel.
    const bool removable = FLive > 1 && gce.GetDelay() == 0 && Previous != nullptr &&
                           disposal_effect(Previous) == deKeep &&
                           !(Transparent == 1 && background_shows(FImage, &frame)) &&
                           !(KeptLoop != nullptr && KeptLoop->GetFrame() == &frame) &&
                           !(FOptions.Contains(ooKeepMetadata) && holds(frame, is_metadata)) && !KeepsTable(frame);
    if (!removable) {
      frame.ShrinkToTransparentPixel();
      return false;
    }
    frame.Clear();
    Drop(I);
    return true;
  }

  // Phase 6. A graphic control extension that sets nothing goes. When the
  // frame holds a second one, that one would take its place when the file
  // is read again, so then the first stays.
  void CleanupControls() {
    for (int32_t i = FFrames.GetCount() - 1; i >= 0; --i) {
      TGIFFrame& frame = *FFrames.GetFrame(i);
      const bool single = FLive == 1;
      if (TGIFGraphicControlExtension* gce = frame.GetGraphicControlExtension()) {
        const bool plain = gce->GetDisposal() == dmNone || gce->GetDisposal() == dmNoDisposal;
        if ((gce->GetDelay() == 0 || single) && !gce->GetTransparent() && !gce->GetUserInput() && (plain || single) &&
            graphic_controls_of(frame) == 1) {
          TGIFExtensionList& list = *frame.GetExtensions();
          list.Delete(list.IndexOf(gce));
        }
      }
      DropIfLeftover(i);
    }
    RemoveDropped();
    Report();
  }

  TGIFImage& FImage;
  TGIFImageList& FFrames;
  TGIFOptimizeOptions FOptions;
  int64_t FProg = 0;
  int64_t FMaxProg;
  int32_t FLive;                       // frames that stay
  std::vector<bool> FDropped;          // by index, during a phase that drops frames
  std::vector<bool> FCameTransparent;  // by index, until frames are dropped
  bool FMalformed = false;             // some pixel lies past the end of its table
};

}  // namespace

void TGIFImage::Optimize(TGIFOptimizeOptions Options, TColorReduction, TDitherMode, int32_t) {
  if (FImages->GetCount() == 0) return;
  SuspendDraw();
  {
    const TScopeExit resume([this] { ResumeDraw(); });
    StopDraw();
    Progress(this, psStarting, 0, false, EmptyRect, sProgressOptimizing);
    try {
      TOptimizer(*this, Options).Run();
    } catch (...) {
      Progress(this, psEnding, 0, false, EmptyRect, sProgressOptimizing);
      throw;
    }
    Progress(this, psEnding, 100, false, EmptyRect, sProgressOptimizing);
  }
  Changed(this);
}

}  // namespace gif
