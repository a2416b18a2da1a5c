#include "gif/format/frame.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "gif/format/byte_io.h"
#include "gif/format/document.h"
#include "gif/format/error.h"
#include "gif/format/extension.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/internal/lzw_stream.h"
#include "gif/format/settings.h"
#include "platform/gdi.h"
#include "platform/internal/byte_order.h"

namespace gif {

using namespace host;

namespace {
// The largest of Count indices, in a loop the compiler can vectorize (as
// std::max_element's, which keeps a position, is not).
uint8_t largest_index(const uint8_t* Pixels, int32_t Count) {
  uint8_t largest = 0;
  for (int32_t i = 0; i < Count; ++i) largest = std::max(largest, Pixels[i]);
  return largest;
}
}  // namespace

void TImageDescriptor::Decode(const uint8_t (&Bytes)[kFileSize]) {
  Separator = Bytes[0];
  Left = get_le16(Bytes + 1);
  Top = get_le16(Bytes + 3);
  Width = get_le16(Bytes + 5);
  Height = get_le16(Bytes + 7);
  PackedFields = Bytes[9];
}

void TImageDescriptor::Encode(uint8_t (&Bytes)[kFileSize]) const {
  Bytes[0] = Separator;
  put_le16(Bytes + 1, Left);
  put_le16(Bytes + 3, Top);
  put_le16(Bytes + 5, Width);
  put_le16(Bytes + 7, Height);
  Bytes[9] = PackedFields;
}

TGIFFrame::TGIFFrame(TGIFImage* GIFImage) : TGIFItem(GIFImage), FColorMap(this), FExtensions(this) {
  GIFImage->GetImages()->Add(this);
}

// The members go after the body: the (emptied) extension list first, then
// the local color map, which tells the frame it changed.
TGIFFrame::~TGIFFrame() {
  LeaveOwnerList();
  Clear();
}

void TGIFFrame::Clear() {
  FExtensions.Clear();
  FColorMap.Clear();
  FreeImage();
  // Bounds that are all 0 (a new frame's) stay as they are.
  if (GetLeft() != 0 || GetTop() != 0 || GetWidth() != 0 || GetHeight() != 0) DoSetBounds(0, 0, 0, 0);
  // FGCE does not own its extension, which went with the list emptied above, so the pointer must
  // not stay.
  FGCE = nullptr;
  FreeBitmap();
  FreeMask();
}

bool TGIFFrame::GetEmpty() const { return FData == nullptr || FDataSize == 0 || GetHeight() == 0 || GetWidth() == 0; }

void TGIFFrame::NewImage() {
  FreeImage();
  const int64_t size = int64_t(GetWidth()) * GetHeight();
  if (size > GIFMaximumImagePixels || size > INT32_MAX) Error(sImageTooLarge);
  if (size != 0) {
    // The decoder writes whole chunks past the last pixel.
    FData = std::make_unique_for_overwrite<uint8_t[]>(size_t(size) + kLZWWriteSlack);
    SetDataSize(int32_t(size));
  }
}

void TGIFFrame::FreeImage() {
  FData.reset();
  SetDataSize(0);
}

void TGIFFrame::SetDataSize(int32_t Size) {
  const int64_t delta = int64_t(Size) - FDataSize;
  FDataSize = Size;
  if (delta == 0 || GetOwnerList() == nullptr || GetOwnerList() != FImage->GetImages()) return;
  FImage->GetImages()->FrameDataSizeChanged(delta);
  FImage->FramesChanged();
}

void TGIFFrame::ClearImage() {
  if (FData == nullptr || FDataSize <= 0) return;
  std::memset(FData.get(), GetTransparent() ? FGCE->GetTransparentColorIndex() : 0, size_t(FDataSize));
  Changed();
}

void TGIFFrame::Changed() {
  if (GetOwnerList() != nullptr && GetOwnerList() == FImage->GetImages()) FImage->FramesChanged();
}

void TGIFFrame::NeedImage() {
  if (FData == nullptr) {
    NewImage();
    ClearImage();
  }
  // A frame without area gets no buffer from NewImage and ends here.
  if (FDataSize == 0) Error(sEmptyImage);
}

uint8_t* TGIFFrame::GetScanline(int32_t Y) {
  CheckRow(Y);
  NeedImage();
  return FData.get() + size_t(Y) * size_t(GetWidth());
}

const uint8_t* TGIFFrame::GetScanline(int32_t Y) const {
  CheckRow(Y);
  if (FData == nullptr) Error(sEmptyImage);
  return FData.get() + size_t(Y) * size_t(GetWidth());
}

void TGIFFrame::CheckRow(int32_t Y) const {
  if (Y < 0 || Y > GetHeight() - 1) Error(sBadPixelCoordinates);
}

uint8_t TGIFFrame::GetPixel(int32_t X, int32_t Y) {
  if (X < 0 || X > GetWidth() - 1) Error(sBadPixelCoordinates);
  return GetScanline(Y)[X];
}

TRect TGIFFrame::GetBoundsRect() const {
  return TRect{GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()};
}

void TGIFFrame::SetBoundsRect(const TRect& Rect) {
  // The sides are taken in 64 bits and saturated to 32: a side beyond 32 bits
  // lies beyond the range DoSetBounds accepts, and stays beyond it saturated.
  const auto side = [](int32_t From, int32_t To) {
    return int32_t(std::clamp<int64_t>(int64_t(To) - From, INT32_MIN, INT32_MAX));
  };
  DoSetBounds(Rect.Left, Rect.Top, side(Rect.Left, Rect.Right), side(Rect.Top, Rect.Bottom));
}

void TGIFFrame::DoSetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  const int64_t right = int64_t(ALeft) + AWidth;
  const int64_t bottom = int64_t(ATop) + AHeight;
  if (right < 0 || right > 65535 || bottom < 0 || bottom > 65535 || ALeft < 0 || ATop < 0 || AWidth < 0 || AHeight < 0)
    Error(sBadSize);
  const bool size_changed = AWidth != GetWidth() || AHeight != GetHeight();
  const bool moved = ALeft != GetLeft() || ATop != GetTop();
  // The limits of loading hold for a size a caller sets.
  const int64_t pixels = int64_t(AWidth) * AHeight;
  if (size_changed &&
      (pixels > GIFMaximumImagePixels || FImage->GetTotalPixels() - FDataSize + pixels > GIFMaximumDocumentPixels))
    Error(sImageTooLarge);
  FImageDescriptor.Left = uint16_t(ALeft);
  FImageDescriptor.Top = uint16_t(ATop);
  FImageDescriptor.Width = uint16_t(AWidth);
  FImageDescriptor.Height = uint16_t(AHeight);
  if (size_changed) {
    FreeBitmap();
    FreeMask();
    NewImage();
    ClearImage();
  }
  bool exceeded = false;
  if (FImage->GetWidth() < right) {
    exceeded = FImage->GetWidth() > 0;
    FImage->SetWidth(int32_t(right));
  }
  if (FImage->GetHeight() < bottom) {
    exceeded = exceeded || FImage->GetHeight() > 0;
    FImage->SetHeight(int32_t(bottom));
  }
  if (size_changed || moved) Changed();
  if (exceeded) Warning(gsWarning, sScreenSizeExceeded);
}

