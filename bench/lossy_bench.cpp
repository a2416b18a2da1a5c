// Lossy optimizing beside Debian's gifsicle: bytes against PSNR on three
// animations the benchmark makes with ffmpeg and ImageMagick (an ffmpeg
// test pattern clip, a fractal zoom, an ImageMagick sequence of full
// frames), and for every gifsicle point the point of ours with at least its
// PSNR and the fewest bytes.
//   lossy_bench [--keep DIR] [--plot FILE.svg]
// --plot draws the curves, PSNR over kilobytes, one panel an animation, as
// an SVG file (the README shows bench/lossy_curves.svg, made so).
// Ours is loading, OptimizeAnimation with lossy at each level and saving
// (the input's own bytes when nothing smaller comes out, as the optimize
// command writes them). gifsicle runs --lossy=N -O3. The PSNR
// of both is CompareAnimations against the input as made. Without ffmpeg,
// ImageMagick or gifsicle on the PATH the rows that need them are left out.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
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

// Reads the whole file. One that cannot be opened gives an empty vector, not an error, because the
// iterator is then at its end from the start.
TBytes read_file(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a shell command quietly; true when it succeeds.
bool run(const std::string& Command) { return std::system((Command + " > /dev/null 2>&1").c_str()) == 0; }

std::unique_ptr<gif::TGIFImage> load(const TBytes& Bytes) {
  auto image = std::make_unique<gif::TGIFImage>();
  // A handler that does nothing, so warnings about a file print no lines between the rows of the
  // table.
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

// Uses the steady clock, so setting the system time during a run cannot bend an interval.
double seconds_since(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

struct TPoint {
  std::string who;
  int32_t level = 0;
  size_t bytes = 0;
  // In dB. Infinite for a lossless result and -1 when CompareAnimations gives no result; svg_plot
  // has to pass over both.
  double psnr = 0;
  int32_t max_distance = 0;
  double seconds = 0;
};

// Decodes Output again and compares that with Input, so the quality is that of the written bytes
// and not of a document still in memory. Seconds comes from the caller, taken before this body
// runs, which keeps decoding and comparing out of the time.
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

// Appends printf's text of Format to Out.
__attribute__((format(printf, 2, 3))) void append(std::string& Out, const char* Format, ...) {
  // One call adds at most 511 characters; vsnprintf cuts the rest. The longest argument is a
  // polyline's points: seven points of about 12 characters, such as "304.0,218.0 ", come to some
  // 84.
  char text[512];
  va_list values;
  va_start(values, Format);
  std::vsnprintf(text, sizeof text, Format, values);
  va_end(values);
  Out += text;
}

// One animation's curves for the plot.
struct TCurves {
  std::string name;
  // In the order of their levels, which is the order the polyline joins them in.
  std::vector<TPoint> ours, theirs;
};

// Draws every animation's curves side by side, PSNR up and kilobytes
// across; lossless points (infinite PSNR) are left out.
std::string svg_plot(const std::vector<TCurves>& All) {
  // A panel of 320 holds 48 for the dB labels, 256 of plot and 16 spare. Down the page the plot
  // ends at 28 + 190 = 218, tick labels stand at 232, the caption at 246 and the legend at 272,
  // inside the drawing's height of 280.
  constexpr double kPanelWidth = 320, kPanelHeight = 260, kLeft = 48, kTop = 28, kPlotWidth = 256, kPlotHeight = 190;
  std::string svg;
  append(svg,
         "<svg xmlns='http://www.w3.org/2000/svg' width='%.0f' height='%.0f' font-family='sans-serif' "
         "font-size='11'>\n<rect width='100%%' height='100%%' fill='white'/>\n",
         kPanelWidth * double(All.size()), kPanelHeight + 20);
  for (size_t panel = 0; panel < All.size(); ++panel) {
    const TCurves& curves = All[panel];
    // low starts above and high below any expected PSNR, so the first usable point sets both.
    double max_kb = 0, low = 1e9, high = 0;
    for (const auto* points : {&curves.ours, &curves.theirs})
      for (const TPoint& p : *points) {
        // An infinite value would stretch the scale without end, and -1 would pull it down to a
        // point that was never measured.
        if (!std::isfinite(p.psnr) || p.psnr < 0) continue;
        max_kb = std::max(max_kb, double(p.bytes) / 1000);
        low = std::min(low, p.psnr);
        high = std::max(high, p.psnr);
      }
    // No usable point, so no scale and no logarithm of zero. The panel stays blank but keeps its
    // place, since x0 depends on the index alone.
    if (max_kb == 0) continue;
    // Widens the range to multiples of 5 dB, so that the labels, 5 dB apart, fall on both edges:
    // 31.2 to 43.7 becomes 30 to 45.
    low = std::floor(low / 5) * 5;
    high = std::ceil(high / 5) * 5;
    // Ticks 1, 2 or 5 times a power of ten apart, at most six of them.
    double kb_step = std::pow(10, std::floor(std::log10(max_kb)) - 1);
    // The factors 2, 2.5, 2 repeat and make ten together. For 730 kB the step starts at 10 and
    // goes through 20, 50 and 100 to 200, where 730 / 200 = 3.65 ends the loop; max_x is then 4 *
    // 200 = 800.
    for (int i = 0; max_kb / kb_step > 6; ++i) kb_step *= i % 3 == 1 ? 2.5 : 2;
    const double max_x = std::ceil(max_kb / kb_step) * kb_step;
    const double x0 = kPanelWidth * double(panel) + kLeft;
    const auto x_of = [&](double Kb) { return x0 + Kb / max_x * kPlotWidth; };
    // SVG's y grows downwards, so the highest PSNR lands on kTop and the lowest on the plot's
    // bottom edge.
    const auto y_of = [&](double Psnr) { return kTop + (high - Psnr) / (high - low) * kPlotHeight; };
    append(svg, "<text x='%.1f' y='16' font-weight='bold'>%s</text>\n", x0, curves.name.c_str());
    append(svg, "<rect x='%.1f' y='%.1f' width='%.1f' height='%.1f' fill='none' stroke='#888'/>\n", x0, kTop,
           kPlotWidth, kPlotHeight);
    // The small slack keeps the last tick when repeated adding of kb_step ends a hair above max_x.
    for (double kb = 0; kb <= max_x + 1e-9; kb += kb_step)
      append(svg, "<text x='%.1f' y='%.1f' text-anchor='middle'>%.0f</text>\n", x_of(kb), kTop + kPlotHeight + 14, kb);
    for (double db = low; db <= high + 1e-9; db += 5)
      append(svg, "<text x='%.1f' y='%.1f' text-anchor='end'>%.0f</text>\n", x0 - 4, y_of(db) + 4, db);
    append(svg, "<text x='%.1f' y='%.1f' text-anchor='middle'>kB</text>\n", x0 + kPlotWidth / 2,
           kTop + kPlotHeight + 28);
    // Turns the caption about its own anchor, so the same two coordinates appear in the position
    // and in the rotation.
    append(svg, "<text x='%.1f' y='%.1f' transform='rotate(-90 %.1f %.1f)' text-anchor='middle'>PSNR dB</text>\n",
           x0 - 32, kTop + kPlotHeight / 2, x0 - 32, kTop + kPlotHeight / 2);
    // Circles and level labels go out point by point while line gathers the coordinates for one
    // polyline at the end. An empty list, as when gifsicle is missing, leaves a polyline without
    // points, which draws nothing.
    const auto curve = [&](const std::vector<TPoint>& Points, const char* Color) {
      std::string line;
      for (const TPoint& p : Points) {
        // The same test as for the ranges above; a point left out there may lie outside the scale
        // or have no finite position.
        if (!std::isfinite(p.psnr) || p.psnr < 0) continue;
        char point[64];
        std::snprintf(point, sizeof point, "%.1f,%.1f ", x_of(double(p.bytes) / 1000), y_of(p.psnr));
        line += point;
        append(svg, "<circle cx='%.1f' cy='%.1f' r='3' fill='%s'/>\n", x_of(double(p.bytes) / 1000), y_of(p.psnr),
               Color);
        append(svg, "<text x='%.1f' y='%.1f' fill='%s' font-size='9'>%d</text>\n", x_of(double(p.bytes) / 1000) + 4,
               y_of(p.psnr) - 4, Color, p.level);
      }
      append(svg, "<polyline points='%s' fill='none' stroke='%s' stroke-width='1.5'/>\n", line.c_str(), Color);
    };
    curve(curves.ours, "#1f5fbf");
    curve(curves.theirs, "#c0392b");
  }
  append(svg, "<text x='%.1f' y='%.1f' fill='#1f5fbf'>gifsmith optimize --lossy N</text>\n", kLeft, kPanelHeight + 12);
  append(svg, "<text x='%.1f' y='%.1f' fill='#c0392b'>gifsicle --lossy=N -O3</text>\n", kLeft + 200, kPanelHeight + 12);
  return svg + "</svg>\n";
}

// The animations, made in Folder; those whose maker is missing are left out.
std::vector<std::pair<std::string, fs::path>> make_animations(const fs::path& Folder) {
  std::vector<std::pair<std::string, fs::path>> made;
  // Name does double duty: add looks for Name + ".gif" in Folder, so the command must write
  // exactly that file.
  const auto add = [&](const std::string& Name, const std::string& Command) {
    const fs::path path = Folder / (Name + ".gif");
    // file_size throws for a missing file, hence exists first. An empty file, as a failed program
    // may leave behind, does not count.
    const auto made_already = [&] { return fs::exists(path) && fs::file_size(path) > 0; };
    // A file already in a kept folder is used again without running the command, so later runs
    // measure the same input. A command that succeeds without leaving the file adds nothing.
    if (made_already() || (run(Command) && made_already())) made.emplace_back(Name, path);
  };
  // The folder and the file name are quoted separately; the shell joins the neighbouring pieces
  // into one word.
  std::string quoted(1, '\'');
  quoted.append(Folder.string()).push_back('\'');
  // 3 seconds at 30 frames a second make the 90 frames. The clip is split so that one copy yields
  // the palette the other is drawn with.
  add("ffmpeg clip, 90 frames 480 x 360",
      "ffmpeg -y -f lavfi -i testsrc=duration=3:size=480x360:rate=30 -vf "
      "\"split[a][b];[a]palettegen[p];[b][p]paletteuse\" " +
          quoted + "/'ffmpeg clip, 90 frames 480 x 360.gif'");
  add("fractal zoom, 60 frames 320 x 240",
      "ffmpeg -y -f lavfi -t 3 -i mandelbrot=size=320x240:rate=20 -vf "
      "\"split[a][b];[a]palettegen[p];[b][p]paletteuse\" " +
          quoted + "/'fractal zoom, 60 frames 320 x 240.gif'");
  std::string frames;
  // Each frame swirls the gradient 18 degrees further, from 0 to 342. The parentheses are escaped
  // for the shell.
  for (int i = 0; i < 20; ++i)
    frames += " \\( -size 300x200 gradient:orange-navy -swirl " + std::to_string(i * 18) + " \\)";
  add("ImageMagick, 20 frames 300 x 200",
      "convert -delay 5 -loop 0" + frames + " " + quoted + "/'ImageMagick, 20 frames 300 x 200.gif'");
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder;
  fs::path plot;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option without its value fails this test and ends in the usage text.
    if (arg == "--keep" && i + 1 < argc) {
      folder = argv[++i];
      keep = true;
    } else if (arg == "--plot" && i + 1 < argc) {
      plot = argv[++i];
    } else {
      std::fprintf(stderr, "usage: lossy_bench [--keep DIR] [--plot FILE.svg]\n");
      return 2;
    }
  }
  if (keep) {
    fs::create_directories(folder);
  } else {
    // mkdtemp writes the final name over the X's, so this has to be an array and not a pointer to
    // a literal.
    char scratch[] = "/tmp/lossy_bench.XXXXXX";
    if (mkdtemp(scratch) == nullptr) return 1;
    folder = scratch;
  }
  const bool gifsicle = run("gifsicle --version");
  static constexpr int32_t kOurs[] = {0, 10, 20, 40, 80, 120, 200};
  static constexpr int32_t kTheirs[] = {20, 80, 200};
  std::vector<TCurves> all;
  for (const auto& [name, path] : make_animations(folder)) {
    const TBytes input_bytes = read_file(path);
    // The reference for every comparison below; it is never optimized itself.
    const auto input = load(input_bytes);
    std::printf("\n%s: %zu bytes\n", name.c_str(), input_bytes.size());
    std::printf("%-10s %6s %10s %9s %8s %8s\n", "", "level", "bytes", "PSNR dB", "max dev", "seconds");
    std::vector<TPoint> ours, theirs;
    for (const int32_t level : kOurs) {
      const auto start = std::chrono::steady_clock::now();
      // Loaded afresh for each level, because OptimizeAnimation changes the document it is given.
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
        // The paths are quoted because the animations' names contain spaces. A level that fails is
        // left out and the others go on.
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
    // Cut at the first comma to fit over a panel: "fractal zoom, 60 frames 320 x 240" becomes
    // "fractal zoom".
    all.push_back({name.substr(0, name.find(',')), ours, theirs});
    for (const TPoint& their : theirs) {
      const TPoint* best = nullptr;
      // A lossless point of ours qualifies too, its PSNR being infinite. With equal sizes the
      // strict comparison keeps the earlier, lower level.
      for (const TPoint& our : ours)
        if (our.psnr >= their.psnr && (best == nullptr || our.bytes < best->bytes)) best = &our;
      if (best == nullptr) {
        std::printf("gifsicle --lossy=%d (%zu bytes, %.2f dB): no point of ours at that PSNR\n", their.level,
                    their.bytes, their.psnr);
      } else {
        // The percentage is negative when ours is smaller: 90 kB against 100 kB prints -10.0 %.
        std::printf("gifsicle --lossy=%d (%zu bytes, %.2f dB): ours at %d, %zu bytes, %.2f dB (%+.1f %%)\n",
                    their.level, their.bytes, their.psnr, best->level, best->bytes, best->psnr,
                    100.0 * (double(best->bytes) / double(their.bytes) - 1));
      }
    }
  }
  if (!plot.empty()) {
    std::ofstream out(plot);
    out << svg_plot(all);
  }
  // Removes only the folder made here, never the one named with --keep.
  if (!keep) fs::remove_all(folder);
  return 0;
}
