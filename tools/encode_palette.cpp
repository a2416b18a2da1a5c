/*
 * Builds the palettes that pictures are reduced with and fits a transparent entry into finished
 * color tables. The work lies on both sides of the import: ChooseDither, ReduceRefined and
 * SharePalette read picture bitmaps before their frames exist, while ApplyTransparency and
 * ShareColorTable rewrite the index bytes and tables of frames already made. For quality best the
 * distinct colors are gathered up to a limit first, and only when they exceed it is a refined
 * palette computed. With a global palette, SharePalette has to run before the first frame is made
 * and ShareColorTable after the last.
 */
#include "tools/encode_palette.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "gif/color/color_reduction.h"
#include "gif/color/dib.h"
#include "gif/color/palette_refine.h"
#include "gif/color/quantizer.h"
#include "gif/format/graphic_control_extension.h"
#include "tools/subcommand.h"

namespace tool {

namespace {

// The pixels of a made frame.
std::span<uint8_t> pixels_of(const TMadeFrame& Made) {
  // The span aliases the frame's own index bytes, so writing through it changes the frame although
  // Made is const.
  return {Made.frame->GetData(), size_t(Made.frame->GetDataSize())};
}

// Packs a pixel's three bytes into one integer, the first lowest: bytes 1, 2, 3 give 0x030201.
// Equal keys therefore mean equal colors.
uint32_t color_key(const uint8_t* Pixel) {
  return uint32_t(Pixel[0]) | uint32_t(Pixel[1]) << 8 | uint32_t(Pixel[2]) << 16;
}

// Adds the colors of a 24-bit Bitmap that Seen lacks to Table, in order of
// first appearance; false, with Count at Limit, once there would be more
// than Limit.
bool gather_colors(host::TBitmap& Bitmap, std::unordered_set<uint32_t>& Seen, gif::TRGBQuadArray& Table, int32_t& Count,
                   int32_t Limit) {
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
    const auto* pixel = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
    for (int32_t x = 0; x < Bitmap.GetWidth(); ++x, pixel += 3) {
      // A pixel equal to its left neighbour is already in Seen, which spares the lookup; x > 0
      // keeps pixel - 3 from reading ahead of the row.
      if (x > 0 && color_key(pixel) == color_key(pixel - 3)) continue;
      if (!Seen.insert(color_key(pixel)).second) continue;
      // Tested only once a new color has turned up, so exactly Limit colors still pass.
      if (Count == Limit) return false;
      Table[size_t(Count++)] = host::RGBQUAD{pixel[0], pixel[1], pixel[2], 0};
    }
  }
  return true;
}

// The palette of every color of the 24-bit Pictures when they have no more
// than Limit together, else NullHandle; owned by the caller.
host::HPALETTE exact_palette(std::span<TPictureInput* const> Pictures, int32_t Limit) {
  // Set, table and count run on from picture to picture, so a color that two pictures have takes
  // one entry and Limit applies to their union.
  std::unordered_set<uint32_t> seen;
  gif::TRGBQuadArray table{};
  int32_t count = 0;
  for (TPictureInput* picture : Pictures)
    if (!gather_colors(picture->bitmap, seen, table, count, Limit)) return host::NullHandle;
  return gif::BuildPalette(table, count, false);
}

// What --dither auto looks at in a 24-bit bitmap.
struct TPictureColors {
  int32_t colors = 0;  // distinct colors, counted up to Limit + 1
  double flat = 0;     // the share of pixels that equal their left neighbour
};

TPictureColors measure_colors(host::TBitmap& Bitmap, int32_t Limit) {
  TPictureColors result;
  std::unordered_set<uint32_t> seen;
  int64_t flat = 0;
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
    const auto* pixel = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
    for (int32_t x = 0; x < Bitmap.GetWidth(); ++x, pixel += 3) {
      if (x > 0 && color_key(pixel) == color_key(pixel - 3)) {
        ++flat;
        continue;
      }
      // Past the limit the set stops growing, with a limit of 256 at 257 colors, but the scan goes
      // on because the flat share needs every pixel.
      if (result.colors <= Limit && seen.insert(color_key(pixel)).second) ++result.colors;
    }
  }
  // The first pixel of a row never counts as flat but is in the divisor: a 4 x 1 picture of one
  // color gives 3 / 4 = 0.75.
  result.flat = double(flat) / (double(Bitmap.GetWidth()) * double(Bitmap.GetHeight()));
  return result;
}

