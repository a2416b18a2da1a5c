/*
 * Reads, writes and copies extension blocks, choosing the class for each by its label. The list
 * loader peeks at a byte, has FindExtension resolve the class through the label registry, then
 * steps back so that the new extension reads its whole block. Copies go through the same save and
 * load code, so whatever a class does not write is not copied.
 */
#include "gif/format/extension.h"

#include <memory>

#include "gif/format/application_extension.h"
#include "gif/format/byte_io.h"
#include "gif/format/error.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/header.h"
#include "gif/format/text_extension.h"
#include "gif/format/unknown_extension.h"

namespace gif {

using namespace host;

namespace {
// Dest reads what Source writes: a copy through the file form.
template <class T>
void copy_through_file_form(T& Source, T& Dest) {
  TMemoryStream stream;
  Source.SaveToStream(stream);
  // Writing left the position at the end, where a read would find nothing.
  stream.SetPosition(0);
  Dest.LoadFromStream(stream);
}
}  // namespace

// TGIFExtensionClass

const TGIFExtensionClass* TGIFExtensionClass::FindSubExtension(TStream&) const { return this; }

// TGIFExtension

TGIFExtension::TGIFExtension(TGIFFrame* AFrame) : TGIFItem(AFrame->GetImage()), FFrame(AFrame) {
  // The descendant's part is not built yet, so nothing the list does on adding may call
  // GetExtensionType, which is pure at this point.
  FFrame->GetExtensions()->Add(this);
}

TGIFExtension::~TGIFExtension() { LeaveOwnerList(); }

void TGIFExtension::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TGIFExtension*>(Source)) {
    copy_through_file_form<TGIFExtension>(*source, *this);
    return;
  }
  TGIFItem::Assign(Source);
}

void TGIFExtension::SaveToStream(TStream& Stream) {
  const uint8_t lead_in[2] = {bsExtensionIntroducer, GetExtensionType()};
  Stream.WriteBuffer(lead_in, 2);
}

TGIFExtensionType TGIFExtension::DoReadFromStream(TStream& Stream) {
  uint8_t bytes[2];
  ReadCheck(Stream, bytes, 2);
  const TExtensionLeadIn lead_in{bytes[0], bytes[1]};
  if (lead_in.Introducer != bsExtensionIntroducer) Error(sBadExtensionLabel);
  return lead_in.ExtensionLabel;
}

void TGIFExtension::LoadFromStream(TStream& Stream) {
  if (DoReadFromStream(Stream) != GetExtensionType()) Error(sBadExtensionInstance);
}

const TGIFExtensionClass* TGIFExtension::FindExtension(TStream& Stream) {
  const int64_t position = Stream.GetPosition();
  uint8_t label = 0;
  if (Stream.Read(&label, 1) != 1) return nullptr;
  const TGIFExtensionClass* result = GetExtensionList()->FindExt(label);
  // A label nobody registered is kept verbatim rather than failing the load.
  if (result == nullptr) result = &TGIFUnknownExtensionClass;
  // Each class may name a more specific one. The search ends when a class names itself, or with
  // nullptr when the choice cannot be made.
  while (result != nullptr) {
    const TGIFExtensionClass* sub = result->FindSubExtension(Stream);
    if (sub == result) break;
    result = sub;
  }
  // Refining may have read into the block, while the caller steps back exactly one byte from the
  // label to the introducer.
  Stream.SetPosition(position);
  return result;
}

// TExtensionList

TExtensionList::TExtensionList() {
  Add(bsPlainTextExtension, &TGIFTextExtensionClass);
  Add(bsGraphicControlExtension, &TGIFGraphicControlExtensionClass);
  Add(bsCommentExtension, &TGIFCommentExtensionClass);
  Add(bsApplicationExtension, &TGIFApplicationExtensionClass);
}

void TExtensionList::Add(TGIFExtensionType ELabel, const TGIFExtensionClass* EClass) {
  FRecords.push_back(TExtRec{EClass, ELabel});
}

const TGIFExtensionClass* TExtensionList::FindExt(TGIFExtensionType ELabel) const {
  // Searches from the newest record, so registering label 254 again overrides the built-in comment
  // class without removing it.
  for (auto it = FRecords.rbegin(); it != FRecords.rend(); ++it)
    if (it->ExtLabel == ELabel) return it->ExtClass;
  return nullptr;
}

TExtensionList* GetExtensionList() { return create_registry_once(ExtensionList); }

void FreeExtensionRegistries() {
  // The slot is emptied as its pointer is taken, so a second call deletes only nullptr, and a
  // later GetExtensionList makes a new registry.
  delete ExtensionList.exchange(nullptr);
  delete AppExtensionList.exchange(nullptr);
}

// TGIFExtensionList

TGIFImage* TGIFExtensionList::GetImage() const { return FFrame->GetImage(); }

void TGIFExtensionList::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TGIFExtensionList*>(Source)) {
    // Here the end of the stream is the normal end of the list: LoadFromStream returns quietly
    // when no further byte can be read.
    copy_through_file_form<TGIFList>(*source, *this);
    return;
  }
  TGIFList::Assign(Source);
}

void TGIFExtensionList::LoadFromStream(TStream& Stream) {
  uint8_t b = 0;
  if (Stream.Read(&b, 1) != 1) return;
  while (b != bsImageDescriptor && b != bsTrailer) {
    if (b != bsExtensionIntroducer) {
      Warning(gsWarning, sBadExtensionLabel);
      break;
    }
    const TGIFExtensionClass* extension_class = TGIFExtension::FindExtension(Stream);
    if (extension_class == nullptr) Error(sUnknownExtension);
    // FindExtension left the stream at the label; the extension checks the introducer itself and
    // needs it back.
    Stream.Seek(-1, soCurrent);
    NewItem(*extension_class, FFrame, [&](TGIFExtension& Extension) { Extension.LoadFromStream(Stream); });
    if (Stream.Read(&b, 1) != 1) return;
  }
  // Returns the byte that ended the run, so that the next reader finds it.
  Stream.Seek(-1, soCurrent);
}

}  // namespace gif
