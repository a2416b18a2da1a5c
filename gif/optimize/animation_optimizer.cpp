#include "gif/optimize/animation_optimizer.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "gif/format/color_map.h"
#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/item.h"
#include "gif/format/settings.h"
#include "gif/optimize/animation_palette.h"
#include "gif/optimize/animation_pass.h"
#include "gif/optimize/animation_quality.h"
#include "gif/optimize/internal/composed_pass.h"
#include "gif/optimize/internal/encoded_size.h"
#include "gif/optimize/internal/frame_colors.h"
#include "gif/optimize/internal/lossy_distance.h"
#include "gif/optimize/internal/pixel_choice.h"
#include "gif/optimize/lossy.h"
#include "gif/render/frame_composer.h"
#include "platform/colors.h"
#include "platform/sysutils.h"

namespace gif {

using namespace host;

namespace {

// A composed pixel: 0x00BBGGRR with the top byte set, or kCanvas where no
// frame covers the screen.
constexpr uint32_t kCanvas = 0;
constexpr uint32_t kOpaque = 0xFF000000u;
// A value that no composed pixel has, neither kCanvas nor opaque.
constexpr uint32_t kNoPixel = 1;

// The variants of a frame tried for the shortest code stream: beside all
// pixels in their own color, the pixels that repeat what lies beneath become
// transparent in runs of at least this many along the rows, the rest keep
// their own color.
constexpr int32_t kMinimumRuns[] = {1, 4, 8, 16};

// An original frame is weighed against its rebuilt form when its area is at
// most this many times the rebuilt one's.
constexpr int64_t kOriginalArea = 4;
// Frames of more pixels than this weigh their variants on bands of their
// rows.
constexpr int64_t kSampledPixels = 32768;
constexpr int32_t kSampleRows = 8;

// The colors of its table besides its own that a pixel of a lossy frame may
// take: the nearest within the bound.
constexpr int32_t kNearColors = 8;

// Copies the rows of a large frame that stand for it, bands of kSampleRows
// from every fourth, to Out; returns how many.
int32_t sample_rows(const uint8_t* Pixels, int32_t Width, int32_t Height, std::vector<uint8_t>& Out) {
  Out.clear();
  for (int32_t y = 0; y < Height; ++y)
    if (y / kSampleRows % 4 == 0) Out.insert(Out.end(), Pixels + int64_t(y) * Width, Pixels + int64_t(y + 1) * Width);
  return int32_t(Out.size() / size_t(Width));
}

int32_t code_size_of(int32_t Colors) { return std::max(2, Colors2bpp(Colors)); }

bool is_empty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

TRect union_of(const TRect& A, const TRect& B) {
  if (is_empty(A)) return B;
  if (is_empty(B)) return A;
  return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
               std::max(A.Bottom, B.Bottom)};
}

bool inside(const TRect& Outer, const TRect& Inner) {
  return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Outer.Right >= Inner.Right &&
         Outer.Bottom >= Inner.Bottom;
}

// Grows to hold the pixels added to it.
struct TBounds {
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  void Add(int32_t X, int32_t Y) {
    left = std::min(left, X);
    right = std::max(right, X + 1);
    top = std::min(top, Y);
    bottom = std::max(bottom, Y + 1);
  }
  TRect Rect() const { return left <= right && top <= bottom ? TRect{left, top, right, bottom} : TRect{}; }
};

// One frame of the result, in its own table: Colors entries, then the
// transparent entry when Transparent.
struct TPlannedFrame {
  int32_t source = 0;  // the frame of the document it replaces
  TRect rect{};
  bool clear = false;    // disposed of to the background
  bool repeats = false;  // shows the picture before it again: its time may go to the frame before
  TFrameColors colors;
  std::vector<uint8_t> pixels;
  int64_t bytes = 0;  // its image data and local table
  bool global = false;
  int64_t global_bytes = 0;  // its image data with the global table
  uint8_t global_transparent = 0;
  std::vector<uint8_t> global_pixels;
};

class TAnimationOptimizer {
 public:
  // Bound: the largest LossyDistance of a pixel of the result from the
  // document's. KeepFrames: every frame shown stays a frame of its own.
  // MaxEntries: the most entries a table may have. ComposePass: the plan
  // also makes the pass of the document, as ComposeAnimationPass would.
  TAnimationOptimizer(TGIFImage& Image, const TGIFAnimationOptimizeSettings& Settings, int32_t Bound, bool KeepFrames,
                      int32_t MaxEntries, bool ComposePass)
      : FImage(Image),
        FSettings(Settings),
        FMaxEntries(size_t(MaxEntries)),
        FBound(Bound),
        FKeepFrames(KeepFrames),
        FWidth(Image.GetWidth()),
        FHeight(Image.GetHeight()),
        FOpaque(!Image.GetIsTransparent() && Bound == 0),
        FBackground(kOpaque | (ColorToRGB(Image.EffectiveBackgroundColor()) & 0xFFFFFFu)) {
    if (ComposePass) FPass.emplace(Image, poRGBA);
  }

