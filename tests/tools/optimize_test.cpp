// gifsmith optimize, run as a program: a smaller file showing the same
// animation, the summary it prints, the phases and metadata it is told to
// keep, the refusal to write a result that shows something else, and the
// lossy and colors options with the PSNR they print.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/extension.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/item.h"
#include "gif/format/loop_extension.h"
#include "gif/format/text_extension.h"
#include "gif/optimize/animation_pass.h"
#include "gif/optimize/animation_quality.h"
#include "gif/optimize/lossy.h"
#include "support/corpus.h"
#include "support/document_fixture.h"
#include "support/document_load.h"
#include "support/gif_builder.h"
#include "support/gifsmith_tool.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

using namespace gif_test;

// Three 4 x 4 frames of a 4-color table that repeat each other but for one
// pixel, with a comment, an XMP block and a plain text block in front of the
// first one and a loop extension in front of the second.
TBytes animation() {
  TGIFBuilder b;
  b.Header().Screen(4, 4, 0x81).ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
  b.Comment("made by hand").Application("XMP DataXMP", {TextBytes("<x/>")});
  b.Extension(0x01, {{0, 0, 0, 0, 4, 0, 4, 0, 4, 4, 0, 1}, TextBytes("hi")});
  std::vector<uint8_t> pixels(16, 1);
  b.GraphicControl(0, 10, 0).Frame(4, 4, pixels);
  b.Loop(0);
  pixels[5] = 2;
  b.GraphicControl(0, 10, 0).Frame(4, 4, pixels);
  pixels[10] = 3;
  b.GraphicControl(0, 10, 0).Frame(4, 4, pixels);
  return b.Trailer().Data();
}

gif::TGIFAnimationPass pass_of(const TBytes& Bytes) {
  TLoadOutcome loaded = LoadGif(Bytes);
  EXPECT_FALSE(loaded.error);
  return gif::ComposeAnimationPass(*loaded.image);
}

template <class T>
int count_of(const TBytes& Bytes) {
  TLoadOutcome loaded = LoadGif(Bytes);
  int count = 0;
  for (int32_t i = 0; i < loaded.image->GetImages()->GetCount(); ++i) {
    const gif::TGIFExtensionList& list = *loaded.image->GetImages()->GetFrame(i)->GetExtensions();
    for (int32_t j = 0; j < list.GetCount(); ++j) count += dynamic_cast<const T*>(list.GetExtension(j)) != nullptr;
  }
  return count;
}

TEST(OptimizeCommand, WritesASmallerFileThatShowsTheSameAnimation) {
  const TTempFolder folder;
  const TBytes input = animation();
  const std::string in = folder.Write("in.gif", input);
  const TProgramResult result = Gifsmith({"optimize", in, "-o", folder.File("out.gif")});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const TBytes output = *ReadFileBytes(folder.File("out.gif"));
  EXPECT_LT(output.size(), input.size());
  EXPECT_EQ(gif::AnimationPassDifference(pass_of(input), pass_of(output)), std::nullopt);
  char percent[16];
  std::snprintf(percent, sizeof percent, "%.1f%%", 100.0 * double(output.size()) / double(input.size()));
  EXPECT_EQ(result.out, "size: " + std::to_string(input.size()) + " -> " + std::to_string(output.size()) + " bytes (" +
                            percent +
                            ")\n"
                            "frames: 3 -> 3 (0 removed)\n"
                            "dropped: 1 comment, 1 plain text, application blocks: XMP DataXMP 1\n");
  EXPECT_EQ(count_of<gif::TGIFAppExtNSLoop>(output), 1);
}

TEST(OptimizeCommand, RunsThePhasesAskedForAndKeepsMetadataWhenTold) {
  struct TCase {
    std::vector<std::string> options;
    int comments, applications, texts;
  } cases[] = {
      {{"--colormap"}, 1, 1, 1},
      {{"--cleanup"}, 0, 0, 0},
      {{"--keep-metadata"}, 1, 1, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.options[0]);
    const TTempFolder folder;
    std::vector<std::string> args = {"optimize"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {folder.Write("in.gif", animation()), "-o", folder.File("out.gif")});
    const TProgramResult result = Gifsmith(args);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const TBytes output = *ReadFileBytes(folder.File("out.gif"));
    EXPECT_EQ(count_of<gif::TGIFCommentExtension>(output), c.comments);
    EXPECT_EQ(count_of<gif::TGIFUnknownAppExtension>(output), c.applications);
    EXPECT_EQ(count_of<gif::TGIFTextExtension>(output), c.texts);
  }
}

