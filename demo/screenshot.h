// The demonstration program's --screenshot mode: it works the window as a
// user would (Edit2's text, then button presses), lets the loop run, saves
// the form's client area as a PNG and, on request, what a picture cannot
// show as JSON, then ends the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fltk/widget_set.h"
#include "platform/timer.h"

class TForm1;

struct TScreenshotOptions {
  std::string file;        // the PNG to write
  uint32_t after = 300;    // milliseconds the loop runs after the presses
  bool set_edit2 = false;  // Edit2's text is Edit2 when set
  std::string edit2;
  std::vector<std::string> clicks;  // names of the buttons to press, in order
  std::string state;                // the JSON file to write; none when empty
};

// Reads the program's arguments: none for the window alone, or
//   --screenshot FILE [--after MS] [--edit2 TEXT] [--click NAME]... [--state FILE.json]
// Returns false with Error set for anything else.
bool ParseScreenshotOptions(int argc, char** argv, bool& Screenshot, TScreenshotOptions& Options, std::string& Error);

// Arms the screenshot on the application's loop: once the loop runs, sets
// Edit2, presses the buttons, and after Options.after milliseconds captures
// the form, writes the files and terminates the application.
class TScreenshot {
 public:
  // Throws host::Exception for a name that is no button of the form.
  TScreenshot(const TScreenshotOptions& Options, TForm1& Form, host::TFltkWidgetSet& WidgetSet);
  TScreenshot(const TScreenshot&) = delete;
  TScreenshot& operator=(const TScreenshot&) = delete;

  // 0 once the files are written, 1 when writing failed (the message went
  // to standard error) or the loop ended before the capture. The state file
  // holds what a picture cannot show: the caption, Edit2's text, the face
  // the form's font was given, what each picture box holds (nothing, a
  // bitmap of its size, a document of its frame count, animated or not) and
  // every message the error display showed.
  int ExitCode() const { return FExitCode; }

 private:
  void Press();
  void Capture();

  TScreenshotOptions FOptions;
  TForm1& FForm;                     // not owned
  host::TFltkWidgetSet& FWidgetSet;  // not owned
  host::TTimer FPressTimer;
  host::TTimer FCaptureTimer;
  int FExitCode = 1;
};
