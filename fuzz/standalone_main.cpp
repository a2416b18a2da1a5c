// Runs a fuzz target over every file given, or every file inside the folders
// given, so the corpus and the kept crashers are replayed without libFuzzer.
// Each input is named on standard error before it runs, so that a crash, a
// sanitizer report or a hang follows the name of the file that caused it.
// --largest=BYTES first skips the files of more bytes.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace {

struct TReplay {
  uintmax_t largest = UINTMAX_MAX;
  int ran = 0;
  int skipped = 0;
};

void run_file(const std::filesystem::path& Path, TReplay& Replay) {
  if (std::filesystem::file_size(Path) > Replay.largest) {
    ++Replay.skipped;
    return;
  }
  std::fprintf(stderr, "%s\n", Path.c_str());
  std::ifstream in(Path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  ++Replay.ran;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kLargest = "--largest=";
  TReplay replay;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option(argv[i]);
    if (option.starts_with(kLargest)) {
      replay.largest = std::strtoumax(argv[i] + kLargest.size(), nullptr, 10);
      continue;
    }
    const std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
        if (entry.is_regular_file()) run_file(entry.path(), replay);
    } else if (std::filesystem::exists(arg)) {
      run_file(arg, replay);
    }
  }
  std::printf("ran %d inputs", replay.ran);
  if (replay.skipped > 0) std::printf(", skipped %d of more than %ju bytes", replay.skipped, replay.largest);
  std::printf("\n");
  return 0;
}
