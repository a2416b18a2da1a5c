// gifsmith frames: every frame the document's renderer shows in one pass of
// the animation, as PNG files. Where the frame composer gives the same
// pictures it composes them, from one load in one pass.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gif/format/color_map.h"
#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/item.h"
#include "gif/format/settings.h"
#include "gif/optimize/animation_pass.h"
#include "gif/render/frame_composer.h"
#include "gif/render/renderer.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/classes.h"
#include "platform/colors.h"
#include "platform/scope_exit.h"
#include "tools/canvas_alpha.h"
#include "tools/color_names.h"
#include "tools/document_io.h"
#include "tools/encode_palette.h"
#include "tools/frame_files_on_signal.h"
#include "tools/frame_list.h"
#include "tools/io/png_writer.h"
#include "tools/pass_limit.h"
#include "tools/picture_input.h"
#include "tools/subcommand.h"
#include "tools/warnings.h"
#include "tools/work_pool.h"

namespace tool {

namespace {

constexpr TOptionRule kFramesOptions[] = {{"--background", true}, {"--scale", true}, {"--jobs", true},
                                          {"--frames", true},     {"--gif", false},  kPassLimitOption};

// A canvas of 32-bit pixels takes 4 bytes a pixel; one is kept for each
// renderer.
constexpr int64_t kMaxCanvasPixels = int64_t(1) << 26;

// The pictures composed and not yet written hold at most this many bytes
// (and at least one picture), and no more than two for each thread.
constexpr int64_t kMaxPendingBytes = int64_t(1) << 30;
constexpr int32_t kMaxJobs = 1024;

// Animations of more frames than this show their progress on a terminal.
constexpr int32_t kProgressFrames = 100;

struct TSettings {
  std::string input;
  std::filesystem::path folder;
  std::optional<host::TColor> background;  // none: transparent
  int32_t scale = 100;
  int32_t jobs = 1;                   // threads that encode and write the pictures
  std::optional<std::string> frames;  // the frames to write (tool/frame_list.h); none: all
  bool gif = false;                   // single-frame GIF files in place of PNG
  // The extension of the frame files.
  const char* Extension() const { return gif ? ".gif" : ".png"; }
};

TSettings parse_settings(const std::vector<std::string>& Args) {
  const TArguments args = ParseArguments(Args, kFramesOptions, 2);
  TSettings settings;
  settings.input = args.operands[0];
  if (IsStandardStream(args.operands[1])) throw TUsageError("OUTDIR must be a folder, not '-' (standard output)");
  settings.folder = args.operands[1];
  settings.background = ParseBackground(args, "--background");
  settings.scale = ParseNumber(args, "--scale", 1, 1000).value_or(100);
  const auto cores = int32_t(std::min<unsigned>(std::thread::hardware_concurrency(), kMaxJobs));
  settings.jobs = ParseNumber(args, "--jobs", 1, kMaxJobs).value_or(std::max(cores, 1));
  if (args.Has("--frames")) settings.frames = args.options.at("--frames");
  settings.gif = args.Has("--gif");
  ApplyPassLimit(args);
  return settings;
}

// One document with its renderer, drawn over one canvas color.
class TPlayback {
 public:
  explicit TPlayback(host::TColor Color) : FColor(Color) {}

  gif::TGIFImage& Image() { return FImage; }

  // The document's renderer as the document makes it, with Animate and
  // Transparent on and the canvas color as the draw background color,
  // drawn once onto a canvas of Width x Height filled with that color: it
  // takes its snapshot and composes the first frame to show.
  void Start(int32_t Width, int32_t Height) {
    FImage.SetAnimate(true);
    FImage.SetTransparent(true);
    FImage.SetAnimationSpeed(100);
    FImage.FDrawBackgroundColor = FColor;
    FCanvas.SetPixelFormat(host::pf32bit);
    FCanvas.SetSize(Width, Height);
    host::TCanvas& canvas = *FCanvas.GetCanvas();
    host::FillSolid(canvas, Whole(), FColor);
    FRenderer = FImage.CreateRenderer();
    FRenderer->Draw(canvas, Whole());
  }

  gif::TCustomGIFRenderer& Renderer() { return *FRenderer; }

