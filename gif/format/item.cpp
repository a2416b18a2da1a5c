/*
 * Keeps ordered lists of items, each item owned by at most one list. FItems holds the ownership
 * and the item's FOwnerList points back; adding, unlinking and bulk deletion change both, then
 * call ItemAdded or ItemRemoved. Warnings from items and lists go to the image, with the reporting
 * object as sender.
 */
#include "gif/format/item.h"

#include <algorithm>

#include "gif/format/document.h"
#include "gif/format/error.h"

namespace gif {

using namespace host;

void TGIFItem::Warning(TGIFSeverity Severity, const TGIFMessage& Msg) { FImage->Warning(this, Severity, Msg); }

void TGIFItem::LeaveOwnerList() {
  if (FOwnerList != nullptr) FOwnerList->Remove(this);
}

TGIFList::~TGIFList() { Clear(); }

void TGIFList::Warning(TGIFSeverity Severity, const TGIFMessage& Message) {
  GetImage()->Warning(this, Severity, Message);
}

void TGIFList::SaveToStream(TStream& Stream) {
  for (int32_t i = 0; i < GetCount(); ++i) GetItem(i)->SaveToStream(Stream);
}

size_t TGIFList::CheckedIndex(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
  return size_t(Index);
}

int32_t TGIFList::Add(TGIFItem* Item) {
  if (Item->FOwnerList == this) return IndexOf(Item);
  // Checked before the old list lets go, so a refused item stays where it was.
  if (Item->GetImage() != GetImage()) Error(sItemOfOtherImage);
  // Remove gives up ownership without destroying the item, which leaves it free for this list's
  // unique_ptr.
  if (Item->FOwnerList != nullptr) Item->FOwnerList->Remove(Item);
  FItems.emplace_back(Item);
  Item->FOwnerList = this;
  ItemAdded(Item);
  return GetCount() - 1;
}

int32_t TGIFList::IndexOf(const TGIFItem* Item) const {
  if (Item == nullptr || Item->FOwnerList != this) return -1;
  for (int32_t i = GetCount() - 1; i >= 0; --i)
    if (FItems[size_t(i)].get() == Item) return i;
  return -1;
}

int32_t TGIFList::Remove(const TGIFItem* Item) {
  const int32_t index = IndexOf(Item);
  // The caller owns the item from here on (it is being destroyed, or
  // another list takes it).
  if (index >= 0) static_cast<void>(Unlink(index).release());
  return index;
}

std::unique_ptr<TGIFItem> TGIFList::Unlink(int32_t Index) {
  const auto at = FItems.begin() + std::ptrdiff_t(CheckedIndex(Index));
  std::unique_ptr<TGIFItem> item = std::move(*at);
  FItems.erase(at);
  // Cleared before the caller can destroy the item, which then has no list to leave.
  item->FOwnerList = nullptr;
  ItemRemoved(item.get());
  return item;
}

void TGIFList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  const auto from = FItems.begin() + std::ptrdiff_t(CheckedIndex(CurIndex));
  const auto to = FItems.begin() + std::ptrdiff_t(CheckedIndex(NewIndex));
  // NewIndex is the final position: with A B C D, Move(0, 2) gives B C A D and Move(2, 0) gives C
  // A B D.
  if (from < to)
    std::rotate(from, from + 1, to + 1);
  else
    std::rotate(to, from, from + 1);
  ItemMoved(FItems[size_t(NewIndex)].get());
}

void TGIFList::Clear() {
  while (GetCount() > 0) Delete(GetCount() - 1);
}

void TGIFList::DeleteWhere(const std::function<bool(const TGIFItem&)>& Drop) {
  // Asked first for every item, so that Drop sees the list whole.
  std::vector<bool> drop(FItems.size());
  for (size_t i = 0; i < FItems.size(); ++i) drop[i] = Drop(*FItems[i]);
  std::vector<std::unique_ptr<TGIFItem>> dropped;
  // Slots from kept up to i are empty, so each swap closes the gap and keeps the order. Dropping B
  // from A B C moves C into slot 1, and the resize cuts off the empty slot 2.
  size_t kept = 0;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (drop[i])
      dropped.push_back(std::move(FItems[i]));
    else
      FItems[kept++].swap(FItems[i]);
  }
  FItems.resize(kept);
  // Unlinked first, an item finds itself in no list as it is destroyed.
  for (auto& item : dropped) {
    item->FOwnerList = nullptr;
    ItemRemoved(item.get());
    item.reset();
  }
}

// The unlinked item goes with the owner Unlink hands back.
void TGIFList::Delete(int32_t Index) { Unlink(Index); }

}  // namespace gif
