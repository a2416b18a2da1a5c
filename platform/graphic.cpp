/*
 * Gives graphics their shared behavior: change and progress notices, file access built on the
 * stream methods, and comparison by written content. SetTransparent and SetModified(true) go
 * through Changed, which sets the modified flag before it calls OnChange, so a handler already
 * sees it set.
 */
#include "platform/graphic.h"

#include "platform/classes.h"
#include "platform/file_save.h"

namespace host {

void TGraphic::SetTransparent(bool Value) {
  if (Value != FTransparent) {
    FTransparent = Value;
    Changed(this);
  }
}

bool TGraphic::Equals(TGraphic* Graphic) {
  if (Graphic == nullptr || std::string(Graphic->ClassName()) != ClassName()) return false;
  // Two empty graphics are equal and an empty one differs from a filled one; neither case writes
  // any data.
  if (GetEmpty() || Graphic->GetEmpty()) return GetEmpty() && Graphic->GetEmpty();
  TMemoryStream mine;
  TMemoryStream theirs;
  WriteData(mine);
  Graphic->WriteData(theirs);
  return mine.Bytes() == theirs.Bytes();
}

void TGraphic::LoadFromFile(const std::string& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& FileName) {
  SaveFileSafely(FileName, [this](TStream& Stream) { SaveToStream(Stream); });
}

void TGraphic::Changed(TObject*) {
  FModified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::SetModified(bool Value) {
  if (Value)
    Changed(this);
  else
    FModified = false;
}

void TGraphic::Progress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow, const TRect& R,
                        const std::string& Msg) {
  if (OnProgress) OnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

}  // namespace host
