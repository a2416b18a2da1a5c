// gifsmith edit, run as a program: each option and their order checked
// against the composed frames of the input; frames drawn over dropped ones,
// refused disposals, crops that leave frames empty, resizing, and --in-place
// with a file that fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gif/edit/resample.h"
#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/loop_extension.h"
#include "gif/format/text_extension.h"
#include "gif/render/frame_composer.h"
#include "support/animation_fixtures.h"
#include "support/corpus.h"
#include "support/document_load.h"
#include "support/gif_builder.h"
#include "support/gifsmith_tool.h"
#include "support/temp_folder.h"

namespace {

using namespace gif_test;

// The test reads composed RGBA bytes as 32-bit words, so on a little-endian machine red is the low
// byte and alpha the high one: bytes FF 00 00 FF become 0xFF0000FF. That is why the resize test
// can mask with 0xFF to look at a single channel.
constexpr uint32_t kRed = 0xFF0000FFu;  // RGBA bytes in memory order
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
// Pixels no frame has drawn are expected as four zero bytes. Whole words are compared, so a
// transparent pixel with leftover color would not match.
constexpr uint32_t kClear = 0;

// What a document shows: each composed picture and its delay.
struct TShown {
  int32_t width = 0;
  int32_t height = 0;
  // One entry per composed frame, rows top to bottom, so pixel (x, y) is at y * width + x. The
  // entry at the same index in delays belongs to it.
  std::vector<std::vector<uint32_t>> pictures;
  std::vector<int32_t> delays;
};

// Plays the document through the composer rather than reading the stored frames. Two files that
// crop, dispose or encode their frames differently therefore compare equal as long as a viewer
// would see the same.
TShown shown_by(gif::TGIFImage& Image) {
  TShown shown{Image.GetWidth(), Image.GetHeight(), {}, {}};
  gif::TGIFFrameComposer composer(Image, gif::poRGBA);
  std::vector<uint32_t> screen(size_t(shown.width) * size_t(shown.height));
  // The stride is in bytes, four per pixel: 16 for a screen 4 wide.
  while (composer.ComposeNextFrame(reinterpret_cast<uint8_t*>(screen.data()), ptrdiff_t(shown.width) * 4)) {
    // This copies the buffer, which the next pass hands to the composer again.
    shown.pictures.push_back(screen);
    shown.delays.push_back(composer.GetDelay());
  }
  return shown;
}

// The streamed message is evaluated only if the expectation fails, so *loaded.error is read only
// when there is an error. The result holds copies of the pixels and does not depend on the loaded
// image.
TShown shown_by(const TBytes& Bytes) {
  TLoadOutcome loaded = LoadGif(Bytes);
  EXPECT_FALSE(loaded.error) << *loaded.error;
  return shown_by(*loaded.image);
}

// A 2 x 2 screen of other colors (black, blue): two frames of the whole
// screen, delays 5 and 6.
TBytes squares() {
  // Screen flags 0x80 announce a global table of 2 entries. Control flags 0x00 ask for no disposal
  // and no transparency, so the index 0 after the delay has no effect and black is drawn as black.
  return TGIFBuilder()
      .Header()
      .Screen(2, 2, 0x80)
      .ColorTable({0x000000, 0x0000FF})
      .GraphicControl(0x00, 5, 0)
      .Frame(2, 2, {0, 1, 1, 0})
      .GraphicControl(0x00, 6, 0)
      .Frame(2, 2, {1, 1, 0, 0})
      .Trailer()
      .Data();
}

// googletest builds a new fixture for each test, so tests share neither the folder nor the last
// result. Calls of Edit within one test do share them: in.gif and out.gif are written again by the
// next call.
class EditTool : public ::testing::Test {
 protected:
  TTempFolder folder;

  // Runs edit on In with Options; the output's bytes, none on failure.
  std::optional<TBytes> Edit(const TBytes& In, std::vector<std::string> Options) {
    // Options is taken by value because it grows into the full argument list: {"--reverse"}
    // becomes edit --reverse in.gif out.gif. Tests that edit in place or put an option before the
    // word edit call Gifsmith themselves.
    const std::string in = folder.Write("in.gif", In);
    const std::string out = folder.File("out.gif");
    Options.insert(Options.begin(), "edit");
    Options.push_back(in);
    Options.push_back(out);
    last = Gifsmith(Options);
    // The exit code must be checked before reading: after a refused edit, out.gif may still hold
    // the output of an earlier call in the same test. Any code but 0 counts as failure here,
    // including the 3 that --strict gives for warnings.
    if (last.exit_code != 0) return std::nullopt;
    return ReadFileBytes(out);
  }

