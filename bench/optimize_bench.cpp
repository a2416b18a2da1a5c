// The document optimizer beside Debian's gifsicle: bytes and time on
// generated animations and on the corpus animations, and the optimizer's
// time on many frames at two counts (twice the frames, twice the time).
//   optimize_bench [--corpus DIR] [--keep DIR] [--list]
// Our time is loading, optimizing and saving in this process; gifsicle's is
// its whole run (-O1 and -O2, reading and writing files in a scratch
// folder). Without gifsicle on the PATH its columns stay empty.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/item.h"

namespace {

using TBytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

double seconds_since(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

TBytes read_file(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& Path, const TBytes& Bytes) {
  std::ofstream out(Path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

TBytes save(gif::TGIFImage& Image) {
  host::TMemoryStream stream;
  Image.SaveToStream(stream);
  return stream.Bytes();
}

// The best of a few runs.
constexpr int kRuns = 3;

struct TResult {
  size_t bytes = 0;
  double seconds = 0;
};

// Load, optimize with all four phases, save; none when the file does not
// load or save.
std::optional<TResult> run_ours(const TBytes& Input) {
  TResult best{0, 1e9};
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    try {
      gif::TGIFImage image;
      image.OnWarning = [](host::TObject*, gif::TGIFSeverity, const std::string&) {};
      host::TMemoryStream stream(Input);
      image.LoadFromStream(stream);
      image.Optimize({gif::ooCrop, gif::ooMerge, gif::ooCleanup, gif::ooColorMap}, gif::rmNone, gif::dmNearest, 8);
      best.bytes = save(image).size();
    } catch (const host::Exception&) {
      return std::nullopt;
    }
    best.seconds = std::min(best.seconds, seconds_since(start));
  }
  return best;
}

bool have_gifsicle() { return std::system("gifsicle --version > /dev/null 2>&1") == 0; }

// gifsicle with Level on In; none when it fails.
std::optional<TResult> run_gifsicle(const fs::path& In, const fs::path& Out, const char* Level) {
  TResult best{0, 1e9};
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      std::freopen("/dev/null", "w", stderr);
      execlp("gifsicle", "gifsicle", Level, In.c_str(), "-o", Out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return std::nullopt;
    best.seconds = std::min(best.seconds, seconds_since(start));
    best.bytes = size_t(fs::file_size(Out));
  }
  return best;
}

// ---------------------------------------------------------------------------
// Generated animations on a 320 x 240 screen.

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int32_t kFrames = 60;
constexpr int32_t kSprite = 24;
constexpr uint8_t kBackgroundColors = 64;
constexpr uint8_t kSpriteColors = 16;
constexpr uint8_t kTransparent = kBackgroundColors + kSpriteColors;

// A textured background of 64 colors and a sprite of 16 more, 0x00BBGGRR.
gif::TGraphicsColor palette_color(int32_t Index) {
  if (Index < kBackgroundColors)
    return uint32_t(Index * 4) | uint32_t(255 - Index * 3) << 8 | uint32_t(Index * 2) << 16;
  const int32_t s = Index - kBackgroundColors;
  return uint32_t(255 - s * 8) | uint32_t(s * 16) << 16;
}

uint8_t background_at(int32_t X, int32_t Y) {
  return uint8_t(((X * 3 + Y * 5) / 16 + ((X * Y) >> 9)) % kBackgroundColors);
}

// The sprite's top left corner in frame N: along a diagonal, back and forth.
host::TPoint sprite_at(int32_t N) {
  const int32_t t = N % 30 < 15 ? N % 30 : 30 - N % 30;
  return host::TPoint{20 + t * 18, 16 + t * 12};
}

uint8_t sprite_pixel(int32_t X, int32_t Y) { return uint8_t(kBackgroundColors + (X / 3 + Y / 3) % kSpriteColors); }

// One frame's pixels: what Pixel gives at each screen position.
gif::TGIFFrame* add_frame(gif::TGIFImage& Image, const std::function<uint8_t(int32_t, int32_t)>& Pixel,
                          gif::TDisposalMethod Disposal, int32_t Transparent) {
  gif::TGIFFrame* frame = &gif::NewItem<gif::TGIFFrame>(&Image);
  frame->SetBoundsRect(host::TRect{0, 0, kWidth, kHeight});
  for (int32_t y = 0; y < kHeight; ++y) {
    uint8_t* row = frame->GetScanline(y);
    for (int32_t x = 0; x < kWidth; ++x) row[x] = Pixel(x, y);
  }
  auto* gce = &gif::NewItem<gif::TGIFGraphicControlExtension>(frame);
  gce->SetDelay(5);
  gce->SetDisposal(Disposal);
  if (Transparent >= 0) {
    gce->SetTransparentColorIndex(uint8_t(Transparent));
    gce->SetTransparent(true);
  }
  return frame;
}

// The picture of frame N: the background with the sprite on it.
uint8_t scene(int32_t N, int32_t X, int32_t Y) {
  const host::TPoint at = sprite_at(N);
  if (X >= at.X && X < at.X + kSprite && Y >= at.Y && Y < at.Y + kSprite) return sprite_pixel(X - at.X, Y - at.Y);
  return background_at(X, Y);
}

std::unique_ptr<gif::TGIFImage> new_document(int32_t GlobalColors) {
  auto image = std::make_unique<gif::TGIFImage>();
  image->SetWidth(kWidth);
  image->SetHeight(kHeight);
  for (int32_t i = 0; i < GlobalColors; ++i) image->GetColorMap()->Add(palette_color(i));
  return image;
}

struct TGenerated {
  const char* name;
  const char* what;
  std::function<std::unique_ptr<gif::TGIFImage>()> make;
};

const TGenerated kGenerated[] = {
    {"redraw-global", "full-frame redraws, a moving sprite, one global table",
     [] {
       auto image = new_document(kTransparent);
       for (int32_t n = 0; n < kFrames; ++n)
         add_frame(
             *image, [n](int32_t X, int32_t Y) { return scene(n, X, Y); }, gif::dmNone, -1);
       return image;
     }},
    {"redraw-local", "the same, each frame with a local table in an order of its own",
     [] {
       auto image = new_document(0);
       for (int32_t n = 0; n < kFrames; ++n) {
         // Entry i of frame n holds color (i + 7n) mod 80.
         const auto color_of = [n](int32_t I) { return (I + 7 * n) % kTransparent; };
         gif::TGIFFrame* frame = add_frame(
             *image,
             [&](int32_t X, int32_t Y) { return uint8_t((scene(n, X, Y) + kTransparent * 8 - 7 * n) % kTransparent); },
             gif::dmNone, -1);
         for (int32_t i = 0; i < kTransparent; ++i) frame->GetColorMap()->Add(palette_color(color_of(i)));
       }
       return image;
     }},
    {"sprite-cleared", "a transparent sprite alone, each frame cleared to the background",
     [] {
       auto image = new_document(kTransparent + 1);
       for (int32_t n = 0; n < kFrames; ++n) {
         const host::TPoint at = sprite_at(n);
         add_frame(
             *image,
             [at](int32_t X, int32_t Y) {
               return X >= at.X && X < at.X + kSprite && Y >= at.Y && Y < at.Y + kSprite
                          ? sprite_pixel(X - at.X, Y - at.Y)
                          : kTransparent;
             },
             gif::dmBackground, kTransparent);
       }
       return image;
     }},
    {"previous-runs", "a background, then full redraws each disposed to the previous picture",
     [] {
       auto image = new_document(kTransparent);
       add_frame(*image, background_at, gif::dmNone, -1);
       for (int32_t n = 1; n < kFrames; ++n)
         add_frame(
             *image, [n](int32_t X, int32_t Y) { return scene(n, X, Y); }, gif::dmPrevious, -1);
       return image;
     }},
    {"full-table", "full-frame redraws with all 256 global colors in use",
     [] {
       auto image = new_document(0);
       for (int32_t i = 0; i < 256; ++i)
         image->GetColorMap()->Add(uint32_t(i) * 0x010101u ^ uint32_t(i * 37 % 256) << 8);
       for (int32_t n = 0; n < kFrames; ++n)
         add_frame(
             *image,
             [n](int32_t X, int32_t Y) {
               const host::TPoint at = sprite_at(n);
               if (X >= at.X && X < at.X + kSprite && Y >= at.Y && Y < at.Y + kSprite) return uint8_t(255 - (X - at.X));
               return uint8_t((X * 7 + Y * 13 + (X * Y) / 11) % 256);
             },
             gif::dmNone, -1);
       return image;
     }},
};

struct TRow {
  std::string name;
  size_t input = 0;
  std::optional<TResult> ours, o1, o2;
};

void print_header() {
  std::printf("%-28s %10s %10s %10s %10s %9s %9s %9s\n", "animation", "input", "ours", "-O1", "-O2", "ours s", "-O1 s",
              "-O2 s");
}

void print_row(const TRow& Row) {
  const auto bytes = [](const std::optional<TResult>& R) { return R ? std::to_string(R->bytes) : std::string("-"); };
  const auto time = [](const std::optional<TResult>& R) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", R ? R->seconds : 0.0);
    return R ? std::string(text) : std::string("-");
  };
  std::printf("%-28s %10zu %10s %10s %10s %9s %9s %9s\n", Row.name.c_str(), Row.input, bytes(Row.ours).c_str(),
              bytes(Row.o1).c_str(), bytes(Row.o2).c_str(), time(Row.ours).c_str(), time(Row.o1).c_str(),
              time(Row.o2).c_str());
}

TRow measure(const std::string& Name, const fs::path& File, const fs::path& Scratch, bool Gifsicle) {
  TRow row;
  row.name = Name;
  const TBytes input = read_file(File);
  row.input = input.size();
  row.ours = run_ours(input);
  if (Gifsicle) {
    row.o1 = run_gifsicle(File, Scratch / "o1.gif", "-O1");
    row.o2 = run_gifsicle(File, Scratch / "o2.gif", "-O2");
  }
  return row;
}

// The optimizer alone on Count frames of 8 x 8 over a 64 x 64 screen, each
// repeating its predecessor but for one pixel, every third one transparent
// everywhere (and so removed).
double optimize_many(int32_t Count) {
  gif::TGIFImage image;
  image.SetWidth(64);
  image.SetHeight(64);
  for (uint32_t c : {0x000000u, 0xFFFFFFu, 0x0000FFu}) image.GetColorMap()->Add(c);
  for (int32_t n = 0; n < Count; ++n) {
    gif::TGIFFrame* frame = &gif::NewItem<gif::TGIFFrame>(&image);
    frame->SetBoundsRect(host::TRect{(n % 7) * 8, (n % 5) * 8, (n % 7) * 8 + 8, (n % 5) * 8 + 8});
    auto* gce = &gif::NewItem<gif::TGIFGraphicControlExtension>(frame);
    const bool empty = n % 3 == 2;
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) frame->GetScanline(y)[x] = empty ? 2 : uint8_t((x + y + n) % 2);
    if (empty) {
      gce->SetTransparentColorIndex(2);
      gce->SetTransparent(true);
    }
  }
  const auto start = std::chrono::steady_clock::now();
  image.Optimize({gif::ooCrop, gif::ooMerge, gif::ooCleanup, gif::ooColorMap}, gif::rmNone, gif::dmNearest, 8);
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path corpus = "../shared/corpus";
  std::optional<fs::path> keep;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--corpus" && i + 1 < argc) {
      corpus = argv[++i];
    } else if (arg == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else if (arg == "--list") {
      list = true;
    } else {
      std::fprintf(stderr, "usage: optimize_bench [--corpus DIR] [--keep DIR] [--list]\n");
      return 2;
    }
  }
  const bool gifsicle = have_gifsicle();
  if (!gifsicle) std::printf("gifsicle is not installed: its columns stay empty\n");
  const fs::path scratch = fs::temp_directory_path() / ("optimize_bench." + std::to_string(getpid()));
  fs::create_directories(scratch);
  const fs::path generated_dir = keep ? *keep : scratch;
  fs::create_directories(generated_dir);

