// The document's conversion settings and the adding of frames made from
// other documents, graphics and frames.
#include "gif/format/document.h"
#include "gif/format/error.h"
#include "gif/format/settings.h"

namespace gif {

using namespace host;

bool TGIFImage::GetDoDither() const { return FDithering == gdEnabled || (FDithering == gdAuto && DoAutoDither); }

TGIFFrame* TGIFImage::Add(TPersistent* Source) {
  // A new frame joins the frame list at once; it leaves it again when the
  // copy or import fails.
  const auto add_frame = [this](TPersistent* From) {
    auto* frame = new TGIFFrame(this);
    try {
      frame->Assign(From);
    } catch (...) {
      delete frame;
      throw;
    }
    return frame;
  };
  TGIFFrame* result = nullptr;
  // A document is a graphic too, so it is tested first. Its frame count is
  // taken once, so that adding a document to itself doubles it.
  if (auto* image = dynamic_cast<TGIFImage*>(Source)) {
    const int32_t count = image->GetImages()->GetCount();
    for (int32_t i = 0; i < count; ++i) result = add_frame(image->GetImages()->GetFrame(i));
  } else if (dynamic_cast<TGraphic*>(Source) != nullptr || dynamic_cast<TGIFFrame*>(Source) != nullptr) {
    result = add_frame(Source);
  } else {
    Error(sUnsupportedClass);
  }
  StopDraw();
  Changed(this);
  return result;
}

}  // namespace gif