  // Copies the current composition onto the canvas, whose rows Row reads.
  void Compose() { FCanvas.GetCanvas()->StretchDraw(Whole(), FRenderer->GetBitmap()); }
  const uint8_t* Row(int32_t Y) { return static_cast<const uint8_t*>(FCanvas.ScanLine(Y)); }

 private:
  host::TRect Whole() { return host::TRect{0, 0, FCanvas.GetWidth(), FCanvas.GetHeight()}; }

  gif::TGIFImage FImage;
  host::TColor FColor;
  host::TBitmap FCanvas;
  std::unique_ptr<gif::TCustomGIFRenderer> FRenderer;  // owned
};

// The line printed for a frame file.
std::string frame_line(const std::filesystem::path& Path, int32_t Index, const gif::TGIFGraphicControlExtension* Gce,
                       int32_t Shown) {
  return Path.filename().string() + ": frame " + std::to_string(Index) + ", delay " +
         (Gce != nullptr ? std::to_string(Gce->GetDelay()) + " cs" : std::string("none")) + ", shown " +
         std::to_string(Shown) + " ms\n";
}

// The frame files of a folder: frame_*.png (or frame_*.gif, Extension).
bool is_frame_file(const std::filesystem::path& Path, const char* Extension) {
  const std::string name = Path.filename().string();
  return name.size() > 10 && name.compare(0, 6, "frame_") == 0 && Path.extension() == Extension;
}

std::string frame_file_name(int32_t Number, int32_t Digits, const char* Extension) {
  std::string digits = std::to_string(Number);
  if (int32_t(digits.size()) < Digits) digits.insert(0, size_t(Digits - int32_t(digits.size())), '0');
  return "frame_" + digits + Extension;
}

// A composed picture as a GIF document of one frame of its size. Alpha 0 is
// transparent. At most 256 colors (with the transparent one) are kept
// exactly, in the order they first appear; more are reduced as encode
// reduces a picture by default (quantized to 8 bits, Floyd-Steinberg
// dithering).
std::vector<uint8_t> encode_gif(const std::string& Path, const TRGBAImage& Picture) {
  gif::TGIFImage image;
  image.SetWidth(Picture.width);
  image.SetHeight(Picture.height);
  const size_t count = size_t(Picture.width) * size_t(Picture.height);
  std::unordered_map<uint32_t, uint8_t> indices;  // 0xBBGGRR, as the color tables hold colors
  std::vector<uint8_t> pixels(count);
  bool transparent = false;
  for (size_t i = 0; i < count && !transparent; ++i) transparent = Picture.pixels[i * 4 + 3] == 0;
  const size_t room = transparent ? 255 : 256;
  bool exact = true;
  for (size_t i = 0; i < count && exact; ++i) {
    const uint8_t* p = Picture.pixels.data() + i * 4;
    if (p[3] == 0) continue;
    const uint32_t color = p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    const auto found = indices.try_emplace(color, uint8_t(indices.size())).first;
    pixels[i] = found->second;
    exact = indices.size() <= room;
  }
  gif::TGIFFrame* frame = nullptr;
  if (exact) {
    frame = &gif::NewItem<gif::TGIFFrame>(&image);
    std::vector<uint32_t> colors(indices.size());
    for (const auto& [color, index] : indices) colors[index] = color;
    for (const uint32_t color : colors) frame->GetColorMap()->Add(gif::TGraphicsColor(color));
    const auto clear = uint8_t(colors.size());
    if (transparent) {
      frame->GetColorMap()->Add(gif::GIFDefaultTransparentColor);
      for (size_t i = 0; i < count; ++i)
        if (Picture.pixels[i * 4 + 3] == 0) pixels[i] = clear;
    }
    frame->SetWidth(Picture.width);
    frame->SetHeight(Picture.height);
    for (int32_t y = 0; y < Picture.height; ++y)
      std::memcpy(frame->GetScanline(y), pixels.data() + size_t(y) * size_t(Picture.width), size_t(Picture.width));
    if (transparent) {
      auto& gce = gif::NewItem<gif::TGIFGraphicControlExtension>(frame);
      gce.SetTransparentColorIndex(clear);
      gce.SetTransparent(true);
    }
  } else {
    image.FColorReduction = gif::rmQuantize;
    image.FDitherMode = gif::dmFloydSteinberg;
    image.FReductionBits = 8;
    TPictureInput input;
    input.reduced = true;
    input.bitmap.SetPixelFormat(host::pf24bit);
    input.bitmap.SetSize(Picture.width, Picture.height);
    if (transparent) input.transparent.resize(count);
    for (int32_t y = 0; y < Picture.height; ++y) {
      auto* row = static_cast<uint8_t*>(input.bitmap.ScanLine(y));
      const uint8_t* p = Picture.pixels.data() + size_t(y) * size_t(Picture.width) * 4;
      for (int32_t x = 0; x < Picture.width; ++x, p += 4, row += 3) {
        row[0] = p[2];
        row[1] = p[1];
        row[2] = p[0];
        if (transparent) input.transparent[size_t(y) * size_t(Picture.width) + size_t(x)] = p[3] == 0;
      }
    }
    frame = image.Add(&input.bitmap);
    frame->GetColorMap()->Optimize();
    if (transparent) {
      const TMadeFrame made[] = {{frame, &input}};
      ApplyTransparency(Path, *frame->GetColorMap(), made, gif::GIFDefaultTransparentColor);
    }
  }
  return SavedDocument(image, Path);
}

// The files made so far, on any thread, removed again unless the run
// succeeds.
class TWrittenFiles {
 public:
  ~TWrittenFiles() {
    if (FKept) return;
    std::error_code error;
    for (const std::filesystem::path& path : FPaths) std::filesystem::remove(path, error);
  }
  void Add(const std::filesystem::path& Path) {
    const std::lock_guard<std::mutex> lock(FLock);
    FPaths.push_back(Path);
  }
  void Keep() { FKept = true; }

