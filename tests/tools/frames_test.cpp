// gifsmith frames, run as a program: the frames one pass shows, with their
// delays and display times, transparent or over a color, scaled; the output
// folder; and the composited frames the corpus suites publish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/item.h"
#include "gif/render/frame_composer.h"
#include "support/corpus.h"
#include "support/document_load.h"
#include "support/gif_builder.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace {

using namespace gif_test;

// One line of the tool's output.
struct TShownFrame {
  std::string file;
  int index = -1;            // in the document's frame list
  std::optional<int> delay;  // centiseconds; none without a graphic control
  int shown = 0;             // milliseconds
  TRGBAPicture picture;
};

// Runs frames and reads what it printed and wrote.
std::optional<std::vector<TShownFrame>> run_frames(const std::string& In, const std::string& Folder,
                                                   std::vector<std::string> Options = {}) {
  Options.insert(Options.begin(), "frames");
  Options.push_back(In);
  Options.push_back(Folder);
  const TProgramResult r = Gifsmith(Options);
  if (r.exit_code != 0) return std::nullopt;
  std::vector<TShownFrame> frames;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    TShownFrame frame;
    char file[64] = {};
    char delay[16] = {};
    if (std::sscanf(line.c_str(), "%63[^:]: frame %d, delay %15s", file, &frame.index, delay) != 3) {
      ADD_FAILURE() << "line: " << line;
      return std::nullopt;
    }
    frame.file = file;
    if (std::strcmp(delay, "none,") != 0) frame.delay = std::stoi(delay);
    frame.shown = std::stoi(line.substr(line.find("shown ") + 6));
    std::optional<TRGBAPicture> picture = gif_test::ReadPNGFile(Folder + "/" + frame.file);
    if (!picture) {
      ADD_FAILURE() << "no picture " << frame.file;
      return std::nullopt;
    }
    frame.picture = std::move(*picture);
    frames.push_back(std::move(frame));
  }
  return frames;
}

// A 3 x 1 screen (red, green, blue, white; white transparent in the frame
// that says so): a red dot at x 0 of 10 cs, disposed to the background; a
// green dot at x 1 without a graphic control; a blue dot at x 2 of 0 cs
// beside a transparent pixel at x 1; and a comment after the last image,
// which makes a frame without pixels.
TBytes dots() {
  return gif_test::TGIFBuilder()
      .Header()
      .Screen(3, 1, 0x81)
      .ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF})
      .GraphicControl(0x08, 10, 0)
      .Image(0, 0, 1, 1)
      .Pixels({0})
      .Image(1, 0, 1, 1)
      .Pixels({1})
      .GraphicControl(0x01, 0, 3)
      .Image(1, 0, 2, 1)
      .Pixels({3, 2})
      .Comment("the end")
      .Trailer()
      .Data();
}

class FramesTool : public ::testing::Test {
 protected:
  TTempFolder folder;
  std::string Input() { return folder.Write("dots.gif", dots()); }
};

TEST_F(FramesTool, EveryShownFrameWithItsDelayAndDisplayTime) {
  const auto frames = run_frames(Input(), folder.File("out"));
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 3u);
  EXPECT_EQ((*frames)[0].file, "frame_0000.png");
  EXPECT_EQ((*frames)[2].file, "frame_0002.png");
  // The last frame of the list has no pixels and is not shown.
  EXPECT_EQ((*frames)[0].index, 0);
  EXPECT_EQ((*frames)[1].index, 1);
  EXPECT_EQ((*frames)[2].index, 2);
  EXPECT_EQ((*frames)[0].delay, 10);
  EXPECT_EQ((*frames)[1].delay, std::nullopt);
  EXPECT_EQ((*frames)[2].delay, 0);
  EXPECT_EQ((*frames)[0].shown, 120);
  EXPECT_EQ((*frames)[1].shown, 120);
  EXPECT_EQ((*frames)[2].shown, 120);
  // Nothing covers or the disposal cleared: transparent.
  EXPECT_EQ(PicturePixels((*frames)[0].picture), (std::vector<uint32_t>{kRedRGBA, kClearRGBA, kClearRGBA}));
  EXPECT_EQ(PicturePixels((*frames)[1].picture), (std::vector<uint32_t>{kClearRGBA, kGreenRGBA, kClearRGBA}));
  EXPECT_EQ(PicturePixels((*frames)[2].picture), (std::vector<uint32_t>{kClearRGBA, kGreenRGBA, kBlueRGBA}));
}

