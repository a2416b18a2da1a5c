// The demonstration program in a real window under Xvfb: after start-up and
// after each case's presses, its screenshot and its state. What a picture
// box shows is compared with what the library draws of the data file, not
// with stored images. Skipped without FLTK (no program) or without Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "platform/colors.h"
#include "support/box_pictures.h"
#include "support/json_reader.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

using gif_test::Crop;
using gif_test::InBox;
using gif_test::TJson;
using gif_test::TPixels;
using host::clBtnFace;

// SetUp tests for this absolute path and Run starts it by the same path, so the check and the use
// cannot differ through a PATH search.
constexpr const char* kXvfbRun = "/usr/bin/xvfb-run";

// The state and the screen are filled only when the program ended with exit code 0. After a
// failure they stay as constructed, so a test has to check the exit code before it reads them.
struct TDemoRun {
  gif_test::TProgramResult program;
  TJson state;
  TPixels screen;
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector, not an error.
std::vector<uint8_t> read_file(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DemoWindow : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp, and GoogleTest then leaves out the test body. The reference
  // document is therefore loaded only where the tests will really run.
  void SetUp() override {
#ifndef GIFSMITH_DEMO_PATH
    GTEST_SKIP() << "the demonstration program was not built (FLTK is not installed)";
#else
    if (!std::filesystem::exists(kXvfbRun)) GTEST_SKIP() << "xvfb-run is not installed (Debian's xvfb)";
    reference.LoadFromFile(GIFSMITH_LOGO_PATH);
#endif
  }

  // Runs the program in the folder with a screenshot and its state after
  // the arguments' presses.
  TDemoRun Run(std::vector<std::string> Args) {
    TDemoRun run;
#ifdef GIFSMITH_DEMO_PATH
    // env makes the temporary folder the working directory, so the relative names shot.png and
    // state.json land there, and sets the sanitizer option before it starts xvfb-run. There -a
    // picks a free display number and -s passes the screen size and depth on to the X server.
    std::vector<std::string> command = {"-C",
                                        folder.Path().string(),
                                        "LSAN_OPTIONS=suppressions=" GIFSMITH_LSAN_SUPPRESSIONS,
                                        kXvfbRun,
                                        "-a",
                                        "-s",
                                        "-screen 0 1280x1024x24",
                                        GIFSMITH_DEMO_PATH,
                                        "--screenshot",
                                        "shot.png",
                                        "--state",
                                        "state.json"};
    // The caller's arguments must stay last: they follow the demonstration program's own path, so
    // they reach it and not env or xvfb-run.
    command.insert(command.end(), Args.begin(), Args.end());
    // Another program's X server may take the display xvfb-run picked
    // just before its own starts; it then gives up, and a second try picks
    // another.
    for (int attempt = 0; attempt < 3; ++attempt) {
      // Only the one message about Xvfb is worth another try, three in all. Other failures leave
      // the loop at once and keep their exit code and error text for the test to report.
      run.program = gif_test::RunProgram("/usr/bin/env", command);
      if (run.program.err.find("Xvfb failed to start") == std::string::npos) break;
    }
    if (run.program.exit_code != 0) return run;
    const std::vector<uint8_t> state = read_file(folder.File("state.json"));
    run.state = gif_test::TJsonParser(std::string(state.begin(), state.end())).ParseDocument();
    const std::optional<gif_test::TRGBAPicture> png = gif_test::ReadPNGFile(folder.File("shot.png"));
    // A screenshot that cannot be read is turned into a failed run. The usual exit code check then
    // stops the test and prints this text, before an empty screen is compared with anything.
    if (!png) {
      run.program.exit_code = -1;
      run.program.err = "the screenshot is no PNG";
      return run;
    }
    run.screen.width = png->width;
    run.screen.height = png->height;
    // Pixels are stored row by row from the top. The mask drops the highest byte of each value, so
    // that the colors compare equal to plain TColor values.
    for (int32_t y = 0; y < png->height; ++y)
      for (int32_t x = 0; x < png->width; ++x)
        run.screen.colors.push_back(host::TColor(gif_test::PixelAt(*png, x, y) & 0xFFFFFF));
#endif
    return run;
  }

  // Image1 and Image2 as the screenshot shows them.
  static TPixels Image1(const TDemoRun& Run) { return Crop(Run.screen, 8, 8, 145, 88); }
  // The 145 by 73 cut out here must match the size the tests give to FrameInBox or InBox for
  // Image2, just as 145 by 88 does for Image1, because whole pictures are compared.
  static TPixels Image2(const TDemoRun& Run) { return Crop(Run.screen, 8, 144, 145, 73); }
  // What a box of that size shows of frame Index's bitmap.
  TPixels FrameInBox(int32_t Index, int32_t Width, int32_t Height) {
    // Index counts from 0, so 2 is the third frame. The expected picture is computed from the
    // loaded document each time, so a changed data file needs no new images.
    return InBox(gif_test::BitmapPixels(*reference.GetImages()->GetFrame(Index)->GetBitmap()), Width, Height,
                 clBtnFace);
  }

  // Each test has its own fixture object and so its own folder. Two runs within one test share it,
  // and the second replaces shot.png and state.json, but the first TDemoRun already holds its data
  // in memory.
  gif_test::TTempFolder folder;
  gif::TGIFImage reference;  // the data file the program shows
};

// The text abc is no frame number, so the press must report exactly one error and leave the second
// picture box empty, while the first still shows the frame with index 2 from start-up.
TEST_F(DemoWindow, StartsWithTheFrameCountAsCaptionAndTheThirdFrameStillAndReportsBadInput) {
  const TDemoRun run = Run({"--edit2", "abc", "--click", "Button6"});
  ASSERT_EQ(run.program.exit_code, 0) << run.program.err;
  EXPECT_EQ(run.screen.width, 643);
  EXPECT_EQ(run.screen.height, 321);
  EXPECT_EQ(run.state["caption"].text, std::to_string(reference.GetImages()->GetCount()));
  EXPECT_EQ(run.state["edit2"].text, "abc");
  EXPECT_EQ(run.state["font"].text, "Tahoma");
  EXPECT_EQ(run.state["pictures"][0]["holds"].text, "bitmap");
  EXPECT_EQ(run.state["pictures"][0]["width"].integer, 145);
  EXPECT_EQ(run.state["pictures"][1]["holds"].text, "nothing");
  EXPECT_EQ(run.state["errors"].Strings(), std::vector<std::string>{"'abc' is not a valid integer value"});
  EXPECT_EQ(Image1(run), FrameInBox(2, 145, 88));
}

// Edit2 carries the frame index: 1 loads the second frame, 0 saves the first. These are two
// separate program starts, so the save does not depend on the earlier load. The bitmap is found in
// the fixture's folder because that is the program's working directory.
TEST_F(DemoWindow, LoadFrameShowsTheSecondFrameAndButton8SavesTheFirst) {
  const TDemoRun frame = Run({"--edit2", "1", "--click", "Button6"});
  ASSERT_EQ(frame.program.exit_code, 0) << frame.program.err;
  EXPECT_EQ(frame.state["pictures"][1]["holds"].text, "bitmap");
  EXPECT_EQ(Image2(frame), FrameInBox(1, 145, 73));

  const TDemoRun save = Run({"--edit2", "0", "--click", "Button8"});
  ASSERT_EQ(save.program.exit_code, 0) << save.program.err;
  EXPECT_TRUE(save.state["errors"].items.empty());
  host::TBitmap saved;
  saved.LoadFromFile(folder.File("test0.bmp"));
  EXPECT_EQ(saved.GetWidth(), reference.GetImages()->GetFrame(0)->GetWidth());
  EXPECT_EQ(saved.GetHeight(), reference.GetImages()->GetFrame(0)->GetHeight());
}

// Which frame an animation has reached when the screenshot is taken is not fixed, so a match with
// one of the composed frames is enough.
TEST_F(DemoWindow, EachLoadAnimatesImage1AndStartAnimatesImage2) {
  const std::vector<TPixels> frames = gif_test::ComposedFrames(reference, clBtnFace);
  // The box's own size is used for the comparison, so the same check serves Image1 and the lower
  // Image2.
  const auto shows_a_frame = [&](const TPixels& Box) {
    return std::any_of(frames.begin(), frames.end(),
                       [&](const TPixels& Frame) { return Box == InBox(Frame, Box.width, Box.height, clBtnFace); });
  };
  const std::vector<std::string> presses[] = {
      {"--click", "Button1", "--click", "Button4"}, {"--click", "Button2"}, {"--click", "btn1"}};
  for (const std::vector<std::string>& press : presses) {
    const TDemoRun run = Run(press);
    ASSERT_EQ(run.program.exit_code, 0) << run.program.err;
    // The address tells which entry this is, which works because press is a reference into the
    // array; a copy would never match. Only the first entry presses Button4, so only there is
    // Image2 expected to move.
    if (&press == &presses[0]) {
      EXPECT_TRUE(run.state["pictures"][1]["animated"].boolean);
      EXPECT_TRUE(shows_a_frame(Image2(run)));
    }
    const TJson& image1 = run.state["pictures"][0];
    EXPECT_EQ(image1["holds"].text, "document") << press[1];
    EXPECT_EQ(image1["frames"].integer, reference.GetImages()->GetCount());
    EXPECT_TRUE(image1["animated"].boolean);
    EXPECT_TRUE(shows_a_frame(Image1(run))) << press[1];
    EXPECT_TRUE(run.state["errors"].items.empty());
  }
}

// After the stop the box must still hold the whole document, not a bitmap, with animation off and
// the picture equal to the document drawn at rest.
TEST_F(DemoWindow, StartThenStopLeavesImage2OnTheFirstFrame) {
  const TDemoRun run = Run({"--click", "Button4", "--click", "Button5"});
  ASSERT_EQ(run.program.exit_code, 0) << run.program.err;
  EXPECT_EQ(run.state["pictures"][1]["holds"].text, "document");
  EXPECT_FALSE(run.state["pictures"][1]["animated"].boolean);
  EXPECT_EQ(Image2(run), InBox(gif_test::Drawn(reference, clBtnFace), 145, 73, clBtnFace));
}

TEST_F(DemoWindow, BadArgumentsAreUsageErrors) {
  const TDemoRun unknown = Run({"--click", "Button99"});
  EXPECT_EQ(unknown.program.exit_code, 2);
  EXPECT_NE(unknown.program.err.find("Button99"), std::string::npos) << unknown.program.err;
#ifdef GIFSMITH_DEMO_PATH
  // These cases run the program directly, without xvfb-run. The first element spells out its type
  // so that the compiler can deduce the list's element type for the shorter ones.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--screenshot"},
                                               {"--edit2", "1"},
                                               {"--screenshot", "x.png", "--after", "soon"},
                                               {"--help", "x"}}) {
    const gif_test::TProgramResult run = gif_test::RunProgram(GIFSMITH_DEMO_PATH, args);
    EXPECT_EQ(run.exit_code, 2) << args.back();
    EXPECT_NE(run.err.find("usage: gifsmith-demo"), std::string::npos) << run.err;
  }
#endif
  // Only the Button99 run was given a screenshot path in this folder, and a refused command line
  // must not leave a picture there.
  EXPECT_FALSE(std::filesystem::exists(folder.File("shot.png")));
}

}  // namespace
