#include "tools/edit_document.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "gif/color/dib.h"
#include "gif/color/palette_refine.h"
#include "gif/format/application_extension.h"
#include "gif/format/color_map.h"
#include "gif/format/exception.h"
#include "gif/format/extension.h"
#include "gif/format/messages.h"
#include "gif/format/settings.h"
#include "gif/format/text_extension.h"
#include "gif/optimize/animation_pass.h"
#include "gif/render/frame_composer.h"
#include "platform/bitmap.h"
#include "platform/gdi.h"
#include "tools/pass_limit.h"
#include "tools/subcommand.h"
#include "tools/warnings.h"

namespace tool {

namespace {

using gif::TGIFFrame;
using gif::TGIFImage;

// What composing does with a frame's area once the next frame comes.
enum TEffect { efKeep, efBackground, efPrevious };

TEffect effect_of(const TGIFFrame& Frame) {
  const gif::TGIFGraphicControlExtension* gce = Frame.GetGraphicControlExtension();
  if (gce == nullptr) return efKeep;
  if (gce->GetDisposal() == gif::dmBackground) return efBackground;
  if (gce->GetDisposal() == gif::dmPrevious) return efPrevious;
  return efKeep;
}

// The frame's rectangle on a screen of Width x Height, clipped as the
// composer clips it.
host::TRect screen_rect(const TGIFFrame& Frame, int32_t Width, int32_t Height) {
  return host::TRect{std::min(Frame.GetLeft(), Width), std::min(Frame.GetTop(), Height),
                     std::min(Frame.GetLeft() + Frame.GetWidth(), Width),
                     std::min(Frame.GetTop() + Frame.GetHeight(), Height)};
}

// Composes one pass over Image, calling Shown with the index of each shown
// frame in the pass and the screen's pixels. Name names the document in
// messages.
void compose_pass(TGIFImage& Image, const std::string& Name,
                  const std::function<void(size_t Shown, int32_t Frame, const TRGBAPixels& Pixels)>& Shown) {
  const int32_t width = Image.GetWidth();
  const int32_t height = Image.GetHeight();
  try {
    gif::CheckAnimationPassPixels(Image, width, height);
    gif::TGIFFrameComposer composer(Image, gif::poRGBA);
    TRGBAPixels screen(size_t(width) * size_t(height));
    for (size_t shown = 0; composer.ComposeNextFrame(reinterpret_cast<uint8_t*>(screen.data()), ptrdiff_t(width) * 4);
         ++shown)
      Shown(shown, composer.GetFrameIndex(), screen);
  } catch (const gif::GIFException& e) {
    const std::string what = Name.empty() ? "" : Name + ": ";
    if (e.GetMessageId() != gif::sPassTooLarge)
      throw TToolError(what + "cannot be composed: " + WarningText(e.Message));
    throw TToolError(what + "cannot be composed: " + PassLimitText(Image, width, height));
  }
}

// The colors composing draws a frame's pixels with: its own table, else the
// global one, else the first frame's; indices past the table show black.
std::array<uint32_t, 256> lookup_of(TGIFImage& Image, const TGIFFrame& Frame) {
  const gif::TGIFColorMap* map = Frame.GetColorMap();
  if (map->GetCount() == 0) map = Image.GetColorMap();
  if (map->GetCount() == 0) map = Image.GetImages()->GetFrame(0)->GetColorMap();
  std::array<uint32_t, 256> lookup;
  lookup.fill(0xFF000000u);
  for (int32_t i = 0; i < map->GetCount(); ++i) {
    const gif::TGIFColor& c = map->Entry(i);
    lookup[size_t(i)] = c.Red | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16 | 0xFF000000u;
  }
  return lookup;
}

// Draws Frame over Screen (Width x Height) as composing does.
void draw_frame(TGIFImage& Image, const TGIFFrame& Frame, int32_t Width, int32_t Height, TRGBAPixels& Screen) {
  const std::array<uint32_t, 256> lookup = lookup_of(Image, Frame);
  const host::TRect area = screen_rect(Frame, Width, Height);
  const bool transparent = Frame.GetTransparent();
  const uint8_t skip = transparent ? Frame.GetGraphicControlExtension()->GetTransparentColorIndex() : 0;
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    const uint8_t* source = Frame.GetData() + size_t(y - Frame.GetTop()) * size_t(Frame.GetWidth());
    uint32_t* out = Screen.data() + size_t(y) * size_t(Width);
    for (int32_t x = area.Left; x < area.Right; ++x) {
      const uint8_t index = source[x - Frame.GetLeft()];
      if (!transparent || index != skip) out[x] = lookup[index];
    }
  }
}

void clear_area(TRGBAPixels& Screen, int32_t Width, const host::TRect& Area) {
  for (int32_t y = Area.Top; y < Area.Bottom; ++y)
    std::fill_n(Screen.begin() + ptrdiff_t(y) * Width + Area.Left, std::max(Area.Width(), 0), 0u);
}

bool has_transparent_pixel(const TRGBAPixels& Picture) {
  return std::find(Picture.begin(), Picture.end(), 0u) != Picture.end();
}

gif::TGIFColor color_of(uint32_t Pixel) {
  return gif::TGIFColor{uint8_t(Pixel), uint8_t(Pixel >> 8), uint8_t(Pixel >> 16)};
}

// A color table for Pictures (Width wide): their opaque colors when they
// fit beside one transparent entry, which the pictures' own transparent
// pixels or the optimizer's merging of pixels that repeat take; otherwise
// the refined palette of them all, as encode --quality best makes it.
std::vector<gif::TGIFColor> palette_for(std::span<const TRGBAPixels* const> Pictures, int32_t Width) {
  const size_t room = 255;
  std::unordered_set<uint32_t> seen;
  std::vector<gif::TGIFColor> colors;
  for (const TRGBAPixels* picture : Pictures)
    for (const uint32_t pixel : *picture) {
      if (pixel == 0 || !seen.insert(pixel).second) continue;
      colors.push_back(color_of(pixel));
      if (colors.size() > room) break;
    }
  if (colors.size() <= room) return colors;

  gif::TRefinedPalette refined{int32_t(room)};
  for (const TRGBAPixels* picture : Pictures) {
    // The opaque pixels only, row after row; the last row is filled up with
    // the first ones.
    std::vector<uint32_t> opaque;
    std::copy_if(picture->begin(), picture->end(), std::back_inserter(opaque), [](uint32_t P) { return P != 0; });
    if (opaque.empty()) continue;
    const size_t width = size_t(std::min<int64_t>(Width, int64_t(opaque.size())));
    const size_t rows = (opaque.size() + width - 1) / width;
    host::TBitmap bitmap;
    bitmap.SetPixelFormat(host::pf24bit);
    bitmap.SetSize(int32_t(width), int32_t(rows));
    for (size_t y = 0; y < rows; ++y) {
      auto* row = static_cast<uint8_t*>(bitmap.ScanLine(int32_t(y)));
      for (size_t x = 0; x < width; ++x) {
        const uint32_t pixel = opaque[(y * width + x) % opaque.size()];
        row[3 * x] = uint8_t(pixel >> 16);
        row[3 * x + 1] = uint8_t(pixel >> 8);
        row[3 * x + 2] = uint8_t(pixel);
      }
    }
    gif::TDIBReader reader(bitmap, host::pf24bit);
    refined.AddImage(reader);
  }
  const host::TOwnedPalette palette(refined.CreatePalette());
  std::vector<host::PALETTEENTRY> entries(room);
  entries.resize(host::GetPaletteEntries(palette.Get(), 0, uint32_t(room), entries.data()));
  colors.clear();
  for (const host::PALETTEENTRY& entry : entries) colors.push_back({entry.peRed, entry.peGreen, entry.peBlue});
  return colors;
}

// Maps the pixels of pictures to the nearest entry of a color table.
class TColorMatch {
 public:
  explicit TColorMatch(const std::vector<gif::TGIFColor>& Colors) : FColors(Colors) {}

