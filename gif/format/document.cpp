/*
 * Loads, saves and tracks a GIF document made of a header, a list of frames and a trailer. A load
 * clears the old contents, then lets header, frame list and trailer read one stream in turn, each
 * starting where the one before stopped; a save writes them in the same order. The list reports
 * added, removed and moved frames to the document, which marks its still bitmap stale and tells
 * its observers.
 */
#include "gif/format/document.h"

#include <algorithm>
#include <utility>

#include "gif/format/error.h"
#include "gif/format/extension.h"
#include "gif/format/settings.h"
#include "platform/gdi.h"
#include "platform/scope_exit.h"

namespace gif {

using namespace host;

namespace {
// Reads bytes until one is not 0; false when the stream ends first.
bool read_nonzero(TStream& Stream, uint8_t& B) {
  // Zero bytes between blocks are skipped: for 0, 0, 44 the third read ends the loop with B at 44.
  do {
    if (Stream.Read(&B, 1) != 1) return false;
  } while (B == 0);
  return true;
}
}  // namespace

// TGIFImageList

namespace {
// Whether E is what a read past the end of Stream throws.
bool ran_out_of_data(const GIFException& E, TStream& Stream) {
  // sUnknownExtension counts too: a cut right after an extension introducer leaves no label to
  // look up, and TGIFExtensionList reports it that way. The position test keeps the same error in
  // the middle of the data from passing as a truncation.
  const auto id = E.GetMessageId();
  return (id == sOutOfData || id == sUnknownExtension) && Stream.GetPosition() >= Stream.GetSize();
}
}  // namespace

bool TGIFImageList::HasImage() const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (!GetFrame(i)->GetEmpty()) return true;
  return false;
}

void TGIFImageList::LoadFromStream(TStream& Stream) {
  uint8_t b = 0;
  if (!read_nonzero(Stream, b)) return;
  while (b != bsTrailer) {
    // The frame reads its opening byte itself, so the byte just examined is given back.
    Stream.Seek(-1, soCurrent);
    if (b != bsExtensionIntroducer && b != bsImageDescriptor) {
      Warning(gsWarning, sBadBlock);
      break;
    }
    TGIFFrame* frame = nullptr;
    try {
      frame = &NewItem<TGIFFrame>(FImage, [&](TGIFFrame& Frame) { Frame.LoadFromStream(Stream); });
    } catch (const GIFException& e) {
      // Partial downloads are common: data that ends inside a frame's
      // descriptor, color table or extensions, after at least one complete
      // frame, keeps the frames before it (a cut inside the pixel data
      // already keeps the partly decoded frame). Pinned by the truncation
      // tests of the document and the corpus.
      if (!ran_out_of_data(e, Stream) || !HasImage()) throw;
      Warning(gsWarning, sOutOfData);
      return;
    }
    FImage->Progress(this, psRunning, PercentOf(Stream.GetPosition(), Stream.GetSize()), GIFImageRenderOnLoad,
                     EmptyRect, sProgressLoading);
    // A frame with extensions but no pixels stays, which is why HasImage looks for pixels instead
    // of counting frames.
    if (frame->GetEmpty() && frame->GetExtensions()->GetCount() == 0) Delete(IndexOf(frame));
    if (!read_nonzero(Stream, b)) return;
  }
  Stream.Seek(-1, soCurrent);
}

void TGIFImageList::SaveToStream(TStream& Stream) {
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i) {
    GetFrame(i)->SaveToStream(Stream);
    FImage->Progress(this, psRunning, PercentOf(i + 1, count), false, EmptyRect, sProgressSaving);
  }
}

void TGIFImageList::ItemAdded(TGIFItem* Item) {
  // The total stays right only if size changes in between come through FrameDataSizeChanged: a
  // frame added with 0 pixels that grows to 100 reports 100, and ItemRemoved then subtracts 100.
  FTotalPixels += static_cast<TGIFFrame*>(Item)->GetDataSize();
  FImage->FramesChanged();
}

void TGIFImageList::ItemRemoved(TGIFItem* Item) {
  FTotalPixels -= static_cast<TGIFFrame*>(Item)->GetDataSize();
  FImage->FramesChanged();
}

// The pixel total does not depend on order, but the still bitmap shows the first frame, which may
// now be another.
void TGIFImageList::ItemMoved(TGIFItem*) { FImage->FramesChanged(); }

// TGIFImage

TGIFImage::TGIFImage() {
  InitializeGIFModule();
  FImages = std::make_unique<TGIFImageList>(this);
  FHeader = std::make_unique<TGIFHeader>(this);
  FAnimate = GIFImageDefaultAnimate;
  FDithering = GIFImageDefaultDithering;
  FAnimateLoop = GIFImageDefaultAnimationLoop;
  FColorReduction = GIFImageDefaultColorReduction;
  FReductionBits = GIFImageDefaultColorReductionBits;
  FDitherMode = GIFImageDefaultDitherMode;
  FAnimationSpeed = GIFImageDefaultAnimationSpeed;
  FDrawBackgroundColor = clNone;
  FIsInsideGetPalette = false;
  // Needs both FImages and FHeader, since InternalClear dereferences them.
  NewImage();
  SetTransparent(true);
}

