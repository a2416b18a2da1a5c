/*
 * Ties a form's controls, font and peers together. Peers are made at the first Show with a widget
 * set and kept through Close, so showing again reuses them. Font and color changes update the
 * form's peer and then invalidate each control, since controls draw with both.
 */
#include "platform/controls/form.h"

#include "platform/controls/application.h"

namespace host {

TForm::TForm(std::string AName) : TControl(nullptr, std::move(AName)) {
  SetVisible(false);
  FFont.OnChange = [this](TObject*) {
    Changed();
    for (const auto& control : FControls) control->Invalidate();
  };
}

TForm::~TForm() = default;

void TForm::AddControl(std::unique_ptr<TControl> Control) {
  TControl* control = Control.get();
  FControls.push_back(std::move(Control));
  // A control added after the first Show gets its peer here; earlier ones get theirs in Show. A
  // form's peer exists only if there is a widget set, so the pointer is not null.
  if (GetPeer() != nullptr) control->CreatePeer(*Application().GetWidgetSet());
}

TControl* TForm::FindControl(const std::string& Name) const {
  for (const auto& control : FControls)
    if (control->GetName() == Name) return control.get();
  return nullptr;
}

void TForm::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
  for (const auto& control : FControls) control->Invalidate();
}

void TForm::Show() {
  if (GetPeer() == nullptr) {
    if (TWidgetSet* widgets = Application().GetWidgetSet()) {
      CreatePeer(*widgets);
      for (const auto& control : FControls) control->CreatePeer(*widgets);
    }
  }
  SetVisible(true);
  // This must follow SetVisible: a headless picture box drops repaint requests while its form is
  // hidden, so it has to be asked again.
  for (const auto& control : FControls) control->Invalidate();
}

void TForm::Close() {
  SetVisible(false);
  if (Application().GetMainForm() == this) Application().Terminate();
}

void TForm::DoCreate() {
  if (OnCreate) Application().Dispatch([this] { OnCreate(this); });
}

void TForm::DoDestroy() {
  if (OnDestroy) Application().Dispatch([this] { OnDestroy(this); });
}

std::unique_ptr<TControlPeer> TForm::DoCreatePeer(TWidgetSet& WidgetSet) { return WidgetSet.CreateFormPeer(*this); }

}  // namespace host
