// The loop extension that sets how often a document plays.
#pragma once

#include "gif/format/application_extension.h"
#include "gif/format/document.h"

namespace gif {

// The first loop extension in frame order, the one composing reads; none
// when no frame holds one.
const TGIFAppExtNSLoop* FirstLoopExtension(const TGIFImage& Image);

}  // namespace gif
