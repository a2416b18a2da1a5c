#include "gif/format/application_extension.h"

#include <cstring>

#include "gif/format/byte_io.h"
#include "gif/format/error.h"
#include "platform/internal/byte_order.h"

namespace gif {

using namespace host;

constinit const TGIFExtensionClassOf<TGIFUnknownAppExtension, TGIFAppExtensionClass> TGIFApplicationExtensionClass{
    "TGIFApplicationExtension"};
constinit const TGIFExtensionClassOf<TGIFUnknownAppExtension, TGIFAppExtensionClass> TGIFUnknownAppExtensionClass{
    "TGIFUnknownAppExtension"};
constinit const TGIFExtensionClassOf<TGIFAppExtNSLoop, TGIFAppExtensionClass> TGIFAppExtNSLoopClass{"TGIFAppExtNSLoop"};

namespace {

TGIFApplicationRec application_rec_from(const uint8_t* Bytes) {
  TGIFApplicationRec rec;
  std::memcpy(rec.Identifier.data(), Bytes, rec.Identifier.size());
  std::memcpy(rec.Authentication.data(), Bytes + rec.Identifier.size(), rec.Authentication.size());
  return rec;
}

}  // namespace

// TGIFAppExtensionClass

const TGIFExtensionClass* TGIFAppExtensionClass::FindSubExtension(TStream& Stream) const {
  const int64_t position = Stream.GetPosition();
  uint8_t block_size = 0;
  if (Stream.Read(&block_size, 1) != 1) return nullptr;
  uint8_t ident[11];
  if (block_size == 10) {
    if (Stream.Read(ident, 10) == 10) return &TGIFUnknownAppExtensionClass;
    return nullptr;
  }
  if (block_size == 11 && Stream.Read(ident, 11) == 11) {
    const TGIFAppExtensionClass* result = GetAppExtensionList()->FindExt(application_rec_from(ident));
    return result != nullptr ? result : &TGIFUnknownAppExtensionClass;
  }
  Stream.SetPosition(position);
  return this;
}

// TGIFApplicationExtension

void TGIFApplicationExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  WriteByte(Stream, 11);
  Stream.WriteBuffer(FIdent.Identifier.data(), int32_t(FIdent.Identifier.size()));
  Stream.WriteBuffer(FIdent.Authentication.data(), int32_t(FIdent.Authentication.size()));
  SaveData(Stream);
}

void TGIFApplicationExtension::LoadFromStream(TStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  const uint8_t block_size = ReadByte(Stream);
  uint8_t ident[11] = {};
  if (block_size < 10) Error(sBadBlockSize);
  if (block_size == 10) {
    ReadCheck(Stream, ident, 10);
  } else {
    ReadCheck(Stream, ident, 11);
    if (block_size > 11) Stream.Seek(block_size - 11, soCurrent);
  }
  FIdent = application_rec_from(ident);
  LoadData(Stream);
}

// TGIFAppExtNSLoop

void TGIFAppExtNSLoop::SaveData(TStream& Stream) {
  uint8_t loop[4] = {3, NBLoopExtension, 0, 0};
  put_le16(loop + 2, FLoops);
  Stream.WriteBuffer(loop, 4);
  if (FBufferSize > 0) {
    uint8_t buffer[6] = {5, NBBufferExtension};
    put_le32(buffer + 2, FBufferSize);
    Stream.WriteBuffer(buffer, 6);
  }
  WriteByte(Stream, 0);
}

void TGIFAppExtNSLoop::LoadData(TStream& Stream) {
  uint8_t length = ReadByte(Stream);
  while (length != 0) {
    // Sub-blocks are told apart by the low three bits of their first byte;
    // unknown kinds are skipped.
    const uint8_t kind = ReadByte(Stream) & 7;
    int32_t remaining = length - 1;
    if (kind == NBLoopExtension) {
      if (remaining < 2) Error(sInvalidData);
      uint8_t value[2];
      ReadCheck(Stream, value, 2);
      FLoops = get_le16(value);
      remaining -= 2;
    } else if (kind == NBBufferExtension) {
      if (remaining < 4) Error(sInvalidData);
      uint8_t value[4];
      ReadCheck(Stream, value, 4);
      FBufferSize = get_le32(value);
      remaining -= 4;
    }
    if (remaining > 0) Stream.Seek(remaining, soCurrent);
    length = ReadByte(Stream);
  }
}

// TAppExtensionList

TAppExtensionList::TAppExtensionList() {
  for (const auto& ident : NSLoopIdent) Add(ident, &TGIFAppExtNSLoopClass);
}

void TAppExtensionList::Add(const TGIFApplicationRec& EIdent, const TGIFAppExtensionClass* EClass) {
  FRecords.push_back(TAppExtRec{EClass, EIdent});
}

const TGIFAppExtensionClass* TAppExtensionList::FindExt(const TGIFApplicationRec& EIdent) const {
  for (auto it = FRecords.rbegin(); it != FRecords.rend(); ++it)
    if (it->Ident == EIdent) return it->AppClass;
  return nullptr;
}

TAppExtensionList* GetAppExtensionList() { return create_registry_once(AppExtensionList); }

}  // namespace gif