// The share of flat pixels from which --dither auto dithers nothing: the
// screenshots of bench/encode_vs_peers.sh measure 0.89 and 0.99, its
// photographs 0.11 and less.
constexpr double kFlatShare = 0.5;

}  // namespace

gif::TDitherMode ChooseDither(TPictureInput& Input, const TEncodeSettings& Settings) {
  if (Settings.dither) return *Settings.dither;
  if (!Input.reduced) return gif::dmNearest;
  // Reads three bytes a pixel, so it has to see the bitmap before ReduceRefined replaces it.
  const TPictureColors colors = measure_colors(Input.bitmap, 1 << Settings.bits);
  return colors.colors <= 1 << Settings.bits || colors.flat >= kFlatShare ? gif::dmNearest : gif::dmSteveArche;
}

void ApplyTransparency(const std::string& Name, gif::TGIFColorMap& Map, std::span<const TMadeFrame> Frames,
                       gif::TGraphicsColor Color) {
  const auto masked = [](const TMadeFrame& Made, size_t Pixel) {
    return !Made.input->transparent.empty() && Made.input->transparent[Pixel];
  };
  // Counts opaque pixels only, over all Frames together, so an entry that just masked pixels use
  // counts as free.
  std::array<int64_t, 256> uses{};
  for (const TMadeFrame& made : Frames) {
    const std::span<uint8_t> pixels = pixels_of(made);
    for (size_t i = 0; i < pixels.size(); ++i)
      if (!masked(made, i)) ++uses[pixels[i]];
  }
  // Frames that share a table were all reduced, or all kept their colors.
  const TPictureInput& input = *Frames.front().input;
  int32_t index = -1;
  if (Map.GetCount() < 256) {
    index = Map.Add(Color);
  } else {
    const auto unused = std::find(uses.begin(), uses.end(), 0);
    if (unused != uses.end()) {
      index = int32_t(unused - uses.begin());
    } else if (!input.reduced) {
      throw TToolError(Name + ": 256 colors in use leave no room for a transparent one" +
                       (input.palette ? "" : "; choose a --reduction other than none"));
    } else {
      // On a tie the lowest index is given up.
      index = int32_t(std::min_element(uses.begin(), uses.end()) - uses.begin());
      const gif::TGIFColor gone = Map.Entry(index);
      int32_t nearest = -1;
      int64_t best = INT64_MAX;
      for (int32_t i = 0; i < 256; ++i) {
        if (i == index) continue;
        const gif::TGIFColor& c = Map.Entry(i);
        const int64_t dr = c.Red - gone.Red, dg = c.Green - gone.Green, db = c.Blue - gone.Blue;
        const int64_t distance = dr * dr + dg * dg + db * db;
        // Squared distance over the three channels: from 10, 10, 10 the color 13, 14, 10 is 9 + 16
        // = 25 away and beats 10, 10, 16 at 36. The strict comparison keeps the lower index on a
        // tie.
        if (distance < best) {
          best = distance;
          nearest = i;
        }
      }
      // Has to come before the masked pixels get index below, or they would be moved to the
      // nearest color too.
      for (const TMadeFrame& made : Frames)
        for (uint8_t& pixel : pixels_of(made))
          if (pixel == index) pixel = uint8_t(nearest);
    }
    Map.SetColor(index, Color);
  }
  for (const TMadeFrame& made : Frames) {
    // A frame without a mask gets no transparent flag, even when it shares the table.
    if (made.input->transparent.empty()) continue;
    const std::span<uint8_t> pixels = pixels_of(made);
    for (size_t i = 0; i < pixels.size(); ++i)
      if (masked(made, i)) pixels[i] = uint8_t(index);
    gif::TGIFGraphicControlExtension* gce = made.frame->GetGraphicControlExtension();
    if (gce == nullptr) gce = &gif::NewItem<gif::TGIFGraphicControlExtension>(made.frame);
    gce->SetTransparentColorIndex(uint8_t(index));
    gce->SetTransparent(true);
  }
}

