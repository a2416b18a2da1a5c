// The blocks of a document that say something about it rather than show it.
#pragma once

#include "gif/format/document.h"

namespace gif {

// Drops the comments and the application extensions other than loop
// extensions.
void DropMetadata(TGIFImage& Image);

}  // namespace gif
