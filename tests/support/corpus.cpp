#include "support/corpus.h"

#include <cstdlib>
#include <filesystem>

namespace gif_test {

std::string CorpusDir() {
  if (const char* dir = std::getenv("GIFSMITH_CORPUS_DIR"); dir != nullptr && *dir != '\0') return dir;
  return GIFSMITH_CORPUS_DIR;
}

std::optional<std::string> CorpusFile(std::string_view RelativePath) {
  const std::filesystem::path path = std::filesystem::path(CorpusDir()) / RelativePath;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return path.string();
}

}  // namespace gif_test
