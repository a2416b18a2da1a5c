// The picture container: holds one graphic of any registered class, loads
// files by extension and takes pictures from the clipboard.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes.h"
#include "platform/graphic.h"

namespace host {

class TBitmap;
class TIcon;

// A graphic class reference: the name instances report (ClassName) and a
// factory of new empty instances. "The same class" is identity of
// descriptors; define one per class with static storage.
class TGraphicClass {
 public:
  TGraphicClass(std::string Name, std::function<std::unique_ptr<TGraphic>()> Factory)
      : FName(std::move(Name)), FFactory(std::move(Factory)) {}
  TGraphicClass(const TGraphicClass&) = delete;
  TGraphicClass& operator=(const TGraphicClass&) = delete;

  const std::string& ClassName() const { return FName; }
  std::unique_ptr<TGraphic> Create() const { return FFactory(); }
  // True when Graphic is an instance of this class (by its class name).
  bool IsClassOf(const TGraphic& Graphic) const { return FName == Graphic.ClassName(); }

 private:
  std::string FName;
  std::function<std::unique_ptr<TGraphic>()> FFactory;
};

// The descriptors of the host's own graphic classes, registered for "bmp"
// and "ico" (and the bitmap clipboard format) from the start.
const TGraphicClass& BitmapGraphicClass();
const TGraphicClass& IconGraphicClass();

struct TFileFormat {
  std::string Extension;  // lower case, without the dot
  std::string Description;
  const TGraphicClass* GraphicClass;
};

// Owns its graphic. Assigning a graphic stores a copy: a new object of the
// same class filled by Assign. Changes of the graphic are reported through
// OnChange.
class TPicture : public TPersistent {
 public:
  HOST_CLASS_NAME(TPicture)
  TPicture() = default;
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // Registers GraphicClass for files with Extension (a leading dot and the
  // case do not matter); a later registration of the same extension wins.
  static void RegisterFileFormat(const std::string& Extension, const std::string& Description,
                                 const TGraphicClass& GraphicClass);
  static void RegisterClipboardFormat(uint16_t Format, const TGraphicClass& GraphicClass);
  // Removes every file and clipboard registration of GraphicClass.
  static void UnregisterGraphicClass(const TGraphicClass& GraphicClass);
  static const TGraphicClass* FindFileFormat(const std::string& Extension);
  static const TGraphicClass* FindClipboardFormat(uint16_t Format);
  static const TGraphicClass* FindGraphicClass(const TGraphic& Graphic);
  // The first clipboard format registered for Graphic's class; 0 if none.
  static uint16_t ClipboardFormatOf(const TGraphic& Graphic);
  static bool SupportsClipboardFormat(uint16_t Format) { return FindClipboardFormat(Format) != nullptr; }
  static std::vector<TFileFormat> FileFormats();

  // The graphic held (owned by the picture); nullptr when empty.
  TGraphic* GetGraphic() const { return FGraphic.get(); }
  // Stores a copy of Value (nullptr empties the picture). Throws
  // EInvalidGraphic for a graphic of an unregistered class.
  void SetGraphic(TGraphic* Value);
  // Makes the picture hold a bitmap (a new empty one unless it holds one).
  TBitmap* GetBitmap();
  TIcon* GetIcon();
  int32_t GetWidth() const;
  int32_t GetHeight() const;

  // Loads a graphic of the class registered for the file's extension.
  // Throws EInvalidGraphic for an unknown extension.
  void LoadFromFile(const std::string& FileName);
  // Saves the graphic; nothing for an empty picture.
  void SaveToFile(const std::string& FileName);

  // Takes a picture, a graphic (copied), the clipboard's picture
  // (EConvertError when it holds none of a registered format), or nullptr.
  void Assign(TPersistent* Source) override;
  // A graphic destination receives this picture's graphic.
  void AssignTo(TPersistent* Dest) override;

  TNotifyEvent OnChange;

 private:
  void Install(std::unique_ptr<TGraphic> Graphic);
  void Changed(TObject* Sender);
  std::unique_ptr<TGraphic> FGraphic;
};

}  // namespace host
