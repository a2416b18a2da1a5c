/*
 * Edits playback settings held in the frames' extensions. The loop count is replaced outright,
 * while new disposals are checked by composing the result against pictures taken before the
 * change, which the short form makes first.
 */
#include "gif/edit/playback.h"

#include <algorithm>

#include "gif/edit/internal/frame_pixels.h"
#include "gif/format/application_extension.h"
#include "gif/format/item.h"

namespace gif {

void SetLoops(TGIFImage& Image, std::optional<uint16_t> Loops) {
  TGIFImageList& frames = *Image.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i)
    frames.GetFrame(i)->GetExtensions()->DeleteWhere(
        [](const TGIFItem& Item) { return dynamic_cast<const TGIFAppExtNSLoop*>(&Item) != nullptr; });
  // The old loop extensions are already gone here, so having no count leaves none behind.
  if (!Loops || frames.GetCount() == 0) return;
  TGIFFrame& first = *frames.GetFrame(0);
  auto& loop = NewItem<TGIFAppExtNSLoop>(&first, [&](TGIFAppExtNSLoop& Loop) { Loop.SetLoops(*Loops); });
  first.GetExtensions()->Move(first.GetExtensions()->IndexOf(&loop), 0);
}

void SetDisposals(TGIFImage& Image, TDisposalMethod Disposal) {
  SetDisposals(Image, Disposal, ComposeShownFrames(Image));
}

void SetDisposals(TGIFImage& Image, TDisposalMethod Disposal, const TGIFShownFrames& Shown) {
  for (TGIFFrame* frame : FramesWithImages(Image)) GraphicControlOf(*frame).SetDisposal(Disposal);
  const int32_t different = first_difference(
      Image, [&](size_t Index) -> const TRGBAPixels& { return Shown.pictures[Index]; }, Shown.pictures.size());
  if (different < 0) return;
  // The frame shown before the first that changed is the one whose disposal
  // changed it.
  const auto at = std::find(Shown.frames.begin(), Shown.frames.end(), different);
  // With shown frames 0, 2 and 3 and a difference at 3, the cause is 2, even if frame 1 has no
  // image. Without a shown frame before it, the differing frame is reported as its own cause.
  const int32_t cause = at == Shown.frames.begin() || at == Shown.frames.end() ? different : *(at - 1);
  throw TGIFEditException(sDisposalChangesFrame, different, cause);
}

}  // namespace gif
