/*
 * Reads and writes GIF application extensions, choosing the class for a block by its 11-byte
 * identifier. FindSubExtension looks ahead in the stream and asks the registry for that class;
 * LoadFromStream then takes the header block and leaves the sub-blocks after it to the virtual
 * LoadData, and SaveToStream mirrors this with SaveData. A header block of unusual size is held in
 * FOddHeader beside FIdent, so code that changes one has to keep the other in step.
 */
#include "gif/format/application_extension.h"

#include <algorithm>
#include <cstring>

#include "gif/format/byte_io.h"
#include "gif/format/error.h"
#include "platform/internal/byte_order.h"

namespace gif {

using namespace host;

// Constant initialization makes these descriptors ready before any dynamic initializer runs. The
// first two both describe TGIFUnknownAppExtension: one starts the lookup, the other is its
// fallback.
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
  // Ten bytes cannot match an 11-byte registry entry, so the registry is not asked.
  if (block_size == 10) {
    if (Stream.Read(ident, 10) == 10) return &TGIFUnknownAppExtensionClass;
    return nullptr;
  }
  if (block_size == 11 && Stream.Read(ident, 11) == 11) {
    const TGIFAppExtensionClass* result = GetAppExtensionList()->FindExt(application_rec_from(ident));
    return result != nullptr ? result : &TGIFUnknownAppExtensionClass;
  }
  // Reached by the odd sizes and by an 11-byte block that the stream cuts short; the position goes
  // back to the size byte.
  Stream.SetPosition(position);
  return this;
}

// TGIFApplicationExtension

void TGIFApplicationExtension::SetIdent(const TGIFApplicationRec& Value) {
  FIdent = Value;
  // With an odd header SaveToStream writes those bytes instead of FIdent, so the new identifier
  // has to go into them too.
  if (!FOddHeader) return;
  // The identifier's bytes first; a shorter block grows to hold them.
  uint8_t ident[11];
  std::memcpy(ident, Value.Identifier.data(), Value.Identifier.size());
  std::memcpy(ident + Value.Identifier.size(), Value.Authentication.data(), Value.Authentication.size());
  if (FOddHeader->size() < 11) FOddHeader->resize(11);
  std::copy(ident, ident + 11, FOddHeader->begin());
}

void TGIFApplicationExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  if (FOddHeader) {
    WriteByte(Stream, uint8_t(FOddHeader->size()));
    // The size byte 0 just written already ends the chain; anything from SaveData would follow
    // that end.
    if (FOddHeader->empty()) return;
    Stream.WriteBuffer(FOddHeader->data(), int32_t(FOddHeader->size()));
  } else {
    // A header read at size 10 also comes out here, at size 11.
    WriteByte(Stream, 11);
    Stream.WriteBuffer(FIdent.Identifier.data(), int32_t(FIdent.Identifier.size()));
    Stream.WriteBuffer(FIdent.Authentication.data(), int32_t(FIdent.Authentication.size()));
  }
  SaveData(Stream);
}

void TGIFApplicationExtension::LoadFromStream(TStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  const uint8_t block_size = ReadByte(Stream);
  uint8_t ident[11] = {};
  // An odd header left from an earlier load would be saved in place of the new identifier.
  FOddHeader.reset();
  if (block_size == 10 || block_size == 11) {
    ReadCheck(Stream, ident, block_size);
  } else {
    // Other readers take such blocks as they are (a short identifier is in
    // the corpus: short-app-extension-string.gif, pinned by its test), and
    // writing one back at size 11 would change what it says.
    FOddHeader.emplace(block_size);
    if (block_size > 0) ReadCheck(Stream, FOddHeader->data(), block_size);
    std::copy_n(FOddHeader->begin(), std::min<size_t>(block_size, 11), ident);
    if (block_size < 10) Warning(gsWarning, sBadBlockSize);
  }
  FIdent = application_rec_from(ident);
  if (block_size != 0) LoadData(Stream);
}

// TGIFAppExtNSLoop

void TGIFAppExtNSLoop::SaveData(TStream& Stream) {
  // Length, kind, then the value with its low byte first: 5 loops give 3, 1, 5, 0.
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
    // The length includes the kind byte already read. A loop sub-block of length 6 leaves 5; its
    // value takes 2, and the other 3 are skipped below so that the next read lands on a length
    // byte.
    int32_t remaining = length - 1;
    if (kind == NBLoopExtension) {
      if (remaining < 2) Error(sInvalidData);
      uint8_t value[2];
      ReadCheck(Stream, value, 2);
      // If the chain repeats a kind, the last value stays.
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
  // Searching from the back lets a later Add override an earlier one, including the loop entries
  // the constructor puts in first.
  for (auto it = FRecords.rbegin(); it != FRecords.rend(); ++it)
    if (it->Ident == EIdent) return it->AppClass;
  return nullptr;
}

TAppExtensionList* GetAppExtensionList() { return create_registry_once(AppExtensionList); }

}  // namespace gif
