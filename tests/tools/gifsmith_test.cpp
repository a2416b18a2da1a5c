// The gifsmith command-line tool, run as a program: its JSON description of
// a file, its exit codes and messages, its help, manual page and bash
// completion, and the copy round trip.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gif/format/messages.h"
#include "gif/version.h"
#include "support/corpus.h"
#include "support/gif_builder.h"
#include "support/gifsmith_tool.h"
#include "support/json_reader.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

using gif_test::Gifsmith;
using gif_test::TBytes;
using gif_test::TGIFBuilder;
using gif_test::TJson;
using gif_test::TJsonParser;
using gif_test::TProgramResult;
using gif_test::TTempFolder;

// The 64-bit FNV-1a hash as 16 hex digits, written here independently of
// the tool's own.
std::string fnv1a64(const std::vector<uint8_t>& Bytes) {
  // The two constants are the standard 64-bit FNV offset basis and prime. The XOR comes before the
  // multiplication, which is what makes this the 1a variant, and the product wraps modulo 2^64
  // because the type is unsigned. An empty vector yields the offset basis itself,
  // "cbf29ce484222325".
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (uint8_t b : Bytes) hash = (hash ^ b) * 0x100000001b3ULL;
  // Sixteen digits and the terminating zero. The zero padding keeps leading zero digits, so hashes
  // compare as plain text. The cast is there because uint64_t is not unsigned long long on every
  // platform, while %llx demands it.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Frame 1's pixels in row order; the file holds the rows of the interlaced
// frame in pass order 0, 2, 1, 3.
const std::vector<uint8_t> kInterlacedRows = {0, 1, /**/ 1, 1, /**/ 1, 0, /**/ 0, 0};
// Rows 1 and 2 differ ({1, 1} and {1, 0}), so a reader that forgot to put the passes back in order
// would hash other bytes than kInterlacedRows. If the pixels are changed, keep those two rows
// distinct and both vectors in step.
const std::vector<uint8_t> kInterlacedFileOrder = {0, 1, /**/ 1, 0, /**/ 1, 1, /**/ 0, 0};
// Six indexes for a 3 x 2 image, using each entry, 0 to 3, of the 4-color global table and none
// beyond it, so that they raise no pixel warning.
const std::vector<uint8_t> kFirstFramePixels = {0, 1, 2, 3, 2, 1};

// A 3 x 4 screen with a 4-color global table (background index 1) and:
// frame 0: loop extension (3 loops), graphic control (disposal 2,
//          transparent index 2, 10 cs), a two-line comment, a 3 x 2 image;
// frame 1: an extension of unregistered label 2 (which warns), an unknown
//          application, a 2-entry local table and an interlaced 2 x 4 image at (1, 0);
// frame 2: a comment after the last image, with a quote, a control byte and
//          a byte that is not UTF-8; no image.
TBytes fixture_gif() {
  // The calls append blocks in file order, so an extension belongs to the image that follows it.
  // In the packed bytes, 0x81 is the table flag 0x80 with size field 1, giving 2^(1+1) = 4 colors;
  // 0x09 is disposal 2 shifted left by two (8) plus the transparency bit 1; 0x80 | 0x40 means a
  // local table and interlacing, with size field 0 for 2^(0+1) = 2 colors. Many tests below expect
  // exactly this content and its single warning.
  return TGIFBuilder()
      .Header()
      .Screen(3, 4, 0x81, 1)
      .ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF})
      .Loop(3)
      .GraphicControl(0x09, 10, 2)
      .Comment("Hi\r\nthere")
      .Frame(3, 2, kFirstFramePixels)
      .Extension(2, {{1, 2, 3}})
      .Application("ABCDEFGH1.0", {{7, 8, 9}})
      .Image(1, 0, 2, 4, 0x80 | 0x40)
      .ColorTable({0x123456, 0xABCDEF})
      .Pixels(kInterlacedFileOrder)
      .Comment("after \"x\"\x01\xff")
      .Trailer()
      .Data();
}

// googletest builds a new object of this class for each test, so a test gets its own folder
// holding only fixture.gif and may overwrite or add files without affecting another. Tests that
// compare the folder's entries count on that starting state.
class GifsmithTest : public ::testing::Test {
 protected:
  // Must stay declared before the fixture member, whose initializer writes into this folder;
  // members are initialized in declaration order.
  TTempFolder folder;
  std::string fixture = folder.Write("fixture.gif", fixture_gif());
};

