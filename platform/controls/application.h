// The application object: the message loop that fires timers and repaints
// controls, the forms of the program and the default error display.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/classes.h"

namespace host {

class TForm;
class TImage;
class TWidgetSet;

// Owns the forms made by CreateForm and the widget set given to Initialize.
//
// Without a widget set the host is headless: the loop's only messages are
// timers and repaints, Run waits on the host clock, and errors of timer
// handlers and repaints reach the caller of ProcessMessages, so a test sees
// them at once. With a widget set, Run is the window system's loop: it waits
// for input as well, the controls repaint through their widgets, and every
// error of a handler goes to the error display.
class TApplication : public TObject {
 public:
  HOST_CLASS_NAME(TApplication)
  TApplication();
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Chooses the window system the forms appear in (nullptr: headless).
  // Call it before the first form is created.
  void Initialize(std::unique_ptr<TWidgetSet> WidgetSet = nullptr);
  TWidgetSet* GetWidgetSet() const { return FWidgetSet.get(); }
  // Whether the main form's window has a task bar entry of its own.
  bool GetMainFormOnTaskbar() const { return FMainFormOnTaskbar; }
  void SetMainFormOnTaskbar(bool Value) { FMainFormOnTaskbar = Value; }

  // Makes a form of class T, owned by the application, and points Reference
  // at it before its OnCreate runs. The first form made is the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    auto form = std::make_unique<T>();
    Reference = form.get();
    AddForm(std::move(form));
  }
  TForm* GetMainForm() const { return FMainForm; }

  // Fires every active timer that is due by the clock, the most overdue
  // first (then in creation order), each at most once per call
  // (FireDueTimers, platform/timer.h); then repaints the controls that asked
  // for it (headless only).
  void ProcessMessages();
  // Waits (by the host clock) as long as the earliest active timer still
  // needs, then processes messages; returns at once when nothing is left to
  // do.
  void HandleMessage();
  // Shows the main form and runs the loop until Terminate is called (the
  // main form closing calls it) or, headless, until no timer is active and
  // no repaint is due. Then the program ends: the forms are destroyed,
  // newest first, each running its OnDestroy.
  void Run();
  void Terminate() { FTerminated = true; }
  bool GetTerminated() const { return FTerminated; }
  // Milliseconds until the earliest active timer is due (0 when one is
  // due); none without active timers.
  std::optional<uint32_t> NextTimerDue() const;
  // Whether picture boxes wait for a repaint by the headless loop.
  bool GetPaintPending() const { return !FPaintQueue.empty(); }
  // The path of the running program.
  std::string GetExeName() const;

  // Runs an event handler as the loop runs the handlers of input: an error
  // it throws goes to HandleException and the program keeps running.
  void Dispatch(const std::function<void()>& Handler);
  // The default error display for Error: EAbort is silent; any other error
  // shows its message (ShowException).
  void HandleException(const std::exception_ptr& Error);
  // Shows Message (through the widget set, if any) and records it.
  void ShowException(const std::string& Message);
  // Every message the error display showed, oldest first.
  const std::vector<std::string>& GetShownMessages() const { return FShownMessages; }

 private:
  friend class TImage;
  void AddForm(std::unique_ptr<TForm> Form);
  void DestroyForms();
  // The headless loop's repaints: a picture box is queued once until it is
  // painted, and leaves the queue when it is destroyed.
  void QueuePaint(TImage* Image);
  void CancelPaint(TImage* Image);
  void PaintQueued();

  std::unique_ptr<TWidgetSet> FWidgetSet;      // owned; outlives the forms
  std::vector<std::unique_ptr<TForm>> FForms;  // owned, in creation order
  TForm* FMainForm = nullptr;                  // not owned: the first of FForms
  std::vector<TImage*> FPaintQueue;            // not owned: picture boxes waiting for a repaint
  std::vector<std::string> FShownMessages;
  bool FMainFormOnTaskbar = false;
  bool FTerminated = false;
};

// The process's application object.
TApplication& Application();

}  // namespace host
