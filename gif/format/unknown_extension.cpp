/*
 * Carries an extension of any label through load and save by keeping its label and blocks as read.
 */
#include "gif/format/unknown_extension.h"

#include "gif/format/messages.h"

namespace gif {

using namespace host;

constinit const TGIFExtensionClassOf<TGIFUnknownExtension> TGIFUnknownExtensionClass{"TGIFUnknownExtension"};

void TGIFUnknownExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  WriteBlocks(Stream, FBlocks);
}

void TGIFUnknownExtension::LoadFromStream(TStream& Stream) {
  // GetExtensionType returns this label from here on.
  FExtensionLabel = DoReadFromStream(Stream);
  ReadBlocks(Stream, FBlocks);
  Warning(gsWarning, sUnknownExtension);
}

}  // namespace gif
