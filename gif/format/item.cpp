/*
 * Keeps list membership in two places that must agree: the item pointers in FItems and each item's
 * FOwnerList. Adding, unlinking and bulk deletion update both for an item before calling its
 * ItemAdded or ItemRemoved hook. Single deletions, Clear and the destructor all go through Unlink.
 */
#include "gif/format/item.h"

#include <vector>

#include "gif/format/document.h"

namespace gif {

using namespace host;

void TGIFItem::Warning(TGIFSeverity Severity, const TGIFMessage& Msg) { FImage->Warning(this, Severity, Msg); }

// The derived part is already destroyed here, so ItemRemoved runs this class's empty version, not
// an override.
TGIFList::~TGIFList() { Clear(); }

void TGIFList::Warning(TGIFSeverity Severity, const TGIFMessage& Message) {
  GetImage()->Warning(this, Severity, Message);
}

void TGIFList::SaveToStream(TStream& Stream) {
  for (int32_t i = 0; i < GetCount(); ++i) GetItem(i)->SaveToStream(Stream);
}

int32_t TGIFList::Add(TGIFItem* Item) {
  if (Item->FOwnerList == this) return IndexOf(Item);
  // The old list's ItemRemoved runs before this list's ItemAdded.
  if (Item->FOwnerList != nullptr) Item->FOwnerList->Remove(Item);
  const int32_t index = FItems.Add(Item);
  Item->FOwnerList = this;
  ItemAdded(Item);
  return index;
}

int32_t TGIFList::IndexOf(const TGIFItem* Item) const {
  if (Item == nullptr || Item->FOwnerList != this) return -1;
  for (int32_t i = GetCount() - 1; i >= 0; --i)
    if (FItems.Get(i) == Item) return i;
  return -1;
}

int32_t TGIFList::Remove(const TGIFItem* Item) {
  const int32_t index = IndexOf(Item);
  if (index >= 0) Unlink(index);
  return index;
}

void TGIFList::Unlink(int32_t Index) {
  auto* item = GetItem(Index);
  FItems.Delete(Index);
  item->FOwnerList = nullptr;
  ItemRemoved(item);
}

void TGIFList::Clear() {
  while (GetCount() > 0) Delete(GetCount() - 1);
}

void TGIFList::DeleteWhere(const std::function<bool(const TGIFItem&)>& Drop) {
  std::vector<TGIFItem*> kept;
  std::vector<TGIFItem*> dropped;
  // Drop is asked about every item before the list changes, so an exception from it leaves the
  // list intact.
  for (int32_t i = 0; i < GetCount(); ++i) (Drop(*GetItem(i)) ? dropped : kept).push_back(GetItem(i));
  if (dropped.empty()) return;
  FItems.Clear();
  for (TGIFItem* item : kept) FItems.Add(item);
  // Unlinked first, an item finds itself in no list as it is destroyed.
  for (TGIFItem* item : dropped) {
    item->FOwnerList = nullptr;
    ItemRemoved(item);
    delete item;
  }
}

void TGIFList::Delete(int32_t Index) {
  auto* item = GetItem(Index);
  Unlink(Index);
  delete item;
}

}  // namespace gif