void ReduceRefined(TPictureInput& Input, const TEncodeSettings& Settings, gif::TDitherMode Dither) {
  TPictureInput* const pictures[] = {&Input};
  host::TOwnedPalette palette(exact_palette(pictures, 1 << Settings.bits));
  if (palette.Get() == host::NullHandle) palette.Reset(gif::CreateRefinedPalette(Input.bitmap, 1 << Settings.bits));
  const std::unique_ptr<host::TBitmap> reduced =
      gif::ReduceColors(Input.bitmap, gif::rmPalette, Dither, Settings.bits, palette.Get());
  // The bitmap is replaced in place, so the import that follows sees the reduced picture.
  Input.bitmap.Assign(reduced.get());
}

void SharePalette(gif::TGIFImage& Image, std::span<TPictureInput* const> Pictures, const TEncodeSettings& Settings) {
  gif::TRGBQuadArray table{};
  int32_t count = 0;
  const bool windows = Settings.reduction == gif::rmQuantizeWindows;
  host::TOwnedPalette palette;
  if (Settings.quality == qlBest) {
    palette.Reset(exact_palette(Pictures, 1 << Settings.bits));
    if (palette.Get() == host::NullHandle) {
      gif::TRefinedPalette refined(1 << Settings.bits);
      for (TPictureInput* picture : Pictures) {
        gif::TDIBReader reader(picture->bitmap, host::pf24bit);
        refined.AddImage(reader);
      }
      palette.Reset(refined.CreatePalette());
    }
  } else if (Settings.reduction == gif::rmQuantize || windows) {
    // With 8 bits the cap leaves 20 of 256 entries over; with 7 bits or fewer, 128 colors at most,
    // it changes nothing.
    gif::TDIBQuantizer quantizer(windows ? std::min(1 << Settings.bits, 236) : 1 << Settings.bits, 6);
    for (TPictureInput* picture : Pictures) {
      gif::TDIBReader reader(picture->bitmap, host::pf24bit);
      quantizer.ProcessImage(reader);
    }
    count = quantizer.GetColorTable(table);
  } else if (Settings.reduction == gif::rmNone) {
    std::unordered_set<uint32_t> seen;
    for (TPictureInput* picture : Pictures)
      if (!gather_colors(picture->bitmap, seen, table, count, 256))
        throw TToolError(
            "--global-palette: the pictures have more than 256 colors together; choose a --reduction other than "
            "none");
  } else {
    // Leaves before FColorReduction is set below, so the import keeps the fixed reduction chosen
    // by the caller.
    return;
  }
  // Still null only when a branch above filled table and count instead of making a palette itself.
  if (palette.Get() == host::NullHandle) palette.Reset(gif::BuildPalette(table, count, windows));
  Image.FColorReduction = gif::rmPalette;
  // Each bitmap gets a copy of its own, as the local owner keeps the original.
  for (TPictureInput* picture : Pictures) picture->bitmap.SetPalette(gif::CopyPalette(palette.Get()));
}

void ShareColorTable(gif::TGIFImage& Image, std::span<const TMadeFrame> Shared, const TEncodeSettings& Settings) {
  gif::TGIFImageList& frames = *Image.GetImages();
  gif::TGIFColorMap& map = *Image.GetColorMap();
  // Copied before the loop below clears the frames' tables, the first frame's among them.
  map.Assign(Shared.front().frame->GetColorMap());
  for (const TMadeFrame& made : Shared) {
    made.frame->GetColorMap()->Clear();
    made.frame->GetColorMap()->Changed();
  }
  // A frame of a GIF input without any color table shows the global one
  // too; trimming it would renumber that frame's pixels.
  int32_t users = 0;
  // Counts after the clearing, when the Shared frames fall back to the global table. With 3 of
  // them and one GIF frame without a table, users is 4, and the table stays untrimmed.
  for (int32_t i = 0; i < frames.GetCount(); ++i)
    users += !frames.GetFrame(i)->GetEmpty() && frames.GetFrame(i)->GetActiveColorMap() == &map;
  // Trimming comes before the transparent entry is placed, so that dropped colors make room for a
  // new one.
  if (Shared.front().input->reduced && users == int32_t(Shared.size())) map.Optimize();
  if (std::any_of(Shared.begin(), Shared.end(),
                  [](const TMadeFrame& Made) { return !Made.input->transparent.empty(); }))
    ApplyTransparency("--global-palette", map, Shared, Settings.TransparentColor());
}

}  // namespace tool