TEST_F(FramesTool, OverAColorAndScaled) {
  const uint32_t olive = RGBA(0x80, 0x80, 0);
  const auto colored = run_frames(Input(), folder.File("colored"), {"--background", "#808000"});
  ASSERT_TRUE(colored);
  ASSERT_EQ(colored->size(), 3u);
  EXPECT_EQ(PicturePixels((*colored)[1].picture), (std::vector<uint32_t>{olive, kGreenRGBA, olive}));
  const auto scaled = run_frames(Input(), folder.File("scaled"), {"--scale", "200"});
  ASSERT_TRUE(scaled);
  ASSERT_EQ(scaled->size(), 3u);
  EXPECT_EQ(PicturePixels((*scaled)[2].picture),
            (std::vector<uint32_t>{kClearRGBA, kClearRGBA, kGreenRGBA, kGreenRGBA, kBlueRGBA, kBlueRGBA, kClearRGBA,
                                   kClearRGBA, kGreenRGBA, kGreenRGBA, kBlueRGBA, kBlueRGBA}));
}

// The frames listed are written under their own numbers, once each, from
// the same pass; a listed frame that shows nothing writes no file.
TEST_F(FramesTool, OnlyTheListedFramesAreWritten) {
  const auto all = run_frames(Input(), folder.File("all"));
  ASSERT_TRUE(all);
  const auto listed = run_frames(Input(), folder.File("listed"), {"--frames", "2,0,2-"});
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].file, "frame_0000.png");
  EXPECT_EQ((*listed)[1].file, "frame_0002.png");
  EXPECT_EQ((*listed)[1].index, 2);
  EXPECT_EQ((*listed)[1].shown, 120);
  EXPECT_EQ(PicturePixels((*listed)[1].picture), PicturePixels((*all)[2].picture));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("listed")), {}), 2);
  const auto none = run_frames(Input(), folder.File("none"), {"--frames", "3"});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// The RGBA pixels of the one frame of a GIF file, composed.
std::vector<uint32_t> gif_frame_pixels(const std::string& Path, int32_t& Width) {
  const std::optional<TBytes> bytes = gif_test::ReadFileBytes(Path);
  EXPECT_TRUE(bytes) << Path;
  if (!bytes) return {};
  TLoadOutcome loaded = LoadGif(*bytes);
  EXPECT_FALSE(loaded.error) << Path;
  if (loaded.error) return {};
  EXPECT_EQ(loaded.image->GetImages()->GetCount(), 1) << Path;
  gif::TGIFFrameComposer composer(*loaded.image);
  Width = composer.GetWidth();
  std::vector<uint32_t> pixels(size_t(composer.GetWidth()) * size_t(composer.GetHeight()));
  EXPECT_TRUE(composer.ComposeNextFrame(reinterpret_cast<uint8_t*>(pixels.data()), ptrdiff_t(Width) * 4));
  for (uint32_t& pixel : pixels)
    if ((pixel >> 24) == 0) pixel = 0;
  return pixels;
}