void TGIFFrame::SetImageDescriptor(const TImageDescriptor& Value) {
  DoSetBounds(Value.Left, Value.Top, Value.Width, Value.Height);
  FImageDescriptor.Separator = Value.Separator;
  FImageDescriptor.PackedFields = Value.PackedFields;
}

void TGIFFrame::SetInterlaced(bool Value) { SetFlag(FImageDescriptor.PackedFields, IDInterlaced, Value); }

TGIFColorMap* TGIFFrame::GetActiveColorMap() {
  return const_cast<TGIFColorMap*>(std::as_const(*this).GetActiveColorMap());
}

const TGIFColorMap* TGIFFrame::GetActiveColorMap() const {
  // The frame's own colors win over the global ones. With both maps empty the result is the
  // frame's empty map, so callers never get nullptr.
  if (FColorMap.GetCount() > 0) return &FColorMap;
  if (FImage->GetColorMap()->GetCount() > 0) return FImage->GetColorMap();
  return &FColorMap;
}

bool TGIFFrame::GetTransparent() const { return FGCE != nullptr && FGCE->GetTransparent(); }

TGIFVersion TGIFFrame::GetVersion() const {
  if (FColorMap.GetOptimized()) return gv89a;
  TGIFVersion version = gv87a;
  for (int32_t i = 0; i < FExtensions.GetCount() && version < gv89a; ++i) {
    const TGIFExtension& extension = *FExtensions.GetExtension(i);
    // Not written without an image (SaveToStream).
    if (GetEmpty() && extension.GetExtensionType() == bsGraphicControlExtension) continue;
    version = std::max(version, extension.GetVersion());
  }
  return version;
}

