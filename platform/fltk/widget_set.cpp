#include "platform/fltk/widget_set.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/bitmap.h"
#include "platform/colors.h"
#include "platform/controls/application.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/form.h"
#include "platform/controls/image.h"
#include "platform/scope_exit.h"

namespace host {

namespace {

Fl_Color fl_color_of(TColor Color) {
  const TColor rgb = ColorToRGB(Color);
  return fl_rgb_color(uchar(rgb & 0xFF), uchar((rgb >> 8) & 0xFF), uchar((rgb >> 16) & 0xFF));
}

// Whether fontconfig knows a face of the family.
bool has_family(const std::string& Family) {
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                      FcObjectSetDestroy);
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(nullptr, pattern.get(), objects.get()),
                                                                FcFontSetDestroy);
  return fonts && fonts->nfont > 0;
}

// Faces of the Wine fonts that stand in for families that are not installed.
const std::map<std::string, std::string>& wine_faces() {
  static const std::map<std::string, std::string> faces = {{"Tahoma", "/usr/share/wine/fonts/tahoma.ttf"}};
  return faces;
}

// The FLTK face chosen for each family asked for, and the name FLTK was
// given for it: " Tahoma", the leading blank asking for the plain style;
// empty for the default face. FLTK keeps a pointer to the name, so the
// names live here as long as the process.
struct TFace {
  std::string FltkName;
  Fl_Font Face;
};
std::map<std::string, TFace>& faces_chosen() {
  static std::map<std::string, TFace> faces;
  return faces;
}

// The window of the form that Control is on.
Fl_Window& parent_window(TControl& Control);

void show_error_window(void* Window) { static_cast<Fl_Window*>(Window)->show(); }