  // The outcome of the latest Edit call, for its exit code and error text. Direct calls of
  // Gifsmith leave it unchanged.
  TProgramResult last;
};

// The input's pictures picked by index: what the output must show.
TShown picked(const TShown& From, const std::vector<int>& Frames) {
  // Picks composed pictures, not stored frames, so a picture keeps what dropped frames had drawn
  // into it. Indices may repeat, as {2, 0, 0} does, but must lie within From, since nothing checks
  // them.
  TShown shown{From.width, From.height, {}, {}};
  for (const int i : Frames) {
    shown.pictures.push_back(From.pictures[size_t(i)]);
    shown.delays.push_back(From.delays[size_t(i)]);
  }
  return shown;
}

// Each case edits a fresh copy of the strip and compares it with pictures taken from the unedited
// one.
TEST_F(EditTool, FramesDeleteReverseAndDelayShowThePicturesTheyPick) {
  const TShown input = shown_by(DotStrip());
  // The indices in the cases below rely on four pictures, so the test stops here if there are
  // fewer. Picture 2 shows dots drawn over the red line, which makes dropping an earlier frame a
  // real test: its green and blue have to survive.
  ASSERT_EQ(input.pictures.size(), 4u);
  ASSERT_EQ(input.pictures[2], (std::vector<uint32_t>{kRed, kGreen, kBlue, kRed}));
  struct TCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<int> frames;  // of the input, in the output's order
    std::vector<int32_t> delays;
  };
  // The options apply in a fixed order, whatever their order on the command line. In the case with
  // all three, --frames 1- leaves 1, 2, 3; --delete 0 counts within that list and drops 1;
  // --reverse turns 2, 3 into 3, 2. Delays come last: the reversed 40, 30, 20, 10 with 0=1,3=4
  // become 1, 30, 20, 4.
  const TCase cases[] = {
      {"nothing asked", {}, {0, 1, 2, 3}, {10, 20, 30, 40}},
      {"the first three", {"--frames", "0-2"}, {0, 1, 2}, {10, 20, 30}},
      {"reordered and repeated", {"--frames", "2,0,0"}, {2, 0, 0}, {30, 10, 10}},
      {"a frame others draw over dropped", {"--delete", "1"}, {0, 2, 3}, {10, 30, 40}},
      {"the background line dropped", {"--delete", "0"}, {1, 2, 3}, {20, 30, 40}},
      {"reversed", {"--reverse"}, {3, 2, 1, 0}, {40, 30, 20, 10}},
      {"frames, then delete, then reverse", {"--reverse", "--delete", "0", "--frames", "1-"}, {3, 2}, {40, 30}},
      {"one delay for all", {"--delay", "7"}, {0, 1, 2, 3}, {7, 7, 7, 7}},
      {"delays by frame, after the reordering", {"--reverse", "--delay", "0=1,3=4"}, {3, 2, 1, 0}, {1, 30, 20, 4}},
  };
  // The delays from the table replace the picked ones, because the --delay cases change them.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = Edit(DotStrip(), c.options);
    ASSERT_TRUE(out) << last.err;
    TShown expected = picked(input, c.frames);
    expected.delays = c.delays;
    const TShown result = shown_by(*out);
    EXPECT_EQ(result.width, 4);
    EXPECT_EQ(result.pictures, expected.pictures);
    EXPECT_EQ(result.delays, expected.delays);
  }
}

// A 3 x 1 transparent screen where a red, a green and a blue dot gather,
// kept one after the other; the blue one is drawn as a frame of the whole
// screen, transparent but at x 2.
TBytes gathering_dots() {
  // Screen flags 0x81 give a table of 4 entries. Control flags 0x04 mean disposal 1, keep; 0x09
  // means disposal 2, restore to background, plus the transparency bit. With index 3 transparent,
  // the last frame's {3, 3, 2} draws blue alone, and the pictures are red, then red and green,
  // then all three.
  return TGIFBuilder()
      .Header()
      .Screen(3, 1, 0x81)
      .ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF})
      .GraphicControl(0x04, 10, 0)
      .Image(0, 0, 1, 1)
      .Pixels({0})
      .GraphicControl(0x04, 10, 0)
      .Image(1, 0, 1, 1)
      .Pixels({1})
      .GraphicControl(0x09, 10, 3)
      .Frame(3, 1, {3, 3, 2})
      .Trailer()
      .Data();
}