// --gif: a GIF of the screen's size for each frame, with the PNG's pixels
// when it has few colors; a frame of more colors is reduced, its
// transparent pixels kept.
TEST_F(FramesTool, GifFramesHoldThePicturesOfThePNGs) {
  const auto pngs = run_frames(Input(), folder.File("png"));
  ASSERT_TRUE(pngs);
  const TProgramResult r = Gifsmith({"frames", "--gif", Input(), folder.File("gif")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("frame_0002.gif: frame 2, delay 0 cs, shown 120 ms"), std::string::npos) << r.out;
  for (size_t i = 0; i < pngs->size(); ++i) {
    int32_t width = 0;
    EXPECT_EQ(gif_frame_pixels(folder.File("gif/frame_000" + std::to_string(i) + ".gif"), width),
              PicturePixels((*pngs)[i].picture))
        << i;
    EXPECT_EQ(width, 3);
  }
  // 380 colors over a 20 x 20 screen whose last row nothing covers.
  gif::TGIFImage image;
  image.SetWidth(20);
  image.SetHeight(20);
  for (int32_t part = 0; part < 2; ++part) {
    auto& frame = gif::NewItem<gif::TGIFFrame>(&image);
    frame.SetTop(part * 10);
    frame.SetWidth(20);
    frame.SetHeight(part == 0 ? 10 : 9);
    for (int32_t i = 0; i < frame.GetWidth() * frame.GetHeight(); ++i) {
      frame.GetColorMap()->Add(gif::TGraphicsColor(uint32_t(i) * 0x050301u + uint32_t(part) * 0x80u));
      frame.GetScanline(i / 20)[i % 20] = uint8_t(i);
    }
  }
  const std::optional<TBytes> saved = SaveGif(image);
  ASSERT_TRUE(saved);
  const std::string many = folder.Write("many.gif", *saved);
  const TProgramResult reduced = Gifsmith({"frames", "--gif", "--frames", "1", many, folder.File("many")});
  ASSERT_EQ(reduced.exit_code, 0) << reduced.err;
  int32_t width = 0;
  const std::vector<uint32_t> pixels = gif_frame_pixels(folder.File("many/frame_0001.gif"), width);
  ASSERT_EQ(pixels.size(), 400u);
  EXPECT_EQ(width, 20);
  for (size_t i = 0; i < 400; ++i) EXPECT_EQ(pixels[i] == 0, i >= 380) << i;
}

// A 4 x 2 screen (red, green, blue, white) of four frames that keep,
// restore and clear what is under them: a left half kept for 5 cs; a frame
// of 3 x 2 restored to what was before it, of 0 cs; a 2 x 1 frame cleared to
// the background, of 7 cs; a dot without a graphic control. Transparent:
// white is the transparent color of the second frame, else every frame is
// opaque.
TBytes layers(bool Transparent) {
  return gif_test::TGIFBuilder()
      .Header()
      .Screen(4, 2, 0x81)
      .ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF})
      .GraphicControl(0x04, 5, 0)
      .Image(0, 0, 2, 2)
      .Pixels({0, 1, 2, 0})
      .GraphicControl(Transparent ? 0x0D : 0x0C, 0, 3)
      .Image(1, 0, 3, 2)
      .Pixels({3, 2, 1, 0, 3, 2})
      .GraphicControl(0x08, 7, 0)
      .Image(2, 1, 2, 1)
      .Pixels({1, 1})
      .Image(3, 0, 1, 1)
      .Pixels({2})
      .Trailer()
      .Data();
}

// At full size the frames are composed without the renderer, which still
// draws them scaled: each pixel at 100 percent is the 2 x 2 block of the
// frame at 200 percent, with the same lines, for opaque and transparent
// documents, transparent or over a color.
TEST_F(FramesTool, FullSizeFramesAreTheRenderersFrames) {
  for (const bool transparent : {false, true}) {
    const std::string in = folder.Write(transparent ? "clear.gif" : "opaque.gif", layers(transparent));
    for (const std::vector<std::string>& background :
         {std::vector<std::string>{}, std::vector<std::string>{"--background", "#336699"}}) {
      SCOPED_TRACE(in + (background.empty() ? "" : " over #336699"));
      std::vector<std::string> scaled_options = background;
      scaled_options.insert(scaled_options.end(), {"--scale", "200"});
      const auto full = run_frames(in, folder.File("full"), background);
      const auto scaled = run_frames(in, folder.File("scaled"), scaled_options);
      ASSERT_TRUE(full && scaled);
      ASSERT_EQ(full->size(), 4u);
      ASSERT_EQ(scaled->size(), 4u);
      for (size_t i = 0; i < full->size(); ++i) {
        const TShownFrame& a = (*full)[i];
        const TShownFrame& b = (*scaled)[i];
        EXPECT_EQ(std::tie(a.file, a.index, a.delay, a.shown), std::tie(b.file, b.index, b.delay, b.shown));
        ASSERT_EQ(a.picture.width, 4);
        ASSERT_EQ(a.picture.height, 2);
        for (int32_t y = 0; y < 2; ++y)
          for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(a.picture, x, y), PixelAt(b.picture, x * 2 + 1, y * 2 + 1))
                << "frame " << i << " at " << x << ", " << y;
      }
    }
  }
}

