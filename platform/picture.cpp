/*
 * Maps file extensions and clipboard formats to graphic class descriptors in one process-wide
 * registry, and lets a picture own a single graphic made through them. Loading and copying take
 * the same path: find the descriptor, create an empty graphic, fill it, then hand it to Install
 * and report the change. Because filling comes before Install, an exception from a failed load or
 * copy leaves the picture's previous graphic in place. Registration order matters, since searches
 * by graphic class and the clipboard import take the first match.
 */
#include "platform/picture.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/bitmap.h"
#include "platform/clipboard.h"
#include "platform/icon.h"

namespace host {

namespace {

struct TClipboardEntry {
  uint16_t Format;
  // Not owned: the descriptor must outlive its registration, hence the static storage.
  const TGraphicClass* GraphicClass;
};

// The registered formats, under the lock every reader and writer takes.
struct TRegistry {
  TRegistry() {
    Files.push_back({"bmp", "Bitmaps", &BitmapGraphicClass()});
    Files.push_back({"ico", "Icons", &IconGraphicClass()});
    Clipboard.push_back({CF_BITMAP, &BitmapGraphicClass()});
  }
  std::mutex Lock;
  std::vector<TFileFormat> Files;
  std::vector<TClipboardEntry> Clipboard;
};

// Built on first use, so registrations made during static initialization of other units already
// find the built-in formats in place.
TRegistry& registry() {
  static TRegistry instance;
  return instance;
}

// Strips one leading dot at most: ".BMP" and "bmp" both give "bmp".
std::string normalized(const std::string& Extension) {
  std::string e = !Extension.empty() && Extension[0] == '.' ? Extension.substr(1) : Extension;
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char may hold for non-ASCII bytes.
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char C) { return char(std::tolower(C)); });
  return e;
}

// The extension of a file name: after the last dot of its last component.
std::string extension_of(const std::string& FileName) {
  const size_t slash = FileName.find_last_of('/');
  const size_t dot = FileName.find_last_of('.');
  // A dot before the last slash belongs to a directory: "/pics.d/readme" has no extension, while
  // "/pics.d/a.tar.GZ" gives "gz".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return normalized(FileName.substr(dot + 1));
}

}  // namespace

const TGraphicClass& BitmapGraphicClass() {
  static const TGraphicClass descriptor("TBitmap", [] { return std::make_unique<TBitmap>(); });
  return descriptor;
}

const TGraphicClass& IconGraphicClass() {
  static const TGraphicClass descriptor("TIcon", [] { return std::make_unique<TIcon>(); });
  return descriptor;
}

// Keeps at most one entry per extension. Replacing an entry also moves it to the end of the list,
// and so to the end of the search order in FindGraphicClass.
void TPicture::RegisterFileFormat(const std::string& Extension, const std::string& Description,
                                  const TGraphicClass& GraphicClass) {
  const std::lock_guard guard(registry().Lock);
  auto& files = registry().Files;
  const std::string ext = normalized(Extension);
  std::erase_if(files, [&](const TFileFormat& F) { return F.Extension == ext; });
  files.push_back({ext, Description, &GraphicClass});
}

void TPicture::RegisterClipboardFormat(uint16_t Format, const TGraphicClass& GraphicClass) {
  const std::lock_guard guard(registry().Lock);
  auto& formats = registry().Clipboard;
  std::erase_if(formats, [&](const TClipboardEntry& E) { return E.Format == Format; });
  formats.push_back({Format, &GraphicClass});
}

// Matches by descriptor address, not by class name. Graphics already held by pictures are
// unaffected, but copying one of a class left without registrations makes SetGraphic throw, except
// for the host's own classes.
void TPicture::UnregisterGraphicClass(const TGraphicClass& GraphicClass) {
  const std::lock_guard guard(registry().Lock);
  std::erase_if(registry().Files, [&](const TFileFormat& F) { return F.GraphicClass == &GraphicClass; });
  std::erase_if(registry().Clipboard, [&](const TClipboardEntry& E) { return E.GraphicClass == &GraphicClass; });
}

const TGraphicClass* TPicture::FindFileFormat(const std::string& Extension) {
  const std::lock_guard guard(registry().Lock);
  const std::string ext = normalized(Extension);
  for (const auto& f : registry().Files)
    if (f.Extension == ext) return f.GraphicClass;
  return nullptr;
}

const TGraphicClass* TPicture::FindClipboardFormat(uint16_t Format) {
  const std::lock_guard guard(registry().Lock);
  for (const auto& e : registry().Clipboard)
    if (e.Format == Format) return e.GraphicClass;
  return nullptr;
}