// Reads the JSON back through the test's own parser and checks it against what fixture_gif() put
// in, block by block. The ASSERT lines on counts and kinds guard the indexing after them.
TEST_F(GifsmithTest, InfoJsonDescribesHeaderFramesExtensionsAndWarnings) {
  const TProgramResult run = Gifsmith({"info", "--json", fixture});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The whole of standard error is compared, so this also shows that the fixture raises one
  // warning and no more, and that --json does not keep warnings off standard error.
  EXPECT_EQ(run.err, "gifsmith info: " + fixture + ": warning: unknown extension of frame 1: unknown extension type\n");
  const TJson doc = TJsonParser(run.out).ParseDocument();

  // Vectors compare element by element, so a renamed, added or reordered key fails here. A new
  // field in the tool's output has to be added to this list in its place.
  EXPECT_EQ(doc.Keys(),
            (std::vector<std::string>{"version", "loops", "delay_total_cs", "file_bytes", "width", "height",
                                      "background_index", "aspect", "global_colors", "frames", "warnings"}));
  EXPECT_EQ(doc["version"].text, "89a");
  EXPECT_EQ(doc["loops"].integer, 3);
  // Only frame 0 has a graphic control, so its 10 cs are the whole total; frames without one add
  // nothing.
  EXPECT_EQ(doc["delay_total_cs"].integer, 10);
  EXPECT_EQ(doc["file_bytes"].integer, int64_t(fixture_gif().size()));
  EXPECT_EQ(doc["width"].integer, 3);
  EXPECT_EQ(doc["height"].integer, 4);
  EXPECT_EQ(doc["background_index"].integer, 1);
  EXPECT_EQ(doc["aspect"].integer, 0);
  EXPECT_EQ(doc["global_colors"].Strings(), (std::vector<std::string>{"#ff0000", "#00ff00", "#0000ff", "#ffffff"}));
  ASSERT_EQ(doc["frames"].items.size(), 3u);

  const TJson& first = doc["frames"][0];
  EXPECT_EQ(first.Keys(), (std::vector<std::string>{"left", "top", "width", "height", "interlaced", "local_colors",
                                                    "gce", "extensions", "pixels_fnv1a64"}));
  EXPECT_EQ(first["width"].integer, 3);
  EXPECT_EQ(first["height"].integer, 2);
  EXPECT_FALSE(first["interlaced"].boolean);
  EXPECT_TRUE(first["local_colors"].items.empty());
  // The same graphic control shows up twice in the output: decoded here under "gce", and again in
  // file order among the frame's extensions, between the loop and the comment.
  const TJson& gce = first["gce"];
  ASSERT_EQ(gce.kind, TJson::Object);
  EXPECT_EQ(gce["delay"].integer, 10);
  EXPECT_EQ(gce["disposal"].integer, 2);
  EXPECT_TRUE(gce["transparent"].boolean);
  EXPECT_EQ(gce["transparent_index"].integer, 2);
  EXPECT_FALSE(gce["user_input"].boolean);
  ASSERT_EQ(first["extensions"].items.size(), 3u);
  const TJson& loop = first["extensions"][0];
  EXPECT_EQ(loop["type"].text, "loop");
  EXPECT_EQ(loop["ident"].text, "NETSCAPE2.0");
  EXPECT_EQ(loop["loops"].integer, 3);
  EXPECT_EQ(loop["buffer_size"].integer, 0);
  EXPECT_EQ(first["extensions"][1]["type"].text, "gce");
  EXPECT_EQ(first["extensions"][1]["transparent_index"].integer, 2);
  EXPECT_EQ(first["extensions"][2]["type"].text, "comment");
  // The fixture wrote a carriage return and line feed between the two words; the description gives
  // a single line feed.
  EXPECT_EQ(first["extensions"][2]["text"].text, "Hi\nthere");
  EXPECT_EQ(first["pixels_fnv1a64"].text, fnv1a64(kFirstFramePixels));

  const TJson& second = doc["frames"][1];
  EXPECT_EQ(second["left"].integer, 1);
  EXPECT_EQ(second["top"].integer, 0);
  EXPECT_EQ(second["width"].integer, 2);
  EXPECT_EQ(second["height"].integer, 4);
  EXPECT_TRUE(second["interlaced"].boolean);
  EXPECT_EQ(second["local_colors"].Strings(), (std::vector<std::string>{"#123456", "#abcdef"}));
  // A graphic control counts for the next image only. Frame 1 must therefore report null and not
  // inherit the delay or transparency of frame 0.
  EXPECT_EQ(second["gce"].kind, TJson::Null);
  ASSERT_EQ(second["extensions"].items.size(), 2u);
  EXPECT_EQ(second["extensions"][0]["type"].text, "unknown");
  // For an extension it cannot interpret, the tool reports the label and the payload size; the
  // three bytes are 1, 2, 3 without the sub-block length and terminator around them.
  EXPECT_EQ(second["extensions"][0]["label"].integer, 2);
  EXPECT_EQ(second["extensions"][0]["bytes"].integer, 3);
  EXPECT_EQ(second["extensions"][1]["type"].text, "application");
  EXPECT_EQ(second["extensions"][1]["ident"].text, "ABCDEFGH1.0");
  EXPECT_EQ(second["extensions"][1]["bytes"].integer, 3);
  // The fixture stored these pixels in pass order, so a match with the row-order hash shows that
  // the rows were put back in order before hashing.
  EXPECT_EQ(second["pixels_fnv1a64"].text, fnv1a64(kInterlacedRows));

  // A comment after the last image has no image to belong to, so it is carried by an extra frame
  // with zero width and a null hash in place of a hash of no bytes.
  const TJson& trailing = doc["frames"][2];
  EXPECT_EQ(trailing["width"].integer, 0);
  EXPECT_EQ(trailing["pixels_fnv1a64"].kind, TJson::Null);
  ASSERT_EQ(trailing["extensions"].items.size(), 1u);
  // The byte 0xFF is not UTF-8; it is written as U+00FF so the output stays valid JSON.
  EXPECT_EQ(trailing["extensions"][0]["text"].text, "after \"x\"\x01\xc3\xbf");

  ASSERT_EQ(doc["warnings"].items.size(), 1u);
  EXPECT_EQ(doc["warnings"][0]["sender"].text, "TGIFUnknownExtension");
  // Compared with the library's own message constant, so rewording that constant does not break
  // this line; the literal texts for standard error above and in other tests would still need
  // changing.
  EXPECT_EQ(doc["warnings"][0]["message"].text, std::string(gif::sUnknownExtension));
  EXPECT_EQ(doc["warnings"][0]["where"].text, "unknown extension of frame 1");
}