  // Steps (a) to (d): false when some frame cannot be written as one frame
  // (more colors than a table holds in the rectangle it must redraw).
  bool Plan() {
    const size_t screen = size_t(FWidth) * size_t(FHeight);
    FComposed.assign(screen, 0);
    FShown.assign(screen, kCanvas);
    FState.assign(screen, kCanvas);
    if (FBound > 0) FResult.assign(screen, kCanvas);
    int32_t total = 0;
    const TGIFImageList& frames = *FImage.GetImages();
    for (int32_t i = 0; i < frames.GetCount(); ++i) total += !frames.GetFrame(i)->GetEmpty();
    TGIFFrameComposer composer(FImage, poRGBA);
    bool pending = false;
    while (composer.ComposeNextFrame(reinterpret_cast<uint8_t*>(FComposed.data()), ptrdiff_t(FWidth) * 4)) {
      if (FPass && FPass->GetUsable()) FPass->Add(FComposed.data(), composer.GetChangedRect(), composer.GetDelay());
      const TRect changed = pending ? composer.GetChangedRect() : TRect{0, 0, FWidth, FHeight};
      TakeTarget(changed);
      TRect search = changed;
      if (pending) {
        // Where no frame covers, an opaque document shows its background:
        // the target is never the canvas.
        const TRect clear = FOpaque ? TRect{} : BoundsWhere(changed, [&](size_t P) {
          return FComposed[P] == kCanvas && FShown[P] != kCanvas;
        });
        if (!Finish(clear)) return false;
        if (FPlan.back().clear) search = union_of(search, FPlan.back().rect);
      }
      FPendingRect = BoundsWhere(search, [&](size_t P) { return FComposed[P] != FState[P]; });
      // Nothing to draw over the previous picture kept on screen: the
      // picture shows again.
      FPendingRepeats = is_empty(FPendingRect) && !FPlan.empty() && !FPlan.back().clear;
      if (is_empty(FPendingRect)) FPendingRect = TRect{0, 0, 1, 1};
      FPendingSource = composer.GetFrameIndex();
      pending = true;
      ForEachRow(changed, [&](size_t P, size_t Count) {
        std::copy_n(FComposed.begin() + ptrdiff_t(P), Count, FShown.begin() + ptrdiff_t(P));
      });
      if (FSettings.progress) FSettings.progress(int32_t(FPlan.size()) + 1, total);
    }
    return pending && Finish(TRect{});
  }

  // The pass of the document: the one the plan made, when it made one that
  // stands for it.
  TGIFAnimationPass TakePass() {
    return FPass && FPass->GetUsable() ? FPass->GetPass() : compose_animation_pass(FImage, FComposed);
  }

  // The composer's buffer, free once the plan is made.
  std::vector<uint32_t>& Scratch() { return FComposed; }

  // The bytes of the planned frames as they will be written (the weighing
  // of large frames only estimates them): each frame's image data and
  // table, its descriptor and graphic control, with the global table, the
  // header and the trailer. What else the document holds comes on top.
  int64_t PlannedBytes() const {
    int64_t bytes = color_table_bytes(int32_t(FGlobal.size())) + 14;
    for (const TPlannedFrame& planned : FPlan) {
      const int32_t width = planned.rect.Right - planned.rect.Left;
      const int32_t height = planned.rect.Bottom - planned.rect.Top;
      bytes += planned.global ? image_data_bytes(planned.global_pixels.data(), width, height, int32_t(FGlobal.size()))
                              : image_data_bytes(planned.pixels.data(), width, height, planned.colors.Entries()) +
                                    color_table_bytes(planned.colors.Entries());
      bytes += 10 + (planned.colors.transparent || planned.clear ? 8 : 0);
    }
    return bytes;
  }

  // The result written into Into: the document or a copy of it.
  void Write(TGIFImage& Into) const {
    TGIFColorMap& global = *Into.GetColorMap();
    const TGIFHeader& header = *Into.GetHeader();
    const uint8_t old_background = header.GetBackgroundColorIndex();
    const bool had_background = old_background < global.GetCount();
    const TGIFColor background = had_background ? global.Entry(old_background) : TGIFColor{};
    global.Clear();
    if (!FGlobal.empty()) {
      std::vector<TGIFColor> entries;
      for (uint32_t color : FGlobal) entries.push_back(TGIFColorMap::Color2RGB(color));
      global.ImportColorMap(entries.data(), int32_t(entries.size()));
    }
    uint8_t background_index = 0;
    for (size_t i = 0; had_background && i < FGlobal.size(); ++i)
      if (TGIFColorMap::Color2RGB(FGlobal[i]) == background) {
        background_index = uint8_t(i);
        break;
      }
    Into.GetHeader()->SetBackgroundColorIndex(background_index);
    TGIFFrame* shown = nullptr;
    for (const TPlannedFrame& planned : FPlan) {
      TGIFFrame& frame = *Into.GetImages()->GetFrame(planned.source);
      if (planned.repeats && shown != nullptr && !FKeepFrames && FoldInto(*shown, frame)) continue;
      WriteFrame(frame, planned);
      shown = &frame;
    }
  }

 private:
  template <typename F>
  void ForEach(const TRect& Rect, F&& Visit) const {
    for (int32_t y = Rect.Top; y < Rect.Bottom; ++y) {
      size_t p = size_t(y) * size_t(FWidth) + size_t(Rect.Left);
      for (int32_t x = Rect.Left; x < Rect.Right; ++x, ++p) Visit(x, y, p);
    }
  }

