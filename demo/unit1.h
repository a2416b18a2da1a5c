// The demonstration program's window: two picture boxes, an edit box and a
// row of buttons that load LOGO.GIF in three ways, animate it, start and
// stop an animated copy, show single frames and save one as a bitmap file.
// Written once against the host controls, it runs headless (the tests) and
// in a window alike.
#pragma once

#include <string>

#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/form.h"
#include "platform/controls/image.h"

namespace gif {
class TGIFImage;
}

// Owns nothing beyond what the form owns: the controls below are the form's.
// The document G the handlers share belongs to the unit; FormCreate makes it
// and FormDestroy frees it.
class TForm1 : public host::TForm {
 public:
  HOST_CLASS_NAME(TForm1)
  TForm1();

  host::TImage* Image1;
  host::TImage* Image2;
  host::TButton* Button1;
  host::TButton* Button2;
  host::TButton* btn1;
  host::TButton* Button3;
  host::TButton* Button5;
  host::TEdit* Edit2;
  host::TButton* Button6;
  host::TButton* Button4;
  host::TButton* Button7;
  host::TButton* Button8;

  void FormCreate(host::TObject* Sender);
  void FormDestroy(host::TObject* Sender);
  // LoadFiles, LoadFileStream and LoadmemoryStream: Image1 animates a copy
  // of the data file loaded by file name, through a file stream and through
  // a memory stream.
  void Button1Click(host::TObject* Sender);
  void Button2Click(host::TObject* Sender);
  void btn1Click(host::TObject* Sender);
  void Button3Click(host::TObject* Sender);
  // Start and Stop: Image2 animates a copy of G, then shows it still.
  void Button4Click(host::TObject* Sender);
  void Button5Click(host::TObject* Sender);
  // LoadFrame: Image2 shows frame Edit2 of G as a bitmap.
  void Button6Click(host::TObject* Sender);
  // loadGif: Image2 shows the first frame of G as a bitmap.
  void Button7Click(host::TObject* Sender);
  // Saves frame Edit2 of G as "test" + Edit2 + ".bmp" in the current
  // directory.
  void Button8Click(host::TObject* Sender);

 private:
  // What LoadFiles, LoadFileStream and LoadmemoryStream do once loaded.
  void ShowAnimated(gif::TGIFImage& Loaded);
};

// The program's one TForm1, made by the program entry.
extern TForm1* Form1;

// The path of the data file Name in the program's directory. The handlers
// spell it "LOGO.GIF" and "logo.gif"; where file names tell case apart and
// no file has Name exactly, the file whose name matches it without regard
// to case is taken (the path as spelled when none does, so an error names
// it).
std::string DataFile(const std::string& Name);