TEST_F(GifsmithTest, InfoSummaryNamesFramesExtensionsAndWarnings) {
  const TProgramResult run = Gifsmith({"info", fixture});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // These are substrings of the readable summary, in no required order. The size of 148 bytes is
  // written out, so it must be updated when fixture_gif() changes, unlike the JSON test, which
  // computes it. The 10 cs delay reads as 0.10 s, and the line break in the comment appears as a
  // backslash and n so that the entry stays on one line. The warning appears here on standard
  // output too.
  for (const char* fact :
       {"GIF89a, 3 x 4 logical screen, 3 frames, 148 bytes", "global colors: 4", "loops: 3, total delay 0.10 s",
        "frame 1: 2 x 4 at (1, 0), interlaced", "loop: \"NETSCAPE2.0\", loops 3",
        "gce: delay 10 cs, disposal background", "comment: \"Hi\\nthere\"", "unknown: label 0x02, 3 bytes",
        "warning: unknown extension of frame 1: unknown extension type"})
    EXPECT_NE(run.out.find(fact), std::string::npos) << fact << "\n" << run.out;
}

// Several files, each under its heading (one JSON object a line), from files
// and standard input; a file without a loop extension or a global table says
// so; a broken file among them fails only itself.
TEST_F(GifsmithTest, InfoDescribesEveryFileItIsGiven) {
  // This file has no color table, no loop extension and not even a trailer, and info must still
  // exit with 0 for it.
  const std::string plain = folder.Write("plain.gif", TGIFBuilder().Header("87a").Screen(1, 1).Frame(1, 1, {0}).Data());
  // The fixture is given twice, once by path and once through standard input, so the two headings
  // differ only in the name before the colon.
  const TProgramResult text = Gifsmith({"info", fixture, "-", plain}, fixture_gif());
  ASSERT_EQ(text.exit_code, 0) << text.err;
  for (const std::string& heading :
       std::vector<std::string>{fixture + ": GIF89a", "standard input: GIF89a", plain + ": GIF87a"})
    EXPECT_NE(text.out.find(heading), std::string::npos) << heading;
  EXPECT_NE(text.out.find("global colors: none"), std::string::npos);
  EXPECT_NE(text.out.find("loops: no loop extension, total delay 0.00 s"), std::string::npos);

  // The broken operand stands in the middle on purpose: the file after it must still be described,
  // while the exit status becomes 1.
  const TProgramResult json = Gifsmith({"info", "--json", plain, folder.File("missing.gif"), fixture});
  EXPECT_EQ(json.exit_code, 1);
  EXPECT_NE(json.err.find("missing.gif: No such file or directory"), std::string::npos) << json.err;
  std::vector<std::string> lines;
  // Only text ended by a line feed becomes a line, so a last object without one would be missing
  // from the count below. Two lines are expected for three operands, as the missing file writes
  // nothing to standard output.
  for (size_t start = 0, end; (end = json.out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(json.out.substr(start, end - start));
  ASSERT_EQ(lines.size(), 2u);
  // Without a loop extension the value is null, not 0, because a count of 0 in the file means
  // looping forever.
  EXPECT_EQ(TJsonParser(lines[0]).ParseDocument()["loops"].kind, TJson::Null);
  EXPECT_EQ(TJsonParser(lines[1]).ParseDocument()["loops"].integer, 3);
}

// Standard input and output stand for any file operand; --strict turns a
// warning into exit status 3 with the work done.
TEST_F(GifsmithTest, DashIsStandardInputOrOutputAndStrictFailsOnWarnings) {
  const TBytes bytes = fixture_gif();
  const TProgramResult to_stdout = Gifsmith({"copy", fixture, "-"});
  ASSERT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
  const TProgramResult piped = Gifsmith({"copy", "-", folder.File("piped.gif")}, bytes);
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  // One comparison covers both directions: the file made from standard input must hold the same
  // bytes as the copy sent to standard output. An unreadable file gives an empty optional, which
  // is unequal to any bytes.
  EXPECT_EQ(gif_test::ReadFileBytes(folder.File("piped.gif")), TBytes(to_stdout.out.begin(), to_stdout.out.end()));
  EXPECT_NE(piped.err.find("standard input: warning: unknown extension of frame 1"), std::string::npos) << piped.err;
  const TProgramResult drawn = Gifsmith({"render", "-", "-o", "-"}, bytes);
  ASSERT_EQ(drawn.exit_code, 0) << drawn.err;
  // Calling rfind with position 0 can match only at the start, so this is a prefix test; the same
  // idiom recurs below. The prefix is the first six bytes of the PNG signature.
  EXPECT_EQ(drawn.out.rfind("\x89PNG\r\n", 0), 0u);
  EXPECT_EQ(drawn.err,
            "gifsmith render: standard input: warning: unknown extension of frame 1: unknown extension type\n");
  // Transparent frames are played twice over the bytes read once; the
  // warning is still reported once.
  const TProgramResult played = Gifsmith({"frames", "-", folder.File("played")}, bytes);
  ASSERT_EQ(played.exit_code, 0) << played.err;
  EXPECT_EQ(played.out.rfind("frame_0000.png: frame 0, delay 10 cs", 0), 0u) << played.out;
  EXPECT_TRUE(gif_test::ReadFileBytes(folder.File("played/frame_0001.png")).has_value());
  EXPECT_EQ(played.err,
            "gifsmith frames: standard input: warning: unknown extension of frame 1: unknown extension type\n");

  // A file that raises no warning, needed as the counterpart in the table below: --strict must
  // leave its exit status at 0. Its pixel lies inside the table and its trailer is present.
  const std::string clean = folder.Write(
      "clean.gif",
      TGIFBuilder().Header().Screen(1, 1, 0x80).ColorTable({0, 0xFFFFFF}).Frame(1, 1, {0}).Trailer().Data());
  // The option is tried both before and after the command name, as either place must work. The
  // fixture's one warning gives 3, the clean file gives 0.
  const struct {
    std::vector<std::string> args;
    int exit_code;
  } strict[] = {
      {{"--strict", "copy", fixture, folder.File("strict.gif")}, 3},
      {{"copy", "--strict", fixture, folder.File("strict.gif")}, 3},
      {{"info", "--strict", fixture}, 3},
      {{"--strict", "render", fixture, "-o", folder.File("strict.png")}, 3},
      {{"frames", "--strict", fixture, folder.File("strict")}, 3},
      {{"--strict", "frames", clean, folder.File("clean")}, 0},
      {{"--strict", "info", clean}, 0},
  };
  // The second argument labels a failure, so each row needs at least two arguments.
  for (const auto& c : strict) EXPECT_EQ(Gifsmith(c.args).exit_code, c.exit_code) << c.args[1];
  // Exit status 3 reports the warning but does not undo the work, so the outputs of the runs above
  // must be there.
  EXPECT_TRUE(gif_test::ReadFileBytes(folder.File("strict.gif")).has_value());
  EXPECT_TRUE(gif_test::ReadFileBytes(folder.File("strict.png")).has_value());
  EXPECT_TRUE(gif_test::ReadFileBytes(folder.File("strict/frame_0001.png")).has_value());
}

TEST_F(GifsmithTest, HelpForTheToolAndEachSubcommand) {
  // The expected text is a prefix of standard output. In the row with "no-such-file", the help
  // option wins over the operand: the file is not reported as missing and the status is 0.
  struct {
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {{"--help"}, "usage: gifsmith [--strict] COMMAND"},
      {{"-h"}, "usage: gifsmith [--strict] COMMAND"},
      {{"help"}, "usage: gifsmith [--strict] COMMAND"},
      {{"info", "--help"}, "usage: gifsmith [--strict] info [--json] FILE..."},
      {{"help", "info"}, "usage: gifsmith [--strict] info [--json] FILE..."},
      {{"info", "--json", "-h", "no-such-file"}, "usage: gifsmith [--strict] info"},
      {{"copy", "--help"}, "usage: gifsmith [--strict] copy IN OUT"},
      {{"help", "encode"}, "usage: gifsmith [--strict] encode"},
      {{"help", "render"}, "usage: gifsmith [--strict] render"},
      {{"help", "frames"}, "usage: gifsmith [--strict] frames"},
      {{"frames", "--help"}, "usage: gifsmith [--strict] frames"},
      {{"help", "optimize"}, "usage: gifsmith [--strict] optimize"},
      {{"optimize", "--help"}, "usage: gifsmith [--strict] optimize"},
      {{"--version"}, "gifsmith " GIFSMITH_VERSION "\n"},
      {{"-V"}, "gifsmith " GIFSMITH_VERSION "\n"},
      {{"version"}, "gifsmith " GIFSMITH_VERSION "\n"},
  };
  for (const auto& c : cases) {
    const TProgramResult run = Gifsmith(c.args);
    EXPECT_EQ(run.exit_code, 0) << c.args[0];
    EXPECT_EQ(run.out.rfind(c.expected, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
  // The tool's help lists every command and gives the warning lines as the
  // commands write them; each command's help tells of --strict, of '-' and
  // of its own warning lines alike.
  const std::string tool_help = Gifsmith({"--help"}).out;
  EXPECT_NE(tool_help.find("'gifsmith COMMAND: FILE: warning: WHERE:"), std::string::npos) << tool_help;
  for (const char* command : {"info", "copy", "encode", "render", "frames", "optimize"}) {
    SCOPED_TRACE(command);
    // Two spaces before and one after the name match an entry of the command list rather than a
    // mention of the word in running text.
    EXPECT_NE(tool_help.find("  " + std::string(command) + " "), std::string::npos);
    // As one line, whatever the wrapping.
    const std::string help = std::regex_replace(Gifsmith({"help", command}).out, std::regex("\\s+"), " ");
    // The check needs the collapsed text: a phrase broken across two lines of the help would
    // otherwise not be found. The spaces at the edges of the phrases below match whole words only,
    // and they too rely on each run of white space having become one space.
    EXPECT_EQ(help.rfind("usage: gifsmith [--strict] " + std::string(command) + " ", 0), 0u) << help;
    EXPECT_NE(help.find(" --strict exit with status 3 after any warning "), std::string::npos) << help;
    EXPECT_NE(help.find(" may be '-' (standard input"), std::string::npos) << help;
    EXPECT_NE(help.find("('gifsmith " + std::string(command) + ": "), std::string::npos) << help;
  }
}

// Each warning names its place in the file in words: the frame whose data
// ends early, the frame list after its last frame, the trailer.
TEST_F(GifsmithTest, WarningsNameTheirPlace) {
  TGIFBuilder four;
  four.Header().Screen(2, 1, 0x80).ColorTable({0x000000, 0xFFFFFF});
  for (int i = 0; i < 3; ++i) four.Frame(2, 1, {0, 1});
  // The size with three frames written is the offset at which the descriptor of frame 3 begins. It
  // has to be taken here, before the fourth frame is appended; the cuts below count from it.
  const size_t three_frames = four.Data().size();
  four.Frame(2, 1, {1, 0}).Trailer();
  TBytes cut_in_data = four.Data();
  // The descriptor, the code size and the first sub-block's length byte of
  // frame 3, but not the codes the length announces.
  cut_in_data.resize(three_frames + 10 + 2);
  TBytes cut_in_descriptor = four.Data();
  // Keeps 5 of the descriptor's 10 bytes. Frame 3 never comes into being, so the warning is placed
  // after frame 2, whereas the cut in the data leaves a frame 3 that can be named.
  cut_in_descriptor.resize(three_frames + 5);
  TBytes stray_byte = four.Data();
  // Goes in just before the last byte, the trailer. The single stray byte produces two warnings,
  // one for the frame list and one for the trailer.
  stray_byte.insert(stray_byte.end() - 1, 0x42);
  const struct {
    const char* name;
    TBytes bytes;
    std::vector<std::string> warnings;
  } cases[] = {
      {"cut inside frame 3's data", cut_in_data, {"frame 3: premature end of data"}},
      {"cut inside frame 3's descriptor", cut_in_descriptor, {"after frame 2: premature end of data"}},
      {"an unknown block after frame 3",
       stray_byte,
       {"after frame 3: unknown GIF block type", "trailer: invalid Image trailer"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = folder.Write("warned.gif", c.bytes);
    const TProgramResult run = Gifsmith({"info", file});
    // All three kinds of damage are warnings, not errors: what could be read is still described
    // and the status stays 0.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const std::string& warning : c.warnings)
      EXPECT_NE(run.err.find("gifsmith info: " + file + ": warning: " + warning + "\n"), std::string::npos) << run.err;
  }
}

// Beyond the first four of a kind (one text at one kind of place, its
// numbers read as N), warnings are counted, and one line, or one record of
// the JSON, says how many more there were; --strict counts them all.
TEST_F(GifsmithTest, RepeatedWarningsAreSummarized) {
  TGIFBuilder b;
  b.Header().Screen(1, 1, 0x80).ColorTable({0, 0xFFFFFF});
  // Seven controls before one image: the first is legitimate, the other six each repeat it. That
  // makes six warnings, four printed and two summarized.
  for (int i = 0; i < 7; ++i) b.GraphicControl(0, 5, 0);
  // The valid pixel keeps frame 0 out of the second kind of warning, so the pixel warnings run
  // from frame 1 to frame 6, of which 1 to 4 are printed singly.
  b.Frame(1, 1, {0});
  // Pixels past the table's two colors, in six frames.
  for (int i = 0; i < 6; ++i) b.Frame(1, 1, {3});
  const std::string file = folder.Write("repeats.gif", b.Trailer().Data());
  const std::string gce =
      "graphic control extension of frame 0: frame contains multiple Graphic Control Extension blocks";
  std::string expected;
  for (int i = 0; i < 4; ++i) expected += "gifsmith info: " + file + ": warning: " + gce + "\n";
  for (int i = 1; i <= 4; ++i)
    expected +=
        "gifsmith info: " + file + ": warning: frame " + std::to_string(i) + ": pixel index beyond color table\n";
  // The summaries follow after all the single lines, in the order in which the kinds first
  // appeared. Numbers become N because the lines they stand for differ in them.
  expected += "gifsmith info: " + file +
              ": warning: graphic control extension of frame N: frame contains multiple Graphic Control Extension "
              "blocks (... and 2 more)\n"
              "gifsmith info: " +
              file + ": warning: frame N: pixel index beyond color table (... and 2 more)\n";
  const TProgramResult text = Gifsmith({"info", file});
  ASSERT_EQ(text.exit_code, 0) << text.err;
  // An exact comparison, so a fifth line of one kind, a missing summary or another order fails.
  EXPECT_EQ(text.err, expected);
  EXPECT_NE(text.out.find("warning: frame N: pixel index beyond color table (... and 2 more)\n"), std::string::npos)
      << text.out;

  const TProgramResult json = Gifsmith({"info", "--json", file});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  // Cutting the text at the warnings keeps the count below to this list. If the key were absent,
  // substr would throw and the test would fail.
  const std::string warnings = json.out.substr(json.out.find("\"warnings\":"));
  size_t records = 0;
  for (size_t at = warnings.find("\"sender\""); at != std::string::npos; at = warnings.find("\"sender\"", at + 1))
    ++records;
  // Four single records and one summary for each of the two kinds: (4 + 1) x 2 = 10.
  EXPECT_EQ(records, 10u) << warnings;
  EXPECT_NE(warnings.find("\"where\":\"frame N\",\"more\":2}"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("\"where\":\"graphic control extension of frame N\",\"more\":2}"), std::string::npos)
      << warnings;

  // The pixels cannot be written: copy fails after the summary of what it
  // read.
  const TProgramResult copy = Gifsmith({"copy", file, folder.File("copy.gif")});
  EXPECT_EQ(copy.exit_code, 1);
  // The searched text runs across the line break, which proves the order: the last summary line is
  // followed directly by the error message of the copy.
  EXPECT_NE(
      copy.err.find(file + ": warning: frame N: pixel index beyond color table (... and 2 more)\ngifsmith copy: "),
      std::string::npos)
      << copy.err;
  EXPECT_EQ(Gifsmith({"--strict", "info", file}).exit_code, 3);
}

// The disposal methods by name and the loop count of the first loop
// extension, wherever it sits.
TEST_F(GifsmithTest, InfoNamesDisposalsAndLoops) {
  // The disposal method sits in bits 2 to 4 of the packed byte, hence the shift: method 7 gives
  // 28. The lowest bit stays 0, so the transparent index passed along has no effect.
  const auto still = [](uint8_t Disposal) {
    return TGIFBuilder()
        .Header()
        .Screen(1, 1, 0x80)
        .ColorTable({0, 0xFFFFFF})
        .GraphicControl(uint8_t(Disposal << 2), 5, 0)
        .Frame(1, 1, {0})
        .Trailer()
        .Data();
  };
  // Makes one frame for each entry, preceded by a loop extension unless the entry is negative.
  // {-1, 4, 9} thus gives three frames with loop counts on frames 1 and 2, and the tool must
  // report 4.
  const auto animation = [](const std::vector<int>& Loops) {
    TGIFBuilder b;
    b.Header().Screen(1, 1, 0x80).ColorTable({0, 0xFFFFFF});
    for (int loops : Loops) {
      if (loops >= 0) b.Loop(uint16_t(loops));
      b.Frame(1, 1, {0});
    }
    return b.Trailer().Data();
  };
  // The expected lines include their indent and line feed, so "loops: 4" cannot match a longer
  // line. Values 4 to 7 have no defined meaning in the format and are shown by number.
  const struct {
    const char* name;
    TBytes bytes;
    std::string line;
  } cases[] = {
      {"disposal 0", still(0), "  gce: delay 5 cs, disposal none\n"},
      {"disposal 1", still(1), "  gce: delay 5 cs, disposal keep\n"},
      {"disposal 2", still(2), "  gce: delay 5 cs, disposal background\n"},
      {"disposal 3", still(3), "  gce: delay 5 cs, disposal previous\n"},
      {"disposal 4", still(4), "  gce: delay 5 cs, disposal undefined 4\n"},
      {"disposal 7", still(7), "  gce: delay 5 cs, disposal undefined 7\n"},
      {"loop 0", animation({0, -1}), "  loops: forever, total delay 0.00 s\n"},
      {"a loop extension on frame 1 only", animation({-1, 4}), "  loops: 4, total delay 0.00 s\n"},
      {"the first of two loop extensions", animation({-1, 4, 9}), "  loops: 4, total delay 0.00 s\n"},
  };
  for (const auto& c : cases) {
    // The same file name is written anew for each case, so the run must finish before the next
    // round starts.
    const TProgramResult run = Gifsmith({"info", folder.Write("case.gif", c.bytes)});
    ASSERT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
    EXPECT_NE(run.out.find(c.line), std::string::npos) << c.name << ":\n" << run.out;
  }
}

// Every failure leaves standard output empty and explains itself on
// standard error: exit 2 for a wrong command line, 1 when the work fails.
TEST_F(GifsmithTest, ErrorsGoToStandardErrorWithTheirExitCodes) {
  const std::string missing = folder.File("missing.gif");
  const std::string text_file = folder.Write("notes.gif", gif_test::TextBytes("not a picture"));
  // The full six-byte signature and one byte of the screen descriptor, so the failure is running
  // out of data and not a bad signature.
  const std::string truncated = folder.Write("truncated.gif", gif_test::TextBytes("GIF89a\x01"));
  const std::string beyond = folder.Write("beyond.gif", gif_test::PixelPastTableGIF());
  const std::string out = folder.File("out.gif");
  const std::string missing_folder = folder.File("no/such");
  // The message is searched for as a part of standard error. Entries that spell out the whole line
  // with its line feed also pin the order of command, file and problem. Copying onto an input
  // counts as a wrong command line and gives 2, though it takes a look at the file system to find
  // out.
  struct {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  } cases[] = {
      {"no command", {}, 2, "missing command"},
      {"unknown command", {"frobnicate"}, 2, "unknown command 'frobnicate'"},
      {"info without a file", {"info"}, 2, "missing file operand"},
      {"help for an unknown command", {"help", "frobnicate"}, 2, "unknown command 'frobnicate'"},
      {"standard input twice", {"info", "-", "-"}, 2, "only once"},
      {"unknown option", {"info", "--yaml", fixture}, 2, "unknown option '--yaml'"},
      {"flag given a value", {"info", "--json=yes", fixture}, 2, "takes no value"},
      {"copy with one file", {"copy", fixture}, 2, "missing file operand"},
      {"missing file", {"info", missing}, 1, "missing.gif: No such file or directory"},
      {"missing file, JSON", {"info", "--json", missing}, 1, "No such file or directory"},
      {"a folder", {"info", "--json", folder.Path().string()}, 1, "Is a directory"},
      {"not a GIF", {"info", "--json", text_file}, 1, gif::sBadSignature},
      {"truncated header", {"info", "--json", truncated}, 1, gif::sOutOfData},
      {"copy from a missing file", {"copy", missing, out}, 1, "No such file or directory"},
      {"copy of a broken file", {"copy", text_file, out}, 1, gif::sBadSignature},
      {"copy onto a folder",
       {"copy", fixture, folder.Path().string()},
       1,
       "gifsmith copy: " + folder.Path().string() + ": Is a directory\n"},
      // A file that cannot be written reads 'gifsmith COMMAND: FILE: problem'
      // for every command.
      {"copy into a missing folder",
       {"copy", fixture, missing_folder + "/out.gif"},
       1,
       "gifsmith copy: " + missing_folder + "/out.gif: No such file or directory\n"},
      {"encode into a missing folder",
       {"encode", "-o", missing_folder + "/out.gif", fixture},
       1,
       "gifsmith encode: " + missing_folder + "/out.gif: No such file or directory\n"},
      {"optimize into a missing folder",
       {"optimize", fixture, "-o", missing_folder + "/out.gif"},
       1,
       "gifsmith optimize: " + missing_folder + "/out.gif: No such file or directory\n"},
      {"render into a missing folder",
       {"render", fixture, "-o", missing_folder + "/out.png"},
       1,
       "gifsmith render: " + missing_folder + "/out.png: No such file or directory\n"},
      {"copy of pixels past their color table",
       {"copy", beyond, out},
       1,
       beyond + ": frame 1: color not in color table, so it cannot be written as " + out + "\n"},
      {"copy onto itself", {"copy", fixture, fixture}, 2, "is also an input"},
      {"copy onto itself by another name",
       {"copy", fixture, folder.Path().string() + "/./fixture.gif"},
       2,
       "is also an input"},
  };
  for (const auto& c : cases) {
    const TProgramResult run = Gifsmith(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
  }
  // No failed copy left an output or a temporary file behind.
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"beyond.gif", "fixture.gif", "notes.gif", "truncated.gif"}));
}

// The first copy may encode the fixture differently, so its bytes are not compared with the
// original. Instead the copy is compared with a copy of itself, and the content is compared
// through info's JSON.
TEST_F(GifsmithTest, CopyIsIdempotentAndKeepsTheDescription) {
  const std::string once = folder.File("once.gif");
  const std::string twice = folder.File("twice.gif");
  const TProgramResult first = Gifsmith({"copy", fixture, once});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.out, "");
  // Warnings do not stop a copy; they are reported.
  EXPECT_NE(first.err.find("warning: unknown extension of frame 1: unknown extension type"), std::string::npos)
      << first.err;
  ASSERT_EQ(Gifsmith({"copy", once, twice}).exit_code, 0);

  EXPECT_EQ(gif_test::ReadFileBytes(once), gif_test::ReadFileBytes(twice));
  // The same description but for the size of the file.
  const auto described = [](const std::string& Json) {
    return std::regex_replace(Json, std::regex("\"file_bytes\":[0-9]+"), "");
  };
  // The description includes the warnings list, so equality also shows that the unregistered
  // extension survived the copy. The JSON holds no file name, otherwise the two could not be
  // equal.
  EXPECT_EQ(described(Gifsmith({"info", "--json", fixture}).out), described(Gifsmith({"info", "--json", once}).out));
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"fixture.gif", "once.gif", "twice.gif"}));
}

TEST_F(GifsmithTest, FailedCopyLeavesAnExistingOutputUntouched) {
  const std::string out = folder.Write("out.gif", gif_test::TextBytes("previous content"));
  // A file with a header and a trailer only loads as a document without
  // frames, which cannot be saved.
  const std::string empty = folder.Write("empty.gif", TGIFBuilder().Header().Screen(1, 1).Trailer().Data());
  const TProgramResult run = Gifsmith({"copy", empty, out});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find(std::string(gif::sGIFErrorSaveEmpty)), std::string::npos) << run.err;
  // The failure must come before the destination is touched; this fails if the output was
  // truncated or replaced before the document turned out to have no frames.
  EXPECT_EQ(gif_test::ReadFileBytes(out), gif_test::TextBytes("previous content"));
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"empty.gif", "fixture.gif", "out.gif"}));
}