  // Visit(P, Count) for each row of Rect: its first pixel, and how many.
  template <typename F>
  void ForEachRow(const TRect& Rect, F&& Visit) const {
    if (Rect.Right <= Rect.Left) return;
    for (int32_t y = Rect.Top; y < Rect.Bottom; ++y)
      Visit(size_t(y) * size_t(FWidth) + size_t(Rect.Left), size_t(Rect.Right - Rect.Left));
  }

  // The smallest rectangle holding the pixels of Rect where Holds(P) is
  // true: each row looked at from both ends, from the left in blocks that
  // take one test (Holds has no branch, so that a block vectorizes).
  template <typename F>
  TRect BoundsWhere(const TRect& Rect, F&& Holds) const {
    constexpr int32_t kBlock = 16;
    TBounds bounds;
    for (int32_t y = Rect.Top; y < Rect.Bottom; ++y) {
      const size_t row = size_t(y) * size_t(FWidth);
      int32_t left = Rect.Left;
      for (; left + kBlock <= Rect.Right; left += kBlock) {
        bool any = false;
        for (int32_t k = 0; k < kBlock; ++k) any |= Holds(row + size_t(left + k));
        if (any) break;
      }
      while (left < Rect.Right && !Holds(row + size_t(left))) ++left;
      if (left == Rect.Right) continue;
      int32_t right = Rect.Right - 1;
      while (!Holds(row + size_t(right))) --right;
      bounds.Add(left, y);
      bounds.Add(right, y);
    }
    return bounds.Rect();
  }

  // Turns the composed pixels of Rect, in place, into those of the picture
  // being planned: kCanvas or opaque colors, what no frame covers showing
  // the background color in a document without transparency. The composer
  // draws the next frame over them as over its own pixels, and the pass,
  // which reads them too, takes the background color for what shows where
  // a pixel of such a document is transparent. A composed pixel with alpha
  // holds its color as the picture does; the loop has no branch, so that
  // it vectorizes.
  void TakeTarget(const TRect& Rect) {
    const uint32_t uncovered = FOpaque ? FBackground : kCanvas;
    ForEachRow(Rect, [&](size_t P, size_t Count) {
      uint32_t* pixels = FComposed.data() + P;
      for (size_t i = 0; i < Count; ++i) {
        const uint32_t covered = 0u - uint32_t((pixels[i] >> 24) != 0);
        pixels[i] = ((pixels[i] | kOpaque) & covered) | (uncovered & ~covered);
      }
    });
  }

  // The bytes of the image data of Pixels (Width x Height) in a table of
  // Colors entries; for a large frame estimated from bands of a quarter of
  // its rows.
  int64_t Measure(const std::vector<uint8_t>& Pixels, int32_t Width, int32_t Height, int32_t Colors) {
    if (int64_t(Width) * Height <= kSampledPixels) return image_data_bytes(Pixels.data(), Width, Height, Colors);
    const int32_t rows = sample_rows(Pixels.data(), Width, Height, FSample);
    return image_data_bytes(FSample.data(), Width, rows, Colors) * Height / rows;
  }

  // Plans the pending frame, which shows FShown over FState, cleared
  // afterwards when Clear is not empty (the pixels that the next picture no
  // longer covers), and moves FState on past it.
  bool Finish(const TRect& Clear) {
    TPlannedFrame planned;
    planned.source = FPendingSource;
    planned.clear = !is_empty(Clear);
    planned.repeats = FPendingRepeats && !planned.clear;
    const TRect rect = union_of(FPendingRect, Clear);
    if (!Rebuild(rect, planned)) return false;
    Original(rect, planned);
    if (FBound > 0) Loosen(planned);
    // A document with transparency keeps it, so that what no frame covers
    // still shows through (the cleanup drops the flag where it does nothing).
    if (FPlan.empty() && !FOpaque && !planned.colors.transparent && planned.colors.colors.size() < FMaxEntries)
      planned.colors.transparent = true;
    ForEachRow(planned.rect, [&](size_t P, size_t Count) {
      if (planned.clear)
        std::fill_n(FState.begin() + ptrdiff_t(P), Count, kCanvas);
      else
        std::copy_n(FShown.begin() + ptrdiff_t(P), Count, FState.begin() + ptrdiff_t(P));
    });
    if (FBound > 0 && planned.clear) ForEach(planned.rect, [&](int32_t, int32_t, size_t P) { FResult[P] = kCanvas; });
    FPlan.push_back(std::move(planned));
    return true;
  }

