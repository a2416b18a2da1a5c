/*
 * Finds the corpus folder, lists and reads its files, and parses its INI texts. An absent folder
 * or file gives an empty result instead of an exception, so callers can skip.
 */
#include "support/corpus.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace gif_test {

std::string CorpusDir() {
  // A variable that is set but empty counts as unset.
  if (const char* dir = std::getenv("GIFSMITH_CORPUS_DIR"); dir != nullptr && *dir != '\0') return dir;
  return GIFSMITH_CORPUS_DIR;
}

bool HaveCorpus() {
  std::error_code error;
  return std::filesystem::is_directory(CorpusDir(), error);
}

std::optional<std::string> CorpusFile(std::string_view RelativePath) {
  const std::filesystem::path path = std::filesystem::path(CorpusDir()) / RelativePath;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return path.string();
}

std::vector<std::string> CorpusGifFiles(std::string_view Subfolder) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  const fs::path root = CorpusDir();
  std::error_code error;
  if (!fs::is_directory(root / Subfolder, error)) return files;
  // The error code overloads keep the walk from throwing; an error while advancing ends it with
  // the files found so far.
  for (fs::recursive_directory_iterator it(root / Subfolder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && it->path().extension() == ".gif")
      files.push_back(it->path().lexically_relative(root).generic_string());
  }
  // Directory order is unspecified, so sorting makes sweeps repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

TConf ParseConf(const std::vector<uint8_t>& Bytes) {
  TConf conf;
  std::istringstream in(std::string(Bytes.begin(), Bytes.end()));
  std::string line;
  std::string section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // For "[abc]" the bracket is at 4, so 3 characters are taken from position 1.
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    // The first " = " splits the line, so a value may itself contain one. A repeated key keeps its
    // last value, and keys before any header go under the empty section name.
    const size_t equals = line.find(" = ");
    if (equals != std::string::npos) {
      conf[section][line.substr(0, equals)] = line.substr(equals + 3);
    } else if (line.size() > 2 && line.substr(line.size() - 2) == " =") {
      conf[section][line.substr(0, line.size() - 2)] = "";
    }
  }
  return conf;
}

}  // namespace gif_test