// Going from three dots to two means making a pixel transparent again. Drawing cannot do that,
// since a transparent pixel leaves what is below it, so the output has to rely on disposal.
TEST_F(EditTool, ReversedDotsClearWhatTheyNoLongerShow) {
  const TShown input = shown_by(gathering_dots());
  ASSERT_EQ(input.pictures[1], (std::vector<uint32_t>{kRed, kGreen, kClear}));
  // Played backwards the dots go one by one: a frame must clear the
  // screen for the next.
  const auto reversed = Edit(gathering_dots(), {"--reverse"});
  ASSERT_TRUE(reversed) << last.err;
  EXPECT_EQ(shown_by(*reversed).pictures, picked(input, {2, 1, 0}).pictures);
  // Resized after reversing: the composed frames, each resampled.
  const auto resized = Edit(gathering_dots(), {"--scale", "300", "--reverse"});
  ASSERT_TRUE(resized) << last.err;
  const TShown result = shown_by(*resized);
  EXPECT_EQ(result.width, 9);
  EXPECT_EQ(result.height, 3);
  // The expected pictures come from the library's own resampler, applied to the input's composed 3
  // x 1 pictures in reverse order; 300 percent makes them 9 x 3. Resampling the stored frames one
  // by one would treat the dots' edges differently.
  std::vector<std::vector<uint32_t>> expected;
  for (const int i : {2, 1, 0}) expected.push_back(gif::ResamplePicture(input.pictures[size_t(i)], 3, 1, 9, 3));
  EXPECT_EQ(result.pictures, expected);
  EXPECT_EQ(result.delays, (std::vector<int32_t>{10, 10, 10}));
}

// The strip comes with a loop count of 5, which --reverse must carry over although the frames
// change places. 0 stands for endless looping, so a missing extension needs its own value, -1.
TEST_F(EditTool, LoopIsKeptOnceOrSetOrDropped) {
  struct TCase {
    std::vector<std::string> options;
    int loops;  // -1: no loop extension
  };
  const TCase cases[] = {
      {{"--reverse"}, 5}, {{"--loop", "3"}, 3}, {{"--loop", "forever"}, 0}, {{"--loop", "none"}, -1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + std::to_string(c.loops));
    const auto out = Edit(DotStrip(), c.options);
    ASSERT_TRUE(out) << last.err;
    TLoadOutcome loaded = LoadGif(*out);
    const gif::TGIFAppExtNSLoop* loop = gif::FirstLoopExtension(*loaded.image);
    EXPECT_EQ(loop != nullptr ? loop->GetLoops() : -1, c.loops);
    // The lookup above stops at one extension, so a duplicate would go unnoticed. Loop extensions
    // sit in the extension lists of the frames, hence the walk through all of them; the cast gives
    // null for other kinds, and the comparison adds 0 or 1.
    int count = 0;
    for (int32_t i = 0; i < loaded.image->GetImages()->GetCount(); ++i) {
      const gif::TGIFExtensionList& list = *loaded.image->GetImages()->GetFrame(i)->GetExtensions();
      for (int32_t j = 0; j < list.GetCount(); ++j)
        count += dynamic_cast<const gif::TGIFAppExtNSLoop*>(list.GetExtension(j)) != nullptr;
    }
    EXPECT_EQ(count, c.loops < 0 ? 0 : 1);
  }
}

// --frames selects from the input alone, even when written between two --append options: frame 3
// of the strip, then both squares frames twice, makes five pictures. The 4 x 1 and 2 x 2 screens
// combine to 4 x 2, the larger of each dimension.
TEST_F(EditTool, AppendedFramesKeepTheirColorsAndTimingOnAWiderScreen) {
  const std::string other = folder.Write("squares.gif", squares());
  const auto out = Edit(DotStrip(), {"--append", other, "--frames", "3", "--append", other});
  ASSERT_TRUE(out) << last.err;
  const TShown result = shown_by(*out);
  EXPECT_EQ(result.width, 4);
  EXPECT_EQ(result.height, 2);
  // Four words per row, two rows. Appended pictures sit at the top left, and the strip's blue and
  // white at x 2 and 3 must be gone once the squares begin.
  const std::vector<std::vector<uint32_t>> expected = {
      {kRed, kGreen, kBlue, kWhite, kClear, kClear, kClear, kClear},
      {kBlack, kBlue, kClear, kClear, kBlue, kBlack, kClear, kClear},
      {kBlue, kBlue, kClear, kClear, kBlack, kBlack, kClear, kClear},
      {kBlack, kBlue, kClear, kClear, kBlue, kBlack, kClear, kClear},
      {kBlue, kBlue, kClear, kClear, kBlack, kBlack, kClear, kClear},
  };
  EXPECT_EQ(result.pictures, expected);
  EXPECT_EQ(result.delays, (std::vector<int32_t>{40, 5, 6, 5, 6}));
}

