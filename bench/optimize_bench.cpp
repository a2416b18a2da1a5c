// The animation optimizer beside Debian's gifsicle: bytes and time on
// generated animations, on animations as ffmpeg (palettegen/paletteuse, and
// plain), ImageMagick (full frames from PNGs) and Pillow (a screen
// recording) write them, made here when those programs are installed, and
// on the corpus animations; then the optimizer's time on many frames at two
// counts (twice the frames, twice the time).
//   optimize_bench [--corpus DIR] [--keep DIR] [--list]
// Our time is loading, optimizing and saving in this process, on one core;
// gifsicle's is its whole run (-O2 and -O3, reading and writing files in a
// scratch folder). Without gifsicle on the PATH its columns stay empty. A
// result of ours that is not smaller than its input counts as the input, as
// the optimize command writes it.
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
#include "gif/optimize/animation_optimizer.h"

namespace {

using TBytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// The steady clock is not moved by changes to the system time, so differences between two readings
// hold.
double seconds_since(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// A file that cannot be opened reads as an empty vector; no error is raised here.
TBytes read_file(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is closed when the function returns, so the file is complete before another program
// is started on it.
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

// Serves both as the best of several runs and, in TTotal, as a running sum, which is why it starts
// at zero.
struct TResult {
  size_t bytes = 0;
  double seconds = 0;
};

// Load, optimize, save; none when the file does not load or save.
std::optional<TResult> run_ours(const TBytes& Input) {
  // The time starts far above any real run, so the first run replaces it.
  TResult best{0, 1e9};
  for (int run = 0; run < kRuns; ++run) {
    // Every run starts again from the bytes in memory, because optimizing changes the document.
    // Reading the file is thus outside our time but inside gifsicle's.
    const auto start = std::chrono::steady_clock::now();
    try {
      gif::TGIFImage image;
      image.OnWarning = [](host::TObject*, gif::TGIFSeverity, const std::string&) {};
      host::TMemoryStream stream(Input);
      image.LoadFromStream(stream);
      gif::TGIFAnimationOptimizeSettings settings;
      settings.input_bytes = int64_t(Input.size());
      gif::OptimizeAnimation(image, settings);
      // Caps the size at the input's: a saved result of 10,400 bytes from a file of 10,000 counts
      // as 10,000. Saving is part of the timed work.
      best.bytes = std::min(save(image).size(), Input.size());
    } catch (const host::Exception&) {
      return std::nullopt;
    }
    // The fastest run is kept, since other work on the machine can only add time.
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
    // Starting the program directly keeps a shell's start out of the measured time, and the paths
    // need no quoting.
    const pid_t child = fork();
    if (child == 0) {
      std::freopen("/dev/null", "w", stderr);
      // The first name is looked up on the PATH, the second becomes the program's argv[0]. The
      // null pointer needs its cast because it ends a variable argument list.
      execlp("gifsicle", "gifsicle", Level, In.c_str(), "-o", Out.c_str(), static_cast<char*>(nullptr));
      // Reached only when execlp fails. _exit leaves the output buffers copied from the parent
      // alone, where exit would print their text a second time. The parent sees 127 and returns
      // none.
      _exit(127);
    }
    int status = 0;
    // The order matters: status is filled only by a successful wait, and an exit code exists only
    // when the child exited and was not killed by a signal.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return std::nullopt;
    best.seconds = std::min(best.seconds, seconds_since(start));
    // Read after the clock. Each run writes Out anew, so this is the size from the latest run.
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
// 80, which is both the number of picture colors (indices 0 to 79) and the first index behind
// them. A table of kTransparent entries therefore has no transparent one; that takes kTransparent
// + 1.
constexpr uint8_t kTransparent = kBackgroundColors + kSpriteColors;

// A textured background of 64 colors and a sprite of 16 more, 0x00BBGGRR.
gif::TGraphicsColor palette_color(int32_t Index) {
  // Red sits in the lowest byte. Index 10 gives red 40, green 225 and blue 20; at index 63 the
  // parts are 252, 66 and 126, all still within a byte.
  if (Index < kBackgroundColors)
    return uint32_t(Index * 4) | uint32_t(255 - Index * 3) << 8 | uint32_t(Index * 2) << 16;
  const int32_t s = Index - kBackgroundColors;
  return uint32_t(255 - s * 8) | uint32_t(s * 16) << 16;
}

uint8_t background_at(int32_t X, int32_t Y) {
  // Depends on the position alone, so the background stands still from frame to frame. At (100,
  // 50) it is 550 / 16 = 34 plus 5000 >> 9 = 9, index 43.
  return uint8_t(((X * 3 + Y * 5) / 16 + ((X * Y) >> 9)) % kBackgroundColors);
}

// The sprite's top left corner in frame N: along a diagonal, back and forth.
host::TPoint sprite_at(int32_t N) {
  // t climbs from 0 to 15 and falls back to 1 over 30 frames: frames 10 and 20 both give 10. At t
  // = 15 the corner is (290, 196), and the sprite of 24 ends at (314, 220), so it stays on the
  // screen throughout.
  const int32_t t = N % 30 < 15 ? N % 30 : 30 - N % 30;
  return host::TPoint{20 + t * 18, 16 + t * 12};
}

// Squares of 3 x 3 pixels in diagonal steps. X / 3 + Y / 3 reaches 14 at most inside the sprite,
// so the indices run from 64 to 78, apart from those of the background.
uint8_t sprite_pixel(int32_t X, int32_t Y) { return uint8_t(kBackgroundColors + (X / 3 + Y / 3) % kSpriteColors); }

// One frame's pixels: what Pixel gives at each screen position.
gif::TGIFFrame* add_frame(gif::TGIFImage& Image, const std::function<uint8_t(int32_t, int32_t)>& Pixel,
                          gif::TDisposalMethod Disposal, int32_t Transparent) {
  gif::TGIFFrame* frame = &gif::NewItem<gif::TGIFFrame>(&Image);
  // The bounds come before the pixels, since the loop below writes kWidth entries into each of
  // kHeight rows.
  frame->SetBoundsRect(host::TRect{0, 0, kWidth, kHeight});
  for (int32_t y = 0; y < kHeight; ++y) {
    uint8_t* row = frame->GetScanline(y);
    for (int32_t x = 0; x < kWidth; ++x) row[x] = Pixel(x, y);
  }
  auto* gce = &gif::NewItem<gif::TGIFGraphicControlExtension>(frame);
  // In hundredths of a second, as GIF counts delays: 20 frames a second.
  gce->SetDelay(5);
  gce->SetDisposal(Disposal);
  // A negative Transparent means an opaque frame, and the extension then carries only delay and
  // disposal.
  if (Transparent >= 0) {
    gce->SetTransparentColorIndex(uint8_t(Transparent));
    gce->SetTransparent(true);
  }
  return frame;
}

// The picture of frame N: the background with the sprite on it.
uint8_t scene(int32_t N, int32_t X, int32_t Y) {
  // The sprite's pixels are taken relative to its corner, so its pattern travels with it. The
  // right and bottom bounds are exclusive.
  const host::TPoint at = sprite_at(N);
  if (X >= at.X && X < at.X + kSprite && Y >= at.Y && Y < at.Y + kSprite) return sprite_pixel(X - at.X, Y - at.Y);
  return background_at(X, Y);
}

// Entry i of the global table is palette_color(i), so the values of scene serve directly as pixel
// indices. With 0 the table stays empty for callers that bring colors of their own.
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
  // Builds the document only when called, so main holds one of them at a time.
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
         // The inverse of color_of; the added 640 keeps the sum positive, as 7n reaches 413 at
         // most. In frame 3, color 5 is stored as (5 + 640 - 21) mod 80 = 64, and entry 64 holds
         // (64 + 21) mod 80 = 5. The picture is the one of redraw-global, only the indices differ.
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
       // One entry more than there are colors, so that the transparent index 80 lies inside the
       // table.
       auto image = new_document(kTransparent + 1);
       for (int32_t n = 0; n < kFrames; ++n) {
         const host::TPoint at = sprite_at(n);
         add_frame(
             *image,
             [at](int32_t X, int32_t Y) {
               // Everything outside the sprite is transparent, and the disposal clears the frame
               // before the next one, so the sprite leaves no trail.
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
       // This frame stays on the screen. Each later one is undone after it is shown, so every
       // redraw starts from this background.
       add_frame(*image, background_at, gif::dmNone, -1);
       for (int32_t n = 1; n < kFrames; ++n)
         add_frame(
             *image, [n](int32_t X, int32_t Y) { return scene(n, X, Y); }, gif::dmPrevious, -1);
       return image;
     }},
    {"full-table", "full-frame redraws with all 256 global colors in use",
     [] {
       auto image = new_document(0);
       // Red and blue keep i itself, so all 256 colors differ: entry 2 is 0x020202 with 74 mixed
       // into green, 0x024802. The table is full, with no entry left over for transparency.
       for (int32_t i = 0; i < 256; ++i)
         image->GetColorMap()->Add(uint32_t(i) * 0x010101u ^ uint32_t(i * 37 % 256) << 8);
       for (int32_t n = 0; n < kFrames; ++n)
         add_frame(
             *image,
             [n](int32_t X, int32_t Y) {
               const host::TPoint at = sprite_at(n);
               // Vertical stripes with indices from 255 down to 232, one per column.
               if (X >= at.X && X < at.X + kSprite && Y >= at.Y && Y < at.Y + kSprite) return uint8_t(255 - (X - at.X));
               // The first row alone uses every index: 7 is odd, so 7X mod 256 takes all 256
               // values within 256 pixels.
               return uint8_t((X * 7 + Y * 13 + (X * Y) / 11) % 256);
             },
             gif::dmNone, -1);
       return image;
     }},
};

// 200 frames of 500 x 500, each a full redraw with all 256 colors of the
// global table, a sprite moving over a still background.
std::unique_ptr<gif::TGIFImage> large_sprite() {
  constexpr int32_t kSide = 500;
  auto image = std::make_unique<gif::TGIFImage>();
  image->SetWidth(kSide);
  image->SetHeight(kSide);
  for (int32_t i = 0; i < 256; ++i) image->GetColorMap()->Add(uint32_t(i) * 0x010101u ^ uint32_t(i * 37 % 256) << 8);
  for (int32_t n = 0; n < 200; ++n) {
    gif::TGIFFrame* frame = &gif::NewItem<gif::TGIFFrame>(image.get());
    frame->SetBoundsRect(host::TRect{0, 0, kSide, kSide});
    // The two coordinates wrap separately, so the sprite jumps back now and then. Neither exceeds
    // 419, and with its side of 40 the sprite ends at 459, inside the 500.
    const int32_t sx = 40 + (n * 7) % 380, sy = 60 + (n * 3) % 360;
    for (int32_t y = 0; y < kSide; ++y) {
      uint8_t* row = frame->GetScanline(y);
      // Inside the sprite the XOR of two offsets below 40 is at most 63, so its indices run from
      // 192 to 255.
      for (int32_t x = 0; x < kSide; ++x)
        row[x] = x >= sx && x < sx + 40 && y >= sy && y < sy + 40 ? uint8_t(255 - ((x - sx) ^ (y - sy)))
                                                                  : uint8_t((x / 4 + y / 6 + (x * y) / 97) % 256);
    }
    gif::NewItem<gif::TGIFGraphicControlExtension>(frame).SetDelay(4);
  }
  return image;
}

// ---------------------------------------------------------------------------
// Animations as other programs write them, none optimized by its maker.

bool run_shell(const std::string& Command) { return std::system((Command + " > /dev/null 2>&1").c_str()) == 0; }

// A screen recording drawn with Pillow: a desktop with a window in which a
// line of text is typed, a blinking cursor and a moving pointer; Pillow
// gives each frame a palette of its own.
constexpr const char* kPillowScript = R"(
import sys
from PIL import Image, ImageDraw
frames = []
text = "gifsmith optimize screen.gif small.gif  # the same animation, fewer bytes"
for n in range(60):
    im = Image.new("RGB", (640, 400), (36, 52, 71))
    d = ImageDraw.Draw(im)
    for i in range(6):
        d.rectangle([16, 16 + i * 56, 56, 56 + i * 56], fill=(90 + i * 20, 140, 200 - i * 15))
    d.rectangle([90, 40, 600, 360], fill=(250, 250, 250), outline=(20, 20, 20))
    d.rectangle([90, 40, 600, 64], fill=(60, 90, 160))
    d.text((100, 46), "Terminal", fill=(255, 255, 255))
    for line in range(8):
        d.text((100, 80 + line * 16), "$ ls -l /usr/share/doc/package-%d" % line, fill=(30, 30, 30))
    typed = text[: min(len(text), n + 1)]
    d.text((100, 220), "$ " + typed, fill=(0, 90, 0))
    if n % 10 < 5:
        d.rectangle([100 + 6 * (len(typed) + 2), 220, 105 + 6 * (len(typed) + 2), 232], fill=(0, 0, 0))
    px, py = 150 + n * 6, 300 - n * 3
    d.polygon([(px, py), (px, py + 16), (px + 4, py + 12), (px + 11, py + 12)], fill=(0, 0, 0), outline=(255, 255, 255))
    frames.append(im)
frames[0].save(sys.argv[1], save_all=True, append_images=frames[1:], duration=100, loop=0)
)";

std::optional<std::string> pillow_python() {
  // The python3 found first on the PATH may lack Pillow while the system's own has it, so both are
  // tried by importing the module.
  for (const char* python : {"python3", "/usr/bin/python3"})
    if (run_shell(std::string(python) + " -c 'import PIL'")) return std::string(python);
  return std::nullopt;
}

struct TPeerFile {
  // Also the file's stem: main opens name + ".gif", so it has to match the output named in the
  // command.
  std::string name;
  std::string what;
};

// Writes the animations that the installed programs make into Dir; the
// ones made, in order.
std::vector<TPeerFile> make_peer_files(const fs::path& Dir) {
  std::vector<TPeerFile> made;
  const std::string dir = Dir.string();
  // 15 frames a second for 6 seconds make the 90 frames given in the descriptions.
  const std::string source = "-f lavfi -i testsrc2=size=480x360:rate=15:duration=6";
  if (run_shell("ffmpeg -version")) {
    if (run_shell("ffmpeg -y -v error " + source +
                  " -filter_complex '[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse' " + dir +
                  "/ffmpeg-paletteuse.gif"))
      made.push_back({"ffmpeg-paletteuse", "ffmpeg palettegen/paletteuse, 90 frames 480 x 360"});
    if (run_shell("ffmpeg -y -v error " + source + " " + dir + "/ffmpeg-plain.gif"))
      made.push_back({"ffmpeg-plain", "ffmpeg without options, 90 frames 480 x 360"});
    // Nested under ffmpeg because ffmpeg draws the PNG frames. %02d pads their numbers, so the
    // shell's im-*.png lists them in playing order; unpadded, frame 10 would come before frame 2.
    if (run_shell("convert -version") &&
        run_shell("ffmpeg -y -v error -f lavfi -i testsrc2=size=300x200:rate=10 -frames:v 20 " + dir +
                  "/im-%02d.png") &&
        run_shell("convert -delay 10 -loop 0 " + dir + "/im-*.png " + dir + "/imagemagick-frames.gif"))
      made.push_back({"imagemagick-frames", "ImageMagick convert of 20 PNG frames, 300 x 200"});
  }
  if (const auto python = pillow_python()) {
    const fs::path script = Dir / "screen.py";
    // The temporary stream closes at the end of this statement, so the script is whole on disk
    // before Python reads it.
    std::ofstream(script) << kPillowScript;
    if (run_shell(*python + " " + script.string() + " " + dir + "/pillow-screen.gif"))
      made.push_back({"pillow-screen", "Pillow screen recording, 60 frames 640 x 400"});
  }
  return made;
}

struct TRow {
  std::string name;
  size_t input = 0;
  // Empty when the program failed on the file or was not run; print_row shows a dash for it.
  std::optional<TResult> ours, o2, o3;
};

void print_header() {
  std::printf("%-28s %10s %10s %10s %10s %9s %9s %9s\n", "animation", "input", "ours", "-O2", "-O3", "ours s", "-O2 s",
              "-O3 s");
}

void print_row(const TRow& Row) {
  const auto bytes = [](const std::optional<TResult>& R) { return R ? std::to_string(R->bytes) : std::string("-"); };
  const auto time = [](const std::optional<TResult>& R) {
    char text[32];
    // Formats 0.0 for a missing result only to have something to format; the next line drops that
    // text for a dash.
    std::snprintf(text, sizeof text, "%.4f", R ? R->seconds : 0.0);
    return R ? std::string(text) : std::string("-");
  };
  std::printf("%-28s %10zu %10s %10s %10s %9s %9s %9s\n", Row.name.c_str(), Row.input, bytes(Row.ours).c_str(),
              bytes(Row.o2).c_str(), bytes(Row.o3).c_str(), time(Row.ours).c_str(), time(Row.o2).c_str(),
              time(Row.o3).c_str());
}

TRow measure(const std::string& Name, const fs::path& File, const fs::path& Scratch, bool Gifsicle) {
  TRow row;
  row.name = Name;
  const TBytes input = read_file(File);
  row.input = input.size();
  row.ours = run_ours(input);
  if (Gifsicle) {
    // The two outputs are overwritten by every file measured; only their sizes are kept.
    row.o2 = run_gifsicle(File, Scratch / "o2.gif", "-O2");
    row.o3 = run_gifsicle(File, Scratch / "o3.gif", "-O3");
  }
  return row;
}

// Sums rows; counts those of ours above -O3's by more than 3 % and above the
// input.
struct TTotal {
  // A whole row, so that Print can hand it to print_row like any other.
  TRow sum;
  int rows = 0;
  int above_o3 = 0;
  int above_input = 0;

  // The three sums must hold a value before the first Add, which writes through them without a
  // check.
  TTotal() { sum.ours = sum.o2 = sum.o3 = TResult{}; }

  void Add(const TRow& Row) {
    ++rows;
    sum.input += Row.input;
    const auto add = [](std::optional<TResult>& To, const std::optional<TResult>& From) {
      // A missing result adds nothing, while the row and its input size still count. For the
      // corpus main therefore drops rows with gaps before adding them.
      if (!From) return;
      To->bytes += From->bytes;
      To->seconds += From->seconds;
    };
    add(sum.ours, Row.ours);
    add(sum.o2, Row.o2);
    add(sum.o3, Row.o3);
    // With 10,000 bytes from -O3, a result of ours of 10,200 is not counted and one of 10,400 is.
    if (Row.ours && Row.o3 && double(Row.ours->bytes) > 1.03 * double(Row.o3->bytes)) ++above_o3;
    if (Row.ours && Row.ours->bytes > Row.input) ++above_input;
  }

  void Print(bool Gifsicle) {
    // Without gifsicle the two sums would print as zeros; cleared, they print as dashes. This
    // changes the total itself, so Print belongs after the last Add.
    if (!Gifsicle) sum.o2 = sum.o3 = std::nullopt;
    print_row(sum);
    if (Gifsicle && sum.ours && sum.o3)
      std::printf(
          "ours %.1f %% of -O3's bytes in %.1f %% of its time; %d of %d more than 3 %% above -O3, %d larger "
          "than the input\n",
          100.0 * double(sum.ours->bytes) / double(sum.o3->bytes), 100.0 * sum.ours->seconds / sum.o3->seconds,
          above_o3, rows, above_input);
  }
};

// The optimizers alone on Count frames of 8 x 8 over a 64 x 64 screen, each
// repeating its predecessor but for one pixel, every third one transparent
// everywhere: the phases of Optimize, or OptimizeAnimation when Animation.
double optimize_many(int32_t Count, bool Animation) {
  gif::TGIFImage image;
  image.SetWidth(64);
  image.SetHeight(64);
  // Indices 0 and 1 make the pattern; index 2 is set aside for the transparent frames.
  for (uint32_t c : {0x000000u, 0xFFFFFFu, 0x0000FFu}) image.GetColorMap()->Add(c);
  for (int32_t n = 0; n < Count; ++n) {
    gif::TGIFFrame* frame = &gif::NewItem<gif::TGIFFrame>(&image);
    // The column repeats every 7 frames and the row every 5, so a position comes back after 35.
    // The farthest rectangle ends at (56, 40), inside the screen.
    frame->SetBoundsRect(host::TRect{(n % 7) * 8, (n % 5) * 8, (n % 7) * 8 + 8, (n % 5) * 8 + 8});
    auto* gce = &gif::NewItem<gif::TGIFGraphicControlExtension>(frame);
    const bool empty = n % 3 == 2;
    // Opaque frames hold a checkerboard of indices 0 and 1 whose phase depends on n; the others
    // are filled with index 2, made transparent below.
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) frame->GetScanline(y)[x] = empty ? 2 : uint8_t((x + y + n) % 2);
    if (empty) {
      gce->SetTransparentColorIndex(2);
      gce->SetTransparent(true);
    }
  }
  // Started after the document is built, so only the optimizer is timed.
  const auto start = std::chrono::steady_clock::now();
  if (Animation)
    gif::OptimizeAnimation(image, {});
  else
    image.Optimize({gif::ooCrop, gif::ooMerge, gif::ooCleanup, gif::ooColorMap}, gif::rmNone, gif::dmNearest, 8);
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  // Relative to the working directory, not to the program.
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
  // The process number in the name keeps runs at the same time from writing over each other's
  // files.
  const fs::path scratch = fs::temp_directory_path() / ("optimize_bench." + std::to_string(getpid()));
  fs::create_directories(scratch);
  // Only the inputs go to the folder of --keep. gifsicle's results stay in the scratch folder,
  // which is removed at the end.
  const fs::path generated_dir = keep ? *keep : scratch;
  fs::create_directories(generated_dir);

  std::printf("Generated animations (%d frames of %d x %d but the last; bytes, and seconds for the best of %d runs):\n",
              kFrames, kWidth, kHeight, kRuns);
  print_header();
  TTotal files;
  for (const TGenerated& generated : kGenerated) {
    const fs::path file = generated_dir / (std::string(generated.name) + ".gif");
    auto image = generated.make();
    // Saved without optimizing, so that every program starts from the same file.
    write_file(file, save(*image));
    const TRow row = measure(generated.name, file, scratch, gifsicle);
    print_row(row);
    files.Add(row);
  }
  {
    const fs::path file = generated_dir / "sprite-500.gif";
    // The temporary document lives until the end of the full statement, so the reference save
    // receives stays valid.
    write_file(file, save(*large_sprite()));
    const TRow row = measure("sprite-500", file, scratch, gifsicle);
    print_row(row);
    files.Add(row);
  }
  for (const TGenerated& generated : kGenerated) std::printf("  %-18s %s\n", generated.name, generated.what);
  std::printf("  %-18s %s\n", "sprite-500", "200 frames of 500 x 500, all 256 global colors, a moving sprite");

  // Made before the heading is printed; programs that are not installed just shorten the list.
  const std::vector<TPeerFile> peer_files = make_peer_files(generated_dir);
  std::printf("\nAnimations as other programs write them:\n");
  print_header();
  for (const TPeerFile& peer : peer_files) {
    const TRow row = measure(peer.name, generated_dir / (peer.name + ".gif"), scratch, gifsicle);
    print_row(row);
    files.Add(row);
  }
  for (const TPeerFile& peer : peer_files) std::printf("  %-18s %s\n", peer.name.c_str(), peer.what.c_str());
  std::printf("\nAll %d files above; totals:\n", files.rows);
  print_header();
  files.sum.name = "total";
  files.Print(gifsicle);

  std::vector<fs::path> paths;
  // Without a corpus folder the list stays empty and the other measurements still run.
  if (fs::is_directory(corpus))
    for (const auto& entry : fs::recursive_directory_iterator(corpus))
      if (entry.is_regular_file() && entry.path().extension() == ".gif") paths.push_back(entry.path());
  // A directory is walked in no fixed order; sorting makes the listing the same from run to run.
  std::sort(paths.begin(), paths.end());
  TTotal total;
  total.sum.name = "corpus animations";
  if (list) print_header();
  for (const fs::path& file : paths) {
    // Animations only: documents of more than one frame that load.
    gif::TGIFImage image;
    image.OnWarning = [](host::TObject*, gif::TGIFSeverity, const std::string&) {};
    // A first load only to pick the files; measure reads the file again for the timed runs.
    try {
      host::TMemoryStream stream(read_file(file));
      image.LoadFromStream(stream);
    } catch (const host::Exception&) {
      continue;
    }
    if (image.GetImages()->GetCount() < 2) continue;
    const TRow row = measure(fs::relative(file, corpus).string(), file, scratch, gifsicle);
    // Keeps the totals comparable by adding only files that each program managed. gifsicle's
    // results are asked for only when it is installed, or every row would be dropped.
    if (!row.ours || (gifsicle && (!row.o2 || !row.o3))) continue;
    if (list) print_row(row);
    total.Add(row);
  }
  std::printf("\nCorpus (%s): %d animations that every program reads; totals:\n", corpus.string().c_str(), total.rows);
  print_header();
  total.Print(gifsicle);

  std::printf("\nThe optimizers alone on many small frames:\n");
  // Each call builds a document of its own, so neither optimizer sees what the other has done, in
  // whatever order the two arguments are evaluated. An optimizer whose time grows with the number
  // of frames shows about double in the second line.
  for (int32_t count : {20000, 40000})
    std::printf("  %6d frames: %.3f s Optimize, %.3f s OptimizeAnimation\n", count, optimize_many(count, false),
                optimize_many(count, true));
  fs::remove_all(scratch);
  return 0;
}