void TGIFFrame::Prepare() {
  // The mask carries over the interlace bit; the table, sort and size bits are rebuilt from the
  // color map, so a frame without own colors saves them as 0.
  uint8_t packed = FImageDescriptor.PackedFields & 0x50;
  if (FColorMap.GetCount() > 0) {
    packed |= IDLocalColorTable;
    if (FColorMap.GetOptimized()) packed |= IDSort;
    packed |= uint8_t(GetColorResolution() & IDColorTableSize);
  }
  FImageDescriptor.PackedFields = packed;
}

void TGIFFrame::LoadFromStream(TStream& Stream) {
  Clear();
  FExtensions.LoadFromStream(Stream);
  uint8_t b = 0;
  if (Stream.Read(&b, 1) != 1) return;
  Stream.Seek(-1, soCurrent);
  if (b == bsTrailer || b == 0) return;

  uint8_t descriptor[TImageDescriptor::kFileSize];
  ReadCheck(Stream, descriptor, sizeof(descriptor));
  FImageDescriptor.Decode(descriptor);
  if (FImageDescriptor.Separator != bsImageDescriptor) Error(sInvalidData);

  // Edges beyond 65535 keep the low 16 bits of the sum.
  bool bad_size = false;
  if (int32_t(FImageDescriptor.Left) + FImageDescriptor.Width > 65535) {
    FImageDescriptor.Width = uint16_t(FImageDescriptor.Left + FImageDescriptor.Width - 65536);
    bad_size = true;
  }
  if (int32_t(FImageDescriptor.Top) + FImageDescriptor.Height > 65535) {
    FImageDescriptor.Height = uint16_t(FImageDescriptor.Top + FImageDescriptor.Height - 65536);
    bad_size = true;
  }
  if (bad_size) Warning(gsWarning, sBadSize);
  if (FImageDescriptor.Height == 0 || FImageDescriptor.Width == 0) {
    FImageDescriptor.Height = uint16_t(FImage->GetHeight());
    FImageDescriptor.Width = uint16_t(FImage->GetWidth());
    Warning(gsWarning, sScreenSizeExceeded);
  }

  if (FImageDescriptor.PackedFields & IDLocalColorTable)
    FColorMap.LoadFromStream(Stream, 2 << (FImageDescriptor.PackedFields & IDColorTableSize));

  // A few header bytes may announce gigabytes of pixels: refuse before allocating.
  const int64_t pixels = int64_t(GetWidth()) * GetHeight();
  if (pixels > GIFMaximumImagePixels || FImage->GetTotalPixels() + pixels > GIFMaximumDocumentPixels)
    Error(sImageTooLarge);

  Decompress(Stream);

  // Damaged data may index past the colors: the pixels are kept as decoded
  // (the save refuses them), and the loader says so once for the frame. A
  // frame without any color table leaves the colors to the viewer.
  const int32_t colors = GetActiveColorMap()->GetCount();
  if (!GetEmpty() && colors > 0 && colors < 256 && largest_index(FData.get(), FDataSize) >= colors)
    Warning(gsWarning, sPixelBeyondColorTable);

  if (!GetEmpty()) {
    DoSetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
    if (GIFImageRenderOnLoad) GetBitmap();
  }
}