  // Steps (b) to (d) for the rectangle Rect: the smallest of the pixels
  // that repeat what lies beneath all transparent, all in their own color,
  // or chosen one by one.
  bool Rebuild(const TRect& Rect, TPlannedFrame& Planned) {
    const int32_t width = Rect.Right - Rect.Left;
    const int64_t count = int64_t(width) * (Rect.Bottom - Rect.Top);
    // The colors that must be drawn come first; those that could also be
    // left transparent follow while the table has room.
    // Each pixel's position in the index comes as its color goes in (-1 for
    // none).
    FColorIndex.Reset();
    FPositions.resize(size_t(count));
    bool needs_transparent = false;
    size_t at = 0;
    ForEach(Rect, [&](int32_t, int32_t, size_t P) {
      const uint32_t color = FShown[P];
      int32_t position = -1;
      if (color != FState[P])
        position = FColorIndex.Add(color);
      else
        needs_transparent = needs_transparent || color == kCanvas;
      FPositions[at++] = int16_t(color == kCanvas ? -1 : position);
    });
    const size_t drawn = FColorIndex.Size();
    if (drawn > FMaxEntries || (drawn == FMaxEntries && needs_transparent)) return false;
    const size_t room = needs_transparent || drawn < FMaxEntries ? FMaxEntries - 1 : FMaxEntries;
    at = 0;
    ForEach(Rect, [&](int32_t, int32_t, size_t P) {
      const uint32_t color = FShown[P];
      if (color == FState[P] && color != kCanvas)
        FPositions[at] = int16_t(FColorIndex.Size() < room ? FColorIndex.Add(color) : FColorIndex.Find(color));
      ++at;
    });
    const bool transparent_free = FColorIndex.Size() < FMaxEntries;
    const uint8_t transparent = uint8_t(std::min<size_t>(FColorIndex.Size(), 255));
    FOwn.resize(size_t(count));
    FFlexible.resize(size_t(count));
    FChosen.resize(size_t(count));
    FRuns.resize(size_t(count));
    // Through plain pointers: a byte written through a vector's element
    // could be any object to the compiler, its own pointers too.
    const int16_t* positions = FPositions.data();
    uint8_t* own_out = FOwn.data();
    uint8_t* flexible_out = FFlexible.data();
    bool any_flexible = false;
    bool fits = true;
    ForEachRow(Rect, [&](size_t P, size_t Count) {
      const uint32_t* shown = FShown.data() + P;
      const uint32_t* state = FState.data() + P;
      for (size_t k = 0; k < Count; ++k) {
        const int32_t index = positions[k];
        const bool repeats = shown[k] == state[k];
        fits &= index >= 0 || transparent_free;
        own_out[k] = index >= 0 ? uint8_t(index) : transparent;
        flexible_out[k] = repeats && index >= 0 && transparent_free;
        any_flexible |= flexible_out[k] != 0;
      }
      positions += Count;
      own_out += Count;
      flexible_out += Count;
    });
    if (!fits) return false;
    const std::vector<uint32_t>& colors = FColorIndex.Colors();
    const int32_t code_table = int32_t(colors.size()) + (transparent_free ? 1 : 0);
    const int32_t code_size = code_size_of(code_table);
    // The variants are measured in the frame's whole table, on the rows
    // that stand for a large frame; the smallest is then made over the
    // whole frame and renumbered to the colors it uses.
    const int32_t height = Rect.Bottom - Rect.Top;
    const bool sampled = count > kSampledPixels;
    if (any_flexible) flexible_runs(FFlexible.data(), count, kMinimumRuns[std::size(kMinimumRuns) - 1], FRuns.data());
    const int32_t rows = sampled ? sample_rows(FOwn.data(), width, height, FSampleOwn) : height;
    if (sampled && any_flexible) sample_rows(FRuns.data(), width, height, FSampleRuns);
    const std::vector<uint8_t>& own = sampled ? FSampleOwn : FOwn;
    const std::vector<uint8_t>& runs = sampled ? FSampleRuns : FRuns;
    const auto measure = [&](const uint8_t* Pixels) {
      const int64_t bytes = image_data_bytes(Pixels, width, rows, code_table);
      return sampled ? bytes * height / rows : bytes;
    };
    // The best so far: all in their own color (0), transparent in runs of
    // at least best_variant, or chosen pixel by pixel (kChosen).
    constexpr int32_t kChosen = -1;
    int32_t best_variant = 0;
    int64_t best_bytes = measure(own.data());
    std::vector<uint8_t> pixels;
    if (any_flexible) {
      // The thresholds in turn, while the stream gets shorter.
      pixels.resize(own.size());
      int64_t last = INT64_MAX;
      int32_t best_run = 1;
      // Bit n set: some run of flexible pixels is n long (at most the
      // largest threshold).
      uint32_t lengths = 0;
      for (const uint8_t run : runs) lengths |= uint32_t{1} << run;
      int32_t previous = 0;
      for (const int32_t min_run : kMinimumRuns) {
        // Without a run from the threshold before up to this one, the
        // pixels are those measured last: they measure the same, which ends
        // the search.
        const uint32_t between = ((uint32_t{1} << min_run) - 1) & ~((uint32_t{1} << previous) - 1);
        if (previous > 0 && (lengths & between) == 0) break;
        previous = min_run;
        transparent_where_runs(own.data(), runs.data(), int64_t(own.size()), min_run, transparent, pixels.data());
        const int64_t bytes = measure(pixels.data());
        if (bytes < best_bytes) {
          best_bytes = bytes;
          best_variant = min_run;
        }
        if (bytes >= last) break;
        last = bytes;
        best_run = min_run;
      }
      // Beside runs as long as the best threshold, the shorter ones chosen
      // pixel by pixel.
      if (best_run > 1) {
        FSampleFlexible.resize(own.size());
        for (size_t j = 0; j < own.size(); ++j) FSampleFlexible[j] = runs[j] != 0 && runs[j] < best_run;
        transparent_where_runs(own.data(), runs.data(), int64_t(own.size()), best_run, transparent, FChosen.data());
        choose_pixels(FChosen.data(), FSampleFlexible.data(), int64_t(own.size()), code_size, transparent,
                      pixels.data());
        const int64_t bytes = measure(pixels.data());
        if (bytes < best_bytes) {
          best_bytes = bytes;
          best_variant = kChosen;
          if (sampled) {
            // Chosen on the sample first, and on the whole frame only when
            // that wins.
            transparent_runs(FOwn.data(), FFlexible.data(), count, best_run, transparent, FChosen.data());
            for (size_t j = 0; j < FChosen.size(); ++j) FFlexible[j] = FFlexible[j] && FChosen[j] != transparent;
            pixels.resize(size_t(count));
            choose_pixels(FChosen.data(), FFlexible.data(), count, code_size, transparent, pixels.data());
          }
        }
      }
    }
    std::vector<uint8_t> best;
    if (best_variant == kChosen) {
      best = std::move(pixels);
    } else if (best_variant > 0) {
      best.resize(size_t(count));
      transparent_runs(FOwn.data(), FFlexible.data(), count, best_variant, transparent, best.data());
    } else {
      best = FOwn;
    }
    Planned.rect = Rect;
    Planned.colors =
        compact_colors(best, colors.data(), int32_t(colors.size()), transparent_free ? int32_t(transparent) : -1);
    Planned.pixels = std::move(best);
    Planned.bytes = best_bytes + color_table_bytes(Planned.colors.Entries());
    return true;
  }

