#include "gif/format/item.h"

#include "gif/format/document.h"

namespace gif {

using namespace host;

void TGIFItem::Warning(TGIFSeverity Severity, const TGIFMessage& Msg) { FImage->Warning(this, Severity, Msg); }

TGIFList::~TGIFList() { Clear(); }

void TGIFList::Warning(TGIFSeverity Severity, const TGIFMessage& Message) {
  GetImage()->Warning(this, Severity, Message);
}

void TGIFList::SaveToStream(TStream& Stream) {
  for (int32_t i = 0; i < GetCount(); ++i) GetItem(i)->SaveToStream(Stream);
}

int32_t TGIFList::Add(TGIFItem* Item) {
  const int32_t index = FItems.IndexOf(Item);
  if (index >= 0) return index;
  return FItems.Add(Item);
}

void TGIFList::Clear() {
  while (GetCount() > 0) Delete(0);
}

void TGIFList::Delete(int32_t Index) {
  auto* item = GetItem(Index);
  FItems.Delete(Index);
  delete item;
}

}  // namespace gif
