// gifsmith edit: the changes it makes to a document's frames. Each keeps
// what the frames show, or shows what it says it does, and checks that by
// composing the result.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/graphic_control_extension.h"
#include "platform/sysutils.h"
#include "tools/resample.h"

namespace tool {

// The frame's graphic control extension, made when it has none.
gif::TGIFGraphicControlExtension& ControlOf(gif::TGIFFrame& Frame);

// The frames of Image that have an image, in order.
std::vector<gif::TGIFFrame*> FramesWithImages(gif::TGIFImage& Image);

// What one pass over a document shows: for each frame with an image, in
// order, its index in the frame list and the logical screen as it shows
// then (transparent where nothing covers it).
struct TShownPictures {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<int32_t> frames;
  std::vector<TRGBAPixels> pictures;
};

// Composes Image with the library's frame composer. A pass beyond
// GIFMaximumPassPixels, or one that cannot be composed, throws TToolError,
// its message after "Name: " when Name is not empty.
TShownPictures ComposeShown(gif::TGIFImage& Image, const std::string& Name);

// A frame for an arranged document: the shown frame Shown (counted among
// the frames with an image) of Image, whose pass Pass is.
struct TFramePick {
  gif::TGIFImage* image;
  const TShownPictures* pass;
  int32_t shown;
};

// Replaces the frames with an image of Image by copies of the frames
// Picks, in that order, on a logical screen of Width x Height (at least
// Image's), each picture at the top left; the frames of extensions only
// stay at the end. A copy keeps its colors (its own table where the global
// one differs), extensions and timing. Where the copy would not show the
// picture its frame showed in its own document (it was drawn over a frame
// that is dropped or moved), it becomes a frame of the whole screen with
// that picture, and the frame before it is disposed of to the background
// when the picture needs the screen cleared. Throws TToolError when the
// result would not show every pick's picture.
void ArrangeFrames(gif::TGIFImage& Image, std::span<const TFramePick> Picks, int32_t Width, int32_t Height);

// The animation cut to Area, which lies on the logical screen: the screen
// becomes Area's size, every frame is clipped to it and moved with it, and
// a frame left without pixels becomes a transparent pixel that keeps its
// extensions and timing. Throws TToolError when a composed frame of the
// result is not the crop of the one before.
void CropAnimation(gif::TGIFImage& Image, const host::TRect& Area);

// Every frame composed, resampled to Width x Height (ResamplePicture) and
// made a frame of the whole new screen under one global color table: the
// pictures' colors when they fit, else their refined palette. The frames
// keep their extensions and timing; the disposals clear the screen where
// the next picture needs it.
void ResizeAnimation(gif::TGIFImage& Image, int32_t Width, int32_t Height);

// Gives every frame with an image the disposal Disposal. Throws TToolError
// naming the first frame whose new disposal changes what the frame after it
// shows, Name being the option as given.
void SetDisposals(gif::TGIFImage& Image, gif::TDisposalMethod Disposal, const std::string& Name);

// Drops the comments and the application extensions other than loop
// extensions.
void DropMetadata(gif::TGIFImage& Image);

}  // namespace tool