TEST(OptimizeCommand, AControlInFrontOfNoImageGivesNoImageItsDelay) {
  // A stray 0 byte after a graphic control extension leaves it, with its
  // delay of 63, in front of no image: the first image shows for 0. Written
  // out, the extension would stand right before that image and give it the
  // delay; it is not written, so the result shows the same animation.
  const TBytes input = TGIFBuilder()
                           .Header()
                           .Screen(2, 1, 0x80)
                           .ColorTable({0x000000, 0xFFFFFF})
                           .GraphicControl(0, 63, 0)
                           .Byte(0)
                           .Frame(2, 1, {0, 1})
                           .GraphicControl(0, 10, 0)
                           .Frame(2, 1, {1, 1})
                           .Trailer()
                           .Data();
  const TTempFolder folder;
  const TProgramResult result =
      Gifsmith({"optimize", "--colormap", folder.Write("in.gif", input), "-o", folder.File("out.gif")});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  gif::TGIFImage output;
  output.LoadFromFile(folder.File("out.gif"));
  ASSERT_EQ(output.GetImages()->GetCount(), 2);
  const gif::TGIFGraphicControlExtension* first = output.GetImages()->GetFrame(0)->GetGraphicControlExtension();
  EXPECT_EQ(first != nullptr ? first->GetDelay() : 0, 0);
}

