// The bases of every element of a document: the item and the owning list.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gif/format/types.h"

namespace gif {

class TGIFImage;
class TGIFList;

// An element of a document (header, trailer, frame, extension). Keeps a
// plain back reference to its document and to the list that holds it.
class TGIFItem : public host::TPersistent {
 public:
  HOST_CLASS_NAME(TGIFItem)
  explicit TGIFItem(TGIFImage* AImage) : FImage(AImage) {}
  TGIFItem(const TGIFItem&) = delete;
  TGIFItem& operator=(const TGIFItem&) = delete;

  virtual TGIFVersion GetVersion() const { return gv87a; }
  virtual void SaveToStream(host::TStream& Stream) = 0;
  virtual void LoadFromStream(host::TStream& Stream) = 0;
  // Reports to the document with this item as Sender.
  void Warning(TGIFSeverity Severity, const TGIFMessage& Msg);
  TGIFImage* GetImage() const { return FImage; }
  // The list that holds (and owns) this item; nullptr while it is in none.
  TGIFList* GetOwnerList() { return FOwnerList; }
  const TGIFList* GetOwnerList() const { return FOwnerList; }

 protected:
  // Takes the item out of the list that holds it, which gives up its
  // ownership; for a destructor, while the item is still whole.
  void LeaveOwnerList();

  TGIFImage* FImage;  // not owned: the document this item belongs to

 private:
  friend class TGIFList;
  TGIFList* FOwnerList = nullptr;  // not owned: set and cleared by the list
};

// An ordered list of items that owns them: Delete, Clear and destruction
// free the items, each taken out of the list before it is destroyed; Remove
// only unlinks and leaves the item to the caller. An item occurs at most
// once, and in one list at a time: adding it to another list of its document
// moves it there with its ownership (a list of another document refuses it
// with sItemOfOtherImage: the item keeps its document). Each item knows its list, so Add, Remove and IndexOf of
// an item that is not in the list take constant time, and of one that is,
// time in proportion to its distance from the end (items leave mostly from
// the end). An index out of range throws host::EListError.
class TGIFList : public host::TPersistent {
 public:
  HOST_CLASS_NAME(TGIFList)
  TGIFList() = default;
  ~TGIFList() override;
  TGIFList(const TGIFList&) = delete;
  TGIFList& operator=(const TGIFList&) = delete;

  virtual void Warning(TGIFSeverity Severity, const TGIFMessage& Message);
  virtual TGIFImage* GetImage() const = 0;
  virtual void SaveToStream(host::TStream& Stream);
  virtual void LoadFromStream(host::TStream& Stream) = 0;

  TGIFItem* GetItem(int32_t Index) { return FItems[CheckedIndex(Index)].get(); }
  const TGIFItem* GetItem(int32_t Index) const { return FItems[CheckedIndex(Index)].get(); }
  int32_t GetCount() const { return int32_t(FItems.size()); }
  // Takes ownership of Item, from the list that held it if any; throws
  // sItemOfOtherImage for an item of another document.
  int32_t Add(TGIFItem* Item);
  // Deletes the items from the last to the first.
  void Clear();
  void Delete(int32_t Index);
  int32_t IndexOf(const TGIFItem* Item) const;
  // Unlinks Item without freeing it: its owner from then on is the caller
  // (an item leaving its list as it is destroyed). Returns its former
  // index, -1 when it was not in this list.
  int32_t Remove(const TGIFItem* Item);
  // Moves an item to another position (used when frames are reordered).
  void Move(int32_t CurIndex, int32_t NewIndex);
  // Frees every item that Drop, called once for each item in list order,
  // is true for, and keeps the others in their order: one pass, however
  // many go.
  void DeleteWhere(const std::function<bool(const TGIFItem&)>& Drop);

 protected:
  // Called after an item joins the list, after it leaves it and after Move
  // gives it another position.
  virtual void ItemAdded(TGIFItem*) {}
  virtual void ItemRemoved(TGIFItem*) {}
  virtual void ItemMoved(TGIFItem*) {}

 private:
  // Index when it lies in the list; throws host::EListError otherwise.
  size_t CheckedIndex(int32_t Index) const;
  // Takes the item at Index out of the list and hands over its ownership.
  std::unique_ptr<TGIFItem> Unlink(int32_t Index);

  std::vector<std::unique_ptr<TGIFItem>> FItems;
};

// The one way an element is made. TItem's constructor adds the new item to
// its owner's list (a frame to its document's frame list, an extension to its
// frame's extension list), which owns it from then on; a constructor that
// throws after that takes it out again. Setup, when given, then gets the
// item (to load or assign it); when it throws, the list frees the item and
// the exception goes on.
template <class TItem, class TOwner>
TItem& NewItem(TOwner* Owner) {
  return *new TItem(Owner);
}

// Setup's half of NewItem, for an item that has just joined its list.
template <class TItem, class TSetup>
TItem& set_up_new_item(TItem& Item, TSetup&& Setup) {
  try {
    std::forward<TSetup>(Setup)(Item);
  } catch (...) {
    TGIFList* list = Item.GetOwnerList();
    list->Delete(list->IndexOf(&Item));
    throw;
  }
  return Item;
}

template <class TItem, class TOwner, class TSetup>
TItem& NewItem(TOwner* Owner, TSetup&& Setup) {
  return set_up_new_item(NewItem<TItem>(Owner), std::forward<TSetup>(Setup));
}

}  // namespace gif
