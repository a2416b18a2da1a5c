// gifsmith encode: the color tables of the frames made from pictures, their
// transparent entry, and with --global-palette the one palette they share.
#pragma once

#include <span>
#include <string>

#include "gif/format/document.h"
#include "tools/encode_settings.h"
#include "tools/picture_input.h"

namespace tool {

// A frame made from a picture, and the picture.
struct TMadeFrame {
  gif::TGIFFrame* frame;
  const TPictureInput* input;
};

// Gives the masked pixels of Frames, which share the color table Map, one
// transparent index: a new entry when the table has room, else an entry no
// opaque pixel uses, else (only for reduced colors, which are approximate
// anyway) the least used entry, whose pixels move to the nearest other
// entry. Name is what messages name the table by.
void ApplyTransparency(const std::string& Name, gif::TGIFColorMap& Map, std::span<const TMadeFrame> Frames,
                       gif::TGraphicsColor Color);

// The dither mode for a reduced picture (other inputs keep their colors):
// --dither's, or for auto none when the picture has no more colors than the
// palette holds (2^--bits) or is flat, half of its pixels or more equal to
// their left neighbour (screenshots, interfaces: dithering would fill their
// flat colors with noise that costs bytes and moves them away from the
// picture), else Steve Arche's, whose wide kernel left the photographs of
// bench/encode_vs_peers.sh closer to their pictures and smaller than
// Floyd-Steinberg's did (by about 1 dB and 5 to 13 percent).
gif::TDitherMode ChooseDither(TPictureInput& Input, const TEncodeSettings& Settings);

// --quality best: the picture reduced with Dither through its own colors
// when it has no more than 2^--bits (which keeps them exactly), else
// through its refined palette, so that the import takes the result over as
// a palette bitmap.
void ReduceRefined(TPictureInput& Input, const TEncodeSettings& Settings, gif::TDitherMode Dither);

// With --global-palette, before any frame is made: one palette, from the
// pixels of every picture, that the import reduces each of them to. It is
// the octree's colors of them all (6 bits a channel, as for one picture),
// refined with --quality best (or with it, when they have no more than
// 2^--bits colors together, exactly those), or with --reduction none every
// color they have. A fixed palette is the same for every picture already
// and needs nothing here.
void SharePalette(gif::TGIFImage& Image, std::span<TPictureInput* const> Pictures, const TEncodeSettings& Settings);

// With --global-palette, once every frame is made: the frames made from
// pictures, Shared, all have the same color table, which becomes the
// document's global one, and they keep none of their own. A reduced table
// then keeps only the colors in use, and the masked pixels get one
// transparent entry.
void ShareColorTable(gif::TGIFImage& Image, std::span<const TMadeFrame> Shared, const TEncodeSettings& Settings);

}  // namespace tool
