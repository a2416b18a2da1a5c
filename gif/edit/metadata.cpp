/*
 * Removes descriptive extensions from every frame in one walk, leaving the frames themselves in
 * place.
 */
#include "gif/edit/metadata.h"

#include "gif/format/application_extension.h"
#include "gif/format/text_extension.h"

namespace gif {

void DropMetadata(TGIFImage& Image) {
  TGIFImageList& list = *Image.GetImages();
  for (int32_t i = 0; i < list.GetCount(); ++i)
    list.GetFrame(i)->GetExtensions()->DeleteWhere([](const TGIFItem& Item) {
      if (dynamic_cast<const TGIFCommentExtension*>(&Item) != nullptr) return true;
      // A loop extension would also pass the application extension test, so it is excluded by its
      // own type.
      return dynamic_cast<const TGIFApplicationExtension*>(&Item) != nullptr &&
             dynamic_cast<const TGIFAppExtNSLoop*>(&Item) == nullptr;
    });
}

}  // namespace gif
