#include "platform/clipboard.h"

#include <mutex>

#include "platform/graphic.h"
#include "platform/picture.h"

namespace host {

uint16_t RegisterClipboardFormat(const std::string& Name) {
  static std::mutex lock;
  static std::map<std::string, uint16_t> formats;
  if (Name.empty()) return 0;
  const std::lock_guard guard(lock);
  if (auto it = formats.find(Name); it != formats.end()) return it->second;
  const size_t number = 0xC000 + formats.size();
  if (number > 0xFFFF) return 0;
  formats.emplace(Name, uint16_t(number));
  return uint16_t(number);
}

void TClipboard::Close() {
  if (FOpenCount > 0) --FOpenCount;
}

const std::vector<uint8_t>& TClipboard::GetAsData(uint16_t Format) const {
  static const std::vector<uint8_t> none;
  auto it = FData.find(Format);
  return it == FData.end() ? none : it->second;
}

std::vector<uint16_t> TClipboard::Formats() const {
  std::vector<uint16_t> formats;
  for (const auto& [format, data] : FData) formats.push_back(format);
  return formats;
}

void TClipboard::Assign(TPersistent* Source) {
  TGraphic* graphic = nullptr;
  if (auto* picture = dynamic_cast<TPicture*>(Source)) {
    graphic = picture->GetGraphic();
  } else if (Source != nullptr) {
    graphic = dynamic_cast<TGraphic*>(Source);
    if (graphic == nullptr) {
      TPersistent::Assign(Source);
      return;
    }
  }
  uint16_t format = 0;
  // The stream is filled before the old content is cleared, so an unsupported format or a failing
  // save leaves the clipboard as it was. A missing or empty graphic keeps format at 0 and just
  // clears it.
  TMemoryStream stream;
  if (graphic != nullptr && !graphic->GetEmpty()) {
    format = TPicture::ClipboardFormatOf(*graphic);
    if (format == 0) throw EInvalidGraphic("Unsupported clipboard format");
    graphic->SaveToStream(stream);
  }
  Open();
  Clear();
  if (format != 0) SetAsData(format, stream.Bytes());
  Close();
}

void TClipboard::AssignTo(TPersistent* Dest) {
  if (auto* picture = dynamic_cast<TPicture*>(Dest)) {
    picture->Assign(this);
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(Dest)) {
    TPicture picture;
    picture.Assign(this);
    graphic->Assign(picture.GetGraphic());
    return;
  }
  TPersistent::AssignTo(Dest);
}

TClipboard& Clipboard() {
  static TClipboard instance;
  return instance;
}

}  // namespace host