  // The lossy step for one frame: its pixels are chosen again, along the
  // encoder's dictionary, among the colors of its table within FBound of
  // what the animation shows there, and the transparent index where what
  // the result shows beneath (FResult) is as close; the choice replaces the
  // plan when it encodes smaller. Then the frame is drawn into FResult. A
  // frame that changes nothing keeps its pixels.
  void Loosen(TPlannedFrame& Planned) {
    const TRect rect = Planned.rect;
    const int32_t width = rect.Right - rect.Left;
    const int32_t height = rect.Bottom - rect.Top;
    const size_t count = size_t(width) * size_t(height);
    if (!Planned.repeats) {
      const std::vector<uint32_t>& colors = Planned.colors.colors;
      const int32_t entries = int32_t(colors.size());
      const bool has_transparent = Planned.colors.transparent;
      FColorIndex.Reset();
      for (const uint32_t color : colors) FColorIndex.Add(color);
      FWanted.resize(count);
      FFlexible.resize(count);
      const int32_t bound_squared = FBound * FBound;
      size_t i = 0;
      ForEach(rect, [&](int32_t, int32_t, size_t P) {
        const uint32_t wanted = FShown[P];
        FWanted[i] = int16_t(wanted == kCanvas ? -1 : FColorIndex.Find(wanted));
        // Transparent, the pixel shows what lies beneath: allowed within
        // the bound, and marked 1 plus its distance.
        const int32_t beneath = lossy_distance_squared(reinterpret_cast<const uint8_t*>(&FResult[P]),
                                                       reinterpret_cast<const uint8_t*>(&FShown[P]));
        FFlexible[i] = has_transparent && beneath <= bound_squared ? uint8_t(1 + distance_from_squared(beneath)) : 0;
        ++i;
      });
      const TNearColors near = near_colors(colors.data(), entries, FBound, kNearColors);
      const uint8_t transparent = uint8_t(std::min(entries, 255));
      std::vector<uint8_t> pixels(count);
      choose_pixels(Planned.pixels.data(), FFlexible.data(), int64_t(count), code_size_of(Planned.colors.Entries()),
                    transparent, pixels.data(), FWanted.data(), &near);
      TFrameColors used = compact_colors(pixels, colors.data(), entries, has_transparent ? entries : -1);
      const int64_t bytes = Measure(pixels, width, height, used.Entries()) + color_table_bytes(used.Entries());
      if (bytes < Planned.bytes) {
        Planned.colors = std::move(used);
        Planned.pixels = std::move(pixels);
        Planned.bytes = bytes;
      }
    }
    const std::vector<uint32_t>& colors = Planned.colors.colors;
    size_t i = 0;
    ForEach(rect, [&](int32_t, int32_t, size_t P) {
      const uint8_t index = Planned.pixels[i++];
      if (index < colors.size()) FResult[P] = colors[index];
    });
  }