  std::printf("Generated animations (%d frames of %d x %d; bytes, and seconds for the best of %d runs):\n", kFrames,
              kWidth, kHeight, kRuns);
  print_header();
  for (const TGenerated& generated : kGenerated) {
    const fs::path file = generated_dir / (std::string(generated.name) + ".gif");
    auto image = generated.make();
    write_file(file, save(*image));
    print_row(measure(generated.name, file, scratch, gifsicle));
  }
  for (const TGenerated& generated : kGenerated) std::printf("  %-16s %s\n", generated.name, generated.what);

  std::vector<fs::path> files;
  if (fs::is_directory(corpus))
    for (const auto& entry : fs::recursive_directory_iterator(corpus))
      if (entry.is_regular_file() && entry.path().extension() == ".gif") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  TRow total;
  total.name = "corpus animations";
  total.ours = total.o1 = total.o2 = TResult{};
  int animations = 0;
  int not_larger = 0;
  if (list) print_header();
  for (const fs::path& file : files) {
    // Animations only: documents of more than one frame that load.
    gif::TGIFImage image;
    image.OnWarning = [](host::TObject*, gif::TGIFSeverity, const std::string&) {};
    try {
      host::TMemoryStream stream(read_file(file));
      image.LoadFromStream(stream);
    } catch (const host::Exception&) {
      continue;
    }
    if (image.GetImages()->GetCount() < 2) continue;
    const TRow row = measure(fs::relative(file, corpus).string(), file, scratch, gifsicle);
    if (!row.ours || (gifsicle && (!row.o1 || !row.o2))) continue;
    if (list) print_row(row);
    ++animations;
    total.input += row.input;
    total.ours->bytes += row.ours->bytes;
    total.ours->seconds += row.ours->seconds;
    if (gifsicle) {
      total.o1->bytes += row.o1->bytes;
      total.o1->seconds += row.o1->seconds;
      total.o2->bytes += row.o2->bytes;
      total.o2->seconds += row.o2->seconds;
      not_larger += row.ours->bytes <= row.o2->bytes;
    }
  }
  std::printf("\nCorpus (%s): %d animations that every program reads; totals:\n", corpus.string().c_str(), animations);
  print_header();
  if (!gifsicle) total.o1 = total.o2 = std::nullopt;
  print_row(total);
  if (gifsicle) std::printf("ours no larger than -O2 on %d of %d\n", not_larger, animations);

  std::printf("\nThe optimizer alone on many small frames:\n");
  for (int32_t count : {20000, 40000}) std::printf("  %6d frames: %.3f s\n", count, optimize_many(count));
  fs::remove_all(scratch);
  return 0;
}