// The crop is x, y, width, height, so 1,0,2,1 keeps pixels 1 and 2 of each four-pixel picture.
TEST_F(EditTool, CropCutsEveryComposedFrameAndKeepsEmptiedFrames) {
  const TShown input = shown_by(DotStrip());
  const auto out = Edit(DotStrip(), {"--crop", "1,0,2,1"});
  ASSERT_TRUE(out) << last.err;
  const TShown result = shown_by(*out);
  EXPECT_EQ(result.width, 2);
  EXPECT_EQ(result.height, 1);
  std::vector<std::vector<uint32_t>> expected;
  for (const std::vector<uint32_t>& picture : input.pictures) expected.push_back({picture[1], picture[2]});
  EXPECT_EQ(result.pictures, expected);
  // The white dot lies outside: its frame stays, a transparent pixel that
  // keeps its delay.
  EXPECT_EQ(result.delays, (std::vector<int32_t>{10, 20, 30, 40}));

  // Starting at x 2 with width 3 ends at 5, past the screen's 4. The crop is refused with exit
  // code 1 rather than trimmed to fit.
  EXPECT_FALSE(Edit(DotStrip(), {"--crop", "2,0,3,1"}));
  EXPECT_EQ(last.exit_code, 1);
  EXPECT_NE(last.err.find("reaches past the logical screen of 4x1"), std::string::npos) << last.err;
}

// Checks both outcomes: a disposal that leaves the pictures alone is written to the file, and one
// that would change them is refused with an error naming the frames concerned.
TEST_F(EditTool, DisposalIsSetWhereItKeepsThePicturesAndRefusedWhereNot) {
  // Frames of the whole screen show the same whatever their disposal.
  for (const char* disposal : {"background", "previous", "keep"}) {
    SCOPED_TRACE(disposal);
    const auto out = Edit(squares(), {"--disposal", disposal});
    ASSERT_TRUE(out) << last.err;
    EXPECT_EQ(shown_by(*out).pictures, shown_by(squares()).pictures);
    TLoadOutcome loaded = LoadGif(*out);
    // Equal pictures alone would also pass if the option were ignored, so the stored disposal is
    // read back too. The word keep corresponds to dmNoDisposal.
    const gif::TGIFGraphicControlExtension* gce = loaded.image->GetImages()->GetFrame(0)->GetGraphicControlExtension();
    ASSERT_NE(gce, nullptr);
    EXPECT_EQ(gce->GetDisposal(), std::string(disposal) == "background" ? gif::dmBackground
                                  : std::string(disposal) == "previous" ? gif::dmPrevious
                                                                        : gif::dmNoDisposal);
  }
  // The dots are drawn over the red line, which background would clear.
  EXPECT_FALSE(Edit(DotStrip(), {"--disposal", "background"}));
  EXPECT_EQ(last.exit_code, 1);
  EXPECT_NE(last.err.find("--disposal background: frame 0 disposed of that way changes what frame 1 shows"),
            std::string::npos)
      << last.err;
}

// A 4 x 4 picture of two colors in blocks of 2 x 2: black, white / white,
// black.
TBytes blocks() {
  return TGIFBuilder()
      .Header()
      .Screen(4, 4, 0x80)
      .ColorTable({0x000000, 0xFFFFFF})
      .Frame(4, 4, {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0})
      .Trailer()
      .Data();
}