  // Step (g) for one frame: the frame's own pixels, renumbered to the colors
  // they use, replace the plan when they encode smaller and draw the same
  // over what lies beneath, within the screen, over all of Rect.
  void Original(const TRect& Rect, TPlannedFrame& Planned) {
    const TGIFFrame& frame = *FImage.GetImages()->GetFrame(Planned.source);
    const TRect bounds = frame.GetBoundsRect();
    if (!inside(TRect{0, 0, FWidth, FHeight}, bounds) || !inside(bounds, Rect)) return;
    // Far larger than the rebuilt frame, it hardly encodes smaller.
    const auto area = [](const TRect& R) { return int64_t(R.Right - R.Left) * (R.Bottom - R.Top); };
    if (area(bounds) > kOriginalArea * area(Rect)) return;
    const TGIFColorMap& map = *frame.GetActiveColorMap();
    const int32_t entries = map.GetCount();
    const int32_t transparent =
        frame.GetTransparent() ? int32_t(frame.GetGraphicControlExtension()->GetTransparentColorIndex()) : -1;
    std::vector<uint32_t> colors(static_cast<size_t>(entries));
    for (int32_t k = 0; k < entries; ++k) colors[size_t(k)] = kOpaque | TGIFColorMap::RGB2Color(map.Entry(k));
    const uint8_t* data = frame.GetData();
    const int32_t width = frame.GetWidth();
    // What each index draws; an index past the table, a value that no
    // composed pixel has. The first pixel that differs ends the look.
    uint32_t draws[256];
    std::fill(std::begin(draws), std::end(draws), kNoPixel);
    std::copy_n(colors.begin(), std::min(entries, 256), draws);
    for (int32_t y = bounds.Top; y < bounds.Bottom; ++y) {
      const uint8_t* row = data + size_t(y - bounds.Top) * size_t(width);
      const size_t p = size_t(y) * size_t(FWidth) + size_t(bounds.Left);
      const uint32_t* shown = FShown.data() + p;
      const uint32_t* state = FState.data() + p;
      for (int32_t x = 0; x < bounds.Right - bounds.Left; ++x) {
        const uint8_t index = row[x];
        if (index == transparent ? shown[x] != state[x] : draws[index] != shown[x]) return;
      }
    }
    std::vector<uint8_t> pixels(data, data + frame.GetDataSize());
    TFrameColors used = compact_colors(pixels, colors.data(), entries, transparent);
    const int64_t bytes = Measure(pixels, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top, used.Entries()) +
                          color_table_bytes(used.Entries());
    if (bytes >= Planned.bytes) return;
    Planned.rect = bounds;
    Planned.colors = std::move(used);
    Planned.pixels = std::move(pixels);
    Planned.bytes = bytes;
  }