TEST_F(FramesTool, TheFolderIsMadeAndOnlyItsFrameFilesAreReplaced) {
  const std::string out = folder.File("out");
  std::filesystem::create_directories(out);
  std::ofstream(out + "/frame_0007.png") << "left from a longer animation";
  std::ofstream(out + "/notes.txt") << "mine";
  ASSERT_TRUE(run_frames(Input(), out));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(out)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"frame_0000.png", "frame_0001.png", "frame_0002.png", "notes.txt"}));
  ASSERT_TRUE(run_frames(Input(), folder.File("deeper/still/out")));
  // A pass of just as many pixels as the limit allows.
  ASSERT_TRUE(run_frames(Input(), folder.File("at-limit"), {"--scale", "200", "--max-pass-pixels", "36"}));
}

TEST_F(FramesTool, FailuresAndWrongCommandLines) {
  const std::string in = Input();
  const std::string file = folder.Write("a-file", TBytes{1});
  // An input among the frame files the run would replace.
  std::filesystem::create_directories(folder.File("old"));
  const std::string old_frame = folder.Write("old/frame_0000.png", dots());
  struct TCase {
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  } cases[] = {
      {{folder.File("missing.gif"), folder.File("out")}, 1, "missing.gif: No such file or directory"},
      {{in, file}, 1, "a-file: cannot make the folder"},
      {{in}, 2, "missing file operand"},
      {{in, "-"}, 2, "OUTDIR must be a folder, not '-'"},
      {{old_frame, folder.File("old")}, 2, "is also an input"},
      {{"--scale", "0", in, folder.File("out")}, 2, "invalid --scale '0'"},
      {{"--scale", "10", in, folder.File("out")},
       1,
       in + ": --scale 10 makes the 3 x 1 logical screen 0 x 0 pixels, which is empty"},
      {{"--background", "#12345", in, folder.File("out")}, 2, "invalid --background"},
      // Three frames show (the comment's frame has no pixels) at the size
      // written.
      {{"--max-pass-pixels", "8", in, folder.File("out")},
       1,
       in + ": one pass composes 9 pixels (3 frames of 3 x 1), more than the limit of 8 (--max-pass-pixels N raises "
            "it)"},
      {{"--scale", "200", "--max-pass-pixels", "35", in, folder.File("out")},
       1,
       "one pass composes 36 pixels (3 frames of 6 x 2)"},
      {{"--max-pass-pixels", "0", in, folder.File("out")}, 2, "invalid --max-pass-pixels '0'"},
      {{"--jobs", "0", in, folder.File("out")}, 2, "invalid --jobs '0'"},
      {{"--frames", "1,4", in, folder.File("out")}, 2, "--frames: frame 4 is past the last frame, 3"},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args = {"frames"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TProgramResult r = Gifsmith(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.File("out")));
  EXPECT_EQ(gif_test::ReadFileBytes(old_frame), dots());
}

// An animation of Count frames of 16 x 8 pixels, each a different picture.
TBytes long_animation(int Count) {
  TGIFBuilder gif;
  gif.Header().Screen(16, 8, 0x81).ColorTable({0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF});
  for (int i = 0; i < Count; ++i) {
    std::vector<uint8_t> pixels(128);
    for (size_t p = 0; p < pixels.size(); ++p) pixels[p] = uint8_t((p * size_t(i + 1) / 7) % 4);
    gif.GraphicControl(0x04, i % 3, 0).Frame(16, 8, pixels);
  }
  return gif.Trailer().Data();
}

std::map<std::string, TBytes> folder_files(const std::string& Folder) {
  std::map<std::string, TBytes> files;
  for (const auto& entry : std::filesystem::directory_iterator(Folder))
    files[entry.path().filename().string()] = gif_test::ReadFileBytes(entry.path().string()).value_or(TBytes{});
  return files;
}

// The pictures are encoded on several threads: the lines and the files are
// the same for every --jobs, on a made animation and a long one of the
// corpus.
TEST_F(FramesTool, TheOutputIsTheSameForEveryNumberOfJobs) {
  std::vector<std::string> inputs = {folder.Write("long.gif", long_animation(60))};
  if (gif_test::HaveCorpus())
    inputs.push_back(gif_test::CorpusDir() + "/image-gif/tests/samples/gifplayer-muybridge.gif");
  for (const std::string& in : inputs) {
    SCOPED_TRACE(in);
    const TProgramResult one = Gifsmith({"frames", "--jobs", "1", in, folder.File("one")});
    const TProgramResult four = Gifsmith({"frames", "--jobs", "4", in, folder.File("four")});
    ASSERT_EQ(one.exit_code, 0) << one.err;
    ASSERT_EQ(four.exit_code, 0) << four.err;
    EXPECT_EQ(one.out, four.out);
    const auto files = folder_files(folder.File("one"));
    EXPECT_GT(files.size(), 50u);
    EXPECT_EQ(files, folder_files(folder.File("four")));
  }
  // Every frame decodes to its own picture, in the order of the lines.
  const auto frames = run_frames(inputs[0], folder.File("read"), {"--jobs", "3"});
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 60u);
  for (size_t i = 1; i < frames->size(); ++i) EXPECT_EQ((*frames)[i].index, int(i));
  EXPECT_NE(PicturePixels((*frames)[1].picture), PicturePixels((*frames)[2].picture));
}