// A frame without an image keeps its comments and application blocks, but a
// graphic control block there controls nothing: written, it would control
// the next image in its place (and move that image's delay).
void TGIFFrame::SaveToStream(TStream& Stream) {
  if (GetEmpty()) {
    bool dropped = false;
    for (int32_t i = 0; i < FExtensions.GetCount(); ++i) {
      TGIFExtension& extension = *FExtensions.GetExtension(i);
      if (extension.GetExtensionType() == bsGraphicControlExtension)
        dropped = true;
      else
        extension.SaveToStream(Stream);
    }
    if (dropped) Warning(gsWarning, sControlWithoutImage);
    return;
  }
  FExtensions.SaveToStream(Stream);
  Prepare();
  uint8_t descriptor[TImageDescriptor::kFileSize];
  FImageDescriptor.Encode(descriptor);
  Stream.WriteBuffer(descriptor, sizeof(descriptor));
  FColorMap.SaveToStream(Stream);
  Compress(Stream);
}

void TGIFFrame::Decompress(TStream& Stream) {
  // The frame's calls, made for every frame of a document without building
  // any function object.
  class TFrameSink final : public TLZWDecodeSink {
   public:
    explicit TFrameSink(TGIFFrame& Frame) : FFrame(Frame) {}
    // The decoder sets every pixel, those the data does not reach to the
    // value ClearImage would give them.
    uint8_t* Allocate() override {
      FFrame.NewImage();
      return FFrame.FData.get();
    }
    void Progress(uint8_t Percent) override {
      FFrame.FImage->Progress(&FFrame, psRunning, Percent, false, EmptyRect, sProgressLoading);
    }
    void Warning(TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg) override {
      FFrame.FImage->Warning(Sender, Severity, Msg);
    }

   private:
    TGIFFrame& FFrame;
  };
  TFrameSink sink(*this);
  TLZWDecodeFrame frame;
  frame.sender = this;
  frame.width = GetWidth();
  frame.height = GetHeight();
  frame.interlaced = GetInterlaced();
  frame.fill = GetTransparent() ? FGCE->GetTransparentColorIndex() : 0;
  frame.slack = kLZWWriteSlack;
  DecompressLZW(Stream, frame, sink);
}

void TGIFFrame::Compress(TStream& Stream) {
  int32_t bits_per_pixel;
  int32_t max_colors;
  if (FColorMap.GetCount() > 0) {
    max_colors = FColorMap.GetCount();
    bits_per_pixel = FColorMap.GetBitsPerPixel();
  } else {
    bits_per_pixel = FImage->GetBitsPerPixel();
    // A document without any color table (valid GIF: the decoder picks the
    // colors) still has pixels to keep: size the codes by the largest one.
    if (bits_per_pixel == 0 && FData != nullptr) {
      const uint8_t largest = largest_index(FData.get(), FDataSize);
      bits_per_pixel = Colors2bpp(largest + 1);
    }
    max_colors = 1 << bits_per_pixel;
  }
  TLZWEncoder encoder;
  encoder.FOnWarning = [this](TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg) {
    FImage->Warning(Sender, Severity, Msg);
  };
  encoder.Compress(Stream, bits_per_pixel, GetWidth(), GetHeight(), GetInterlaced(), FData.get(), max_colors);
}

}  // namespace gif