 public:
  // Step (e): the colors most frames use make a global table, where that
  // saves more than the table costs; each frame whose colors it holds
  // (with an index to spare for transparency) draws with it when that
  // encodes smaller than its own table.
  void JoinTables() {
    std::vector<uint32_t> all;
    for (const TPlannedFrame& planned : FPlan)
      all.insert(all.end(), planned.colors.colors.begin(), planned.colors.colors.end());
    std::sort(all.begin(), all.end());
    std::vector<std::pair<size_t, uint32_t>> uses;  // frames using a color, the color
    for (size_t i = 0; i < all.size();) {
      size_t j = i;
      while (j < all.size() && all[j] == all[i]) ++j;
      uses.emplace_back(j - i, all[i]);
      i = j;
    }
    std::stable_sort(uses.begin(), uses.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
    if (uses.size() > FMaxEntries) uses.resize(FMaxEntries);
    std::vector<uint32_t> global;
    for (const auto& use : uses) global.push_back(use.second);
    TColorIndex index;
    for (uint32_t color : global) index.Add(color);
    // A frame that uses every entry and needs a transparent one shares one
    // added entry, when there is room for it.
    bool extra = false;
    std::vector<int32_t> transparent_of(FPlan.size(), -1);
    std::vector<bool> fits(FPlan.size(), false);
    for (size_t f = 0; f < FPlan.size(); ++f) {
      const TFrameColors& colors = FPlan[f].colors;
      bool all_in = true;
      std::vector<bool> used(global.size(), false);
      for (uint32_t color : colors.colors) {
        const int32_t at = index.Find(color);
        all_in = all_in && at >= 0;
        if (at >= 0) used[size_t(at)] = true;
      }
      if (!all_in) continue;
      fits[f] = true;
      if (!colors.transparent) continue;
      const auto unused = std::find(used.begin(), used.end(), false);
      if (unused != used.end()) {
        transparent_of[f] = int32_t(unused - used.begin());
      } else if (global.size() < FMaxEntries) {
        extra = true;
      } else {
        fits[f] = false;
      }
    }
    if (extra) global.push_back(GIFDefaultTransparentColor & 0xFFFFFFu);
    const int32_t entries = int32_t(global.size());
    int64_t saved = 0;
    for (size_t f = 0; f < FPlan.size(); ++f) {
      if (!fits[f]) continue;
      TPlannedFrame& planned = FPlan[f];
      const uint8_t transparent = uint8_t(transparent_of[f] >= 0 ? transparent_of[f] : entries - 1);
      uint8_t remap[256] = {};
      for (size_t k = 0; k < planned.colors.colors.size(); ++k)
        remap[k] = uint8_t(index.Find(planned.colors.colors[k]));
      if (planned.colors.transparent) remap[planned.colors.colors.size()] = transparent;
      std::vector<uint8_t> pixels(planned.pixels.size());
      for (size_t k = 0; k < pixels.size(); ++k) pixels[k] = remap[planned.pixels[k]];
      // Codes of the same size make the same stream, without the table.
      const int32_t local = planned.colors.Entries();
      const int64_t bytes = code_size_of(local) == code_size_of(entries)
                                ? planned.bytes - color_table_bytes(local)
                                : Measure(pixels, planned.rect.Right - planned.rect.Left,
                                          planned.rect.Bottom - planned.rect.Top, entries);
      if (bytes >= planned.bytes) continue;
      saved += planned.bytes - bytes;
      planned.global = true;
      planned.global_bytes = bytes;
      planned.global_transparent = transparent;
      planned.global_pixels = std::move(pixels);
    }
    if (saved > color_table_bytes(entries)) {
      FGlobal = std::move(global);
      return;
    }
    for (TPlannedFrame& planned : FPlan) {
      planned.global = false;
      planned.global_pixels.clear();
    }
  }

 private:
  // A frame that shows the picture before it again gives its time to Shown,
  // the frame before it, and is cleared so that the cleanup removes it:
  // when neither waits for input, Frame holds no other extension and the
  // sum of the delays fits.
  static bool FoldInto(TGIFFrame& Shown, TGIFFrame& Frame) {
    const TGIFGraphicControlExtension* gce = Frame.GetGraphicControlExtension();
    TGIFGraphicControlExtension* before = Shown.GetGraphicControlExtension();
    const int32_t delay = gce != nullptr ? gce->GetDelay() : 0;
    const int32_t sum = delay + (before != nullptr ? before->GetDelay() : 0);
    if (Frame.GetExtensions()->GetCount() != (gce != nullptr ? 1 : 0) || sum > 0xFFFF ||
        (gce != nullptr && gce->GetUserInput()) || (before != nullptr && before->GetUserInput()))
      return false;
    if (delay > 0) {
      if (before == nullptr) before = &NewItem<TGIFGraphicControlExtension>(&Shown);
      before->SetDelay(uint16_t(sum));
    }
    Frame.Clear();
    return true;
  }

  static void WriteFrame(TGIFFrame& Frame, const TPlannedFrame& Planned) {
    const TRect& rect = Planned.rect;
    const int32_t width = rect.Right - rect.Left;
    Frame.DoSetBounds(rect.Left, rect.Top, width, rect.Bottom - rect.Top);
    Frame.SetInterlaced(false);
    TGIFColorMap& local = *Frame.GetColorMap();
    local.Clear();
    Frame.NeedImage();
    int32_t transparent = -1;
    if (Planned.global) {
      std::copy(Planned.global_pixels.begin(), Planned.global_pixels.end(), Frame.GetData());
      if (Planned.colors.transparent) transparent = Planned.global_transparent;
    } else {
      std::vector<TGIFColor> entries;
      for (uint32_t color : Planned.colors.colors) entries.push_back(TGIFColorMap::Color2RGB(color));
      if (Planned.colors.transparent) {
        transparent = int32_t(entries.size());
        entries.push_back(TGIFColorMap::Color2RGB(GIFDefaultTransparentColor));
      }
      local.ImportColorMap(entries.data(), int32_t(entries.size()));
      std::copy(Planned.pixels.begin(), Planned.pixels.end(), Frame.GetData());
    }
    TGIFGraphicControlExtension* gce = Frame.GetGraphicControlExtension();
    if (gce == nullptr && (transparent >= 0 || Planned.clear)) gce = &NewItem<TGIFGraphicControlExtension>(&Frame);
    if (gce != nullptr) {
      gce->SetDisposal(Planned.clear ? dmBackground : dmNone);
      if (transparent >= 0) {
        gce->SetTransparentColorIndex(uint8_t(transparent));
        gce->SetTransparent(true);
      } else {
        gce->SetTransparent(false);
      }
    }
    Frame.Changed();
  }

  TGIFImage& FImage;
  const TGIFAnimationOptimizeSettings& FSettings;
  const size_t FMaxEntries;
  const int32_t FBound;
  const bool FKeepFrames;
  const int32_t FWidth;
  const int32_t FHeight;
  // No frame is transparent: the background color shows where none covers.
  // With a bound, where the check compares composed frames that show
  // nothing there, nothing is drawn there either.
  const bool FOpaque;
  const uint32_t FBackground;       // that color as a composed pixel
  std::vector<uint32_t> FComposed;  // the composer's buffer, and the picture being planned (TakeTarget)
  std::vector<uint32_t> FShown;     // the picture before it, which the pending frame shows
  std::vector<uint32_t> FState;     // what lies beneath the pending frame
  std::vector<uint32_t> FResult;    // with a bound: what the result shows, each pixel within it of FState
  TRect FPendingRect{};             // where the pending frame differs from what lies beneath
  int32_t FPendingSource = 0;
  bool FPendingRepeats = false;  // the pending frame changes nothing
  std::vector<TPlannedFrame> FPlan;
  std::vector<uint32_t> FGlobal;  // the global table of the result
  TColorIndex FColorIndex;
  std::vector<uint8_t> FOwn;
  std::vector<uint8_t> FFlexible;
  std::vector<uint8_t> FChosen;
  std::vector<int16_t> FWanted;
  std::vector<uint8_t> FSample;
  std::vector<uint8_t> FSampleOwn;
  std::vector<uint8_t> FSampleFlexible;
  std::vector<uint8_t> FRuns;
  std::vector<uint8_t> FSampleRuns;
  std::vector<int16_t> FPositions;
  std::optional<TComposedPass> FPass;  // the document's pass, made by the plan
};

int64_t saved_bytes(TGIFImage& Image) {
  TCountingStream counter;
  Image.SaveToStream(counter);
  return counter.GetSize();
}

// The bytes the result must undercut: input_bytes, or the document as the
// library saves it (0 when it cannot be saved).
int64_t input_bytes_of(TGIFImage& Image, const TGIFAnimationOptimizeSettings& Settings) {
  if (Settings.input_bytes > 0) return Settings.input_bytes;
  try {
    return saved_bytes(Image);
  } catch (const Exception&) {
    return 0;
  }
}

// The optimizer over Image as it is, after the colors step; KeepFrames and
// MaxEntries as TAnimationOptimizer takes them.
TGIFAnimationOptimizeResult optimize(TGIFImage& Image, const TGIFAnimationOptimizeSettings& Settings, bool KeepFrames,
                                     int32_t MaxEntries) {
  TGIFAnimationOptimizeResult result;
  result.bytes_before = input_bytes_of(Image, Settings);
  result.bytes_after = result.bytes_before;
  // A rebuilt frame may be as large as the logical screen.
  const int64_t screen = int64_t(Image.GetWidth()) * Image.GetHeight();
  if (screen == 0 || screen > GIFMaximumImagePixels || Image.GetDoDither()) return result;
  CheckAnimationPassPixels(Image, Image.GetWidth(), Image.GetHeight());
  const int32_t bound = LossyBound(Settings.lossy);
  // A lossy or recolored animation is checked frame by frame.
  const bool keep_frames = KeepFrames || bound > 0;
  const bool compose_pass = bound == 0 && Settings.reference == nullptr;
  TAnimationOptimizer optimizer(Image, Settings, bound, keep_frames, MaxEntries, compose_pass);
  if (!optimizer.Plan()) return result;
  optimizer.JoinTables();
  // A plan no smaller than the input is neither written nor checked.
  if (result.bytes_before > 0 && optimizer.PlannedBytes() >= result.bytes_before) return result;
  // The lossless result is checked against the input's pass, a lossy one
  // against the document itself, frame by frame.
  const TGIFAnimationPass reference = bound > 0                       ? TGIFAnimationPass{}
                                      : Settings.reference != nullptr ? *Settings.reference
                                                                      : optimizer.TakePass();
  TGIFOptimizeOptions cleanup{ooCleanup};
  if (Settings.keep_metadata) cleanup.Include(ooKeepMetadata);
  // Written into a copy first: the document changes only for a result that
  // passes the check and saves smaller.
  TGIFImage work;
  work.Assign(&Image);
  try {
    optimizer.Write(work);
  } catch (const GIFException&) {
    // Frames beyond the document's pixel limit: the result cannot be made.
    return result;
  }
  work.Optimize(cleanup, rmNone, dmNearest, 8);
  if (bound > 0) {
    const std::optional<TAnimationQuality> quality = CompareAnimations(work, Image);
    if (!quality || quality->max_distance > bound) return result;
  } else if (AnimationPassDifference(reference, compose_animation_pass(work, optimizer.Scratch()))) {
    return result;
  }
  if (keep_frames && AnimationTimingDifference(work, Image)) return result;
  const int64_t after = saved_bytes(work);
  if (result.bytes_before > 0 && after >= result.bytes_before) return result;
  // The document itself gets the same frames; its frames without an image,
  // which the copy may not hold alike, can leave the cleanup a block more
  // or less to drop. Without them it saves as the copy did.
  const TGIFImageList& frames = *Image.GetImages();
  bool alike = true;
  for (int32_t i = 0; i < frames.GetCount() && alike; ++i) alike = !frames.GetFrame(i)->GetEmpty();
  optimizer.Write(Image);
  Image.Optimize(cleanup, rmNone, dmNearest, 8);
  result.changed = true;
  result.bytes_after = alike ? after : saved_bytes(Image);
  return result;
}

}  // namespace

TGIFAnimationOptimizeResult OptimizeAnimation(TGIFImage& Image, const TGIFAnimationOptimizeSettings& Settings) {
  if (Settings.colors == 0) return optimize(Image, Settings, false, 256);
  const int64_t bytes_before = input_bytes_of(Image, Settings);
  if (!ReduceAnimationColors(Image, Settings.colors, Settings.dither)) return optimize(Image, Settings, false, 256);
  // The reduced document is the animation the rest keeps, frame by frame.
  TGIFAnimationOptimizeSettings reduced = Settings;
  reduced.input_bytes = 0;
  reduced.reference = nullptr;
  // Its tables stay within the colors asked, a transparent entry counted.
  TGIFAnimationOptimizeResult result = optimize(Image, reduced, true, Settings.colors);
  result.changed = true;
  result.colors_reduced = true;
  result.bytes_before = bytes_before;
  return result;
}

}  // namespace gif