// Asks the window manager to leave the window off the task bar.
void leave_off_taskbar(Fl_Window& Window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = fl_xid(&Window);
  event.xclient.message_type = XInternAtom(fl_display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // add the state
  event.xclient.data.l[1] = long(XInternAtom(fl_display, "_NET_WM_STATE_SKIP_TASKBAR", False));
  event.xclient.data.l[3] = 1;  // from an application
  XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
}

class TFormWindow : public Fl_Double_Window {
 public:
  explicit TFormWindow(TForm& Form)
      : Fl_Double_Window(Form.GetLeft(), Form.GetTop(), Form.GetWidth(), Form.GetHeight()), FForm(Form) {
    end();
    callback(CloseRequested, this);
  }

 private:
  // The window manager's close button closes the form; Escape, which FLTK
  // also reports here, does not.
  static void CloseRequested(Fl_Widget*, void* Data) {
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    TForm& form = static_cast<TFormWindow*>(Data)->FForm;
    Application().Dispatch([&form] { form.Close(); });
  }

  TForm& FForm;
};

class TFormPeer : public TControlPeer {
 public:
  explicit TFormPeer(TForm& Form) : FForm(Form), FWindow(Form) { Update(); }

  Fl_Window& Window() { return FWindow; }

  void Update() override {
    FWindow.copy_label(FForm.GetCaption().c_str());
    FWindow.color(fl_color_of(FForm.GetColor()));
    if (FWindow.x() != FForm.GetLeft() || FWindow.y() != FForm.GetTop() || FWindow.w() != FForm.GetWidth() ||
        FWindow.h() != FForm.GetHeight())
      FWindow.resize(FForm.GetLeft(), FForm.GetTop(), FForm.GetWidth(), FForm.GetHeight());
    if (FForm.Showing() && !FWindow.shown()) {
      FWindow.show();
      if (&FForm == Application().GetMainForm() && !Application().GetMainFormOnTaskbar()) leave_off_taskbar(FWindow);
    } else if (!FForm.Showing() && FWindow.shown()) {
      FWindow.hide();
    }
  }

  void Invalidate() override { FWindow.redraw(); }

 private:
  TForm& FForm;
  TFormWindow FWindow;
};

Fl_Window& parent_window(TControl& Control) {
  // A form's peer is made before the peers of its controls.
  return static_cast<TFormPeer*>(Control.GetParent()->GetPeer())->Window();
}

// The common part of the controls' peers: the widget in its form's window,
// placed, shown or hidden and lettered as the control says.
template <class Widget>
class TWidgetPeer : public TControlPeer {
 public:
  explicit TWidgetPeer(TControl& Control)
      : FControl(Control), FWidget(Control.GetLeft(), Control.GetTop(), Control.GetWidth(), Control.GetHeight()) {
    parent_window(Control).add(FWidget);
  }
  ~TWidgetPeer() override {
    if (FWidget.parent() != nullptr) FWidget.parent()->remove(FWidget);
  }

  void Update() override {
    if (FWidget.x() != FControl.GetLeft() || FWidget.y() != FControl.GetTop() || FWidget.w() != FControl.GetWidth() ||
        FWidget.h() != FControl.GetHeight()) {
      FWidget.resize(FControl.GetLeft(), FControl.GetTop(), FControl.GetWidth(), FControl.GetHeight());
      if (FWidget.parent() != nullptr) FWidget.parent()->redraw();
    }
    if (FControl.GetVisible())
      FWidget.show();
    else
      FWidget.hide();
    if (const TFont* font = FControl.GetFont()) Letter(*font);
    FWidget.redraw();
  }

  void Invalidate() override { Update(); }

 protected:
  virtual void Letter(const TFont& Font) {
    FWidget.labelfont(TFltkWidgetSet::FontFace(Font));
    FWidget.labelsize(TFltkWidgetSet::FontSize(Font));
    FWidget.labelcolor(fl_color_of(Font.GetColor()));
  }

  TControl& FControl;
  Widget FWidget;
};

class TButtonPeer : public TWidgetPeer<Fl_Button> {
 public:
  explicit TButtonPeer(TButton& Button) : TWidgetPeer(Button), FButton(Button) {
    FWidget.callback(Pressed, this);
    FWidget.color(fl_color_of(clBtnFace));
    Update();
  }

  void Update() override {
    FWidget.copy_label(FButton.GetCaption().c_str());
    TWidgetPeer::Update();
  }

 private:
  static void Pressed(Fl_Widget*, void* Data) {
    TButton& button = static_cast<TButtonPeer*>(Data)->FButton;
    Application().Dispatch([&button] { button.Click(); });
  }

  TButton& FButton;
};

class TEditPeer : public TWidgetPeer<Fl_Input> {
 public:
  explicit TEditPeer(TEdit& Edit) : TWidgetPeer(Edit), FEdit(Edit) {
    FWidget.when(FL_WHEN_CHANGED);
    FWidget.callback(Edited, this);
    Update();
  }

  void Update() override {
    if (FEdit.GetText() != FWidget.value()) FWidget.value(FEdit.GetText().c_str());
    TWidgetPeer::Update();
  }

 protected:
  void Letter(const TFont& Font) override {
    FWidget.textfont(TFltkWidgetSet::FontFace(Font));
    FWidget.textsize(TFltkWidgetSet::FontSize(Font));
    FWidget.textcolor(fl_color_of(Font.GetColor()));
  }

 private:
  static void Edited(Fl_Widget*, void* Data) {
    auto* peer = static_cast<TEditPeer*>(Data);
    peer->FEdit.TextEdited(peer->FWidget.value());
  }

  TEdit& FEdit;
};

// Shows the picture box's surface, painting it first: every redraw paints
// the box again, as the host's windows repaint what they uncover, and an
// animated graphic whose timer waits for its next paint resumes then. A
// Paint that failed is not repeated until the box asks for a repaint, so its
// error shows once, not at every expose.
class TPictureWidget : public Fl_Widget {
 public:
  TPictureWidget(int X, int Y, int W, int H) : Fl_Widget(X, Y, W, H) {}

  TImage* Image = nullptr;  // not owned: the box shown
  bool OutOfDate = true;    // the box asked for a repaint

  void draw() override {
    if (OutOfDate || !FPaintFailed) {
      OutOfDate = false;
      FPaintFailed = true;
      Application().Dispatch([this] {
        Image->Paint();
        FPaintFailed = false;
      });
    }
    TBitmap* surface = Image->GetSurface();
    const int width = surface->GetWidth();
    const int height = surface->GetHeight();
    if (width <= 0 || height <= 0) return;
    // The surface's rows are blue, green, red; FLTK takes red first.
    FRow.resize(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
      const auto* source = static_cast<const uint8_t*>(surface->ScanLine(y));
      for (int x = 0; x < width; ++x) {
        FRow[size_t(x) * 3] = source[x * 3 + 2];
        FRow[size_t(x) * 3 + 1] = source[x * 3 + 1];
        FRow[size_t(x) * 3 + 2] = source[x * 3];
      }
      fl_draw_image(FRow.data(), this->x(), this->y() + y, width, 1, 3);
    }
  }

 private:
  bool FPaintFailed = false;
  std::vector<uchar> FRow;
};

class TImagePeer : public TWidgetPeer<TPictureWidget> {
 public:
  explicit TImagePeer(TImage& Image) : TWidgetPeer(Image) {
    FWidget.Image = &Image;
    Update();
  }

  void Invalidate() override {
    FWidget.OutOfDate = true;
    TWidgetPeer::Invalidate();
  }

 protected:
  void Letter(const TFont&) override {}
};

}  // namespace

// The error display's window: the message and an OK button that closes it.
class TFltkWidgetSet::TErrorWindow : public Fl_Window {
 public:
  TErrorWindow() : Fl_Window(380, 110), FText(12, 12, 356, 56), FOk(290, 76, 78, 25, "OK"), FTitle(ApplicationTitle()) {
    end();
    label(FTitle.c_str());
    FText.align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP);
    FOk.callback([](Fl_Widget*, void* Window) { static_cast<TErrorWindow*>(Window)->hide(); }, this);
  }

  void SetMessage(const std::string& Message) {
    FMessage = Message;
    FText.label(FMessage.c_str());
    redraw();
  }

 private:
  static std::string ApplicationTitle() { return std::filesystem::path(Application().GetExeName()).stem().string(); }

  Fl_Box FText;
  Fl_Button FOk;
  std::string FTitle;
  std::string FMessage;
};