// The rules of every command: an output that is the input is refused before
// anything is written, a warning names its place, --strict turns it into
// exit status 3 with the work done.
TEST(OptimizeCommand, FollowsTheRulesOfEveryCommand) {
  const TTempFolder folder;
  TBytes warned = animation();
  warned.insert(warned.end() - 1, 0x42);  // a stray byte before the trailer
  const std::string in = folder.Write("in.gif", warned);
  const std::string out = folder.File("out.gif");
  const TProgramResult itself = Gifsmith({"optimize", in, "-o", folder.Path().string() + "/./in.gif"});
  EXPECT_EQ(itself.exit_code, 2);
  EXPECT_NE(itself.err.find("is also an input"), std::string::npos) << itself.err;
  EXPECT_EQ(ReadFileBytes(in), warned);
  const struct {
    std::vector<std::string> args;
    int exit_code;
  } cases[] = {
      {{"optimize", in, "-o", out}, 0},
      {{"--strict", "optimize", in, "-o", out}, 3},
      {{"optimize", "--strict", in, "-o", out}, 3},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(out);
    const TProgramResult run = Gifsmith(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_NE(run.err.find("gifsmith optimize: " + in + ": warning: after frame 2: unknown GIF block type\n"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(std::filesystem::exists(out));
  }
}

// Three 4 x 4 frames compose 48 pixels.
TEST(OptimizeCommand, APassBeyondTheLimitIsRefusedAndNothingIsWritten) {
  const TTempFolder folder;
  const std::string in = folder.Write("in.gif", animation());
  const std::string out = folder.File("out.gif");
  const TProgramResult refused = Gifsmith({"optimize", "--max-pass-pixels", "47", in, "-o", out});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, "gifsmith optimize: " + in +
                             ": cannot be composed to check the result: one pass composes 48 pixels (3 frames of 4 x "
                             "4), more than the limit of 47 (--max-pass-pixels N raises it); nothing is written\n");
  EXPECT_FALSE(std::filesystem::exists(out));
  const TProgramResult admitted = Gifsmith({"optimize", "--max-pass-pixels=48", in, "-o", out});
  EXPECT_EQ(admitted.exit_code, 0) << admitted.err;
  EXPECT_TRUE(std::filesystem::exists(out));
}

// OUT as a second operand; a result no smaller than the input is the
// input's own bytes.
TEST(OptimizeCommand, WritesOutGivenAsOperandAndKeepsTheInputWhenNothingSmallerComesOut) {
  const TTempFolder folder;
  const std::string in = folder.Write("in.gif", animation());
  const TProgramResult operand = Gifsmith({"optimize", in, folder.File("out.gif")});
  ASSERT_EQ(operand.exit_code, 0) << operand.err;
  EXPECT_EQ(gif::AnimationPassDifference(pass_of(animation()), pass_of(*ReadFileBytes(folder.File("out.gif")))),
            std::nullopt);
  EXPECT_EQ(Gifsmith({"optimize", in, folder.File("a.gif"), "-o", folder.File("b.gif")}).exit_code, 2);

  const TBytes small = TGIFBuilder()
                           .Header()
                           .Screen(1, 1, 0x80)
                           .ColorTable({0x000000, 0xFFFFFF})
                           .GraphicControl(0, 10, 0)
                           .Frame(1, 1, {0})
                           .GraphicControl(0, 10, 0)
                           .Frame(1, 1, {1})
                           .Trailer()
                           .Data();
  const std::string small_in = folder.Write("small.gif", small);
  for (const std::vector<std::string>& phases : {std::vector<std::string>{}, {"--colormap"}}) {
    std::vector<std::string> args = {"optimize"};
    args.insert(args.end(), phases.begin(), phases.end());
    args.insert(args.end(), {small_in, folder.File("kept.gif")});
    const TProgramResult kept = Gifsmith(args);
    ASSERT_EQ(kept.exit_code, 0) << kept.err;
    EXPECT_EQ(kept.err, "gifsmith optimize: " + small_in + ": nothing smaller came out; its own bytes are written\n");
    EXPECT_EQ(ReadFileBytes(folder.File("kept.gif")), small);
    const std::string size = std::to_string(small.size());
    EXPECT_EQ(kept.out,
              "size: " + size + " -> " + size + " bytes (100.0%)\nframes: 2 -> 2 (0 removed)\ndropped: nothing\n");
  }
}

TEST(OptimizeCommand, StandardStreamsAndUsageErrors) {
  const TBytes input = animation();
  const TProgramResult piped = Gifsmith({"optimize", "-", "-o", "-"}, input);
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.out.substr(0, 6), "GIF89a");
  EXPECT_EQ(piped.err.substr(0, 6), "size: ");
  EXPECT_EQ(Gifsmith({"optimize", "-"}, input).exit_code, 2);
  EXPECT_EQ(Gifsmith({"optimize", "--fast", "-", "-o", "-"}, input).exit_code, 2);
}

// Three frames of noise over a ramp of 64 grays 4 apart, with delays of
// their own and an endless loop: a picture that lossy optimizing packs
// smaller.
TBytes noisy_animation() {
  std::vector<uint32_t> grays;
  for (uint32_t i = 0; i < 64; ++i) grays.push_back(i * 4 * 0x010101u);
  std::vector<TFrameFixture> frames;
  uint32_t seed = 7;
  for (uint16_t f = 0; f < 3; ++f) {
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 48; ++x) {
        seed = seed * 1103515245u + 12345u;
        pixels.push_back(uint8_t(std::clamp(x + int32_t(seed >> 16) % 5 - 2 + f, 0, 63)));
      }
    frames.push_back(Frame(48, 16, pixels).Delay(uint16_t(10 + f * 5)));
  }
  auto image = MakeDocument(48, 16, grays, frames);
  gif::NewItem<gif::TGIFAppExtNSLoop>(image->GetImages()->GetFrame(0)).SetLoops(0);
  return *SaveGif(*image);
}

// "psnr: 41.23 dB against the input\n" for Output against Input.
std::string psnr_line(const TBytes& Output, const TBytes& Input) {
  TLoadOutcome output = LoadGif(Output);
  TLoadOutcome input = LoadGif(Input);
  const auto quality = gif::CompareAnimations(*output.image, *input.image);
  EXPECT_TRUE(quality.has_value());
  char text[64];
  std::snprintf(text, sizeof text, "psnr: %.2f dB against the input\n", quality ? quality->psnr : 0.0);
  return text;
}

