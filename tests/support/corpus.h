// Locating the third-party GIF corpus that some tests read in place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gif_test {

// The corpus folder: the GIFSMITH_CORPUS_DIR environment variable, else the
// folder the build was configured with.
std::string CorpusDir();
// The path of a file in the corpus, or none when the file is not there (the
// corpus is absent for a user who builds the project alone): callers skip.
std::optional<std::string> CorpusFile(std::string_view RelativePath);

}  // namespace gif_test