// The tool saves through the library's safe save: a symlink stays a link
// with its target replaced (keeping its mode), a FIFO is written in place.
TEST_F(GifsmithTest, CopyKeepsSymlinksAndModesAndWritesFifosInPlace) {
  // An ordinary copy to a new file supplies the bytes the other two destinations must receive.
  ASSERT_EQ(Gifsmith({"copy", fixture, folder.File("plain.gif")}).exit_code, 0);
  const auto expected = gif_test::ReadFileBytes(folder.File("plain.gif"));
  const std::string target = folder.Write("target.gif", gif_test::TextBytes("old"));
  ::chmod(target.c_str(), 0600);
  // The link's target is relative and is resolved from the folder that holds the link, not from
  // the working directory of the test or the tool.
  std::filesystem::create_symlink("target.gif", folder.Path() / "link.gif");
  ASSERT_EQ(Gifsmith({"copy", fixture, folder.File("link.gif")}).exit_code, 0);
  // is_symlink looks at the link itself, while status below follows links; replacing the link with
  // a regular file would fail here even if its content were right.
  EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "link.gif"));
  EXPECT_EQ(gif_test::ReadFileBytes(target), expected);
  EXPECT_EQ(std::filesystem::status(target).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  const std::string fifo = folder.File("out.pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::optional<TBytes> received;
  // Opening a FIFO for reading waits until someone opens it for writing, and the other way round,
  // so the reader needs its own thread and must be started before the tool runs.
  std::thread reader([&] { received = gif_test::ReadFileBytes(fifo); });
  const TProgramResult run = Gifsmith({"copy", fixture, fifo});
  // The join has to come before received is read, since the thread writes it without a lock. A
  // test that hangs here means that the tool did not open the FIFO.
  reader.join();
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(received, expected);
  // Saving by renaming a temporary file over the path would have left a regular file; the type
  // shows that the FIFO was written to directly.
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

// The output is a link to the input. As saving follows links, going ahead would overwrite the file
// being read, so the tool has to recognize the same file behind two names.
TEST_F(GifsmithTest, CopyOntoItselfIsRefusedBeforeAnythingIsWritten) {
  std::filesystem::create_symlink("fixture.gif", folder.Path() / "alias.gif");
  const TProgramResult run = Gifsmith({"copy", fixture, folder.File("alias.gif")});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("is also an input"), std::string::npos) << run.err;
  // Compared with freshly built bytes, not with an earlier read of the file, so any change on disk
  // shows.
  EXPECT_EQ(gif_test::ReadFileBytes(fixture), fixture_gif());
}

// The sources' manual page and bash completion, which the package installs.
const std::filesystem::path kSourceRoot = std::filesystem::path(GIFSMITH_TEST_DATA_DIR).parent_path().parent_path();
// Defined after kSourceRoot on purpose: within one source file such constants are initialized in
// order of definition.
const std::string kCompletion = (kSourceRoot / "scripts/completion/gifsmith.bash").string();

// What the bash completion offers for Words, the last being the word
// completed, one a line.
std::string completions(const std::vector<std::string>& Words) {
  // Plays the part of bash: it fills COMP_WORDS and COMP_CWORD, calls the completion function and
  // prints what it left in COMPREPLY. Words are put in single quotes, so they must not contain one
  // themselves, and there must be at least one word, as the index of the last is the size less
  // one.
  std::string script = "source '" + kCompletion + "' && COMP_WORDS=(";
  for (const std::string& word : Words) script += "'" + word + "' ";
  script += ") && COMP_CWORD=" + std::to_string(Words.size() - 1) +
            " && _gifsmith && for word in \"${COMPREPLY[@]}\"; do echo \"$word\"; done";
  // The steps are joined with &&, so a script that cannot be sourced or a completion function that
  // returns a failure ends in a nonzero status. An empty COMPREPLY is no failure and returns an
  // empty string.
  const TProgramResult run = gif_test::RunProgram("/bin/bash", {"-c", script});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run.out;
}

// Every command the tool lists, and every option its help names, is in the
// manual page and offered by the completion.
TEST_F(GifsmithTest, ManualPageAndCompletionCoverEveryCommandAndOption) {
  const std::optional<TBytes> page = gif_test::ReadFileBytes((kSourceRoot / "docs/gifsmith.1").string());
  ASSERT_TRUE(page);
  const std::string manual(page->begin(), page->end());
  const std::string tool_help = Gifsmith({"--help"}).out;
  // Starts at the heading so that its line feed can serve the pattern below as the one before the
  // first command.
  const std::string listed = tool_help.substr(tool_help.find("commands:\n"));
  std::vector<std::string> commands;
  // Exactly two spaces and then a letter: more deeply indented continuation lines do not match.
  // The expression is a named object because the iterators keep a pointer to it.
  const std::regex command_line("\n  ([a-z]+) ");
  // Searches only as far as the first blank line, which ends the list of commands, so later
  // sections of the help add no false names.
  for (auto it =
           std::sregex_iterator(listed.begin(), listed.begin() + std::ptrdiff_t(listed.find("\n\n")), command_line);
       it != std::sregex_iterator(); ++it)
    commands.push_back((*it)[1]);
  // Guards against an empty loop: if the layout of the help changed and the pattern found nothing,
  // all the checks below would pass without checking anything.
  ASSERT_GE(commands.size(), 6u);
  // An empty last word matches everything, so this is the full list offered in the command's
  // place; "-" does the same for options below.
  const std::string offered = completions({"gifsmith", ""});
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    EXPECT_NE(manual.find(".SS \"" + command + " "), std::string::npos);
    EXPECT_NE(offered.find(command + "\n"), std::string::npos) << offered;
    const std::string help = Gifsmith({"help", command}).out;
    const std::string options = completions({"gifsmith", command, "-"});
    // The character before the dash must be white space, a bracket, a parenthesis or a comma, so
    // the hyphen inside a word such as floyd-steinberg does not start an option. Only the group,
    // without that character, goes into the set, which also merges repeated mentions.
    const std::regex option("[\\s\\[(,](--?[a-z][a-z0-9-]*)");
    std::set<std::string> named;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
      named.insert((*it)[1]);
    // The short help option is exempt from both checks below; the long one is not, if the help
    // names it.
    named.erase("-h");
    for (const std::string& name : named) {
      // Manual page sources write an option's dash as a backslash and a dash, so --strict is
      // searched for as \-\-strict.
      EXPECT_NE(manual.find(std::regex_replace(name, std::regex("-"), "\\-")), std::string::npos) << name;
      // The line feed ends the name, so --frame is not satisfied by a longer option that merely
      // begins with it.
      EXPECT_NE(options.find(name + "\n"), std::string::npos) << name << " in\n" << options;
    }
  }
  EXPECT_NE(manual.find("\n.BR \\-\\-version \", \" \\-V \", \" version\n"), std::string::npos);
}

