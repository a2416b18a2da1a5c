// The owning item list: order, moves between lists, the unlinking that comes
// before every destruction, and NewItem's freeing of an item whose setup
// fails.
#include "gif/format/item.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gif/format/document.h"

namespace gif {
namespace {

using TEvents = std::vector<std::string>;

// Records its items' arrivals and departures ("+a", "-a").
class TProbeList : public TGIFList {
 public:
  TProbeList(TGIFImage* AImage, TEvents& Events) : FImage(AImage), FEvents(&Events) {}
  TGIFImage* GetImage() const override { return FImage; }
  void LoadFromStream(host::TStream&) override {}
  TEvents& Events() const { return *FEvents; }

 protected:
  void ItemAdded(TGIFItem* Item) override;
  void ItemRemoved(TGIFItem* Item) override;

 private:
  TGIFImage* FImage;
  TEvents* FEvents;
};

// Joins its list when constructed, as frames and extensions do, and records
// its destruction ("~a", or "~a!" when it is still in a list then).
class TProbeItem : public TGIFItem {
 public:
  explicit TProbeItem(TProbeList* AList) : TGIFItem(AList->GetImage()), FEvents(&AList->Events()) { AList->Add(this); }
  ~TProbeItem() override {
    FEvents->push_back("~" + FName + (GetOwnerList() != nullptr ? "!" : ""));
    LeaveOwnerList();
  }
  void SaveToStream(host::TStream&) override {}
  void LoadFromStream(host::TStream&) override {}

  std::string FName;

 private:
  TEvents* FEvents;
};

void TProbeList::ItemAdded(TGIFItem* Item) { FEvents->push_back("+" + static_cast<TProbeItem*>(Item)->FName); }
void TProbeList::ItemRemoved(TGIFItem* Item) { FEvents->push_back("-" + static_cast<TProbeItem*>(Item)->FName); }

class ItemList : public ::testing::Test {
 protected:
  // New items named by the letters of Names, in order.
  void Fill(TProbeList& List, const std::string& Names) {
    for (const char name : Names) NewItem<TProbeItem>(&List).FName = std::string(1, name);
  }
  static std::string Names(const TProbeList& List) {
    std::string names;
    for (int32_t i = 0; i < List.GetCount(); ++i) names += static_cast<const TProbeItem*>(List.GetItem(i))->FName;
    return names;
  }

  TGIFImage image;
  TEvents events;
  TProbeList list{&image, events};
};

TEST_F(ItemList, ClearFreesFromTheLastToTheFirstEachUnlinkedFirst) {
  Fill(list, "abc");
  events.clear();
  list.Clear();
  EXPECT_EQ(events, (TEvents{"-c", "~c", "-b", "~b", "-a", "~a"}));
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ItemList, DestructionFreesEveryItem) {
  {
    TProbeList doomed(&image, events);
    Fill(doomed, "ab");
    events.clear();
  }
  EXPECT_EQ(events, (TEvents{"~b", "~a"}));
}

TEST_F(ItemList, AddMovesAnItemWithItsOwnershipAndRemoveHandsItBack) {
  TEvents other_events;
  TProbeList other(&image, other_events);
  Fill(list, "ab");
  Fill(other, "x");
  TGIFItem* a = list.GetItem(0);
  EXPECT_EQ(other.Add(a), 1);
  EXPECT_EQ(other.Add(a), 1);  // already there
  EXPECT_EQ(Names(list), "b");
  EXPECT_EQ(Names(other), "xa");
  EXPECT_EQ(a->GetOwnerList(), &other);
  EXPECT_EQ(list.IndexOf(a), -1);

  TGIFItem* x = other.GetItem(0);
  EXPECT_EQ(other.Remove(x), 0);
  EXPECT_EQ(other.Remove(x), -1);
  EXPECT_EQ(x->GetOwnerList(), nullptr);
  const std::unique_ptr<TGIFItem> owned(x);  // the caller's now
  other.Clear();
  EXPECT_EQ(other_events.back(), "-a");
  EXPECT_EQ(events.back(), "~a");  // the item reports to the list it was made for
  EXPECT_EQ(Names(other), "");
}

TEST_F(ItemList, MoveKeepsTheOthersInOrderAndChecksItsIndexes) {
  Fill(list, "abcde");
  list.Move(0, 3);
  EXPECT_EQ(Names(list), "bcdae");
  list.Move(4, 1);
  EXPECT_EQ(Names(list), "becda");
  list.Move(2, 2);
  EXPECT_EQ(Names(list), "becda");
  EXPECT_THROW(list.Move(0, 5), host::EListError);
  EXPECT_THROW(list.Move(-1, 0), host::EListError);
  EXPECT_THROW(list.GetItem(5), host::EListError);
  EXPECT_THROW(list.Delete(-1), host::EListError);
  EXPECT_EQ(Names(list), "becda");
}

TEST_F(ItemList, DeleteWhereAsksEveryItemOnceInOrderAndFreesTheDroppedUnlinked) {
  Fill(list, "abcde");
  events.clear();
  std::string asked;
  list.DeleteWhere([&](const TGIFItem& Item) {
    EXPECT_EQ(list.GetCount(), 5);  // the list is whole while Drop is asked
    const std::string& name = static_cast<const TProbeItem&>(Item).FName;
    asked += name;
    return name == "b" || name == "d" || name == "e";
  });
  EXPECT_EQ(asked, "abcde");
  EXPECT_EQ(Names(list), "ac");
  EXPECT_EQ(events, (TEvents{"-b", "~b", "-d", "~d", "-e", "~e"}));
  EXPECT_EQ(list.IndexOf(list.GetItem(1)), 1);
}

TEST_F(ItemList, NewItemFreesAnItemWhoseSetupThrowsThroughItsList) {
  Fill(list, "a");
  events.clear();
  EXPECT_THROW(NewItem<TProbeItem>(&list,
                                   [](TProbeItem& Item) {
                                     Item.FName = "x";
                                     throw std::runtime_error("setup");
                                   }),
               std::runtime_error);
  EXPECT_EQ(events, (TEvents{"+", "-x", "~x"}));
  EXPECT_EQ(Names(list), "a");
}

}  // namespace
}  // namespace gif
