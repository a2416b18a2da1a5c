// Locating the third-party GIF corpus that some tests read in place.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gif_test {

// The corpus folder: the GIFSMITH_CORPUS_DIR environment variable, else the
// folder the build was configured with.
std::string CorpusDir();
// True when the corpus folder exists. Tests that need it skip otherwise
// (the corpus is absent for a user who builds the project alone).
bool HaveCorpus();
// The path of a file in the corpus, or none when the file is not there:
// callers skip.
std::optional<std::string> CorpusFile(std::string_view RelativePath);
// Every ".gif" file below the corpus folder, or below one of its
// subfolders, as paths relative to the corpus folder with '/' separators,
// sorted; empty when the corpus is absent.
std::vector<std::string> CorpusGifFiles(std::string_view Subfolder = "");
// The sections of an INI text such as the .conf files of the corpus: each
// section's "key = value" lines ("key =" for an empty value); blank lines
// and '#' comments are skipped.
using TConf = std::map<std::string, std::map<std::string, std::string>>;
TConf ParseConf(const std::vector<uint8_t>& Bytes);

// The whole content of a file; none when it cannot be read.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& Path);

}  // namespace gif_test
