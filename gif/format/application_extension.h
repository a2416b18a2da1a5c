// Application extensions: the identifier registry, the common block form,
// the verbatim holder of unregistered applications and
// the animation loop extension.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gif/format/extension.h"
#include "gif/format/sub_blocks.h"

namespace gif {

inline constexpr uint8_t NBLoopExtension = 1;
inline constexpr uint8_t NBBufferExtension = 2;

using TGIFIdentifierCode = std::array<char, 8>;
using TGIFAuthenticationCode = std::array<char, 3>;

// The application's name and authentication code, compared byte for byte.
struct TGIFApplicationRec {
  TGIFIdentifierCode Identifier{};
  TGIFAuthenticationCode Authentication{};
  friend bool operator==(const TGIFApplicationRec&, const TGIFApplicationRec&) = default;
};
static_assert(sizeof(TGIFApplicationRec) == 11);

// The record of an 11-character text such as "NETSCAPE2.0".
constexpr TGIFApplicationRec ApplicationRec(const char (&Text)[12]) {
  TGIFApplicationRec rec;
  for (size_t i = 0; i < 8; ++i) rec.Identifier[i] = Text[i];
  for (size_t i = 0; i < 3; ++i) rec.Authentication[i] = Text[8 + i];
  return rec;
}

// The identifiers read as loop extensions.
inline constexpr TGIFApplicationRec NSLoopIdent[2] = {ApplicationRec("NETSCAPE2.0"), ApplicationRec("ANIMEXTS1.0")};

// Base of the application extensions: the identifier and the class-specific
// data chain after it.
class TGIFApplicationExtension : public TGIFExtension {
 public:
  HOST_CLASS_NAME(TGIFApplicationExtension)
  // An all-zero identifier.
  explicit TGIFApplicationExtension(TGIFFrame* ASubImage) : TGIFExtension(ASubImage) {}
  TGIFApplicationExtension(TGIFFrame* ASubImage, const TGIFApplicationRec& Ident)
      : TGIFExtension(ASubImage), FIdent(Ident) {}

  // With block size 11, or a block of another size as it was read.
  void SaveToStream(host::TStream& Stream) override;
  // Block size 11 is the identifier; 10 leaves the last authentication byte
  // 0. A block of any other size is kept as read and written back so: the
  // identifier takes its first 11 bytes (0 where it is shorter), and a size
  // below 10 is reported (sBadBlockSize). Size 0 is a block of no data at all,
  // since that byte ends the chain.
  void LoadFromStream(host::TStream& Stream) override;
  TGIFExtensionType GetExtensionType() const override { return bsApplicationExtension; }

  const TGIFApplicationRec& GetIdent() const { return FIdent; }
  // A header block read at another size keeps its bytes past the eleventh.
  void SetIdent(const TGIFApplicationRec& Value);

 protected:
  virtual void SaveData(host::TStream& Stream) = 0;
  virtual void LoadData(host::TStream& Stream) = 0;

  TGIFApplicationRec FIdent;

 private:
  // The header block as read when its size was neither 10 nor 11.
  std::optional<std::vector<uint8_t>> FOddHeader;
};

// The descriptor of application extension classes: chooses the class by the
// identifier of the block.
class TGIFAppExtensionClass : public TGIFExtensionClass {
 public:
  using TGIFExtensionClass::TGIFExtensionClass;
  const TGIFExtensionClass* FindSubExtension(host::TStream& Stream) const override;

 protected:
  ~TGIFAppExtensionClass() = default;
};

// An application extension of an unregistered identifier, held verbatim.
// Owns its blocks.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  HOST_CLASS_NAME(TGIFUnknownAppExtension)
  explicit TGIFUnknownAppExtension(TGIFFrame* ASubImage) : TGIFApplicationExtension(ASubImage) {}

  const TGIFBlocks& GetBlocks() const { return FBlocks; }

 protected:
  void SaveData(host::TStream& Stream) override { WriteBlocks(Stream, FBlocks); }
  void LoadData(host::TStream& Stream) override { ReadBlocks(Stream, FBlocks); }

 private:
  TGIFBlocks FBlocks;
};

// The animation loop extension: loop count and buffer size as stored.
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  HOST_CLASS_NAME(TGIFAppExtNSLoop)
  // Identified as "NETSCAPE2.0".
  explicit TGIFAppExtNSLoop(TGIFFrame* AFrame) : TGIFApplicationExtension(AFrame, NSLoopIdent[0]) {}

  // 0 means endless.
  uint16_t GetLoops() const { return FLoops; }
  void SetLoops(uint16_t Value) { FLoops = Value; }
  uint32_t GetBufferSize() const { return FBufferSize; }
  void SetBufferSize(uint32_t Value) { FBufferSize = Value; }

 protected:
  void SaveData(host::TStream& Stream) override;
  void LoadData(host::TStream& Stream) override;

 private:
  uint16_t FLoops = 0;
  uint32_t FBufferSize = 0;
};

// The identifier registry: each identifier maps to the class that reads its
// data.
class TAppExtensionList : public host::TObject {
 public:
  HOST_CLASS_NAME(TAppExtensionList)
  struct TAppExtRec {
    const TGIFAppExtensionClass* AppClass;
    TGIFApplicationRec Ident;
  };

  // Registers the loop extension for both of its identifiers.
  TAppExtensionList();
  void Add(const TGIFApplicationRec& EIdent, const TGIFAppExtensionClass* EClass);
  // The class of the latest registration of exactly these 11 bytes; none
  // when they have none.
  const TGIFAppExtensionClass* FindExt(const TGIFApplicationRec& EIdent) const;

 private:
  std::vector<TAppExtRec> FRecords;
};

// The one identifier registry, created on first use; freed by
// FreeExtensionRegistries.
inline std::atomic<TAppExtensionList*> AppExtensionList = nullptr;
TAppExtensionList* GetAppExtensionList();

// The class of label 255. It resolves a block to the class of its
// identifier; blocks that it keeps for itself (a block size other than 10
// or 11) are read by a verbatim holder.
extern const TGIFExtensionClassOf<TGIFUnknownAppExtension, TGIFAppExtensionClass> TGIFApplicationExtensionClass;
extern const TGIFExtensionClassOf<TGIFUnknownAppExtension, TGIFAppExtensionClass> TGIFUnknownAppExtensionClass;
extern const TGIFExtensionClassOf<TGIFAppExtNSLoop, TGIFAppExtensionClass> TGIFAppExtNSLoopClass;

}  // namespace gif