// The four spellings must agree: a side left out follows from the picture's proportions, so 2x and
// x2 both give 2 x 2 from 4 x 4, as does 50 percent. Each output pixel stands for one block of a
// single color and must come out pure.
TEST_F(EditTool, ResizeOfATwoColorPicture) {
  // Each entry needs at least two strings, because the trace reads options[1].
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--resize", "2x2"}, {"--resize", "2x"}, {"--resize", "x2"}, {"--scale", "50"}}) {
    SCOPED_TRACE(options[0] + " " + options[1]);
    const auto out = Edit(blocks(), options);
    ASSERT_TRUE(out) << last.err;
    const TShown result = shown_by(*out);
    EXPECT_EQ(result.width, 2);
    EXPECT_EQ(result.height, 2);
    ASSERT_EQ(result.pictures.size(), 1u);
    EXPECT_EQ(result.pictures[0], (std::vector<uint32_t>{kBlack, kWhite, kWhite, kBlack}));
  }
  // Twice the size of a line half black, half white: the ends stay black and
  // white, and the blend between them runs from one to the other without
  // ringing.
  const TBytes line = TGIFBuilder()
                          .Header()
                          .Screen(8, 1, 0x80)
                          .ColorTable({0x000000, 0xFFFFFF})
                          .Frame(8, 1, {0, 0, 0, 0, 1, 1, 1, 1})
                          .Trailer()
                          .Data();
  const auto out = Edit(line, {"--scale", "200"});
  ASSERT_TRUE(out) << last.err;
  const TShown result = shown_by(*out);
  ASSERT_EQ(result.width, 16);
  ASSERT_EQ(result.height, 2);
  // The picture has 32 words: row 0 at 0 to 15, row 1 at 16 to 31.
  const std::vector<uint32_t>& picture = result.pictures[0];
  EXPECT_EQ(picture[0], kBlack);
  EXPECT_EQ(picture[15], kWhite);
  // A filter that rings would dip or overshoot near the edge, so some pixel would be darker than
  // its left neighbor. Comparing the low byte is enough for grays. The source has one row, so both
  // output rows must match.
  for (size_t x = 1; x < 16; ++x) {
    EXPECT_GE(picture[x] & 0xFF, picture[x - 1] & 0xFF) << x;
    EXPECT_EQ(picture[x], picture[16 + x]) << x;
  }
}

// Consecutive frames that look alike after resizing become one that lasts as long as both. Naming
// frames with --frames turns this off, even if the range covers them all.
TEST_F(EditTool, ResizedFramesThatShowAgainAreFoldedUnlessTheFramesAreNamed) {
  // Black and white halves, shown twice, then the other way round.
  TGIFBuilder builder;
  // The builder is a variable here because the loop below adds the frames; the trailer must follow
  // the last of them.
  builder.Header().Screen(4, 2, 0x80).ColorTable({0x000000, 0xFFFFFF});
  for (const auto& [delay, pixels] : {std::pair<uint16_t, std::vector<uint8_t>>{10, {0, 0, 1, 1, 0, 0, 1, 1}},
                                      {20, {0, 0, 1, 1, 0, 0, 1, 1}},
                                      {30, {1, 1, 0, 0, 1, 1, 0, 0}}})
    builder.GraphicControl(0x04, delay, 0).Frame(4, 2, pixels);
  const TBytes input = builder.Trailer().Data();
  struct TCase {
    std::vector<std::string> options;
    std::vector<int32_t> delays;
  };
  // Delays 10 and 20 fold into 30, followed by the third frame's own 30. With --frames 0- the
  // three frames stay apart as 10, 20, 30.
  for (const TCase& c :
       {TCase{{"--scale", "50"}, {30, 30}}, TCase{{"--frames", "0-", "--scale", "50"}, {10, 20, 30}}}) {
    SCOPED_TRACE(c.options[0]);
    const auto out = Edit(input, c.options);
    ASSERT_TRUE(out) << last.err;
    const TShown result = shown_by(*out);
    EXPECT_EQ(result.delays, c.delays);
    // Both delays are 30 in the folded case, so the last picture is checked to prove that the
    // differing frame survived.
    EXPECT_EQ(result.pictures.back(), (std::vector<uint32_t>{kWhite, kBlack}));
  }
}