// Compares reported class names, so a derived class with a name of its own needs its own
// registration. Descriptors are tried in the order files, clipboard, built-in.
const TGraphicClass* TPicture::FindGraphicClass(const TGraphic& Graphic) {
  const std::lock_guard guard(registry().Lock);
  for (const auto& f : registry().Files)
    if (f.GraphicClass->IsClassOf(Graphic)) return f.GraphicClass;
  for (const auto& e : registry().Clipboard)
    if (e.GraphicClass->IsClassOf(Graphic)) return e.GraphicClass;
  // The host's own classes can always be copied.
  for (const TGraphicClass* own : {&BitmapGraphicClass(), &IconGraphicClass()})
    if (own->IsClassOf(Graphic)) return own;
  return nullptr;
}

uint16_t TPicture::ClipboardFormatOf(const TGraphic& Graphic) {
  const std::lock_guard guard(registry().Lock);
  for (const auto& e : registry().Clipboard)
    if (e.GraphicClass->IsClassOf(Graphic)) return e.Format;
  return 0;
}

// Returns a copy, so the caller can walk the list without holding the lock.
std::vector<TFileFormat> TPicture::FileFormats() {
  const std::lock_guard guard(registry().Lock);
  return registry().Files;
}

TPicture::~TPicture() = default;

// Destroys the previous graphic, so pointers obtained earlier from GetGraphic, GetBitmap or
// GetIcon become invalid. The handler captures this picture and replaces any OnChange the graphic
// had. Callers call Changed afterwards, so that listeners already see the new graphic.
void TPicture::Install(std::unique_ptr<TGraphic> Graphic) {
  FGraphic = std::move(Graphic);
  if (FGraphic) FGraphic->OnChange = [this](TObject* Sender) { Changed(Sender); };
}

// Listeners receive the picture as sender, whichever graphic raised the change.
void TPicture::Changed(TObject*) {
  if (OnChange) OnChange(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
  // Also covers emptying a picture that is already empty; neither case raises a change.
  if (Value == FGraphic.get()) return;
  if (Value == nullptr) {
    Install(nullptr);
    Changed(this);
    return;
  }
  const TGraphicClass* graphic_class = FindGraphicClass(*Value);
  if (graphic_class == nullptr) throw EInvalidGraphic(std::string("Unknown graphic class ") + Value->ClassName());
  std::unique_ptr<TGraphic> copy = graphic_class->Create();
  // The copy has no handler from this picture yet, so filling it raises no notice here; the single
  // one follows Install.
  copy->Assign(Value);
  Install(std::move(copy));
  Changed(this);
}

// Asking for a bitmap discards a graphic of another kind, such as an icon, without converting it.
// A class derived from TBitmap passes the cast and is kept.
TBitmap* TPicture::GetBitmap() {
  if (dynamic_cast<TBitmap*>(FGraphic.get()) == nullptr) {
    Install(std::make_unique<TBitmap>());
    Changed(this);
  }
  return static_cast<TBitmap*>(FGraphic.get());
}

TIcon* TPicture::GetIcon() {
  if (dynamic_cast<TIcon*>(FGraphic.get()) == nullptr) {
    Install(std::make_unique<TIcon>());
    Changed(this);
  }
  return static_cast<TIcon*>(FGraphic.get());
}

int32_t TPicture::GetWidth() const { return FGraphic ? FGraphic->GetWidth() : 0; }
int32_t TPicture::GetHeight() const { return FGraphic ? FGraphic->GetHeight() : 0; }

void TPicture::LoadFromFile(const std::string& FileName) {
  const std::string ext = extension_of(FileName);
  // The extension alone picks the class; an unknown one is rejected before any graphic is created.
  const TGraphicClass* graphic_class = FindFileFormat(ext);
  if (graphic_class == nullptr) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
  std::unique_ptr<TGraphic> graphic = graphic_class->Create();
  graphic->LoadFromFile(FileName);
  Install(std::move(graphic));
  Changed(this);
}

void TPicture::SaveToFile(const std::string& FileName) {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::Assign(TPersistent* Source) {
  if (Source == nullptr) {
    SetGraphic(nullptr);
  } else if (auto* picture = dynamic_cast<TPicture*>(Source)) {
    if (picture != this) SetGraphic(picture->GetGraphic());
  } else if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(graphic);
  } else if (auto* clipboard = dynamic_cast<TClipboard*>(Source)) {
    for (const auto& e : registry().Clipboard) {
      // The first registered format that the clipboard holds decides. If its data fails to load,
      // the exception leaves the loop and later formats are not tried.
      if (!clipboard->HasFormat(e.Format)) continue;
      std::unique_ptr<TGraphic> graphic = e.GraphicClass->Create();
      TMemoryStream data(clipboard->GetAsData(e.Format));
      graphic->LoadFromStream(data);
      Install(std::move(graphic));
      Changed(this);
      return;
    }
    AssignError(Source);
  } else {
    TPersistent::Assign(Source);
  }
}

void TPicture::AssignTo(TPersistent* Dest) {
  if (auto* graphic = dynamic_cast<TGraphic*>(Dest)) {
    // An empty picture passes nullptr here, which for an icon destination means becoming empty.
    graphic->Assign(FGraphic.get());
    return;
  }
  TPersistent::AssignTo(Dest);
}

}  // namespace host