// The completion's values for options and operands.
TEST_F(GifsmithTest, CompletionOffersValuesAndFiles) {
  // The folder holds only fixture.gif at this point, so this prefix has one completion, the prefix
  // followed by "ture.gif".
  const std::string prefix = folder.Path().string() + "/fix";
  // "RebeccaP" shows that color names complete regardless of case and come out in lower case. The
  // separate "=" is how bash splits --background=transp into words, which the completion has to
  // step over. A frame number has no candidates, so nothing is offered, not even file names.
  const struct {
    std::vector<std::string> words;
    std::string offered;
  } cases[] = {
      {{"gifsmith", "--strict", "ren"}, "render\n"},
      {{"gifsmith", "help", "opt"}, "optimize\n"},
      {{"gifsmith", "render", "--comp"}, "--composed\n"},
      {{"gifsmith", "render", "--background", "RebeccaP"}, "rebeccapurple\n"},
      {{"gifsmith", "frames", "--background", "=", "transp"}, "transparent\n"},
      {{"gifsmith", "encode", "--dither", "floyd"}, "floyd-steinberg\n"},
      {{"gifsmith", "render", "--frame", ""}, ""},
      {{"gifsmith", "render", "-o", prefix}, prefix + "ture.gif\n"},
      {{"gifsmith", "info", prefix}, prefix + "ture.gif\n"},
  };
  // The whole output is compared, so one candidate too many fails as well as a missing one.
  for (const auto& c : cases) EXPECT_EQ(completions(c.words), c.offered) << c.words.back();
}

}  // namespace