TEST_F(EditTool, NoMetadataDropsCommentsAndApplicationBlocksButTheLoop) {
  TBytes in = TGIFBuilder()
                  .Header()
                  .Screen(1, 1, 0x80)
                  .ColorTable({0xFF0000, 0x00FF00})
                  .Loop(2)
                  .Application("XMP DataXMP", {{'x'}})
                  .Comment("made by hand")
                  .Frame(1, 1, {0})
                  .Trailer()
                  .Data();
  // Byte 1 of an extension block is its label: 0xFE for a comment, 0xFF for an application block.
  // Graphic controls have another label and count as neither.
  const auto count_blocks = [](const TBytes& Bytes) {
    int comments = 0, applications = 0;
    for (const TBytes& block : ExtensionBlocks(Bytes)) {
      comments += block[1] == 0xFE;
      applications += block[1] == 0xFF;
    }
    return std::pair{comments, applications};
  };
  // An unrelated edit must keep everything: one comment and two application blocks, as the loop is
  // itself an application block besides the XMP one. After --no-metadata the one left is the loop.
  const auto kept = Edit(in, {"--delay", "3"});
  ASSERT_TRUE(kept) << last.err;
  EXPECT_EQ(count_blocks(*kept), (std::pair{1, 2}));
  const auto dropped = Edit(in, {"--no-metadata"});
  ASSERT_TRUE(dropped) << last.err;
  EXPECT_EQ(count_blocks(*dropped), (std::pair{0, 1}));
}

