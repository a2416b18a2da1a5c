/*
 * Builds the form in code and implements its buttons around one shared document, G, which lives
 * from FormCreate to FormDestroy. The three load buttons read the data file into a local document
 * and show a copy of it in Image1; the other handlers mostly work on G and pass it, or the bitmap
 * of one of its frames, to Image2. Failures such as a missing picture or a number that does not
 * convert leave a handler as exceptions.
 */
#include "demo/unit1.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include "gif/format/document.h"
#include "platform/controls/application.h"

using namespace host;
using gif::TGIFImage;

TForm1* Form1 = nullptr;

namespace {

// The document most handlers share.
std::unique_ptr<TGIFImage> G;

// The four-iterator form of std::equal makes names of different lengths unequal. The unsigned char
// parameters keep bytes above 127 from reaching tolower as negative values.
bool same_ignoring_case(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The document a picture box holds; the host's invalid cast error when it
// holds none.
TGIFImage& document_of(TImage& Image) {
  // The cast gives null both for an empty box and for one that holds another graphic, such as a
  // bitmap, so both end in the same error.
  auto* document = dynamic_cast<TGIFImage*>(Image.GetPicture()->GetGraphic());
  if (document == nullptr) throw EInvalidCast("Invalid class typecast");
  return *document;
}

// The bitmap of G's frame Index; a frame without pixels has none, which is
// an error here rather than an empty picture.
TBitmap* frame_bitmap(int32_t Index) {
  // G must exist, so this may be called only between FormCreate and FormDestroy.
  TBitmap* bitmap = G->GetImages()->GetFrame(Index)->GetBitmap();
  if (bitmap == nullptr) throw EInvalidGraphicOperation("Frame " + std::to_string(Index) + " has no picture");
  return bitmap;
}

}  // namespace

std::string DataFile(const std::string& Name) {
  const std::string exe = Application().GetExeName();
  // Keeps the trailing slash: "/opt/demo/app" gives "/opt/demo/". Without a slash rfind returns
  // npos, npos + 1 wraps to 0, and the directory is empty.
  const std::string directory = exe.substr(0, exe.rfind('/') + 1);
  const std::string exact = directory + Name;
  std::error_code error;
  if (std::filesystem::exists(exact, error)) return exact;
  // An empty directory is searched as "." but left out of the returned path. If the directory
  // cannot be opened, the error code leaves the loop with nothing to visit and the exact path is
  // returned.
  for (const auto& entry : std::filesystem::directory_iterator(directory.empty() ? "." : directory, error))
    if (same_ignoring_case(entry.path().filename().string(), Name)) return directory + entry.path().filename().string();
  return exact;
}

TForm1::TForm1() : TForm("Form1") {
  SetCaption("Form1");
  SetBounds(740, 266, 643, 321);
  GetFont()->SetName("Tahoma");
  GetFont()->SetHeight(-11);
  SetColor(clBtnFace);
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };

  const auto image = [this](const char* Name, int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    TImage* box = CreateControl<TImage>(Name);
    box->SetBounds(Left, Top, Width, Height);
    box->SetTransparent(true);
    return box;
  };
  // Takes the handler as a pointer to member, so that each button's OnClick is bound to this form
  // in one place.
  const auto button = [this](const char* Name, int32_t Left, int32_t Top, int32_t Width, const char* Caption,
                             void (TForm1::*Handler)(TObject*)) {
    TButton* control = CreateControl<TButton>(Name);
    control->SetBounds(Left, Top, Width, 25);
    control->SetCaption(Caption);
    control->OnClick = [this, Handler](TObject* Sender) { (this->*Handler)(Sender); };
    return control;
  };
  Image1 = image("Image1", 8, 8, 145, 88);
  Image2 = image("Image2", 8, 144, 145, 73);
  Button1 = button("Button1", 470, 64, 99, "LoadFiles", &TForm1::Button1Click);
  Button2 = button("Button2", 320, 64, 113, "LoadFileStream", &TForm1::Button2Click);
  btn1 = button("btn1", 176, 64, 113, "LoadmemoryStream", &TForm1::btn1Click);
  Button3 = button("Button3", 470, 8, 99, "Button3", &TForm1::Button3Click);
  Button5 = button("Button5", 280, 192, 75, "Stop", &TForm1::Button5Click);
  Edit2 = CreateControl<TEdit>("Edit2");
  Edit2->SetBounds(8, 258, 97, 21);
  // Gives LoadFrame and Button8 a valid number, the first frame, before the user types anything.
  Edit2->SetText("0");
  Button6 = button("Button6", 176, 256, 75, "LoadFrame", &TForm1::Button6Click);
  Button4 = button("Button4", 176, 192, 75, "Start", &TForm1::Button4Click);
  Button7 = button("Button7", 176, 144, 75, "loadGif", &TForm1::Button7Click);
  Button8 = button("Button8", 176, 11, 75, "Button8", &TForm1::Button8Click);
}

