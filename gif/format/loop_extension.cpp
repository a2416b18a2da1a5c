/*
 * Searches the frames in order, and each one's extensions in list order, by dynamic type; the
 * first match ends both loops, so later ones are not looked at.
 */
#include "gif/format/loop_extension.h"

#include "gif/format/extension.h"
#include "gif/format/frame.h"

namespace gif {

const TGIFAppExtNSLoop* FirstLoopExtension(const TGIFImage& Image) {
  const TGIFImageList& frames = *Image.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    const TGIFExtensionList& list = *frames.GetFrame(i)->GetExtensions();
    for (int32_t j = 0; j < list.GetCount(); ++j)
      if (auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(list.GetExtension(j))) return loop;
  }
  return nullptr;
}

}  // namespace gif