 private:
  std::mutex FLock;
  std::vector<std::filesystem::path> FPaths;
  bool FKept = false;
};

// The pixel buffers of pictures written, kept for the next pictures, so
// that each frame does not fault in a fresh screen-size buffer.
class TSparePixels {
 public:
  std::vector<uint8_t> Take() {
    const std::lock_guard<std::mutex> lock(FLock);
    if (FSpare.empty()) return {};
    std::vector<uint8_t> pixels = std::move(FSpare.back());
    FSpare.pop_back();
    return pixels;
  }
  void Give(std::vector<uint8_t> Pixels) {
    const std::lock_guard<std::mutex> lock(FLock);
    FSpare.push_back(std::move(Pixels));
  }

 private:
  std::mutex FLock;
  std::vector<std::vector<uint8_t>> FSpare;
};

// Writes Bytes as the new file Path, which Written then holds. The frame
// files were removed before the run, so Path is made afresh (it is an error
// when something is there), and it is not synced: the run syncs its folder
// once at the end.
void write_frame_file(const std::string& Path, const std::vector<uint8_t>& Bytes, TWrittenFiles& Written) {
  int handle = -1;
  int error = 0;
  {
    const TFrameFilesOnSignal::TCreation creation;
    if (!creation.Allowed()) return;
    handle = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    error = errno;
  }
  if (handle < 0) throw TToolError(Path + ": " + std::strerror(error));
  try {
    host::TFileStream stream(handle, Path);
    Written.Add(Path);
    for (size_t done = 0; done < Bytes.size();) {
      const auto n = int32_t(std::min<size_t>(Bytes.size() - done, 1 << 20));
      stream.WriteBuffer(Bytes.data() + done, n);
      done += size_t(n);
    }
    stream.Close();
  } catch (const host::EWriteError& e) {
    throw TToolError(Path + ": " + (e.ErrorCode != 0 ? std::strerror(e.ErrorCode) : e.Message));
  }
}

// Makes the frame files of Folder durable: syncs the file system that holds
// them.
void sync_folder(const std::filesystem::path& Folder) {
  const int handle = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int error = handle < 0 ? errno : ::syncfs(handle) == 0 ? 0 : errno;
  if (handle >= 0) ::close(handle);
  if (error != 0) throw TToolError(Folder.string() + ": cannot sync the frame files: " + std::strerror(error));
}

// Makes Folder and removes its frame files, none of which may be Input.
void prepare_folder(const std::filesystem::path& Folder, const std::string& Input, const char* Extension) {
  std::error_code error;
  std::filesystem::create_directories(Folder, error);
  if (error || !std::filesystem::is_directory(Folder, error))
    throw TToolError(Folder.string() + ": cannot make the folder: " + (error ? error.message() : "not a folder"));
  std::vector<std::filesystem::path> old;
  for (const auto& entry : std::filesystem::directory_iterator(Folder, error))
    if (entry.is_regular_file() && is_frame_file(entry.path(), Extension)) old.push_back(entry.path());
  if (error) throw TToolError(Folder.string() + ": " + error.message());
  for (const std::filesystem::path& path : old) CheckOperands(path.string(), {Input});
  for (const std::filesystem::path& path : old)
    if (!std::filesystem::remove(path, error)) throw TToolError(path.string() + ": cannot remove: " + error.message());
}

int run_frames(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  const TSettings settings = parse_settings(Args);
  const std::string file_name = DisplayName(settings.input);
  // Read once: standard input cannot be read again for the second playback.
  const std::vector<uint8_t> bytes = ReadInputFile(settings.input);
  // Transparent: a second playback over white beside the one over black.
  // Both load the same bytes, so the first reports the warnings for both.
  TPlayback first(settings.background.value_or(host::clBlack));
  const TRepeatReport repeats(Err);
  ReportWarnings(Err, "frames", file_name, LoadDocument(settings.input, bytes, first.Image()));
  const bool composes = gif::TGIFFrameComposer::ComposesAsRenderer(
      first.Image(), host::MulDiv(first.Image().GetWidth(), settings.scale, 100),
      host::MulDiv(first.Image().GetHeight(), settings.scale, 100));
  std::unique_ptr<TPlayback> second;
  if (!settings.background && !composes) {
    second = std::make_unique<TPlayback>(host::clWhite);
    LoadDocument(settings.input, bytes, second->Image());
  }

  gif::TGIFImage& image = first.Image();
  const int32_t count = image.GetImages()->GetCount();
  const int32_t width = host::MulDiv(image.GetWidth(), settings.scale, 100);
  const int32_t height = host::MulDiv(image.GetHeight(), settings.scale, 100);
  if (count > 0 && (image.GetWidth() < 1 || image.GetHeight() < 1))
    throw TToolError(file_name + ": the logical screen is empty");
  if (count > 0 && (width < 1 || height < 1))
    throw TToolError(file_name + ": --scale " + std::to_string(settings.scale) + " makes the " +
                     std::to_string(image.GetWidth()) + " x " + std::to_string(image.GetHeight()) + " logical screen " +
                     std::to_string(width) + " x " + std::to_string(height) +
                     " pixels, which is empty; choose a larger --scale");
  if (int64_t(width) * height > kMaxCanvasPixels)
    throw TToolError(file_name + ": frames of " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels are too large to write");
  if (gif::AnimationPassPixels(image, width, height) > gif::GIFMaximumPassPixels)
    throw TToolError(file_name + ": " + PassLimitText(image, width, height));
  // The frames to write, by their place in the document.
  std::vector<bool> wanted(size_t(count), !settings.frames);
  if (settings.frames)
    for (const int32_t number : ParseFrameList("--frames", *settings.frames, count)) wanted[size_t(number)] = true;
  prepare_folder(settings.folder, settings.input, settings.Extension());
  TWrittenFiles written;
  if (count == 0) {
    written.Keep();
    return kExitSuccess;
  }

  int32_t digits = 4;
  for (int32_t n = count - 1; n >= 10000; n /= 10) ++digits;
  TFrameFilesOnSignal on_signal(settings.folder, digits, settings.Extension());
  const bool show_progress = count > kProgressFrames && ::isatty(STDERR_FILENO) == 1;
  const host::TScopeExit end_progress([&] {
    if (show_progress) Err << '\n';
  });
  image.OnWarning = [&](host::TObject* Sender, gif::TGIFSeverity, const std::string& Message) {
    ReportWarning(Err, "frames", file_name, WarningPlace(image, Sender), WarningText(Message));
  };
  const host::TScopeExit detach([&image] { image.OnWarning = nullptr; });
  // The pictures are encoded and written on the pool, and their lines
  // printed in order as they are done. The pool is left (its work dropped
  // or finished) before the files are removed on failure.
  TSparePixels spare;  // outlives the pool
  TWorkPool pool(settings.jobs);
  struct TPending {
    std::future<void> done;
    std::string line;
  };
  std::deque<TPending> pending;
  const int64_t picture_bytes = int64_t(width) * height * 4;
  const auto max_pending = size_t(std::clamp<int64_t>(kMaxPendingBytes / picture_bytes, 1, int64_t(settings.jobs) * 2));
  const auto finish_oldest = [&] {
    pending.front().done.get();
    Out << pending.front().line;
    pending.pop_front();
  };
  int32_t shown = 0;
  // Hands the picture of the frame at Index to the pool and its line to the
  // queue.
  const auto add_frame = [&](TRGBAImage Picture, int32_t Index, const gif::TGIFGraphicControlExtension* Gce,
                             int32_t Milliseconds) {
    // Chosen frames keep their own numbers.
    const int32_t number = settings.frames ? Index : shown;
    const std::filesystem::path path = settings.folder / frame_file_name(number, digits, settings.Extension());
    on_signal.Writing(number);
    std::string line = frame_line(path, Index, Gce, Milliseconds);
    pending.push_back(
        {pool.Run([path = path.string(), picture = std::move(Picture), &written, &spare, gif = settings.gif]() mutable {
           const std::vector<uint8_t> bytes = gif ? encode_gif(path, picture) : EncodePNG(path, picture);
           spare.Give(std::move(picture.pixels));
           write_frame_file(path, bytes, written);
         }),
         std::move(line)});
    while (pending.size() >= max_pending) finish_oldest();
    ++shown;
    if (show_progress) Err << "\rgifsmith frames: frame " << Index + 1 << " of " << count;
  };
  const auto new_picture = [&] {
    TRGBAImage picture;
    picture.width = width;
    picture.height = height;
    picture.pixels = spare.Take();
    picture.pixels.resize(size_t(width) * size_t(height) * 4);
    return picture;
  };
  try {
    if (composes) {
      // What nothing covers is transparent, or shows the canvas color: the
      // renderer fills an opaque document with the draw background color,
      // which is that color too.
      gif::TGIFFrameComposer composer(image, gif::poRGBA);
      std::vector<uint8_t> screen(size_t(width) * size_t(height) * 4);
      while (composer.ComposeNextFrame(screen.data(), ptrdiff_t(width) * 4)) {
        if (!wanted[size_t(composer.GetFrameIndex())]) continue;
        TRGBAImage picture;
        picture.width = width;
        picture.height = height;
        picture.pixels = spare.Take();
        picture.pixels.assign(screen.begin(), screen.end());
        if (settings.background) FillUncovered(picture, host::ColorToRGB(*settings.background));
        const gif::TGIFGraphicControlExtension* gce =
            image.GetImages()->GetFrame(composer.GetFrameIndex())->GetGraphicControlExtension();
        add_frame(std::move(picture), composer.GetFrameIndex(), gce, composer.GetShownMilliseconds());
      }
    } else {
      first.Start(width, height);
      if (second) second->Start(width, height);
      // One pass: until the renderer completes it (and wraps, or halts on
      // the frame just written).
      while (first.Renderer().GetLoopCount() == 0) {
        gif::TGIFFrame* frame = first.Renderer().GetFrame();
        if (frame == nullptr || frame->GetEmpty()) break;
        const int32_t index = first.Renderer().GetFrameIndex();
        if (wanted[size_t(index)]) {
          first.Compose();
          if (second) second->Compose();
          TRGBAImage picture = new_picture();
          for (int32_t y = 0; y < height; ++y)
            RowFromCanvases(picture.pixels.data() + size_t(y) * size_t(width) * 4, first.Row(y),
                            second ? second->Row(y) : first.Row(y), width);
          const auto* renderer = dynamic_cast<const gif::TGIFRenderer*>(&first.Renderer());
          add_frame(std::move(picture), index, frame->GetGraphicControlExtension(),
                    renderer != nullptr ? renderer->GetFrameDelay() : 0);
        }
        first.Renderer().NextFrame();
        if (second) second->Renderer().NextFrame();
      }
    }
    while (!pending.empty()) finish_oldest();
  } catch (const host::Exception& e) {
    throw TToolError(file_name + ": " + e.Message);
  }
  sync_folder(settings.folder);
  written.Keep();
  return kExitSuccess;
}

}  // namespace

extern const TSubcommand FramesCommand{
    "frames", "write every frame of one pass of an animation as a PNG",
    "usage: gifsmith [--strict] frames [--background COLOR] [--scale PERCENT]\n"
    "           [--max-pass-pixels N] [--jobs N] [--frames LIST] [--gif] FILE OUTDIR\n"
    "\n"
    "Plays FILE once as the document's own renderer shows it and writes each\n"
    "frame, composed with the frames before it by their disposal methods, as\n"
    "OUTDIR/frame_0000.png, frame_0001.png, ... (more digits for animations of\n"
    "10000 frames or more). Empty frames are not shown. OUTDIR is made when it\n"
    "is missing; frame_*.png files already in it are replaced, other files are\n"
    "left alone. For each frame a line gives its position in the file, its\n"
    "delay as the file gives it and the time the renderer shows it at speed\n"
    "100, which differs from the delay where the library's settings\n"
    "(gif/format/settings.h) step in: a frame without a delay, or of delay 0,\n"
    "shows for GIFDefaultDelay (10 cs), shorter delays show for\n"
    "GIFMinimumDelay (3 cs), longer ones for at most GIFMaximumDelay\n"
    "(1000 cs), and the time is in units of GIFDelayExp (12) ms a hundredth\n"
    "of a second. On a terminal, animations of more than 100 frames show their progress\n"
    "on standard error. FILE may be '-' (standard input). Warnings go to\n"
    "standard error ('gifsmith frames: FILE: warning: frame 3: premature end\n"
    "of data') and do not stop the frames; with --strict the exit status is\n"
    "then 3. A frame_*.png file of OUTDIR may not be FILE itself. When the\n"
    "work fails, or a signal such as SIGINT or SIGTERM ends it, the frame files\n"
    "this run wrote are removed again. A pass that would compose more pixels\n"
    "than --max-pass-pixels allows (the frames that show times the area of the\n"
    "frames written) is refused before anything is written.\n"
    "\n"
    "options:\n"
    "  --background COLOR   the canvas color: #rrggbb, a CSS color name or\n"
    "                       transparent (the default: the PNGs have an alpha\n"
    "                       channel, and pixels nothing covers, or that a\n"
    "                       disposal cleared, are transparent); also the\n"
    "                       document's own background\n"
    "  --scale PERCENT      the size of the frames, 1 to 1000 percent of the\n"
    "                       logical screen (default 100)\n"
    "  --max-pass-pixels N  refuse, before anything is written, a pass that\n"
    "                       composes more than N pixels (the frames that show\n"
    "                       times the area of the frames written; default\n"
    "                       4294967296, 2,000 frames of 1920 x 1080 and more)\n"
    "  --jobs N             encode and write the PNGs on N threads, 1 to 1024\n"
    "                       (default: one for each core); the files are the\n"
    "                       same for every N\n"
    "  --frames LIST        write only the frames LIST names by their place in\n"
    "                       the file (from 0), for example 0-5,9,12- (12 to the\n"
    "                       last); all are still composed in order, and each\n"
    "                       file is named by its frame's place (frame_0009.png)\n"
    "  --gif                write each frame as a GIF of one frame of the\n"
    "                       logical screen's size, frame_NNNN.gif, in place of\n"
    "                       a PNG: transparent where the PNG has alpha 0, its\n"
    "                       colors exact when they are at most 256 (with the\n"
    "                       transparent one), else reduced as encode reduces\n"
    "                       them by default\n"
    "  --strict             exit with status 3 after any warning\n"
    "  -h, --help           show this help\n",
    run_frames};

}  // namespace tool
