// The header element (signature, version, logical screen descriptor and the
// global color table) and the trailer element.
#pragma once

#include <cstdint>
#include <memory>

#include "gif/format/color_map.h"
#include "gif/format/item.h"

namespace gif {

inline constexpr uint8_t bsExtensionIntroducer = 33;
inline constexpr uint8_t bsImageDescriptor = 44;
inline constexpr uint8_t bsTrailer = 59;

inline constexpr uint8_t LSDGlobalColorTable = 0x80;
inline constexpr uint8_t LSDColorResolution = 0x70;
inline constexpr uint8_t LSDSort = 0x08;
inline constexpr uint8_t LSDColorTableSize = 0x07;

// Three-character version strings indexed by TGIFVersion (gvUnknown has none).
inline constexpr const char* GIFVersions[] = {"", "87a", "89a"};

// The logical screen descriptor, field by field; the file form is 7 bytes.
struct TLogicalScreenDescriptor {
  uint16_t ScreenWidth = 0;
  uint16_t ScreenHeight = 0;
  uint8_t PackedFields = 0;
  uint8_t BackgroundColorIndex = 0;
  uint8_t AspectRatio = 0;

  static constexpr int32_t kFileSize = 7;
  void Decode(const uint8_t (&Bytes)[kFileSize]);
  void Encode(uint8_t (&Bytes)[kFileSize]) const;
};

// Owns the global color map.
class TGIFHeader : public TGIFItem {
 public:
  HOST_CLASS_NAME(TGIFHeader)
  explicit TGIFHeader(TGIFImage* GIFImage);
  ~TGIFHeader() override;

  void Clear();
  void Assign(host::TPersistent* Source) override;
  void Prepare();
  void SaveToStream(host::TStream& Stream) override;
  void LoadFromStream(host::TStream& Stream) override;
  TGIFVersion GetVersion() const override;
  TGraphicsColor GetBackgroundColor() const;
  int32_t GetBitsPerPixel() const { return FColorMap->GetBitsPerPixel(); }
  int32_t GetColorResolution() const { return GetBitsPerPixel() - 1; }

  TGIFColorMap* GetColorMap() { return FColorMap.get(); }
  const TGIFColorMap* GetColorMap() const { return FColorMap.get(); }
  TLogicalScreenDescriptor& LogicalScreenDescriptor() { return FLogicalScreenDescriptor; }
  const TLogicalScreenDescriptor& GetLogicalScreenDescriptor() const { return FLogicalScreenDescriptor; }
  uint8_t GetBackgroundColorIndex() const { return FLogicalScreenDescriptor.BackgroundColorIndex; }
  void SetBackgroundColorIndex(uint8_t Value) { FLogicalScreenDescriptor.BackgroundColorIndex = Value; }
  uint8_t GetAspectRatio() const { return FLogicalScreenDescriptor.AspectRatio; }
  void SetAspectRatio(uint8_t Value) { FLogicalScreenDescriptor.AspectRatio = Value; }

 private:
  TLogicalScreenDescriptor FLogicalScreenDescriptor;
  std::unique_ptr<TGIFGlobalColorMap> FColorMap;  // owned; empty when the file has none
};

// Exists only while a document is loaded or saved, for the one trailer byte.
class TGIFTrailer : public TGIFItem {
 public:
  HOST_CLASS_NAME(TGIFTrailer)
  using TGIFItem::TGIFItem;
  void SaveToStream(host::TStream& Stream) override;
  void LoadFromStream(host::TStream& Stream) override;
};

}  // namespace gif
