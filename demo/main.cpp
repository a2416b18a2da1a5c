// The demonstration program's entry: the application, its one window, and
// the loop until the window closes. With --screenshot it works the window,
// saves a picture of it and ends (demo/screenshot.h).
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "demo/screenshot.h"
#include "demo/unit1.h"
#include "platform/controls/application.h"
#include "platform/fltk/widget_set.h"

int main(int argc, char** argv) {
  bool screenshot = false;
  TScreenshotOptions options;
  std::string error;
  // Arguments are read before the display is opened, so a usage mistake returns 2 even where there
  // is no display.
  if (!ParseScreenshotOptions(argc, argv, screenshot, options, error)) {
    std::fprintf(stderr,
                 "gifsmith-demo: %s\n"
                 "usage: gifsmith-demo [--screenshot FILE [--after MS] [--edit2 TEXT] [--click NAME]... "
                 "[--state FILE.json]]\n",
                 error.c_str());
    return 2;
  }
  if (!host::TFltkWidgetSet::OpenDisplay()) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "gifsmith-demo: cannot open the display \"%s\"; without one, run it under xvfb-run -a\n",
                 display != nullptr ? display : "");
    return 1;
  }
  auto widgets = std::make_unique<host::TFltkWidgetSet>();
  // The reference is taken before ownership moves to the application below: TScreenshot still
  // needs the widget set, and widgets is empty by then.
  host::TFltkWidgetSet& widget_set = *widgets;

  host::TApplication& application = host::Application();
  application.Initialize(std::move(widgets));
  application.SetMainFormOnTaskbar(true);
  application.CreateForm(Form1);
  // Declared outside the block so that it lives through Run, during which its timers call back
  // into it.
  std::unique_ptr<TScreenshot> shot;
  if (screenshot) {
    try {
      shot = std::make_unique<TScreenshot>(options, *Form1, widget_set);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "gifsmith-demo: %s\n", e.what());
      return 2;
    }
  }
  application.Run();
  // Read after Run, since the code stays 1 until the capture has written its files; a run without
  // a screenshot returns 0.
  return shot ? shot->ExitCode() : 0;
}
