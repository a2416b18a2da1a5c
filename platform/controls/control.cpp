/*
 * Holds the state of fonts and controls and passes changes on. A font reports through OnChange; a
 * control stores the new value first, then calls Changed to update its peer and, where the picture
 * on screen is affected, Invalidate. Without a peer Changed does nothing, but Invalidate is
 * virtual and may still queue a repaint.
 */
#include "platform/controls/control.h"

#include "platform/controls/form.h"

namespace host {

// TFont

void TFont::Changed() {
  if (OnChange) OnChange(this);
}

void TFont::SetName(const std::string& Value) {
  if (Value == FName) return;
  FName = Value;
  Changed();
}

void TFont::SetHeight(int32_t Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  Changed();
}

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TFont::Assign(TPersistent* Source) {
  if (auto* font = dynamic_cast<TFont*>(Source)) {
    FName = font->FName;
    FHeight = font->FHeight;
    FColor = font->FColor;
    // One notification covers all three fields, and it is sent even when nothing differs, unlike
    // in the setters.
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// TControl

TControl::TControl(TForm* AParent, std::string AName) : FName(std::move(AName)), FParent(AParent) {}

TControl::~TControl() = default;

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  Changed();
  Invalidate();
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
  // Hiding needs no repaint of the control; the peer learns of it through Changed.
  if (Value) Invalidate();
}

bool TControl::Showing() const { return FVisible && (FParent == nullptr || FParent->Showing()); }

TFont* TControl::GetFont() { return FParent != nullptr ? FParent->GetFont() : nullptr; }

void TControl::Invalidate() {
  if (FPeer) FPeer->Invalidate();
}

void TControl::CreatePeer(TWidgetSet& WidgetSet) { FPeer = DoCreatePeer(WidgetSet); }

void TControl::Changed() {
  if (FPeer) FPeer->Update();
}

void TControl::SetText(const std::string& Value) {
  if (Value == FText) return;
  FText = Value;
  Changed();
}

}  // namespace host
