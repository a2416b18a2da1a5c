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
  return {Made.frame->GetData(), size_t(Made.frame->GetDataSize())};
}

}  // namespace

void ApplyTransparency(const std::string& Name, gif::TGIFColorMap& Map, std::span<const TMadeFrame> Frames,
                       gif::TGraphicsColor Color) {
  const auto masked = [](const TMadeFrame& Made, size_t Pixel) {
    return !Made.input->transparent.empty() && Made.input->transparent[Pixel];
  };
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
      index = int32_t(std::min_element(uses.begin(), uses.end()) - uses.begin());
      const gif::TGIFColor gone = Map.Entry(index);
      int32_t nearest = -1;
      int64_t best = INT64_MAX;
      for (int32_t i = 0; i < 256; ++i) {
        if (i == index) continue;
        const gif::TGIFColor& c = Map.Entry(i);
        const int64_t dr = c.Red - gone.Red, dg = c.Green - gone.Green, db = c.Blue - gone.Blue;
        const int64_t distance = dr * dr + dg * dg + db * db;
        if (distance < best) {
          best = distance;
          nearest = i;
        }
      }
      for (const TMadeFrame& made : Frames)
        for (uint8_t& pixel : pixels_of(made))
          if (pixel == index) pixel = uint8_t(nearest);
    }
    Map.SetColor(index, Color);
  }
  for (const TMadeFrame& made : Frames) {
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

void ReduceRefined(TPictureInput& Input, const TEncodeSettings& Settings) {
  const host::TOwnedPalette palette(gif::CreateRefinedPalette(Input.bitmap, 1 << Settings.bits));
  const std::unique_ptr<host::TBitmap> reduced =
      gif::ReduceColors(Input.bitmap, gif::rmPalette, Settings.dither, Settings.bits, palette.Get());
  Input.bitmap.Assign(reduced.get());
}

void SharePalette(gif::TGIFImage& Image, std::span<TPictureInput* const> Pictures, const TEncodeSettings& Settings) {
  gif::TRGBQuadArray table{};
  int32_t count = 0;
  const bool windows = Settings.reduction == gif::rmQuantizeWindows;
  host::TOwnedPalette palette;
  if (Settings.quality == qlBest) {
    gif::TRefinedPalette refined(1 << Settings.bits);
    for (TPictureInput* picture : Pictures) {
      gif::TDIBReader reader(picture->bitmap, host::pf24bit);
      refined.AddImage(reader);
    }
    palette.Reset(refined.CreatePalette());
  } else if (Settings.reduction == gif::rmQuantize || windows) {
    gif::TDIBQuantizer quantizer(windows ? std::min(1 << Settings.bits, 236) : 1 << Settings.bits, 6);
    for (TPictureInput* picture : Pictures) {
      gif::TDIBReader reader(picture->bitmap, host::pf24bit);
      quantizer.ProcessImage(reader);
    }
    count = quantizer.GetColorTable(table);
  } else if (Settings.reduction == gif::rmNone) {
    std::unordered_set<uint32_t> seen;
    for (TPictureInput* picture : Pictures) {
      host::TBitmap& bitmap = picture->bitmap;
      for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const auto* pixel = static_cast<const uint8_t*>(bitmap.ScanLine(y));
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x, pixel += 3) {
          if (!seen.insert(uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16).second) continue;
          if (count == 256)
            throw TToolError(
                "--global-palette: the pictures have more than 256 colors together; choose a --reduction other than "
                "none");
          table[size_t(count++)] = host::RGBQUAD{pixel[0], pixel[1], pixel[2], 0};
        }
      }
    }
  } else {
    return;
  }
  if (palette.Get() == host::NullHandle) palette.Reset(gif::BuildPalette(table, count, windows));
  Image.FColorReduction = gif::rmPalette;
  for (TPictureInput* picture : Pictures) picture->bitmap.SetPalette(gif::CopyPalette(palette.Get()));
}

void ShareColorTable(gif::TGIFImage& Image, std::span<const TMadeFrame> Shared, const TEncodeSettings& Settings) {
  gif::TGIFImageList& frames = *Image.GetImages();
  gif::TGIFColorMap& map = *Image.GetColorMap();
  map.Assign(Shared.front().frame->GetColorMap());
  for (const TMadeFrame& made : Shared) {
    made.frame->GetColorMap()->Clear();
    made.frame->GetColorMap()->Changed();
  }
  // A frame of a GIF input without any color table shows the global one
  // too; trimming it would renumber that frame's pixels.
  int32_t users = 0;
  for (int32_t i = 0; i < frames.GetCount(); ++i)
    users += !frames.GetFrame(i)->GetEmpty() && frames.GetFrame(i)->GetActiveColorMap() == &map;
  if (Shared.front().input->reduced && users == int32_t(Shared.size())) map.Optimize();
  if (std::any_of(Shared.begin(), Shared.end(),
                  [](const TMadeFrame& Made) { return !Made.input->transparent.empty(); }))
    ApplyTransparency("--global-palette", map, Shared, Settings.TransparentColor());
}

}  // namespace tool
