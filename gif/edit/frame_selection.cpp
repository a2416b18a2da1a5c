/*
 * Rebuilds a document from a list of picks, each naming a shown frame and the pass that holds its
 * picture. The editing calls compose those passes first and turn their request into picks.
 * Arranging appends copies, removes the old frames, then walks the copies in order while tracking
 * the screen, redrawing those that no longer show their picture. Picks only point to their
 * document and pass, so both must outlive the arranging. A last composition checks the result.
 */
#include "gif/edit/frame_selection.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "gif/edit/internal/frame_pixels.h"
#include "gif/edit/playback.h"
#include "gif/format/color_map.h"
#include "gif/format/error.h"
#include "gif/format/internal/disposal.h"
#include "gif/format/item.h"
#include "gif/format/loop_extension.h"
#include "gif/render/frame_composer.h"

namespace gif {

namespace {

// Order counts too, as pixels refer to colors by position. Comparing the counts first keeps
// std::equal inside B.
bool same_colors(const TGIFColorMap& A, const TGIFColorMap& B) {
  return A.GetCount() == B.GetCount() && std::equal(A.Data(), A.Data() + A.GetCount(), B.Data(),
                                                    [](const TGIFColor& X, const TGIFColor& Y) { return X == Y; });
}

// Arranges Image as Picks on a screen that holds every pick's, and keeps
// its loop count.
void arrange_keeping_loops(TGIFImage& Image, std::span<const TGIFFramePick> Picks) {
  int32_t width = Image.GetWidth();
  int32_t height = Image.GetHeight();
  for (const TGIFFramePick& pick : Picks) {
    width = std::max(width, pick.shown_frames->width);
    height = std::max(height, pick.shown_frames->height);
  }
  const TGIFAppExtNSLoop* given = FirstLoopExtension(Image);
  // The count is copied out now, because arranging can delete the frame that holds the extension.
  const std::optional<uint16_t> loops = given != nullptr ? std::optional<uint16_t>(given->GetLoops()) : std::nullopt;
  ArrangeFrames(Image, Picks, width, height);
  SetLoops(Image, loops);
}

// Picks of every shown frame of Shown (the pass of Image) for which Keep
// is true, in order.
template <typename TKeep>
std::vector<TGIFFramePick> picks_of(TGIFImage& Image, const TGIFShownFrames& Shown, TKeep Keep) {
  std::vector<TGIFFramePick> picks;
  for (int32_t shown = 0; shown < int32_t(Shown.pictures.size()); ++shown)
    if (Keep(shown)) picks.push_back({&Image, &Shown, shown});
  return picks;
}

// DeleteFrames depends on this check: a number past the end would otherwise match no frame and be
// ignored silently.
void check_numbers(std::span<const int32_t> Frames, const TGIFShownFrames& Shown) {
  for (const int32_t frame : Frames)
    if (frame < 0 || size_t(frame) >= Shown.pictures.size()) ListIndexError(frame);
}

}  // namespace

void ArrangeFrames(TGIFImage& Image, std::span<const TGIFFramePick> Picks, int32_t Width, int32_t Height) {
  if (Picks.empty()) Error(sNoFrameLeft);
  for (const TGIFFramePick& pick : Picks) {
    if (pick.shown < 0 || size_t(pick.shown) >= pick.shown_frames->pictures.size()) ListIndexError(pick.shown);
    if (pick.shown_frames->width > Width || pick.shown_frames->height > Height) Error(sBadDimension);
  }
  TGIFImageList& list = *Image.GetImages();
  Image.SetWidth(Width);
  Image.SetHeight(Height);
  // Copies go in behind the old frames, which stay until every pick is copied, as a pick may name
  // a frame of Image itself, even twice.
  const int32_t old_count = list.GetCount();
  for (const TGIFFramePick& pick : Picks) {
    TGIFFrame* source = pick.image->GetImages()->GetFrame(pick.shown_frames->frames[size_t(pick.shown)]);
    TGIFFrame& copy = NewItem<TGIFFrame>(&Image, [&](TGIFFrame& Frame) { Frame.Assign(source); });
    // The copy holds the colors it was drawn with; the global ones need no
    // table of its own.
    if (same_colors(*copy.GetColorMap(), *Image.GetColorMap())) {
      copy.GetColorMap()->Clear();
      copy.GetColorMap()->Changed();
    }
  }
  int32_t extensions_only = 0;
  for (int32_t i = old_count - 1; i >= 0; --i) {
    if (list.GetFrame(i)->GetEmpty())
      ++extensions_only;
    else
      list.Delete(i);
  }
  // The extension-only frames now lead the list. Moving the first to the end once for each keeps
  // their order: E1 E2 A B becomes E2 A B E1, then A B E1 E2.
  for (int32_t i = 0; i < extensions_only; ++i) list.Move(0, list.GetCount() - 1);

  // Each picture as its document showed it, at the top left of the screen,
  // or, for a frame recomposed with fewer colors, as it shows now.
  TRGBAPixels target(size_t(Width) * size_t(Height));
  std::unordered_map<size_t, TRGBAPixels> reduced;
  // The returned reference may be to the shared buffer, which the next call overwrites;
  // previous_target below is therefore a copy.
  const auto target_of = [&](size_t Index) -> const TRGBAPixels& {
    const auto found = reduced.find(Index);
    if (found != reduced.end()) return found->second;
    const TGIFFramePick& pick = Picks[Index];
    const TRGBAPixels& picture = pick.shown_frames->pictures[size_t(pick.shown)];
    std::fill(target.begin(), target.end(), 0u);
    for (int32_t y = 0; y < pick.shown_frames->height; ++y)
      std::copy_n(picture.begin() + ptrdiff_t(y) * pick.shown_frames->width, pick.shown_frames->width,
                  target.begin() + ptrdiff_t(y) * Width);
    return target;
  };

  // The screen before each frame and as it shows, as composing makes them.
  const std::vector<TGIFFrame*> frames = FramesWithImages(Image);
  TRGBAPixels before(target.size());
  TRGBAPixels shows(target.size());
  TRGBAPixels previous_target;
  for (size_t j = 0; j < frames.size(); ++j) {
    TGIFFrame& frame = *frames[j];
    shows = before;
    draw_frame(Image, frame, Width, Height, shows);
    const TRGBAPixels& wanted = target_of(j);
    if (shows != wanted) {
      bool needs_clearing = false;
      // Before the first frame the screen is all zero, so this cannot become true for j of 0, and
      // frames[j - 1] below exists.
      for (size_t p = 0; p < wanted.size() && !needs_clearing; ++p) needs_clearing = wanted[p] == 0 && before[p] != 0;
      if (needs_clearing) {
        // A transparent pixel cannot clear one beneath it: the frame before
        // covers the whole screen with its own picture and goes after it.
        TGIFFrame& last = *frames[j - 1];
        TRGBAPixels last_shows = set_picture_with_own_colors(last, previous_target, Width, Height);
        if (last_shows != previous_target) reduced[j - 1] = std::move(last_shows);
        GraphicControlOf(last).SetDisposal(dmBackground);
        std::fill(before.begin(), before.end(), 0u);
      }
      // The pick's full-color picture is kept even when this frame is reduced, so a later redraw
      // of it starts from the original colors.
      previous_target = wanted;
      shows = set_picture_with_own_colors(frame, wanted, Width, Height);
      if (shows != previous_target) reduced[j] = shows;
    } else {
      previous_target = wanted;
    }
    // The disposal decides what the next frame is drawn on. For dePrevious, before stays as it
    // was, since the frame was drawn on the copy in shows.
    switch (disposal_effect(&frame)) {
      case deKeep:
        before = shows;
        break;
      case deBackground:
        before = shows;
        clear_area(before, Width, TGIFFrameComposer::ScreenRect(frame, Width, Height));
        break;
      case dePrevious:
        break;
    }
  }
  const int32_t different = first_difference(Image, target_of, Picks.size());
  if (different >= 0) throw TGIFEditException(sFrameNotKept, different, different);
}

void SelectFrames(TGIFImage& Image, std::span<const int32_t> Frames) {
  const TGIFShownFrames shown = ComposeShownFrames(Image);
  check_numbers(Frames, shown);
  std::vector<TGIFFramePick> picks;
  for (const int32_t frame : Frames) picks.push_back({&Image, &shown, frame});
  arrange_keeping_loops(Image, picks);
}

// The set makes repeats harmless: dropping 1 and 1 of four frames keeps 0, 2 and 3. With every
// frame dropped, ArrangeFrames refuses the empty list.
void DeleteFrames(TGIFImage& Image, std::span<const int32_t> Frames) {
  const TGIFShownFrames shown = ComposeShownFrames(Image);
  check_numbers(Frames, shown);
  const std::set<int32_t> dropped(Frames.begin(), Frames.end());
  arrange_keeping_loops(Image, picks_of(Image, shown, [&](int32_t Shown) { return dropped.count(Shown) == 0; }));
}

// Reverses the picks rather than the frames, as a frame covering part of the screen relies on what
// was shown before it; arranging redraws where needed.
void ReverseFrames(TGIFImage& Image) {
  const TGIFShownFrames shown = ComposeShownFrames(Image);
  std::vector<TGIFFramePick> picks = picks_of(Image, shown, [](int32_t) { return true; });
  std::reverse(picks.begin(), picks.end());
  arrange_keeping_loops(Image, picks);
}

// The loop count is read from Image alone, so one that Other's frames bring along is removed
// again, even when Image has none.
void AppendFrames(TGIFImage& Image, TGIFImage& Other) {
  const TGIFShownFrames shown = ComposeShownFrames(Image);
  const TGIFShownFrames other = ComposeShownFrames(Other);
  std::vector<TGIFFramePick> picks = picks_of(Image, shown, [](int32_t) { return true; });
  for (const TGIFFramePick& pick : picks_of(Other, other, [](int32_t) { return true; })) picks.push_back(pick);
  arrange_keeping_loops(Image, picks);
}

}  // namespace gif
