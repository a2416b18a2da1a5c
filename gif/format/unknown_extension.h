// An extension whose label has no registered class, held verbatim so that a
// file with an extension from a later revision of the format still loads
// and saves unchanged.
#pragma once

#include "gif/format/application_extension.h"
#include "gif/format/extension.h"

namespace gif {

// Keeps its label and its raw data sub-blocks; owns the blocks. Reading one
// reports "Unknown extension type" as a warning.
class TGIFUnknownExtension : public TGIFExtension {
 public:
  HOST_CLASS_NAME(TGIFUnknownExtension)
  explicit TGIFUnknownExtension(TGIFFrame* AFrame) : TGIFExtension(AFrame) {}

  // The lead-in with the label read, the blocks and the terminator.
  void SaveToStream(host::TStream& Stream) override;
  // Accepts any label after the introducer.
  void LoadFromStream(host::TStream& Stream) override;
  TGIFExtensionType GetExtensionType() const override { return FExtensionLabel; }

  const TGIFBlocks& GetBlocks() const { return FBlocks; }

 private:
  TGIFExtensionType FExtensionLabel = 0;
  TGIFBlocks FBlocks;
};

extern const TGIFExtensionClassOf<TGIFUnknownExtension> TGIFUnknownExtensionClass;

}  // namespace gif
