// The graphic control extension: a frame's delay, disposal method,
// user-input flag and transparent color index.
#pragma once

#include <cstdint>

#include "gif/format/extension.h"

namespace gif {

// What happens to a frame's area before the next frame is drawn.
enum TDisposalMethod : uint8_t { dmNone, dmNoDisposal, dmBackground, dmPrevious };

inline constexpr uint8_t EFTransparent = 0x01;
inline constexpr uint8_t EFInputFlag = 0x02;
inline constexpr uint8_t EFDisposal = 0x1C;
inline constexpr uint8_t EFReserved = 0xE0;

// The block body after the lead-in, field by field; the file form is 6 bytes.
struct TGIFGCERec {
  uint8_t BlockSize = 4;
  uint8_t PackedFields = 0;
  uint16_t DelayTime = 0;
  uint8_t TransparentColorIndex = 0;
  uint8_t Terminator = 0;

  static constexpr int32_t kFileSize = 6;
  void Decode(const uint8_t (&Bytes)[kFileSize]);
  void Encode(uint8_t (&Bytes)[kFileSize]) const;
};

// The first one created for a frame becomes the frame's graphic control
// extension, through which the frame answers transparency, delay and
// disposal; later ones stay in the list and are written back.
class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  HOST_CLASS_NAME(TGIFGraphicControlExtension)
  explicit TGIFGraphicControlExtension(TGIFFrame* AFrame);
  ~TGIFGraphicControlExtension() override;

  void SaveToStream(host::TStream& Stream) override;
  // A body cut short by the end of the stream only warns and keeps what
  // arrived.
  void LoadFromStream(host::TStream& Stream) override;
  TGIFExtensionType GetExtensionType() const override { return bsGraphicControlExtension; }

  bool GetTransparent() const { return (FGCExtension.PackedFields & EFTransparent) != 0; }
  // Setting the flag validates the current index against the color map.
  void SetTransparent(bool Value);
  uint8_t GetTransparentColorIndex() const { return FGCExtension.TransparentColorIndex; }
  // Checked against the frame's active color map: one past its end grows
  // the map, anything further becomes 0; both warn.
  void SetTransparentColorIndex(uint8_t Value);
  // Hundredths of a second.
  uint16_t GetDelay() const { return FGCExtension.DelayTime; }
  void SetDelay(uint16_t Value) { FGCExtension.DelayTime = Value; }
  bool GetUserInput() const { return (FGCExtension.PackedFields & EFInputFlag) != 0; }
  void SetUserInput(bool Value);
  // The three-bit field as stored: 4 to 7 are returned as they are.
  TDisposalMethod GetDisposal() const { return TDisposalMethod((FGCExtension.PackedFields & EFDisposal) >> 2); }
  void SetDisposal(TDisposalMethod Value);

  const TGIFGCERec& GetGCExtension() const { return FGCExtension; }

 private:
  TGIFGCERec FGCExtension;
};

extern const TGIFExtensionClassOf<TGIFGraphicControlExtension> TGIFGraphicControlExtensionClass;

}  // namespace gif
