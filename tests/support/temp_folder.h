// A folder for a test's files, removed with its content when the test ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gif_test {

class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // The path of Name inside the folder.
  std::string File(std::string_view Name) const { return (FPath / Name).string(); }
  // Writes Bytes as Name and returns its path.
  std::string Write(std::string_view Name, const std::vector<uint8_t>& Bytes) const;
  // The names of the entries in the folder, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path FPath;
};

}  // namespace gif_test