// A frame file that cannot be made (a folder of its name, which the run does
// not remove) fails the run on any thread, and the files it made are
// removed again.
TEST_F(FramesTool, AFrameThatCannotBeWrittenRemovesTheOthers) {
  const std::string in = folder.Write("long.gif", long_animation(60));
  const std::string out = folder.File("out");
  std::filesystem::create_directories(out + "/frame_0030.png");
  for (const char* jobs : {"1", "4"}) {
    const TProgramResult r = Gifsmith({"frames", "--jobs", jobs, in, out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("gifsmith frames: " + out + "/frame_0030.png: File exists\n"), std::string::npos) << r.err;
    const auto left = std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator());
    EXPECT_EQ(left, 1) << jobs;
  }
}

// --- The composited frames the corpus suites publish ------------------------------

// Compares our frame with an expected one on the expected picture's area
// (our logical screen grows to hold every frame; the suites keep the one
// the file declares). Pixels of alpha 0 are equal whatever their color.
// Returns the number of differing pixels.
int differences(const TRGBAPicture& Ours, const TRGBAPicture& Expected) {
  if (Ours.width < Expected.width || Ours.height < Expected.height) return Expected.width * Expected.height;
  int differences = 0;
  for (int32_t y = 0; y < Expected.height; ++y)
    for (int32_t x = 0; x < Expected.width; ++x) {
      const uint32_t a = PixelAt(Ours, x, y);
      const uint32_t b = PixelAt(Expected, x, y);
      differences += a != b && (a >> 24 != 0 || b >> 24 != 0);
    }
  return differences;
}

std::vector<std::string> split(const std::string& Text) {
  std::vector<std::string> items;
  std::istringstream in(Text);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) items.push_back(item);
  return items;
}

