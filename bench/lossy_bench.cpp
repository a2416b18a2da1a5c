// Lossy optimizing beside Debian's gifsicle: bytes against PSNR on three
// animations the benchmark makes with ffmpeg and ImageMagick (an ffmpeg
// test pattern clip, a fractal zoom, an ImageMagick sequence of full
// frames), and for every gifsicle point the point of ours with at least its
// PSNR and the fewest bytes.
//   lossy_bench [--keep DIR]
// Ours is loading, OptimizeAnimation with lossy at each level and saving
// (the input's own bytes when nothing smaller comes out, as the optimize
// command writes them). gifsicle runs --lossy=N -O3. The PSNR
// of both is CompareAnimations against the input as made. Without ffmpeg,
// ImageMagick or gifsicle on the PATH the rows that need them are left out.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/optimize/animation_optimizer.h"
#include "gif/optimize/animation_quality.h"

namespace {

using TBytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

TBytes read_file(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a shell command quietly; true when it succeeds.
bool run(const std::string& Command) { return std::system((Command + " > /dev/null 2>&1").c_str()) == 0; }

std::unique_ptr<gif::TGIFImage> load(const TBytes& Bytes) {
  auto image = std::make_unique<gif::TGIFImage>();
  image->OnWarning = [](host::TObject*, gif::TGIFSeverity, const std::string&) {};
  host::TMemoryStream stream(Bytes);
  image->LoadFromStream(stream);
  return image;
}

TBytes save(gif::TGIFImage& Image) {
  host::TMemoryStream stream;
  Image.SaveToStream(stream);
  return stream.Bytes();
}

double seconds_since(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

struct TPoint {
  std::string who;
  int32_t level = 0;
  size_t bytes = 0;
  double psnr = 0;
  int32_t max_distance = 0;
  double seconds = 0;
};

TPoint measure(const std::string& Who, int32_t Level, const TBytes& Output, gif::TGIFImage& Input, double Seconds) {
  TPoint point{Who, Level, Output.size(), 0, 0, Seconds};
  const auto result = load(Output);
  if (const auto quality = gif::CompareAnimations(*result, Input)) {
    point.psnr = quality->psnr;
    point.max_distance = quality->max_distance;
  } else {
    point.psnr = -1;
  }
  return point;
}

// The animations, made in Folder; those whose maker is missing are left out.
std::vector<std::pair<std::string, fs::path>> make_animations(const fs::path& Folder) {
  std::vector<std::pair<std::string, fs::path>> made;
  const auto add = [&](const std::string& Name, const std::string& Command) {
    const fs::path path = Folder / (Name + ".gif");
    const auto made_already = [&] { return fs::exists(path) && fs::file_size(path) > 0; };
    if (made_already() || (run(Command) && made_already())) made.emplace_back(Name, path);
  };
  std::string quoted(1, '\'');
  quoted.append(Folder.string()).push_back('\'');
  add("ffmpeg clip, 90 frames 480 x 360",
      "ffmpeg -y -f lavfi -i testsrc=duration=3:size=480x360:rate=30 -vf "
      "\"split[a][b];[a]palettegen[p];[b][p]paletteuse\" " +
          quoted + "/'ffmpeg clip, 90 frames 480 x 360.gif'");
  add("fractal zoom, 60 frames 320 x 240",
      "ffmpeg -y -f lavfi -t 3 -i mandelbrot=size=320x240:rate=20 -vf "
      "\"split[a][b];[a]palettegen[p];[b][p]paletteuse\" " +
          quoted + "/'fractal zoom, 60 frames 320 x 240.gif'");
  std::string frames;
  for (int i = 0; i < 20; ++i)
    frames += " \\( -size 300x200 gradient:orange-navy -swirl " + std::to_string(i * 18) + " \\)";
  add("ImageMagick, 20 frames 300 x 200",
      "convert -delay 5 -loop 0" + frames + " " + quoted + "/'ImageMagick, 20 frames 300 x 200.gif'");
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder;
  bool keep = false;
  if (argc == 3 && std::string(argv[1]) == "--keep") {
    folder = argv[2];
    keep = true;
    fs::create_directories(folder);
  } else {
    char scratch[] = "/tmp/lossy_bench.XXXXXX";
    if (mkdtemp(scratch) == nullptr) return 1;
    folder = scratch;
  }
  const bool gifsicle = run("gifsicle --version");
  static constexpr int32_t kOurs[] = {0, 10, 20, 40, 80, 120, 200};
  static constexpr int32_t kTheirs[] = {20, 80, 200};
  for (const auto& [name, path] : make_animations(folder)) {
    const TBytes input_bytes = read_file(path);
    const auto input = load(input_bytes);
    std::printf("\n%s: %zu bytes\n", name.c_str(), input_bytes.size());
    std::printf("%-10s %6s %10s %9s %8s %8s\n", "", "level", "bytes", "PSNR dB", "max dev", "seconds");
    std::vector<TPoint> ours, theirs;
    for (const int32_t level : kOurs) {
      const auto start = std::chrono::steady_clock::now();
      auto image = load(input_bytes);
      gif::TGIFAnimationOptimizeSettings settings;
      settings.lossy = level;
      settings.input_bytes = int64_t(input_bytes.size());
      const bool changed = gif::OptimizeAnimation(*image, settings).changed;
      const TBytes output = changed ? save(*image) : input_bytes;
      ours.push_back(measure("gifsmith", level, output, *input, seconds_since(start)));
    }
    if (gifsicle) {
      for (const int32_t level : kTheirs) {
        const fs::path out = folder / ("gifsicle-" + std::to_string(level) + ".gif");
        const auto gifsicle_start = std::chrono::steady_clock::now();
        if (!run("gifsicle --lossy=" + std::to_string(level) + " -O3 '" + path.string() + "' -o '" + out.string() +
                 "'"))
          continue;
        theirs.push_back(measure("gifsicle", level, read_file(out), *input, seconds_since(gifsicle_start)));
      }
    }
    for (const auto* points : {&ours, &theirs})
      for (const TPoint& p : *points)
        std::printf("%-10s %6d %10zu %9.2f %8d %8.2f\n", p.who.c_str(), p.level, p.bytes, p.psnr, p.max_distance,
                    p.seconds);
    for (const TPoint& their : theirs) {
      const TPoint* best = nullptr;
      for (const TPoint& our : ours)
        if (our.psnr >= their.psnr && (best == nullptr || our.bytes < best->bytes)) best = &our;
      if (best == nullptr) {
        std::printf("gifsicle --lossy=%d (%zu bytes, %.2f dB): no point of ours at that PSNR\n", their.level,
                    their.bytes, their.psnr);
      } else {
        std::printf("gifsicle --lossy=%d (%zu bytes, %.2f dB): ours at %d, %zu bytes, %.2f dB (%+.1f %%)\n",
                    their.level, their.bytes, their.psnr, best->level, best->bytes, best->psnr,
                    100.0 * (double(best->bytes) / double(their.bytes) - 1));
      }
    }
  }
  if (!keep) fs::remove_all(folder);
  return 0;
}
