// The picture container's class registry, copies, files and the clipboard.
#include "platform/picture.h"

#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/colors.h"
#include "platform/icon.h"
#include "support/temp_folder.h"

namespace host {
namespace {

// A graphic class of the tests' own: a text of bytes.
class TNote : public TGraphic {
 public:
  HOST_CLASS_NAME(TNote)
  std::string Text;
  // Copies the text from another note and counts it, so a test can see how often a copy was made.
  // Sources of other types go to the base class, and the count itself is not copied.
  void Assign(TPersistent* Source) override {
    if (auto* note = dynamic_cast<TNote*>(Source)) {
      Text = note->Text;
      ++Assigned;
      return;
    }
    TGraphic::Assign(Source);
  }
  void Draw(TCanvas&, const TRect&) override {}
  bool GetEmpty() const override { return Text.empty(); }
  int32_t GetWidth() const override { return int32_t(Text.size()); }
  int32_t GetHeight() const override { return 1; }
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  void LoadFromStream(TStream& Stream) override {
    // The stream holds no length, so the text is whatever lies between the position and the end.
    // The string is sized first because ReadBuffer fills existing memory.
    Text.assign(size_t(Stream.GetSize() - Stream.GetPosition()), '\0');
    Stream.ReadBuffer(Text.data(), int32_t(Text.size()));
  }
  void SaveToStream(TStream& Stream) override { Stream.WriteBuffer(Text.data(), int32_t(Text.size())); }
  int Assigned = 0;
};

// The registry hands back the address of the descriptor and the tests compare it, so there must be
// a single object; the static local provides it and is built on first use.
const TGraphicClass& note_class() {
  static const TGraphicClass descriptor("TNote", [] { return std::make_unique<TNote>(); });
  return descriptor;
}

// The registry and the clipboard outlive a test, so the fixture registers the class before each
// one and removes it, with the clipboard's contents, afterwards. Tests that unregister the class
// themselves rely on a second removal doing no harm.
class PictureRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    format = RegisterClipboardFormat("Test Note");
    // Given with a dot and in mixed case on purpose: the registry lists it as plain "note" and
    // lookups ignore case.
    TPicture::RegisterFileFormat(".NoTe", "Notes", note_class());
    TPicture::RegisterClipboardFormat(format, note_class());
  }
  void TearDown() override {
    TPicture::UnregisterGraphicClass(note_class());
    Clipboard().Clear();
  }
  uint16_t format = 0;
};

TEST_F(PictureRegistry, RegistrationByExtensionAndClipboardFormat) {
  EXPECT_EQ(TPicture::FindFileFormat("note"), &note_class());
  EXPECT_EQ(TPicture::FindFileFormat("NOTE"), &note_class());
  EXPECT_EQ(TPicture::FindFileFormat("BMP"), &BitmapGraphicClass());
  EXPECT_EQ(TPicture::FindFileFormat("ico"), &IconGraphicClass());
  EXPECT_EQ(TPicture::FindClipboardFormat(format), &note_class());
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(CF_BITMAP));
  bool listed = false;
  for (const TFileFormat& f : TPicture::FileFormats())
    listed = listed || (f.Extension == "note" && f.Description == "Notes" && f.GraphicClass == &note_class());
  EXPECT_TRUE(listed);

  // One call removes both the extension and the clipboard format of the class; the entries of
  // other classes stay.
  TPicture::UnregisterGraphicClass(note_class());
  EXPECT_EQ(TPicture::FindFileFormat("note"), nullptr);
  EXPECT_EQ(TPicture::FindClipboardFormat(format), nullptr);
  EXPECT_EQ(TPicture::FindFileFormat("bmp"), &BitmapGraphicClass());
}

TEST_F(PictureRegistry, AssigningAGraphicStoresItsOwnCopy) {
  TNote note;
  note.Text = "hello";
  TPicture picture;
  int changes = 0;
  // Set before the first graphic, so that storing the copy counts as change 1 and the later change
  // of the held graphic as change 2.
  picture.OnChange = [&](TObject*) { ++changes; };
  picture.SetGraphic(&note);
  auto* held = dynamic_cast<TNote*>(picture.GetGraphic());
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held, &note);
  EXPECT_EQ(held->Text, "hello");
  // The copy was made by a single Assign on a new note, not by keeping a pointer to the caller's;
  // that is why changing note afterwards has no effect on it.
  EXPECT_EQ(held->Assigned, 1);
  EXPECT_EQ(changes, 1);
  note.Text = "changed";
  EXPECT_EQ(held->Text, "hello");
  held->Changed(held);  // the graphic's changes reach the picture
  EXPECT_EQ(changes, 2);

  TPicture other;
  other.Assign(&picture);
  EXPECT_NE(other.GetGraphic(), picture.GetGraphic());
  EXPECT_EQ(dynamic_cast<TNote*>(other.GetGraphic())->Text, "hello");

  // Asking for the bitmap is not a plain read: a graphic of another class is replaced by a new
  // bitmap. Once a bitmap is held, further calls return that same one.
  TBitmap* bitmap = picture.GetBitmap();  // replaces the note by a bitmap
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(picture.GetGraphic(), bitmap);
  EXPECT_EQ(picture.GetBitmap(), bitmap);
  picture.SetGraphic(nullptr);
  EXPECT_EQ(picture.GetGraphic(), nullptr);

  TPicture::UnregisterGraphicClass(note_class());
  // The picture needs the registered descriptor to create its copy, so a class that has been
  // removed can no longer be stored.
  EXPECT_THROW(picture.SetGraphic(&note), EInvalidGraphic);
}

