/*
 * Parses the command line of an unattended run and drives the form through it on the application's
 * own loop. The constructor checks the button names and arms a first timer, whose handler works
 * the form and starts a second one, whose handler captures the window, writes the files and ends
 * the loop. Each handler turns its own timer off, so both steps run once. The exit code is
 * meaningful only after the loop has ended.
 */
#include "demo/screenshot.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "demo/unit1.h"
#include "gif/format/document.h"
#include "platform/controls/application.h"
#include "platform/file_save.h"
#include "tools/io/json_writer.h"
#include "tools/io/png_writer.h"

using namespace host;

namespace {

// Writes one JSON object whose keys depend on what the box holds: frames and animated for a
// document, width and height for another graphic, neither for an empty box.
void describe_picture(tool::TJsonWriter& Json, TImage& Image) {
  Json.BeginObject();
  Json.Field("name", Image.GetName());
  TGraphic* graphic = Image.GetPicture()->GetGraphic();
  if (auto* document = dynamic_cast<gif::TGIFImage*>(graphic)) {
    const int32_t frames = document->GetImages()->GetCount();
    Json.Field("holds", "document");
    Json.Field("frames", frames);
    // A document of one frame reports false even with animation switched on.
    Json.Field("animated", document->GetAnimate() && frames > 1);
  } else if (graphic != nullptr) {
    Json.Field("holds", dynamic_cast<TBitmap*>(graphic) != nullptr ? "bitmap" : graphic->ClassName());
    Json.Field("width", graphic->GetWidth());
    Json.Field("height", graphic->GetHeight());
  } else {
    Json.Field("holds", "nothing");
  }
  Json.EndObject();
}

std::string describe_state(TForm1& Form, const std::string& FontFace) {
  std::ostringstream text;
  tool::TJsonWriter json(text);
  json.BeginObject();
  json.Field("caption", Form.GetCaption());
  json.Field("edit2", Form.Edit2->GetText());
  json.Field("font", FontFace);
  json.Key("pictures");
  json.BeginArray();
  describe_picture(json, *Form.Image1);
  describe_picture(json, *Form.Image2);
  json.EndArray();
  json.Key("errors");
  json.BeginArray();
  for (const std::string& message : Application().GetShownMessages()) json.String(message);
  json.EndArray();
  json.EndObject();
  return text.str();
}

void write_file(const std::string& FileName, const std::vector<uint8_t>& Bytes) {
  // The stream takes a 32-bit count, so Bytes must stay below 2 GiB.
  SaveFileSafely(FileName, [&](TStream& Stream) { Stream.WriteBuffer(Bytes.data(), int32_t(Bytes.size())); });
}

// Widens RGB to RGBA with every pixel opaque: a 2 x 1 picture's 6 bytes become 8. Pixels must hold
// whole triples, as each pass reads three bytes.
std::vector<uint8_t> png_of(const std::string& FileName, const TRGBPicture& Picture) {
  tool::TRGBAImage image;
  image.width = Picture.Width;
  image.height = Picture.Height;
  image.pixels.reserve(Picture.Pixels.size() / 3 * 4);
  for (size_t i = 0; i < Picture.Pixels.size(); i += 3)
    image.pixels.insert(image.pixels.end(), {Picture.Pixels[i], Picture.Pixels[i + 1], Picture.Pixels[i + 2], 255});
  return tool::EncodePNG(FileName, image);
}

}  // namespace

bool ParseScreenshotOptions(int argc, char** argv, bool& Screenshot, TScreenshotOptions& Options, std::string& Error) {
  Screenshot = false;
  // Options come in pairs, so the word after an option is taken as its value even if it starts
  // with dashes.
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option != "--screenshot" && option != "--after" && option != "--edit2" && option != "--click" &&
        option != "--state") {
      Error = "unknown argument " + option;
      return false;
    }
    if (i + 1 >= argc) {
      Error = option + " needs a value";
      return false;
    }
    const std::string value = argv[i + 1];
    if (option == "--screenshot") {
      Screenshot = true;
      Options.file = value;
    } else if (option == "--after") {
      // Stays -1 when the text is no number, so that case and a negative number share the error
      // below; 0 is accepted.
      int32_t after = -1;
      try {
        after = StrToInt(value);
      } catch (const EConvertError&) {
      }
      if (after < 0) {
        Error = "--after takes milliseconds, not " + value;
        return false;
      }
      Options.after = uint32_t(after);
    } else if (option == "--edit2") {
      Options.set_edit2 = true;
      Options.edit2 = value;
    } else if (option == "--click") {
      Options.clicks.push_back(value);
    } else {
      Options.state = value;
    }
  }
  // Any argument that got this far was a valid option, so without --screenshot it has nothing to
  // act on.
  if (!Screenshot && argc > 1) {
    Error = "--after, --edit2, --click and --state go with --screenshot";
    return false;
  }
  return true;
}

TScreenshot::TScreenshot(const TScreenshotOptions& Options, TForm1& Form, TFltkWidgetSet& WidgetSet)
    : FOptions(Options), FForm(Form), FWidgetSet(WidgetSet) {
  // Press casts these controls without a check and relies on this test.
  for (const std::string& name : FOptions.clicks)
    if (dynamic_cast<TButton*>(FForm.FindControl(name)) == nullptr)
      throw Exception("--click " + name + ": the form has no button of that name");
  // The presses happen once the loop runs and the window is up, as a
  // user's would.
  FPressTimer.SetInterval(1);
  FPressTimer.OnTimer = [this](TObject*) { Press(); };
  // Off until Press starts it, so no capture can precede the presses.
  FCaptureTimer.SetEnabled(false);
  FCaptureTimer.OnTimer = [this](TObject*) { Capture(); };
}

void TScreenshot::Press() {
  FPressTimer.SetEnabled(false);
  if (FOptions.set_edit2) FForm.Edit2->SetText(FOptions.edit2);
  for (const std::string& name : FOptions.clicks) {
    auto* button = static_cast<TButton*>(FForm.FindControl(name));
    Application().Dispatch([button] { button->Click(); });
  }
  // --after 0 becomes 1 millisecond.
  FCaptureTimer.SetInterval(std::max<uint32_t>(FOptions.after, 1));
  FCaptureTimer.SetEnabled(true);
}

void TScreenshot::Capture() {
  FCaptureTimer.SetEnabled(false);
  // A failure is reported and stops here, so Terminate still runs; a PNG already written stays
  // when the state file fails.
  try {
    write_file(FOptions.file, png_of(FOptions.file, FWidgetSet.CaptureClientArea(FForm)));
    if (!FOptions.state.empty()) {
      const std::string state =
          describe_state(FForm, TFltkWidgetSet::FaceName(TFltkWidgetSet::FontFace(*FForm.GetFont()))) + "\n";
      write_file(FOptions.state, std::vector<uint8_t>(state.begin(), state.end()));
    }
    FExitCode = 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gifsmith-demo: %s\n", e.what());
  }
  Application().Terminate();
}