// The caption becomes the number of frames, and Image1 starts with the bitmap of the third one,
// index 2. Image1 therefore holds a bitmap, not a document, until one of the load buttons is
// pressed.
void TForm1::FormCreate(TObject*) {
  G = std::make_unique<TGIFImage>();
  G->LoadFromFile(DataFile("LOGO.GIF"));
  G->SetAnimationSpeed(300);
  G->SetTransparent(true);
  SetCaption(std::to_string(G->GetImages()->GetCount()));
  Image1->GetPicture()->Assign(frame_bitmap(2));
}

void TForm1::FormDestroy(TObject*) { G.reset(); }

void TForm1::ShowAnimated(TGIFImage& Loaded) {
  Image1->GetPicture()->Assign(&Loaded);
  // Fetched after Assign because the settings must go to the box's own copy; Loaded is a local of
  // the calling handler and is gone when that returns.
  TGIFImage& copy = document_of(*Image1);
  copy.SetAnimationSpeed(500);
  copy.SetAnimate(true);
  Image1->SetTransparent(true);
}

void TForm1::Button1Click(TObject*) {
  TGIFImage loaded;
  loaded.LoadFromFile(DataFile("LOGO.GIF"));
  ShowAnimated(loaded);
}

void TForm1::Button2Click(TObject*) {
  // Spelled in lower case, so where file names tell case apart this relies on DataFile's search to
  // find LOGO.GIF.
  TFileStream stream(DataFile("logo.gif"), fmOpenRead);
  TGIFImage loaded;
  loaded.LoadFromStream(stream);
  ShowAnimated(loaded);
}

void TForm1::btn1Click(TObject*) {
  TMemoryStream stream;
  stream.LoadFromFile(DataFile("LOGO.GIF"));
  TGIFImage loaded;
  loaded.LoadFromStream(stream);
  ShowAnimated(loaded);
}

void TForm1::Button3Click(TObject*) {
  // Throws EInvalidCast while Image1 still holds the bitmap from FormCreate, and then G is left
  // untouched as well.
  TGIFImage& shown = document_of(*Image1);
  shown.SetAnimationSpeed(100);
  shown.SetTransparent(true);
  shown.SetAnimate(true);
  Image1->SetTransparent(true);
  // Off and on again: G's renderer, if any, is discarded.
  G->SetAnimate(false);
  G->SetAnimate(true);
}

void TForm1::Button4Click(TObject*) {
  // Set before Assign, so that the document is already animating when Image2 takes its copy.
  G->SetAnimate(true);
  Image2->GetPicture()->Assign(G.get());
}

void TForm1::Button5Click(TObject*) {
  G->SetAnimate(false);
  // The graphic Image2 holds takes G's contents its own way: a document
  // becomes a still copy, a bitmap takes G's still bitmap. With nothing in
  // Image2 yet, the picture itself takes a copy of G.
  if (TGraphic* shown = Image2->GetPicture()->GetGraphic())
    shown->Assign(G.get());
  else
    Image2->GetPicture()->Assign(G.get());
}

void TForm1::Button6Click(TObject*) {
  // The number is converted and the frame looked up before Image2 is touched, so text that is no
  // number or a frame without a picture leaves the box as it was.
  TBitmap* frame = frame_bitmap(StrToInt(Edit2->GetText()));
  Image2->GetPicture()->GetBitmap()->Assign(frame);
}

void TForm1::Button7Click(TObject*) {
  Image2->GetPicture()->GetBitmap()->Assign(frame_bitmap(0));
  G->SetTransparent(true);
}

void TForm1::Button8Click(TObject*) {
  // The file name uses the text as typed: "3" saves frame 3 as test3.bmp. The conversion comes
  // first, so text that is no number writes no file.
  frame_bitmap(StrToInt(Edit2->GetText()))->SaveToFile("test" + Edit2->GetText() + ".bmp");
}