TGIFImage::~TGIFImage() {
  // The document's own renderers go first and unregister themselves, so the loop below reaches
  // only observers held by others.
  FRenderer.reset();
  FStoppedRenderer.reset();
  // The renderers of callers stay behind without their document.
  for (TGIFImageObserver* observer : std::exchange(FObservers, {})) observer->ImageDestroyed();
  InternalClear();
  // Frames go before the header; left to member destruction, the header, declared later, would go
  // first.
  FImages.reset();
  FHeader.reset();
}

void TGIFImage::AddObserver(TGIFImageObserver* Observer) { FObservers.push_back(Observer); }

void TGIFImage::RemoveObserver(TGIFImageObserver* Observer) { std::erase(FObservers, Observer); }

void TGIFImage::FramesChanged() {
  FBitmapStale = FBitmap != nullptr;
  // Goes by index because an observer may register another during the call, which can reallocate
  // the vector; the new one is then reached too.
  for (size_t i = 0; i < FObservers.size(); ++i) FObservers[i]->FramesChanged();
}

void TGIFImage::InternalClear() {
  FreeBitmap();
  FImages->Clear();
  FHeader->GetColorMap()->Clear();
  FHeader->LogicalScreenDescriptor().ScreenHeight = 0;
  FHeader->LogicalScreenDescriptor().ScreenWidth = 0;
  FFrameBeyondScreen = false;
  FHeader->Prepare();
  SetPalette(NullHandle);
}

TGIFVersion TGIFImage::GetVersion() const {
  TGIFVersion version = gvUnknown;
  for (int32_t i = 0; i < FImages->GetCount() && version < gv89a; ++i)
    version = std::max(version, FImages->GetFrame(i)->GetVersion());
  return version;
}

int32_t TGIFImage::GetBitsPerPixel() const {
  // During a save the stored value answers at once; otherwise the widest wins: a header of 2 bits
  // with frames of 4 and 8 gives 8.
  if (FSavingBitsPerPixel) return *FSavingBitsPerPixel;
  int32_t bits = FHeader->GetBitsPerPixel();
  for (int32_t i = 0; i < FImages->GetCount(); ++i) bits = std::max(bits, FImages->GetFrame(i)->GetBitsPerPixel());
  return bits;
}

void TGIFImage::Warning(TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg) {
  if (OnWarning) {
    // The handler may report a warning of its own or throw: the identifier of
    // the warning it was called for is put back on every exit.
    const std::optional<TResourceString> outer = FWarningMessageId;
    FWarningMessageId = Msg.GetId();
    TScopeExit restore([&] { FWarningMessageId = outer; });
    OnWarning(Sender, Severity, Msg.GetText());
    return;
  }
  if (Severity == gsError) Error(Msg);
}

void TGIFImage::LoadFromStream(TStream& Stream) {
  Progress(this, psStarting, 0, false, EmptyRect, sProgressLoading);
  try {
    // The old contents are gone before the first byte is read, so a failed load does not bring
    // them back; only the stream position is restored.
    InternalClear();
    const int64_t start = Stream.GetPosition();
    try {
      FHeader->LoadFromStream(Stream);
      FImages->LoadFromStream(Stream);
      TGIFTrailer trailer(this);
      trailer.LoadFromStream(Stream);
      Changed(this);
    } catch (...) {
      Stream.SetPosition(start);
      throw;
    }
  } catch (...) {
    Progress(this, psEnding, 0, true, EmptyRect, sProgressLoading);
    throw;
  }
  Progress(this, psEnding, 100, true, EmptyRect, sProgressLoading);
}

void TGIFImage::SaveToStream(TStream& Stream) {
  Progress(this, psStarting, 0, false, EmptyRect, sProgressSaving);
  // Computed before the member is set, and dropped on every exit: a value left behind would hide
  // later changes to the frames.
  FSavingBitsPerPixel = GetBitsPerPixel();
  TScopeExit saved([this] { FSavingBitsPerPixel.reset(); });
  try {
    FHeader->SaveToStream(Stream);
    FImages->SaveToStream(Stream);
    TGIFTrailer trailer(this);
    trailer.SaveToStream(Stream);
    SetModified(false);
  } catch (...) {
    Progress(this, psEnding, 0, true, EmptyRect, sProgressSaving);
    throw;
  }
  Progress(this, psEnding, 100, true, EmptyRect, sProgressSaving);
}

void TGIFImage::WriteData(TStream& Stream) {
  // Optimize rewrites this document, not a copy, so its frames may differ afterwards. A direct
  // SaveToStream skips this step.
  if (GIFImageOptimizeOnStream) Optimize({ooCrop, ooMerge, ooCleanup, ooColorMap}, rmNone, dmNearest, 8);
  TGraphicEx::WriteData(Stream);
}

}  // namespace gif
