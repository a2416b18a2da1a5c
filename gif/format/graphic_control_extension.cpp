#include "gif/format/graphic_control_extension.h"

#include "gif/format/byte_io.h"
#include "gif/format/frame.h"
#include "gif/format/messages.h"
#include "gif/format/settings.h"
#include "platform/internal/byte_order.h"

namespace gif {

using namespace host;

// constinit guarantees that this object is ready before any dynamic initializer runs.
constinit const TGIFExtensionClassOf<TGIFGraphicControlExtension> TGIFGraphicControlExtensionClass{
    "TGIFGraphicControlExtension"};

void TGIFGCERec::Decode(const uint8_t (&Bytes)[kFileSize]) {
  BlockSize = Bytes[0];
  PackedFields = Bytes[1];
  DelayTime = get_le16(Bytes + 2);
  TransparentColorIndex = Bytes[4];
  Terminator = Bytes[5];
}

void TGIFGCERec::Encode(uint8_t (&Bytes)[kFileSize]) const {
  Bytes[0] = BlockSize;
  Bytes[1] = PackedFields;
  put_le16(Bytes + 2, DelayTime);
  Bytes[4] = TransparentColorIndex;
  Bytes[5] = Terminator;
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFFrame* AFrame) : TGIFExtension(AFrame) {
  if (FFrame->GetGraphicControlExtension() != nullptr) {
    Warning(gsWarning, sMultipleGCE);
    return;
  }
  FFrame->SetGraphicControlExtension(this);
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  // A later duplicate was never linked, so its destruction must leave the frame's link to the
  // first one alone.
  if (FFrame->GetGraphicControlExtension() == this) FFrame->SetGraphicControlExtension(nullptr);
}

void TGIFGraphicControlExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  // The body always has 4 bytes and a terminator, whatever a damaged file
  // announced: writing a short block size back would make the output
  // unreadable for other decoders.
  TGIFGCERec record = FGCExtension;
  record.BlockSize = 4;
  record.Terminator = 0;
  uint8_t body[TGIFGCERec::kFileSize];
  record.Encode(body);
  Stream.WriteBuffer(body, TGIFGCERec::kFileSize);
}

void TGIFGraphicControlExtension::LoadFromStream(TStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  // Bytes that do not arrive keep the values a new extension starts with.
  uint8_t body[TGIFGCERec::kFileSize];
  TGIFGCERec().Encode(body);
  if (Stream.Read(body, TGIFGCERec::kFileSize) < TGIFGCERec::kFileSize) Warning(gsWarning, sOutOfData);
  FGCExtension.Decode(body);
}

void TGIFGraphicControlExtension::SetTransparent(bool Value) {
  SetFlag(FGCExtension.PackedFields, EFTransparent, Value);
  if (Value) SetTransparentColorIndex(GetTransparentColorIndex());
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(uint8_t Value) {
  // This may be the document's map, in which case an added color is shared by every frame without
  // a local one. An empty map accepts any index.
  TGIFColorMap* map = FFrame->GetActiveColorMap();
  const int32_t count = map->GetCount();
  // A byte index can only pass the end of a map with fewer than 256 entries.
  if (count > 0 && Value >= count) {
    // With 4 colors, index 4 adds a fifth entry and becomes valid, while index 9 turns into 0.
    if (Value == count) {
      map->Add(GIFDefaultTransparentColor);
      Warning(gsWarning, sBadColorIndexFixed);
    } else {
      Value = 0;
      Warning(gsWarning, sBadColorIndex);
    }
  }
  FGCExtension.TransparentColorIndex = Value;
}

void TGIFGraphicControlExtension::SetUserInput(bool Value) { SetFlag(FGCExtension.PackedFields, EFInputFlag, Value); }

void TGIFGraphicControlExtension::SetDisposal(TDisposalMethod Value) {
  // 0xE3 clears bits 2 to 4; dmBackground (2) then puts 0x08 there. The mask keeps larger values
  // out of the neighboring bits.
  FGCExtension.PackedFields = uint8_t((FGCExtension.PackedFields & 0xE3) | ((Value << 2) & EFDisposal));
}

}  // namespace gif