// The suite of .conf files and composited .rgba frames. Its rules and ours
// differ in which frames are shown: it folds images of no delay into the
// next image with a delay and shows a frame after each image with a delay
// and after the last (or after every image when it forces animation), also
// for images without pixels; we show every image with pixels, each with a
// display time of its own. Each of its frames is compared with ours of the
// image that ends it, or of the last image with pixels before that.
TEST(FramesCorpus, TheConfSuitesFramesWhereItsRulesAndOursAgree) {
  if (!gif_test::HaveCorpus()) GTEST_SKIP() << "no corpus at " << gif_test::CorpusDir();
  const std::string suite = gif_test::CorpusDir() + "/robert-ancell-gif-test-suite";
  TTempFolder folder;
  int compared = 0;
  int files_folding = 0;
  int without_pixels = 0;
  for (const auto& entry : std::filesystem::directory_iterator(suite)) {
    if (entry.path().extension() != ".conf") continue;
    const auto conf_bytes = gif_test::ReadFileBytes(entry.path().string());
    ASSERT_TRUE(conf_bytes);
    TConf ini = ParseConf(*conf_bytes);
    auto& config = ini["config"];
    const std::vector<std::string> names = split(config["frames"]);
    // No frames defined: the file may be refused.
    if (names.empty()) continue;
    const std::string gif = suite + "/" + config["input"];
    const std::string relative = "robert-ancell-gif-test-suite/" + config["input"];
    SCOPED_TRACE(relative);
    const auto ours = run_frames(gif, folder.File(config["input"]));
    // Files we do not load (an image descriptor without its data) are left out.
    if (!ours) continue;
    const auto bytes = gif_test::ReadFileBytes(gif);
    ASSERT_TRUE(bytes);
    // The images of the file in order, with their delays and whether they
    // have pixels, as the tool reports them, for the folding rule.
    const gif_test::TLoadOutcome loaded = gif_test::LoadGif(*bytes);
    ASSERT_FALSE(loaded.error);
    std::vector<int> ends;  // the image that ends each of the suite's frames
    const bool force = config["force-animation"] == "yes";
    const int32_t images = loaded.image->GetImages()->GetCount();
    for (int32_t i = 0; i < images; ++i) {
      const auto* gce = loaded.image->GetImages()->GetFrame(i)->GetGraphicControlExtension();
      if (force || (gce != nullptr && gce->GetDelay() > 0) || i == images - 1) ends.push_back(i);
    }
    files_folding += ours->size() != names.size();
    const int width = std::stoi(config["width"]);
    const int height = std::stoi(config["height"]);
    for (size_t k = 0; k < names.size(); ++k) {
      SCOPED_TRACE("frame " + std::to_string(k));
      if (k >= ends.size()) {
        // A file without images: the suite shows one transparent frame.
        EXPECT_TRUE(ours->empty());
        ++without_pixels;
        continue;
      }
      const TShownFrame* mine = nullptr;
      for (const TShownFrame& frame : *ours)
        if (frame.index <= ends[k]) mine = &frame;
      if (mine == nullptr || (mine->index != ends[k] && loaded.image->GetImages()->GetFrame(ends[k])->GetEmpty())) {
        // The suite shows a frame for an image without pixels; we do not.
        ++without_pixels;
        continue;
      }
      TRGBAPicture expected;
      expected.width = width;
      expected.height = height;
      const auto pixels = gif_test::ReadFileBytes(suite + "/" + ini[names[k]]["pixels"]);
      ASSERT_TRUE(pixels);
      ASSERT_EQ(pixels->size(), size_t(width) * size_t(height) * 4);
      expected.pixels = *pixels;
      EXPECT_EQ(differences(mine->picture, expected), 0);
      const std::string& delay = ini[names[k]]["delay"];
      if (mine->index == ends[k]) {
        EXPECT_EQ(mine->delay.value_or(0), delay.empty() ? 0 : std::stoi(delay));
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 70);
  std::printf("%d frames compared; %d files show other frames than ours; %d frames of images without pixels\n",
              compared, files_folding, without_pixels);
}

// The suites of expected frames as pictures: every image is a frame there,
// as here, composed over a transparent canvas.
TEST(FramesCorpus, TheSuitesOfExpectedPicturesFrameForFrame) {
  if (!gif_test::HaveCorpus()) GTEST_SKIP() << "no corpus at " << gif_test::CorpusDir();
  const std::string corpus = gif_test::CorpusDir();
  struct TExpected {
    std::string gif;
    int frame;
    std::string picture;
  };
  std::vector<TExpected> cases = {
      {"pillow/Tests/images/dispose_none_load_end.gif", 1, "pillow/Tests/images/dispose_none_load_end_second.png"},
      {"pillow/Tests/images/dispose_prev_first_frame.gif", 1,
       "pillow/Tests/images/dispose_prev_first_frame_seeked.png"},
      {"pillow/Tests/images/different_transparency.gif", 1, "pillow/Tests/images/different_transparency_merged.png"},
      {"pillow/Tests/images/missing_background.gif", 1, "pillow/Tests/images/missing_background_first_frame.png"},
  };
  for (int i = 0; i < 4; ++i)
    cases.push_back({"wuffs/test/data/animated-red-blue.gif", i,
                     "wuffs/test/data/animated-red-blue.00000" + std::to_string(i) + ".nie"});
  // ImageMagick's coalesced frames: <name>-<i>.png, or <name>.png for a still.
  const std::string frames_folder = corpus + "/peterdn-gif-test-suite/gifs/frames";
  for (const auto& entry : std::filesystem::directory_iterator(frames_folder)) {
    const std::string name = entry.path().stem().string();
    const size_t dash = name.rfind('-');
    const bool numbered =
        dash != std::string::npos && name.find_first_not_of("0123456789", dash + 1) == std::string::npos;
    cases.push_back({"peterdn-gif-test-suite/gifs/" + (numbered ? name.substr(0, dash) : name) + ".gif",
                     numbered ? std::stoi(name.substr(dash + 1)) : 0,
                     "peterdn-gif-test-suite/gifs/frames/" + entry.path().filename().string()});
  }
  TTempFolder folder;
  std::map<std::string, std::vector<TShownFrame>> rendered;
  for (const TExpected& c : cases) {
    SCOPED_TRACE(c.picture);
    if (rendered.count(c.gif) == 0) {
      const auto ours = run_frames(corpus + "/" + c.gif, folder.File(std::to_string(rendered.size())));
      ASSERT_TRUE(ours);
      rendered[c.gif] = std::move(*ours);
    }
    const std::vector<TShownFrame>& ours = rendered[c.gif];
    ASSERT_LT(size_t(c.frame), ours.size());
    TRGBAPicture expected;
    if (c.picture.ends_with(".nie")) {
      // 8 bytes of magic, width and height, then blue, green, red, alpha.
      const auto bytes = gif_test::ReadFileBytes(corpus + "/" + c.picture);
      ASSERT_TRUE(bytes && bytes->size() >= 16);
      uint32_t size[2];
      std::memcpy(size, bytes->data() + 8, 8);
      expected.width = int32_t(size[0]);
      expected.height = int32_t(size[1]);
      ASSERT_EQ(bytes->size(), 16 + size_t(size[0]) * size[1] * 4);
      for (size_t p = 16; p < bytes->size(); p += 4)
        expected.pixels.insert(expected.pixels.end(), {(*bytes)[p + 2], (*bytes)[p + 1], (*bytes)[p], (*bytes)[p + 3]});
    } else {
      auto picture = gif_test::ReadPNGFile(corpus + "/" + c.picture);
      ASSERT_TRUE(picture);
      expected = std::move(*picture);
    }
    EXPECT_EQ(differences(ours[size_t(c.frame)].picture, expected), 0);
  }
  EXPECT_EQ(cases.size(), 54u);
}

}  // namespace