  uint8_t IndexOf(uint32_t Pixel) {
    const auto known = FKnown.find(Pixel);
    if (known != FKnown.end()) return known->second;
    const gif::TGIFColor c = color_of(Pixel);
    size_t best = 0;
    int32_t best_distance = INT32_MAX;
    for (size_t i = 0; i < FColors.size(); ++i) {
      const int32_t dr = c.Red - FColors[i].Red, dg = c.Green - FColors[i].Green, db = c.Blue - FColors[i].Blue;
      const int32_t distance = dr * dr + dg * dg + db * db;
      if (distance < best_distance) {
        best_distance = distance;
        best = i;
      }
    }
    FKnown.emplace(Pixel, uint8_t(best));
    return uint8_t(best);
  }

 private:
  const std::vector<gif::TGIFColor>& FColors;
  std::unordered_map<uint32_t, uint8_t> FKnown;
};

void fill_color_map(gif::TGIFColorMap& Map, const std::vector<gif::TGIFColor>& Colors, bool Transparent) {
  Map.Clear();
  for (const gif::TGIFColor& c : Colors) Map.Add(gif::TGIFColorMap::RGB2Color(c));
  if (Transparent || Colors.empty()) Map.Add(0);
  Map.Changed();
}

// Frame becomes a frame of the whole screen (Width x Height) showing
// Picture through the colors Colors, which its table holds from index 0 on,
// with the index after them transparent where Picture is, or with Always
// also where it is not (for the optimizer to use). Its extensions stay.
// Returns the picture as the frame shows it.
TRGBAPixels set_picture(TGIFFrame& Frame, const TRGBAPixels& Picture, int32_t Width, int32_t Height,
                        const std::vector<gif::TGIFColor>& Colors, TColorMatch& Match, bool Always = false) {
  Frame.DoSetBounds(0, 0, Width, Height);
  const uint8_t transparent = uint8_t(Colors.size());
  TRGBAPixels shows(Picture.size());
  uint8_t* data = Frame.GetData();
  for (size_t i = 0; i < Picture.size(); ++i) {
    if (Picture[i] == 0) {
      data[i] = transparent;
      continue;
    }
    data[i] = Match.IndexOf(Picture[i]);
    const gif::TGIFColor& c = Colors[data[i]];
    shows[i] = c.Red | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16 | 0xFF000000u;
  }
  if (Always || has_transparent_pixel(Picture)) {
    gif::TGIFGraphicControlExtension& gce = ControlOf(Frame);
    gce.SetTransparentColorIndex(transparent);
    gce.SetTransparent(true);
  } else if (gif::TGIFGraphicControlExtension* gce = Frame.GetGraphicControlExtension()) {
    gce->SetTransparent(false);
  }
  Frame.Changed();
  return shows;
}

// Frame becomes a frame of the whole screen with Picture, in a color table
// of its own; returns the picture as it shows (with fewer colors when
// Picture has more than fit).
TRGBAPixels set_picture_with_own_colors(TGIFFrame& Frame, const TRGBAPixels& Picture, int32_t Width, int32_t Height) {
  const TRGBAPixels* pictures[] = {&Picture};
  const std::vector<gif::TGIFColor> colors = palette_for(pictures, Width);
  fill_color_map(*Frame.GetColorMap(), colors, has_transparent_pixel(Picture));
  TColorMatch match(colors);
  return set_picture(Frame, Picture, Width, Height, colors, match);
}

bool same_colors(const gif::TGIFColorMap& A, const gif::TGIFColorMap& B) {
  return A.GetCount() == B.GetCount() &&
         std::equal(A.Data(), A.Data() + A.GetCount(), B.Data(),
                    [](const gif::TGIFColor& X, const gif::TGIFColor& Y) { return X == Y; });
}

// The index of the first shown frame of Image whose composed picture is not
// Expected(i); -1 when all are.
int32_t first_difference(TGIFImage& Image, const std::string& Name,
                         const std::function<const TRGBAPixels&(size_t Shown)>& Expected, size_t Count) {
  int32_t different = -1;
  size_t shown_count = 0;
  compose_pass(Image, Name, [&](size_t Shown, int32_t Frame, const TRGBAPixels& Pixels) {
    shown_count = Shown + 1;
    if (different < 0 && (Shown >= Count || Pixels != Expected(Shown))) different = Frame;
  });
  if (different < 0 && shown_count != Count) different = Image.GetImages()->GetCount() - 1;
  return different;
}

}  // namespace