// --lossy keeps every composed pixel within its bound, the frames, their
// delays and the loop, and prints the PSNR; --lossy 0 is the lossless
// result byte for byte; --colors leaves at most N colors in use, alone and
// with --lossy and a dither.
TEST(OptimizeCommand, LossyAndColorsKeepTheirPromiseAndPrintThePsnr) {
  const TTempFolder folder;
  const TBytes input = noisy_animation();
  const std::string in = folder.Write("in.gif", input);
  ASSERT_EQ(Gifsmith({"optimize", in, folder.File("lossless.gif")}).exit_code, 0);
  const TBytes lossless = *ReadFileBytes(folder.File("lossless.gif"));
  const TProgramResult zero = Gifsmith({"optimize", "--lossy", "0", in, folder.File("zero.gif")});
  ASSERT_EQ(zero.exit_code, 0) << zero.err;
  EXPECT_EQ(*ReadFileBytes(folder.File("zero.gif")), lossless);
  EXPECT_NE(zero.out.find("psnr: infinite (no pixel differs) against the input\n"), std::string::npos) << zero.out;

  struct TRun {
    std::vector<std::string> options;
    int32_t lossy;
    int32_t colors;
  };
  const TRun runs[] = {
      {{"--lossy", "40"}, 40, 0},
      {{"--colors", "8"}, 0, 8},
      {{"--colors", "8", "--lossy", "200", "--dither", "floyd-steinberg"}, 200, 8},
  };
  for (const TRun& run : runs) {
    SCOPED_TRACE(run.options[1]);
    std::vector<std::string> args = {"optimize"};
    args.insert(args.end(), run.options.begin(), run.options.end());
    args.insert(args.end(), {in, folder.File("out.gif")});
    const TProgramResult result = Gifsmith(args);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const TBytes output = *ReadFileBytes(folder.File("out.gif"));
    EXPECT_LT(output.size(), lossless.size());
    EXPECT_NE(result.out.find(psnr_line(output, input)), std::string::npos) << result.out;
    TLoadOutcome loaded = LoadGif(output);
    TLoadOutcome original = LoadGif(input);
    EXPECT_EQ(gif::AnimationTimingDifference(*loaded.image, *original.image), std::nullopt);
    ASSERT_EQ(loaded.image->GetImages()->GetCount(), 3);
    if (run.colors == 0) {
      EXPECT_LE(gif::CompareAnimations(*loaded.image, *original.image)->max_distance, gif::LossyBound(run.lossy));
      continue;
    }
    for (int32_t i = 0; i < 3; ++i) {
      const gif::TGIFFrame& frame = *loaded.image->GetImages()->GetFrame(i);
      std::set<uint8_t> used(frame.GetData(), frame.GetData() + frame.GetDataSize());
      EXPECT_LE(used.size(), size_t(run.colors));
    }
  }
}

TEST(OptimizeCommand, LossyAndColorsRefuseWhatTheyCannotDo) {
  const TBytes input = animation();
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
           {"--lossy", "201"},
           {"--lossy", "-1"},
           {"--colors", "1"},
           {"--colors", "257"},
           {"--colors", "8", "--dither", "auto"},
           {"--colors", "8", "--dither", "wavy"},
           {"--dither", "nearest"},
           {"--lossy", "20", "--crop"},
           {"--colormap", "--colors", "8"},
       }) {
    SCOPED_TRACE(options[0] + " " + options[1]);
    std::vector<std::string> args = {"optimize"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-", "-o", "-"});
    const TProgramResult result = Gifsmith(args, input);
    EXPECT_EQ(result.exit_code, 2) << result.err;
    EXPECT_TRUE(result.out.empty());
  }
  EXPECT_NE(Gifsmith({"optimize", "--colors", "8", "--dither", "auto", "-", "-o", "-"}, input)
                .err.find("invalid --dither 'auto' (one of nearest, floyd-steinberg, stucki, sierra, jajuni, "
                          "steve-arche, burkes)"),
            std::string::npos);
}

}  // namespace
