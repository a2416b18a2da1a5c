// The application object headless: forms from creation to destruction, the
// loop's end, and the default error display.
#include "platform/controls/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/form.h"
#include "platform/timer.h"

namespace host {
namespace {

std::vector<std::string> events;

// A form that logs its events; its creation handler fails when asked to.
class TLogForm : public TForm {
 public:
  static inline bool FailCreation = false;
  TLogForm() : TForm("LogForm") {
    Button = CreateControl<TButton>("Button");
    OnCreate = [this](TObject* Sender) {
      events.push_back(Sender == this ? "create" : "create by another");
      if (FailCreation) throw EConvertError("no such file");
    };
    OnDestroy = [this](TObject*) { events.push_back("destroy " + std::to_string(Button->GetCaption().size())); };
  }
  TButton* Button;
};

TLogForm* MainForm = nullptr;
TLogForm* SecondForm = nullptr;

std::vector<std::string> new_messages(size_t Before) {
  const auto& shown = Application().GetShownMessages();
  return std::vector<std::string>(shown.begin() + ptrdiff_t(Before), shown.end());
}

// One test runs the loop, since the application's loop runs once per
// process, as a program's does.
TEST(ApplicationObject, MakesFormsRunsTheLoopUntilTheMainFormClosesThenFreesThem) {
  TVirtualClock clock;
  const size_t shown = Application().GetShownMessages().size();
  Application().Initialize();
  Application().SetMainFormOnTaskbar(true);
  EXPECT_TRUE(Application().GetMainFormOnTaskbar());
  Application().CreateForm(MainForm);
  ASSERT_NE(MainForm, nullptr);
  EXPECT_EQ(Application().GetMainForm(), MainForm);
  TLogForm::FailCreation = true;
  Application().CreateForm(SecondForm);  // its creation error is shown, and it is made all the same
  TLogForm::FailCreation = false;
  EXPECT_EQ(Application().GetMainForm(), MainForm);
  EXPECT_EQ(new_messages(shown), std::vector<std::string>{"no such file"});
  EXPECT_THROW(Application().Initialize(), EInvalidOperation);

  MainForm->Button->SetCaption("main");
  SecondForm->Button->SetCaption("second");
  EXPECT_FALSE(MainForm->GetVisible());
  // Closing the second form leaves the loop running; closing the main form
  // ends it.
  TTimer closer;
  closer.SetInterval(10);
  int ticks = 0;
  closer.OnTimer = [&](TObject*) {
    EXPECT_TRUE(MainForm->GetVisible());
    (++ticks == 1 ? static_cast<TForm*>(SecondForm) : MainForm)->Close();
    clock.Advance(10);
  };
  clock.Advance(10);  // on a virtual clock only handlers move time on
  Application().Run();
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(Application().GetMainForm(), nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"create", "create", "destroy 6", "destroy 4"}));
}

TEST(ApplicationObject, DispatchHandsErrorsToTheDisplayAndAbortIsSilent) {
  const size_t shown = Application().GetShownMessages().size();
  TForm form("Form");
  TButton* button = form.CreateControl<TButton>("Button1");
  TEdit* edit = form.CreateControl<TEdit>("Edit1");
  EXPECT_EQ(form.FindControl("Edit1"), edit);
  EXPECT_EQ(form.FindControl("Missing"), nullptr);
  edit->SetText("x1");
  button->OnClick = [&](TObject*) { StrToInt(edit->GetText()); };
  EXPECT_THROW(button->Click(), EConvertError);  // a direct call: the caller sees it
  Application().Dispatch([&] { button->Click(); });
  Application().Dispatch([] { Abort(); });
  Application().Dispatch([] { throw 42; });
  Application().Dispatch([] {});
  EXPECT_EQ(new_messages(shown), (std::vector<std::string>{"'x1' is not a valid integer value", "Unknown error"}));
}

}  // namespace
}  // namespace host
