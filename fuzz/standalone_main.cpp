// Runs a fuzz target over every file given, or every file inside the folders
// given, so the corpus and the kept crashers are replayed without libFuzzer.
// Each input is named on standard error before it runs, so that a crash, a
// sanitizer report or a hang follows the name of the file that caused it.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace {
int run_file(const std::filesystem::path& Path) {
  std::fprintf(stderr, "%s\n", Path.c_str());
  std::ifstream in(Path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
        if (entry.is_regular_file()) count += run_file(entry.path());
    } else if (std::filesystem::exists(arg)) {
      count += run_file(arg);
    }
  }
  std::printf("ran %d inputs\n", count);
  return 0;
}