// The unreadable file stands between two good ones, so b.gif shows that the run goes on after a
// failure. The exit code still reports it.
TEST_F(EditTool, InPlaceEditsEveryFileItCanAndReportsTheOthers) {
  const std::string a = folder.Write("a.gif", DotStrip());
  const std::string bad = folder.Write("bad.gif", TextBytes("not a picture"));
  const std::string b = folder.Write("b.gif", DotStrip());
  const TProgramResult r = Gifsmith({"edit", "--in-place", "--reverse", a, bad, b});
  EXPECT_EQ(r.exit_code, 1);
  // rfind with position 0 matches at the start alone, so this is a prefix test. The newline count
  // below makes sure the good files add no messages.
  EXPECT_EQ(r.err.rfind("gifsmith edit: " + bad + ": ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  const TShown reversed = picked(shown_by(DotStrip()), {3, 2, 1, 0});
  for (const std::string& file : {a, b}) {
    const auto bytes = ReadFileBytes(file);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(shown_by(*bytes).pictures, reversed.pictures) << file;
  }
  // Both files are already reversed at this point, so this run turns them back; only the exit code
  // matters here.
  EXPECT_EQ(Gifsmith({"edit", "--in-place", "--reverse", a, b}).exit_code, 0);
  // A file that loads with a warning is edited too; --strict tells.
  const std::string damaged = folder.Write("damaged.gif", TGIFBuilder()
                                                              .Header()
                                                              .Screen(2, 1, 0x80)
                                                              .ColorTable({0x000000, 0xFFFFFF})
                                                              .Image(0, 0, 2, 1)
                                                              .Codes(2, {4, 1})
                                                              .Trailer()
                                                              .Data());
  // The damaged frame's data is a clear code, 4, and one pixel, with no second pixel and no end
  // code. With --strict such a warning turns the exit code into 3, yet the file is still
  // rewritten: its new delay is read back below.
  const TProgramResult warned = Gifsmith({"--strict", "edit", "--in-place", "--delay", "3", a, damaged});
  EXPECT_EQ(warned.exit_code, 3) << warned.err;
  EXPECT_NE(warned.err.find("damaged.gif: warning: "), std::string::npos) << warned.err;
  EXPECT_EQ(shown_by(*ReadFileBytes(damaged)).delays, (std::vector<int32_t>{3}));
}

// An 8 x 2 screen of eight grays in two frames, the second the first's
// pixels turned round; delays 10 and 20.
TBytes grays() {
  // Screen flags 0x82 give 8 entries. Each pixel changes from i to 7 - i between the frames, and
  // these never match, so the second frame has no unchanged area to leave out.
  return TGIFBuilder()
      .Header()
      .Screen(8, 2, 0x82)
      .ColorTable({0x000000, 0x242424, 0x484848, 0x6C6C6C, 0x909090, 0xB4B4B4, 0xD8D8D8, 0xFFFFFF})
      .GraphicControl(0x04, 10, 0)
      .Frame(8, 2, {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0})
      .GraphicControl(0x04, 20, 0)
      .Frame(8, 2, {7, 6, 5, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7})
      .Trailer()
      .Data();
}

// One set collects colors across all frames, so separate tables of four different colors each
// would exceed the limit.
TEST_F(EditTool, ColorsLeaveOneSmallTableAndTheTiming) {
  for (const char* dither : {"nearest", "floyd-steinberg"}) {
    SCOPED_TRACE(dither);
    const auto out = Edit(grays(), {"--colors", "4", "--dither", dither});
    ASSERT_TRUE(out) << last.err;
    TLoadOutcome loaded = LoadGif(*out);
    gif::TGIFImageList& frames = *loaded.image->GetImages();
    // The colors the pixels of every frame take from its active table, its
    // transparent index aside.
    std::set<uint32_t> used;
    for (int32_t i = 0; i < frames.GetCount(); ++i) {
      gif::TGIFFrame& frame = *frames.GetFrame(i);
      // An empty frame has no pixels to count.
      if (frame.GetEmpty()) continue;
      const gif::TGIFGraphicControlExtension* gce = frame.GetGraphicControlExtension();
      // Pixel indices are 0 to 255, so -1 matches none of them when the frame has no transparency.
      const int transparent = gce != nullptr && gce->GetTransparent() ? gce->GetTransparentColorIndex() : -1;
      for (int32_t p = 0; p < frame.GetWidth() * frame.GetHeight(); ++p)
        if (frame.GetData()[p] != transparent) used.insert(frame.GetActiveColorMap()->GetColor(frame.GetData()[p]));
    }
    EXPECT_LE(used.size(), 4u);
    EXPECT_EQ(shown_by(*out).delays, (std::vector<int32_t>{10, 20}));
  }
}

// The result against the crop and merge that optimized it before: never
// larger, and smaller for frames of many colors that change little.
TEST_F(EditTool, TheAnimationOptimizerPacksNoLargerThanCropAndMerge) {
  struct TInput {
    std::string name;
    TBytes bytes;
    bool smaller;
  };
  // The last input is added only where the corpus is present; without it the test runs on the two
  // built-in animations. Only that input must get strictly smaller.
  std::vector<TInput> inputs = {{"strip", DotStrip(), false}, {"grays", grays(), false}};
  if (const auto file = CorpusFile("pillow/Tests/images/iss634.gif"))
    inputs.push_back({*file, *ReadFileBytes(*file), true});
  for (const TInput& input : inputs) {
    SCOPED_TRACE(input.name);
    // The baseline is made through the library, with crop and merge and no color reduction. Edit
    // without options still rewrites the file, which is what gets measured against it.
    TLoadOutcome cropped = LoadGif(input.bytes);
    cropped.image->Optimize({gif::ooCrop, gif::ooMerge}, gif::rmNone, gif::dmNearest, 8);
    const auto before = SaveGif(*cropped.image);
    ASSERT_TRUE(before);
    const auto out = Edit(input.bytes, {});
    ASSERT_TRUE(out) << last.err;
    EXPECT_LE(out->size(), before->size());
    if (input.smaller) {
      EXPECT_LT(out->size(), before->size());
    }
    // Guards against a smaller size won by changing the pictures.
    EXPECT_EQ(shown_by(*out).pictures, shown_by(input.bytes).pictures);
  }
}

// Wrong usage exits with 2. The strip's frames are 0 to 3, so --frames 4 and --delay 9=1 name
// frames it lacks. --resize excludes --scale, and --dither needs --colors.
TEST_F(EditTool, WrongCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {"--frames", "4"},       {"--delete", "0-3"},
      {"--crop", "0,0,0,1"},   {"--resize", "x"},
      {"--scale", "0"},        {"--disposal", "later"},
      {"--delay", "1=x"},      {"--loop", "often"},
      {"--delay", "9=1"},      {"--resize", "2x2", "--scale", "50"},
      {"--colors", "1"},       {"--colors", "257"},
      {"--dither", "nearest"}, {"--colors", "4", "--dither", "auto"},
  };
  // Deleting 0-3 is well formed but removes all four frames, so it exits with 1 instead.
  for (const std::vector<std::string>& options : cases) {
    SCOPED_TRACE(options[0] + " " + options[1]);
    EXPECT_FALSE(Edit(DotStrip(), options));
    // Deleting every frame leaves nothing to write, which is a failure.
    EXPECT_EQ(last.exit_code, options[0] == "--delete" ? 1 : 2) << last.err;
  }
  // The output is named twice, once by -o and once as the second file, which also counts as wrong
  // usage.
  EXPECT_EQ(
      Gifsmith({"edit", folder.Write("x.gif", DotStrip()), "-o", folder.File("y.gif"), folder.File("z.gif")}).exit_code,
      2);
}

}  // namespace
