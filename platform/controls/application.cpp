#include "platform/controls/application.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "platform/controls/form.h"
#include "platform/controls/image.h"
#include "platform/controls/widget_set.h"
#include "platform/timer.h"

namespace host {

TApplication::TApplication() = default;

// The forms must go while the members still exist: a picture box being destroyed calls
// CancelPaint, which uses FPaintQueue.
TApplication::~TApplication() { DestroyForms(); }

void TApplication::Initialize(std::unique_ptr<TWidgetSet> WidgetSet) {
  if (!FForms.empty()) throw EInvalidOperation("The window system is chosen before the first form");
  FWidgetSet = std::move(WidgetSet);
}

void TApplication::AddForm(std::unique_ptr<TForm> Form) {
  TForm* form = Form.get();
  FForms.push_back(std::move(Form));
  if (FMainForm == nullptr) FMainForm = form;
  form->DoCreate();
}

void TApplication::DestroyForms() {
  while (!FForms.empty()) {
    // The form leaves the list, and FMainForm if it was the main one, before OnDestroy runs, so a
    // handler finds neither pointing to a form on its way out.
    std::unique_ptr<TForm> form = std::move(FForms.back());
    FForms.pop_back();
    if (form.get() == FMainForm) FMainForm = nullptr;
    form->DoDestroy();
  }
}

void TApplication::ProcessMessages() {
  FireDueTimers();
  PaintQueued();
}

void TApplication::QueuePaint(TImage* Image) {
  if (std::find(FPaintQueue.begin(), FPaintQueue.end(), Image) == FPaintQueue.end()) FPaintQueue.push_back(Image);
}

void TApplication::CancelPaint(TImage* Image) { std::erase(FPaintQueue, Image); }

void TApplication::PaintQueued() {
  // The boxes queued before this pass; one that asks again while it is
  // painted (or is painted by another's) waits for the next pass.
  for (size_t left = FPaintQueue.size(); left > 0 && !FPaintQueue.empty(); --left) {
    TImage* image = FPaintQueue.front();
    // Removed before painting, because QueuePaint ignores a box that is still queued and would
    // lose a request made during Paint.
    FPaintQueue.erase(FPaintQueue.begin());
    image->Paint();
  }
}

std::optional<uint32_t> TApplication::NextTimerDue() const { return host::NextTimerDue(); }

void TApplication::HandleMessage() {
  const std::optional<uint32_t> wait = GetPaintPending() ? std::optional<uint32_t>(0) : NextTimerDue();
  if (!wait) return;
  if (*wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(*wait));
  ProcessMessages();
}

void TApplication::Run() {
  if (FMainForm != nullptr) FMainForm->Show();
  if (FWidgetSet) {
    FWidgetSet->Run(*this);
  } else {
    while (!FTerminated && (GetPaintPending() || NextTimerDue())) HandleMessage();
  }
  DestroyForms();
}

std::string TApplication::GetExeName() const {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the length comes from n; a failure gives an empty path.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : std::string();
}

void TApplication::Dispatch(const std::function<void()>& Handler) {
  try {
    Handler();
  } catch (...) {
    HandleException(std::current_exception());
  }
}

void TApplication::HandleException(const std::exception_ptr& Error) {
  try {
    // Rethrowing lets the catch clauses sort the error by type, EAbort ahead of the general case.
    // Error must hold an exception.
    std::rethrow_exception(Error);
  } catch (const EAbort&) {
    // Silent by design: the operation was cancelled.
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Unknown error");
  }
}

void TApplication::ShowException(const std::string& Message) {
  FShownMessages.push_back(Message);
  if (FWidgetSet) FWidgetSet->ShowError(Message);
}

void TVirtualClock::Run(uint32_t Milliseconds) {
  uint32_t left = Milliseconds;
  // Repaints asked for outside the loop (by a click, say) happen now, so an
  // animation they start counts from this moment.
  if (Application().GetPaintPending()) Application().ProcessMessages();
  for (;;) {
    const std::optional<uint32_t> next = Application().NextTimerDue();
    if (!next || *next > left) break;
    FNow += *next;
    left -= *next;
    Application().ProcessMessages();
  }
  FNow += left;
}

TApplication& Application() {
  static TApplication instance;
  return instance;
}

}  // namespace host
