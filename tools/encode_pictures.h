// The frames encode makes from pictures, which gifsmith encode and the
// Python module's encode share: each picture reduced and added as a frame
// with its color table and transparency, or with a global palette all of
// them sharing one; then the disposal, delays and loop of the animation
// and a logical screen that covers every frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gif/format/document.h"
#include "platform/sysutils.h"
#include "tools/encode_settings.h"
#include "tools/picture_input.h"

namespace tool {

// One input of an encode: a picture to make a frame of, or frames that its
// reader adds itself (the tool's GIF inputs, which keep theirs as they are).
struct TEncodeInput {
  std::string name;                        // what messages name it by
  std::unique_ptr<TPictureInput> picture;  // null: add_frames adds the input's frames
  std::function<void(gif::TGIFImage&)> add_frames;
  // The least logical screen the input asks for (a GIF input's own).
  int32_t screen_width = 0;
  int32_t screen_height = 0;
};

// What EncodePictures asks of its caller.
struct TEncodeCalls {
  // Input Index, read when its turn comes: in order, each once. With a
  // global palette every input is read before the first becomes frames,
  // otherwise each becomes frames before the next is read.
  std::function<TEncodeInput(size_t Index)> read;
  // A warning of the document while input Name becomes frames (or, for the
  // palette shared by all, the last one read). The logical screen growing
  // to a frame says nothing here, since every frame made sits at the top
  // left.
  std::function<void(const std::string& Name, host::TObject* Sender, gif::TGIFSeverity Severity,
                     const std::string& Message)>
      warning;
  // Called where the document failed to make a frame of the picture of
  // input Name, with its error; may throw one of its own instead. Without
  // it the error goes on as it is.
  std::function<void(const std::string& Name, const host::Exception& Error)> frame_failed;
};

// Makes Image from Count inputs with Settings. The frames made from
// pictures are disposed to the background in an animation with any
// transparent frame, so that no earlier frame shows through a later one;
// Settings' delays go to the frames that show a picture, whatever input
// they came from, the last value repeated; the loop extension, one at most,
// goes first on the first frame (Settings' loop, or else the first one the
// inputs' frames have); the logical screen covers every frame and the
// screens the inputs ask for. Returns the number of frames made from
// pictures.
size_t EncodePictures(gif::TGIFImage& Image, size_t Count, const TEncodeSettings& Settings, const TEncodeCalls& Calls);

}  // namespace tool