TEST_F(PictureRegistry, FilesLoadByExtension) {
  gif_test::TTempFolder folder;
  TNote note;
  note.Text = "from a file";
  const std::string path = folder.File("x.Note");
  note.SaveToFile(path);
  TPicture picture;
  // The extension picks the class, whatever its case, and the new graphic then reads the file
  // itself; a note file has nothing in it that would identify it.
  picture.LoadFromFile(path);
  ASSERT_NE(dynamic_cast<TNote*>(picture.GetGraphic()), nullptr);
  EXPECT_EQ(dynamic_cast<TNote*>(picture.GetGraphic())->Text, "from a file");

  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(2, 1);
  b.GetCanvas()->SetPixels(1, 0, clRed);
  b.SaveToFile(folder.File("y.BMP"));
  // The picture holds a note at this point, so loading has to replace the graphic by one of
  // another class.
  picture.LoadFromFile(folder.File("y.BMP"));
  ASSERT_NE(dynamic_cast<TBitmap*>(picture.GetGraphic()), nullptr);
  EXPECT_EQ(picture.GetWidth(), 2);
  picture.SaveToFile(folder.File("z.bmp"));
  TPicture again;
  again.LoadFromFile(folder.File("z.bmp"));
  EXPECT_EQ(again.GetBitmap()->GetCanvas()->GetPixels(1, 0), clRed);

  // Neither file exists, but the errors differ: the unknown extension is refused before the file
  // is opened, while the missing bitmap has a known class and fails on opening.
  EXPECT_THROW(picture.LoadFromFile(folder.File("w.unknown")), EInvalidGraphic);
  EXPECT_THROW(picture.LoadFromFile(folder.File("missing.bmp")), EStreamError);
  EXPECT_EQ(picture.GetWidth(), 2);  // unchanged after the failures
}

TEST_F(PictureRegistry, TheClipboardCarriesPictures) {
  // Registered formats are numbered from 0xC000 upwards, clear of the predefined ones such as
  // CF_BITMAP. The same name gives the same number again, and an empty name gives 0.
  EXPECT_GE(format, 0xC000);
  EXPECT_EQ(RegisterClipboardFormat("Test Note"), format);
  EXPECT_NE(RegisterClipboardFormat("Another"), format);
  EXPECT_EQ(RegisterClipboardFormat(""), 0);

  TNote note;
  note.Text = "clip";
  Clipboard().Assign(&note);
  EXPECT_TRUE(Clipboard().HasFormat(format));
  EXPECT_FALSE(Clipboard().HasFormat(CF_BITMAP));
  TPicture picture;
  // The picture looks for a clipboard format with a registered class and builds that graphic, so
  // the note comes back as a TNote.
  picture.Assign(&Clipboard());
  ASSERT_NE(dynamic_cast<TNote*>(picture.GetGraphic()), nullptr);
  EXPECT_EQ(dynamic_cast<TNote*>(picture.GetGraphic())->Text, "clip");

  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(3, 3);
  TPicture holder;
  holder.SetGraphic(&b);
  // Assigning a picture puts its graphic on the clipboard and drops what was there, so the note's
  // format disappears.
  Clipboard().Assign(&holder);
  EXPECT_FALSE(Clipboard().HasFormat(format));
  EXPECT_TRUE(Clipboard().HasFormat(CF_BITMAP));
  TBitmap from_clipboard;
  from_clipboard.Assign(&Clipboard());
  EXPECT_EQ(from_clipboard.GetWidth(), 3);
  EXPECT_EQ(from_clipboard.GetPixelFormat(), pf8bit);

  // Opening nests: after two calls the first Close leaves the clipboard open and the second one
  // closes it.
  Clipboard().Open();
  Clipboard().Open();
  Clipboard().Close();
  EXPECT_TRUE(Clipboard().IsOpen());
  Clipboard().Close();
  EXPECT_FALSE(Clipboard().IsOpen());
  Clipboard().Clear();
  // After Clear there is no format that a picture could be made from, so the assignment throws.
  EXPECT_THROW(picture.Assign(&Clipboard()), EConvertError);
}

}  // namespace
}  // namespace host