gif::TGIFGraphicControlExtension& ControlOf(TGIFFrame& Frame) {
  gif::TGIFGraphicControlExtension* gce = Frame.GetGraphicControlExtension();
  return gce != nullptr ? *gce : gif::NewItem<gif::TGIFGraphicControlExtension>(&Frame);
}

std::vector<TGIFFrame*> FramesWithImages(TGIFImage& Image) {
  std::vector<TGIFFrame*> frames;
  gif::TGIFImageList& list = *Image.GetImages();
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (!list.GetFrame(i)->GetEmpty()) frames.push_back(list.GetFrame(i));
  return frames;
}

TShownPictures ComposeShown(TGIFImage& Image, const std::string& Name) {
  TShownPictures shown;
  shown.width = Image.GetWidth();
  shown.height = Image.GetHeight();
  compose_pass(Image, Name, [&](size_t, int32_t Frame, const TRGBAPixels& Pixels) {
    shown.frames.push_back(Frame);
    shown.pictures.push_back(Pixels);
  });
  return shown;
}

void ArrangeFrames(TGIFImage& Image, std::span<const TFramePick> Picks, int32_t Width, int32_t Height) {
  gif::TGIFImageList& list = *Image.GetImages();
  Image.SetWidth(Width);
  Image.SetHeight(Height);
  const int32_t old_count = list.GetCount();
  for (const TFramePick& pick : Picks) {
    TGIFFrame* source = pick.image->GetImages()->GetFrame(pick.pass->frames[size_t(pick.shown)]);
    TGIFFrame& copy = gif::NewItem<TGIFFrame>(&Image, [&](TGIFFrame& Frame) { Frame.Assign(source); });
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
  for (int32_t i = 0; i < extensions_only; ++i) list.Move(0, list.GetCount() - 1);

  // Each picture as its document showed it, at the top left of the screen,
  // or, for a frame recomposed with fewer colors, as it shows now.
  TRGBAPixels target(size_t(Width) * size_t(Height));
  std::unordered_map<size_t, TRGBAPixels> reduced;
  const auto target_of = [&](size_t Index) -> const TRGBAPixels& {
    const auto found = reduced.find(Index);
    if (found != reduced.end()) return found->second;
    const TFramePick& pick = Picks[Index];
    const TRGBAPixels& picture = pick.pass->pictures[size_t(pick.shown)];
    std::fill(target.begin(), target.end(), 0u);
    for (int32_t y = 0; y < pick.pass->height; ++y)
      std::copy_n(picture.begin() + ptrdiff_t(y) * pick.pass->width, pick.pass->width,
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
      for (size_t p = 0; p < wanted.size() && !needs_clearing; ++p) needs_clearing = wanted[p] == 0 && before[p] != 0;
      if (needs_clearing) {
        // A transparent pixel cannot clear one beneath it: the frame before
        // covers the whole screen with its own picture and goes after it.
        TGIFFrame& last = *frames[j - 1];
        TRGBAPixels last_shows = set_picture_with_own_colors(last, previous_target, Width, Height);
        if (last_shows != previous_target) reduced[j - 1] = std::move(last_shows);
        ControlOf(last).SetDisposal(gif::dmBackground);
        std::fill(before.begin(), before.end(), 0u);
      }
      previous_target = wanted;
      shows = set_picture_with_own_colors(frame, wanted, Width, Height);
      if (shows != previous_target) reduced[j] = shows;
    } else {
      previous_target = wanted;
    }
    switch (effect_of(frame)) {
      case efKeep:
        before = shows;
        break;
      case efBackground:
        before = shows;
        clear_area(before, Width, screen_rect(frame, Width, Height));
        break;
      case efPrevious:
        break;
    }
  }
  const int32_t different = first_difference(Image, "the edited animation", target_of, Picks.size());
  if (different >= 0)
    throw TToolError("frame " + std::to_string(different) +
                     " of the edited animation would not show its picture; nothing is written");
}

void CropAnimation(TGIFImage& Image, const host::TRect& Area) {
  const TShownPictures shown = ComposeShown(Image, "--crop");
  const int32_t width = Area.Width();
  const int32_t height = Area.Height();
  for (TGIFFrame* frame : FramesWithImages(Image)) {
    host::TRect keep{};
    const host::TRect on_screen = screen_rect(*frame, Image.GetWidth(), Image.GetHeight());
    host::IntersectRect(keep, on_screen, Area);
    if (host::IsRectEmpty(keep)) {
      // Nothing of it is left: a transparent pixel keeps its timing, and
      // clears nothing when it goes.
      gif::TGIFGraphicControlExtension& gce = ControlOf(*frame);
      if (!frame->GetTransparent()) {
        gce.SetTransparentColorIndex(0);
        gce.SetTransparent(true);
      }
      frame->ShrinkToTransparentPixel();
      if (gce.GetDisposal() == gif::dmBackground) gce.SetDisposal(gif::dmNoDisposal);
    } else {
      frame->CropTo(host::TRect{keep.Left - frame->GetLeft(), keep.Top - frame->GetTop(), keep.Right - frame->GetLeft(),
                                keep.Bottom - frame->GetTop()});
      frame->DoSetBounds(keep.Left - Area.Left, keep.Top - Area.Top, keep.Width(), keep.Height());
    }
    frame->Changed();
  }
  Image.SetWidth(width);
  Image.SetHeight(height);

  TRGBAPixels cropped(size_t(width) * size_t(height));
  const auto expected = [&](size_t Shown) -> const TRGBAPixels& {
    const TRGBAPixels& picture = shown.pictures[Shown];
    for (int32_t y = 0; y < height; ++y)
      std::copy_n(picture.begin() + ptrdiff_t(Area.Top + y) * shown.width + Area.Left, width,
                  cropped.begin() + ptrdiff_t(y) * width);
    return cropped;
  };
  const int32_t different = first_difference(Image, "the cropped animation", expected, shown.pictures.size());
  if (different >= 0)
    throw TToolError("--crop: frame " + std::to_string(different) +
                     " would not show the crop of its picture; nothing is written");
}

void ResizeAnimation(TGIFImage& Image, int32_t Width, int32_t Height) {
  const TShownPictures shown = ComposeShown(Image, "--resize");
  if (shown.pictures.empty()) {
    Image.SetWidth(Width);
    Image.SetHeight(Height);
    return;
  }
  const int64_t area = int64_t(Width) * Height;
  if (area > gif::GIFMaximumImagePixels || area * int64_t(shown.pictures.size()) > gif::GIFMaximumDocumentPixels)
    throw TToolError("--resize: " + std::to_string(shown.pictures.size()) + " frames of " + std::to_string(Width) +
                     "x" + std::to_string(Height) + " are past the size limit of a document");
  std::vector<TRGBAPixels> resized;
  for (const TRGBAPixels& picture : shown.pictures)
    resized.push_back(ResamplePicture(picture, shown.width, shown.height, Width, Height));
  std::vector<const TRGBAPixels*> pictures;
  for (const TRGBAPixels& picture : resized) pictures.push_back(&picture);
  const std::vector<gif::TGIFColor> colors = palette_for(pictures, Width);
  // Every frame gets the transparent entry, which the merging of the
  // pixels that repeat the frame before needs.
  fill_color_map(*Image.GetColorMap(), colors, true);
  Image.SetWidth(std::max(Width, Image.GetWidth()));
  Image.SetHeight(std::max(Height, Image.GetHeight()));

  TColorMatch match(colors);
  std::vector<TRGBAPixels> shows;
  const std::vector<TGIFFrame*> frames = FramesWithImages(Image);
  for (size_t i = 0; i < frames.size(); ++i) {
    TGIFFrame& frame = *frames[i];
    frame.GetColorMap()->Clear();
    frame.GetColorMap()->Changed();
    frame.SetInterlaced(false);
    shows.push_back(set_picture(frame, resized[i], Width, Height, colors, match, true));
    // The next picture shows transparent pixels only where the screen was
    // cleared beneath them.
    bool clear = false;
    if (i + 1 < frames.size())
      for (size_t p = 0; p < resized[i].size() && !clear; ++p) clear = resized[i + 1][p] == 0 && resized[i][p] != 0;
    if (clear || frame.GetGraphicControlExtension() != nullptr)
      ControlOf(frame).SetDisposal(clear ? gif::dmBackground : gif::dmNoDisposal);
  }
  Image.SetWidth(Width);
  Image.SetHeight(Height);
  const int32_t different = first_difference(
      Image, "the resized animation", [&](size_t Shown) -> const TRGBAPixels& { return shows[Shown]; }, shows.size());
  if (different >= 0)
    throw TToolError("--resize: frame " + std::to_string(different) +
                     " would not show its resized picture; nothing is written");
}

void SetDisposals(TGIFImage& Image, gif::TDisposalMethod Disposal, const std::string& Name) {
  const TShownPictures shown = ComposeShown(Image, Name);
  for (TGIFFrame* frame : FramesWithImages(Image)) ControlOf(*frame).SetDisposal(Disposal);
  const int32_t different = first_difference(
      Image, Name, [&](size_t Shown) -> const TRGBAPixels& { return shown.pictures[Shown]; }, shown.pictures.size());
  if (different < 0) return;
  // The frame shown before the first that changed is the one whose disposal
  // changed it.
  const auto at = std::find(shown.frames.begin(), shown.frames.end(), different);
  const int32_t culprit = at == shown.frames.begin() || at == shown.frames.end() ? different : *(at - 1);
  throw TToolError(Name + ": frame " + std::to_string(culprit) + " disposed of that way changes what frame " +
                   std::to_string(different) + " shows; nothing is written");
}

void DropMetadata(TGIFImage& Image) {
  gif::TGIFImageList& list = *Image.GetImages();
  for (int32_t i = 0; i < list.GetCount(); ++i)
    list.GetFrame(i)->GetExtensions()->DeleteWhere([](const gif::TGIFItem& Item) {
      if (dynamic_cast<const gif::TGIFCommentExtension*>(&Item) != nullptr) return true;
      return dynamic_cast<const gif::TGIFApplicationExtension*>(&Item) != nullptr &&
             dynamic_cast<const gif::TGIFAppExtNSLoop*>(&Item) == nullptr;
    });
}

}  // namespace tool