TFltkWidgetSet::TFltkWidgetSet() { Fl::visual(FL_RGB); }

TFltkWidgetSet::~TFltkWidgetSet() = default;

bool TFltkWidgetSet::OpenDisplay() {
  // Opened once and handed to FLTK: a probe that closed its connection
  // again could leave a fresh X server resetting just as FLTK connects.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  fl_open_display(display);
  return true;
}

std::unique_ptr<TControlPeer> TFltkWidgetSet::CreateFormPeer(TForm& Form) { return std::make_unique<TFormPeer>(Form); }

std::unique_ptr<TControlPeer> TFltkWidgetSet::CreateButtonPeer(TButton& Button) {
  return std::make_unique<TButtonPeer>(Button);
}

std::unique_ptr<TControlPeer> TFltkWidgetSet::CreateEditPeer(TEdit& Edit) { return std::make_unique<TEditPeer>(Edit); }

std::unique_ptr<TControlPeer> TFltkWidgetSet::CreateImagePeer(TImage& Image) {
  return std::make_unique<TImagePeer>(Image);
}

void TFltkWidgetSet::Run(TApplication& Application) {
  const TScopeExit stop([&] {
    Fl::remove_timeout(show_error_window, static_cast<Fl_Window*>(FErrorWindow.get()));
    FErrorWindow.reset();
  });
  // FLTK waits for input or until the next host timer is due, whichever
  // comes first; each turn looks at the timers again, since the handlers of
  // input and of timers may have enabled, stopped or changed them, and so
  // may repaints (an animated graphic arms its timer when drawn), which is
  // why they are done first.
  while (!Application.GetTerminated() && Fl::first_window() != nullptr) {
    Fl::flush();
    const std::optional<uint32_t> next = Application.NextTimerDue();
    if (next == 0u)
      Application.Dispatch([&Application] { Application.ProcessMessages(); });
    else
      Fl::wait(next ? *next / 1000.0 : 1e20);
  }
}

void TFltkWidgetSet::ShowError(const std::string& Message) {
  if (!FErrorWindow) FErrorWindow = std::make_unique<TErrorWindow>();
  FErrorWindow->SetMessage(Message);
  // Shown from the loop, since the error may come from inside a redraw.
  Fl::add_timeout(0.0, show_error_window, static_cast<Fl_Window*>(FErrorWindow.get()));
}

TRGBPicture TFltkWidgetSet::CaptureClientArea(TForm& Form) {
  auto* peer = static_cast<TFormPeer*>(Form.GetPeer());
  if (peer == nullptr || !Form.Showing()) throw EInvalidOperation("The form " + Form.GetName() + " is not showing");
  Fl::flush();
  Fl_Window& window = peer->Window();
  TRGBPicture picture;
  picture.Width = window.w();
  picture.Height = window.h();
  {
    Fl_Image_Surface surface(picture.Width, picture.Height);
    surface.set_current();
    const TScopeExit back([] { Fl_Display_Device::display_device()->set_current(); });
    surface.draw(&window);
    const std::unique_ptr<Fl_RGB_Image> image(surface.image());
    const int depth = image->d();
    const int line = image->ld() != 0 ? image->ld() : image->w() * depth;
    const auto* data = reinterpret_cast<const uint8_t*>(image->data()[0]);
    picture.Pixels.resize(size_t(picture.Width) * size_t(picture.Height) * 3);
    for (int y = 0; y < picture.Height; ++y)
      for (int x = 0; x < picture.Width; ++x)
        std::copy_n(data + size_t(y) * size_t(line) + size_t(x) * size_t(depth), 3,
                    picture.Pixels.begin() + (ptrdiff_t(y) * picture.Width + x) * 3);
  }
  return picture;
}

int TFltkWidgetSet::FontFace(const TFont& Font) {
  const std::string& family = Font.GetName();
  auto& chosen = faces_chosen();
  if (auto found = chosen.find(family); found != chosen.end()) return found->second.Face;
  bool available = has_family(family);
  if (!available) {
    const auto wine = wine_faces().find(family);
    if (wine != wine_faces().end() && std::filesystem::exists(wine->second))
      available =
          FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(wine->second.c_str())) &&
          has_family(family);
  }
  if (!available) return chosen[family].Face = FL_HELVETICA;
  static Fl_Font next_face = FL_FREE_FONT;
  TFace& face = chosen[family];
  face = {" " + family, next_face++};
  Fl::set_font(face.Face, face.FltkName.c_str());
  return face.Face;
}

std::string TFltkWidgetSet::FaceName(int Face) {
  for (const auto& [family, face] : faces_chosen())
    if (face.Face == Face && !face.FltkName.empty()) return family;
  return Fl::get_font_name(Fl_Font(Face));
}

int TFltkWidgetSet::FontSize(const TFont& Font) {
  // A negative height is the characters' (the em), a positive one the
  // whole cell's, of which the em is about five sixths.
  const int32_t height = Font.GetHeight();
  return std::max(1, height < 0 ? -height : height * 5 / 6);
}

}  // namespace host
