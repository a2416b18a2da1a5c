// The in-process clipboard: data blocks by format number.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/classes.h"

namespace host {

inline constexpr uint16_t CF_BITMAP = 2;
inline constexpr uint16_t CF_DIB = 8;
inline constexpr uint16_t CF_PALETTE = 9;

// A format number for Name: 0xC000 or above, the same number for the same
// name; 0 for an empty name.
uint16_t RegisterClipboardFormat(const std::string& Name);

// The clipboard holds one block of bytes per format. Open and Close nest;
// the data can be read and written whether or not it is open.
class TClipboard : public TPersistent {
 public:
  HOST_CLASS_NAME(TClipboard)
  void Open() { ++FOpenCount; }
  void Close();
  bool IsOpen() const { return FOpenCount > 0; }
  void Clear() { FData.clear(); }
  bool HasFormat(uint16_t Format) const { return FData.count(Format) != 0; }
  void SetAsData(uint16_t Format, std::vector<uint8_t> Data) { FData[Format] = std::move(Data); }
  // The data of Format; empty when the clipboard has none.
  const std::vector<uint8_t>& GetAsData(uint16_t Format) const;
  // The formats present, in increasing order.
  std::vector<uint16_t> Formats() const;
  // A picture or graphic replaces the clipboard's content with the
  // graphic's stream under its class's clipboard format.
  void Assign(TPersistent* Source) override;
  // A picture destination takes the clipboard's picture.
  void AssignTo(TPersistent* Dest) override;

 private:
  int32_t FOpenCount = 0;
  std::map<uint16_t, std::vector<uint8_t>> FData;
};

// The process's clipboard.
TClipboard& Clipboard();

}  // namespace host
