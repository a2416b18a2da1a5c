// Extension blocks: the base of every extension element, the class
// descriptors through which extensions are resolved and created, the label
// registry, and a frame's list of extensions.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "gif/format/item.h"

namespace gif {

class TGIFFrame;
class TGIFExtension;

inline constexpr uint8_t bsPlainTextExtension = 1;
inline constexpr uint8_t bsGraphicControlExtension = 249;
inline constexpr uint8_t bsCommentExtension = 254;
inline constexpr uint8_t bsApplicationExtension = 255;

using TGIFExtensionType = uint8_t;

// The two bytes that open every extension block.
struct TExtensionLeadIn {
  uint8_t Introducer = 0;
  TGIFExtensionType ExtensionLabel = 0;
};

// Stands for one extension class: creates instances of it and carries its
// class-level operations. Two descriptors are the same class exactly when
// they are the same object. Descriptors are constant objects of static
// storage that are never destroyed through a base pointer.
class TGIFExtensionClass {
 public:
  explicit constexpr TGIFExtensionClass(const char* AName) : FName(AName) {}
  TGIFExtensionClass(const TGIFExtensionClass&) = delete;
  TGIFExtensionClass& operator=(const TGIFExtensionClass&) = delete;

  const char* ClassName() const { return FName; }
  // A new extension of this class for AFrame, already in the frame's
  // extension list (which owns it).
  virtual TGIFExtension* Create(TGIFFrame* AFrame) const = 0;
  // A more specific class for the block that follows in Stream (the stream
  // stands right after the label, or where the previous call left it); none
  // when it cannot be decided. This class itself by default.
  virtual const TGIFExtensionClass* FindSubExtension(host::TStream& Stream) const;

 protected:
  ~TGIFExtensionClass() = default;

 private:
  const char* FName;
};

// The descriptor of the extension class T; Base is the descriptor class it
// refines (application classes have their own).
template <class T, class Base = TGIFExtensionClass>
class TGIFExtensionClassOf final : public Base {
 public:
  using Base::Base;
  T* Create(TGIFFrame* AFrame) const override { return &NewItem<T>(AFrame); }
};

// Base of the extension elements. An extension joins its frame's extension
// list when constructed and leaves it when destroyed; the list owns it.
class TGIFExtension : public TGIFItem {
 public:
  HOST_CLASS_NAME(TGIFExtension)
  // AFrame must be given.
  explicit TGIFExtension(TGIFFrame* AFrame);
  ~TGIFExtension() override;

  // From another extension of the same kind, through its file form.
  void Assign(host::TPersistent* Source) override;
  TGIFVersion GetVersion() const override { return gv89a; }
  // The lead-in; descendants write their body after it.
  void SaveToStream(host::TStream& Stream) override;
  // Reads and checks the lead-in; descendants read their body after it.
  void LoadFromStream(host::TStream& Stream) override;
  // The label this class writes and expects.
  virtual TGIFExtensionType GetExtensionType() const = 0;

  // Reads the lead-in, checks the introducer and returns the label.
  TGIFExtensionType DoReadFromStream(host::TStream& Stream);
  // The class that reads the extension whose label is the next byte of
  // Stream (which stands right after an introducer); none when no label
  // follows or a more specific class cannot be decided. Labels without a
  // registered class resolve to TGIFUnknownExtension. The stream is left
  // where it was.
  static const TGIFExtensionClass* FindExtension(host::TStream& Stream);

  TGIFFrame* GetFrame() const { return FFrame; }

 protected:
  TGIFFrame* FFrame;  // not owned: the frame this extension belongs to
};

// The label registry: each label maps to the class that reads its blocks.
class TExtensionList : public host::TObject {
 public:
  HOST_CLASS_NAME(TExtensionList)
  struct TExtRec {
    const TGIFExtensionClass* ExtClass;
    TGIFExtensionType ExtLabel;
  };

  // Registers the four classes of the library.
  TExtensionList();
  void Add(TGIFExtensionType ELabel, const TGIFExtensionClass* EClass);
  // The class of the latest registration of ELabel; none when it has none.
  const TGIFExtensionClass* FindExt(TGIFExtensionType ELabel) const;

 private:
  std::vector<TExtRec> FRecords;
};

// Returns the registry in Slot, made first when there is none. The first use
// may come from several threads at once: one of them makes it, the others
// wait for it; after that a call is one atomic read.
template <typename T>
T* create_registry_once(std::atomic<T*>& Slot) {
  T* registry = Slot.load(std::memory_order_acquire);
  if (registry != nullptr) return registry;
  static std::mutex making;
  const std::lock_guard guard(making);
  registry = Slot.load(std::memory_order_relaxed);
  if (registry == nullptr) {
    registry = new T;
    Slot.store(registry, std::memory_order_release);
  }
  return registry;
}

// The one label registry, created on first use. The registries are plain
// pointers rather than owning objects of static storage because module
// finalization frees them and may run after static destructors.
inline std::atomic<TExtensionList*> ExtensionList = nullptr;
TExtensionList* GetExtensionList();
// Module finalization: frees the label registry and the application
// identifier registry, each only if it was created.
void FreeExtensionRegistries();

// The extensions in front of a frame's image, in file order; owns them.
class TGIFExtensionList : public TGIFList {
 public:
  HOST_CLASS_NAME(TGIFExtensionList)
  explicit TGIFExtensionList(TGIFFrame* AFrame) : FFrame(AFrame) {}

  TGIFImage* GetImage() const override;
  // Appends copies of Source's extensions after those already held.
  void Assign(host::TPersistent* Source) override;
  // Reads the run of extension blocks that starts at the stream position
  // and stops in front of the first byte that does not begin one.
  void LoadFromStream(host::TStream& Stream) override;
  TGIFExtension* GetExtension(int32_t Index) { return static_cast<TGIFExtension*>(GetItem(Index)); }
  const TGIFExtension* GetExtension(int32_t Index) const { return static_cast<const TGIFExtension*>(GetItem(Index)); }
  TGIFFrame* GetFrame() const { return FFrame; }

 private:
  TGIFFrame* FFrame;  // not owned: the frame whose extensions these are
};

// NewItem for an extension whose class is known by its descriptor.
template <class TSetup>
TGIFExtension& NewItem(const TGIFExtensionClass& Class, TGIFFrame* AFrame, TSetup&& Setup) {
  return set_up_new_item(*Class.Create(AFrame), std::forward<TSetup>(Setup));
}

}  // namespace gif
