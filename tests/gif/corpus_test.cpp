// The third-party corpus: every file loads with the warnings or errors its
// kind calls for, decodes to the pixels that its suite publishes, and
// survives a save and reload unchanged. A sweep over all files (the fuzzer
// finds included) loads, saves what loaded and reloads, and must never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/extension.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/messages.h"
#include "gif/format/text_extension.h"
#include "support/corpus.h"
#include "support/crc32.h"
#include "support/document_load.h"

namespace {

using gif::TGIFFrame;
using gif::TGIFImage;
using gif_test::LoadGif;
using gif_test::TBytes;
using gif_test::TLoadOutcome;

// Tables of cases run each case in a lambda of its own, so that a failed
// ASSERT ends that case only.

#define REQUIRE_CORPUS() \
  if (!gif_test::HaveCorpus()) GTEST_SKIP() << "no corpus at " << gif_test::CorpusDir()

TBytes read_corpus_file(std::string_view RelativePath) {
  const auto path = gif_test::CorpusFile(RelativePath);
  if (!path) {
    ADD_FAILURE() << "missing corpus file " << RelativePath;
    return {};
  }
  return gif_test::ReadFileBytes(*path).value_or(TBytes{});
}

std::vector<const TGIFFrame*> frame_list(const TGIFImage& Image) {
  std::vector<const TGIFFrame*> frames;
  for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i) frames.push_back(Image.GetImages()->GetFrame(i));
  return frames;
}

// Frames that hold an image (the others carry only extensions, such as a
// comment after the last image).
std::vector<const TGIFFrame*> image_frames(const TGIFImage& Image) {
  std::vector<const TGIFFrame*> frames;
  for (const TGIFFrame* frame : frame_list(Image))
    if (!frame->GetEmpty()) frames.push_back(frame);
  return frames;
}

TBytes frame_pixels(const TGIFFrame& Frame) {
  if (Frame.GetEmpty()) return {};
  return TBytes(Frame.GetData(), Frame.GetData() + Frame.GetDataSize());
}

template <class T>
std::vector<const T*> extensions_of(const TGIFImage& Image) {
  std::vector<const T*> found;
  for (const TGIFFrame* frame : frame_list(Image)) {
    const gif::TGIFExtensionList& list = *frame->GetExtensions();
    for (int32_t i = 0; i < list.GetCount(); ++i)
      if (auto* extension = dynamic_cast<const T*>(list.GetExtension(i))) found.push_back(extension);
  }
  return found;
}

std::string hex(const uint8_t* Data, size_t Size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < Size; ++i) {
    text += kDigits[Data[i] >> 4];
    text += kDigits[Data[i] & 15];
  }
  return text;
}

// Bytes shown in full when short, else by size and checksum, so that a
// difference stays readable.
std::string digest(const uint8_t* Data, size_t Size) {
  if (Size <= 48) return hex(Data, Size);
  char text[48];
  std::snprintf(text, sizeof text, "%zu bytes crc %08x", Size, gif_test::Crc32({Data, Size}));
  return text;
}

std::string colors_digest(const gif::TGIFColorMap& Map) {
  return std::to_string(Map.GetCount()) + " colors " +
         digest(reinterpret_cast<const uint8_t*>(Map.Data()), size_t(Map.GetCount()) * 3);
}

std::string image_line(const TGIFFrame& Frame, size_t Index) {
  std::ostringstream line;
  line << "frame " << Index << " at " << Frame.GetLeft() << "," << Frame.GetTop() << " size " << Frame.GetWidth() << "x"
       << Frame.GetHeight() << (Frame.GetInterlaced() ? " interlaced" : "") << " local "
       << colors_digest(*Frame.GetColorMap()) << " pixels " << digest(Frame.GetData(), size_t(Frame.GetDataSize()));
  return line.str();
}

// Everything a save and reload must keep, one line per fact: the logical
// screen, the color tables, each frame's bounds and pixels, its graphic
// control (delay, disposal, transparency), and each extension's file form
// (loop counts, comments, application data). The document is writable
// because each extension's file form is had by saving it.
std::vector<std::string> snapshot(TGIFImage& Image) {
  std::vector<std::string> lines;
  const gif::TGIFHeader& header = *Image.GetHeader();
  std::ostringstream screen;
  screen << "screen " << header.GetLogicalScreenDescriptor().ScreenWidth << "x"
         << header.GetLogicalScreenDescriptor().ScreenHeight << " background " << int(header.GetBackgroundColorIndex())
         << " aspect " << int(header.GetAspectRatio()) << " global " << colors_digest(*Image.GetColorMap());
  lines.push_back(screen.str());
  gif::TGIFImageList& frames = *Image.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    TGIFFrame& frame = *frames.GetFrame(i);
    // A frame without pixels is written as its extensions alone.
    if (!frame.GetEmpty()) lines.push_back(image_line(frame, size_t(i)));
    if (const gif::TGIFGraphicControlExtension* gce = frame.GetGraphicControlExtension()) {
      std::ostringstream control;
      control << "frame " << i << " delay " << gce->GetDelay() << " disposal " << int(gce->GetDisposal())
              << " transparent " << gce->GetTransparent() << " index " << int(gce->GetTransparentColorIndex())
              << " user input " << gce->GetUserInput();
      lines.push_back(control.str());
    }
    gif::TGIFExtensionList& list = *frame.GetExtensions();
    for (int32_t j = 0; j < list.GetCount(); ++j) {
      gif::TGIFExtension& extension = *list.GetExtension(j);
      host::TMemoryStream form;
      extension.SaveToStream(form);
      std::string line_text = "frame " + std::to_string(i) + " extension " + extension.ClassName() + " " +
                              digest(form.Bytes().data(), form.Bytes().size());
      if (auto* loop = dynamic_cast<gif::TGIFAppExtNSLoop*>(&extension))
        line_text += " loops " + std::to_string(loop->GetLoops());
      lines.push_back(line_text);
    }
  }
  return lines;
}

bool starts_with(std::string_view Text, std::string_view Prefix) { return Text.substr(0, Prefix.size()) == Prefix; }

// Fuzzer finds and crash reproducers: any outcome but a crash or a hang.
bool sweep_only(std::string_view Path) {
  return starts_with(Path, "libnsgif/test/ns-afl-gif/") || starts_with(Path, "image-gif/tests/crashtest/") ||
         starts_with(Path, "image-gif/tests/stall/");
}

struct TExpectedWarning {
  const char* sender;
  const char* message;
};

struct TDesignedOutcome {
  const char* path;
  const char* error;  // "" when loading succeeds
  std::vector<TExpectedWarning> warnings;
};

// Files that the suites mark as malformed or unusual, with what this library
// does by design. Every other file (except the sweep-only ones) must load
// without an error and without a warning.
const std::vector<TDesignedOutcome>& designed_outcomes() {
  static const std::vector<TDesignedOutcome> outcomes = {
      // Frames beyond the logical screen grow it.
      {"blink-images-resources/resources/animated-gif-with-offsets.gif",
       "",
       {{"TGIFFrame", "Image exceeds Logical Screen size"}, {"TGIFFrame", "Image exceeds Logical Screen size"}}},
      {"peterdn-gif-test-suite/gifs/animated_transparent_loop_frames_out_of_bounds.gif",
       "",
       {{"TGIFFrame", "Image exceeds Logical Screen size"}, {"TGIFFrame", "Image exceeds Logical Screen size"}}},
      {"pillow/Tests/images/test_extents.gif", "", {{"TGIFFrame", "Image exceeds Logical Screen size"}}},
      {"robert-ancell-gif-test-suite/image-outside-bg.gif", "", {{"TGIFFrame", "Image exceeds Logical Screen size"}}},
      {"robert-ancell-gif-test-suite/image-overlap-bg.gif", "", {{"TGIFFrame", "Image exceeds Logical Screen size"}}},
      {"wuffs/test/data/artificial-gif/frame-out-of-bounds.gif",
       "",
       {{"TGIFFrame", "Image exceeds Logical Screen size"},
        {"TGIFFrame", "Image exceeds Logical Screen size"},
        {"TGIFFrame", "Image exceeds Logical Screen size"},
        {"TGIFFrame", "Image exceeds Logical Screen size"}}},
      // A frame of zero width or height takes the logical screen's size.
      {"wuffs/test/data/artificial-gif/zero-width-frame.gif", "", {{"TGIFFrame", "Image exceeds Logical Screen size"}}},
      {"libgd/tests/gif/gif-conformance/invalid/zero_dimensions.gif",
       "",
       {{"TGIFFrame", "Image exceeds Logical Screen size"}}},
      // ... and with the trailer where the code size byte belongs, no pixels.
      {"robert-ancell-gif-test-suite/image-zero-width.gif",
       "",
       {{"TGIFFrame", "Image exceeds Logical Screen size"}, {"TGIFFrame", "Invalid GIF data"}}},
      // The descriptor announces a local color table that the file lacks.
      {"robert-ancell-gif-test-suite/image-zero-height.gif",
       "Premature end of data",
       {{"TGIFFrame", "Image exceeds Logical Screen size"}}},
      {"robert-ancell-gif-test-suite/image-zero-size.gif",
       "Premature end of data",
       {{"TGIFFrame", "Image exceeds Logical Screen size"}}},
      // Kept verbatim, reported.
      {"robert-ancell-gif-test-suite/unknown-extension.gif", "", {{"TGIFUnknownExtension", "Unknown extension type"}}},
      {"image-gif/tests/regression/issue-209-extension-block-type.gif",
       "",
       {{"TGIFUnknownExtension", "Unknown extension type"}}},
      {"wuffs/test/data/artificial-gif/multiple-graphic-controls.gif",
       "",
       {{"TGIFGraphicControlExtension", "Frame contains multiple Graphic Control Extension blocks"}}},
      // An application block size below 10 is kept as read and reported;
      // the suite's browser decodes the file.
      {"blink-images-resources/resources/short-app-extension-string.gif",
       "",
       {{"TGIFUnknownAppExtension", "Unsupported Application Extension block size"}}},
      // Image data that ends before the pixels do.
      {"robert-ancell-gif-test-suite/overflow-codes.gif",
       "",
       {{"TGIFBitReader", "Decoder bit buffer under-run"}, {"TGIFFrame", "Pixel index beyond color table"}}},
      {"wuffs/test/data/artificial-gif/pixel-data-none.gif",
       "",
       {{"TGIFBitReader", "Decoder bit buffer under-run"}, {"TGIFFrame", "Pixel index beyond color table"}}},
      // Pixels that index past the frame's colors (once per frame).
      {"robert-ancell-gif-test-suite/invalid-colors.gif", "", {{"TGIFFrame", "Pixel index beyond color table"}}},
      {"robert-ancell-gif-test-suite/invalid-code.gif", "", {{"TGIFFrame", "Pixel index beyond color table"}}},
      {"libgd/tests/gif/unitialized_memory_read.gif", "", {{"TGIFFrame", "Pixel index beyond color table"}}},
      {"libgd/tests/gif/gif-conformance/invalid/truncated_lzw.gif",
       "",
       {{"TGIFBitReader", "Decoder bit buffer under-run"}}},
      {"libgd/tests/gif/ossfuzz5700.gif", "", {{"TGIFBitReader", "Decoder bit buffer under-run"}}},
      {"wuffs/test/data/hippopotamus.interlaced.truncated.gif",
       "",
       {{"TGIFReader", "Premature end of data"}, {"TGIFBitReader", "Decoder bit buffer under-run"}}},
      {"blink-images-resources/resources/wrong-block-length.gif",
       "",
       {{"TGIFGraphicControlExtension", "Premature end of data"}}},
      // Bytes that begin no block end the walk.
      {"blink-images-resources/resources/size-failure.gif",
       "",
       {{"TGIFImageList", "Unknown GIF block type"}, {"TGIFTrailer", "Invalid Image trailer"}}},
      {"pillow/Tests/images/test_extents_transparency.gif",
       "",
       {{"TGIFImageList", "Unknown GIF block type"}, {"TGIFTrailer", "Invalid Image trailer"}}},
      {"libgd/tests/gif/bug00005_0.gif",
       "",
       {{"TGIFImageList", "Unknown GIF block type"}, {"TGIFTrailer", "Invalid Image trailer"}}},
      {"libgd/tests/gif/bug00005_1.gif",
       "",
       {{"TGIFImageList", "Unknown GIF block type"}, {"TGIFTrailer", "Invalid Image trailer"}}},
      {"libgd/tests/gif/php_bug_75571.gif",
       "",
       {{"TGIFImageList", "Unknown GIF block type"}, {"TGIFTrailer", "Invalid Image trailer"}}},
      // A code size above 12 leaves the data unread, so the walk stumbles on it.
      {"robert-ancell-gif-test-suite/overflow-codes-max.gif",
       "",
       {{"TGIFFrame", "Invalid GIF data"},
        {"TGIFImageList", "Unknown GIF block type"},
        {"TGIFTrailer", "Invalid Image trailer"}}},
      {"libgd/tests/gif/bug00005_3.gif",
       "",
       {{"TGIFFrame", "Invalid GIF data"},
        {"TGIFImageList", "Unknown GIF block type"},
        {"TGIFTrailer", "Invalid Image trailer"}}},
      // Frame edges beyond 65535 are cut back.
      {"pillow/Tests/images/decompression_bomb.gif",
       "",
       {{"TGIFFrame", "Invalid image size"}, {"TGIFFrame", "Invalid GIF data"}}},
      {"pillow/Tests/images/zero_width.gif",
       "",
       {{"TGIFFrame", "Invalid image size"},
        {"TGIFFrame", "Image exceeds Logical Screen size"},
        {"TGIFFrame", "Invalid GIF data"}}},
      {"pillow/Tests/images/decompression_bomb_extents.gif",
       "Invalid image size",
       {{"TGIFFrame", "Invalid image size"}}},
      // More pixels than one document may hold.
      {"libgd/tests/gif/bug00005_2.gif", "Image exceeds the size limit", {}},
      // Corrupt LZW dictionaries.
      {"libgd/tests/gif/gif-conformance/invalid/bad_lzw_code.gif", "Circular decoder table entry", {}},
      {"libnsgif/test/data/lzwof.gif", "Invalid GIF data", {}},
      // Code size 12 with a 13-bit code beyond the dictionary right after a clear.
      {"libnsgif/test/data/lzwoob.gif",
       "",
       {{"TGIFFrame", "Invalid GIF data"}, {"TGIFFrame", "Image exceeds Logical Screen size"}}},
      // Empty and cut-off headers.
      {"libgd/tests/gif/gif-conformance/invalid/empty.gif", "Premature end of data", {}},
      {"libgd/tests/gif/gif-conformance/invalid/truncated_header.gif", "Premature end of data", {}},
  };
  return outcomes;
}

const TDesignedOutcome* find_designed_outcome(std::string_view Path) {
  for (const TDesignedOutcome& outcome : designed_outcomes())
    if (Path == outcome.path) return &outcome;
  return nullptr;
}

std::vector<std::string> warning_lines(const TLoadOutcome& Outcome) {
  std::vector<std::string> lines;
  for (const auto& warning : Outcome.warnings) lines.push_back(warning.sender_class + ": " + warning.message);
  return lines;
}

// libgd's conformance set wants bad_magic ("GIF90a") and no_trailer
// rejected; here the version bytes are not examined and a missing trailer
// is tolerated, so both load cleanly like any other file.
TEST(CorpusTest, EveryFileLoadsWithTheWarningsAndErrorsOfItsKind) {
  REQUIRE_CORPUS();
  const std::vector<std::string> files = gif_test::CorpusGifFiles();
  ASSERT_FALSE(files.empty());
  std::set<std::string> seen;
  for (const std::string& path : files) {
    if (sweep_only(path)) continue;
    const TLoadOutcome outcome = LoadGif(read_corpus_file(path));
    const TDesignedOutcome* designed = find_designed_outcome(path);
    std::vector<std::string> expected_warnings;
    std::string expected_error;
    if (designed != nullptr) {
      seen.insert(path);
      expected_error = designed->error;
      for (const TExpectedWarning& warning : designed->warnings)
        expected_warnings.push_back(std::string(warning.sender) + ": " + warning.message);
    }
    EXPECT_EQ(outcome.error.value_or(""), expected_error) << path;
    EXPECT_EQ(warning_lines(outcome), expected_warnings) << path;
  }
  for (const TDesignedOutcome& outcome : designed_outcomes()) EXPECT_TRUE(seen.count(outcome.path)) << outcome.path;
}

// True when a frame holds an index that is not below the number of colors
// the writer encodes it with: its local table's count, else 2 to the power
// of the document's bits per pixel.
bool has_pixels_beyond_its_colors(const TGIFImage& Image) {
  for (const TGIFFrame* frame : image_frames(Image)) {
    const int32_t local = frame->GetColorMap()->GetCount();
    const int32_t colors = local > 0 ? local : 1 << Image.GetBitsPerPixel();
    const TBytes pixels = frame_pixels(*frame);
    if (std::any_of(pixels.begin(), pixels.end(), [&](uint8_t Index) { return Index >= colors; })) return true;
  }
  return false;
}

// What a save writes of a document: a frame without an image keeps all but
// its graphic control blocks, and a frame left with nothing is not there
// when the file is read again.
void drop_controls_without_images(TGIFImage& Image) {
  gif::TGIFImageList& frames = *Image.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    if (!frames.GetFrame(i)->GetEmpty()) continue;
    frames.GetFrame(i)->GetExtensions()->DeleteWhere([](const gif::TGIFItem& Item) {
      return dynamic_cast<const gif::TGIFGraphicControlExtension*>(&Item) != nullptr;
    });
  }
  frames.DeleteWhere([](const gif::TGIFItem& Item) {
    const auto& frame = static_cast<const TGIFFrame&>(Item);
    return frame.GetEmpty() && frame.GetExtensions()->GetCount() == 0;
  });
}

// Saving a file that loaded and loading that again must reproduce it
// exactly, but for the graphic control blocks in front of no image, which
// are not written; the reload is also free of warnings except those that
// the kept content itself reports again.
TEST(CorpusTest, SaveAndReloadKeepsEverythingThatLoaded) {
  REQUIRE_CORPUS();
  for (const std::string& path : gif_test::CorpusGifFiles()) {
    if (sweep_only(path)) continue;
    SCOPED_TRACE(path);
    const TLoadOutcome first = LoadGif(read_corpus_file(path));
    if (first.error || first.image->GetEmpty()) continue;
    std::string save_error;
    const std::optional<TBytes> saved = gif_test::SaveGif(*first.image, &save_error);
    if (!saved) {
      // The writer refuses a pixel beyond the colors it may encode, which
      // a file can hold: an image without any color table, or with indices
      // past the end of its table.
      EXPECT_EQ(save_error, std::string(gif::sInvalidColor));
      EXPECT_TRUE(has_pixels_beyond_its_colors(*first.image)) << save_error;
      continue;
    }
    const TLoadOutcome second = LoadGif(*saved);
    EXPECT_EQ(second.error.value_or(""), "");
    drop_controls_without_images(*first.image);
    EXPECT_EQ(snapshot(*second.image), snapshot(*first.image));
    for (const auto& warning : second.warnings) {
      const bool raised_by_content = warning.message_id == gif::sUnknownExtension ||
                                     warning.message_id == gif::sMultipleGCE ||
                                     warning.message_id == gif::sBadBlockSize;
      EXPECT_TRUE(raised_by_content) << "warning after reload: " << warning.sender_class << ": " << warning.message;
    }
    // Saving the reloaded document gives the same bytes again, unless
    // nothing of it was left to write.
    if (first.image->GetImages()->GetCount() > 0) {
      EXPECT_TRUE(gif_test::SaveGif(*second.image) == saved);
    }
  }
}

// The damaged inputs the fuzzers found: whatever of them loads and saves
// loads again from the saved bytes, and those save the same way.
TEST(CorpusTest, SavedFuzzRegressionsLoadAgain) {
  const std::filesystem::path folder = std::filesystem::path(GIFSMITH_TEST_DATA_DIR) / ".." / ".." / "fuzz/regressions";
  int saved_count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    const TLoadOutcome first = LoadGif(*gif_test::ReadFileBytes(entry.path().string()));
    if (first.error || first.image->GetEmpty()) continue;
    const std::optional<TBytes> saved = gif_test::SaveGif(*first.image);
    if (!saved) continue;
    ++saved_count;
    const TLoadOutcome second = LoadGif(*saved);
    EXPECT_EQ(second.error.value_or(""), "");
    EXPECT_TRUE(gif_test::SaveGif(*second.image) == saved);
  }
  EXPECT_GT(saved_count, 0);
}

// A partial download keeps what arrived: each animation of three frames or
// more, cut inside the block after a frame and in the middle of a frame
// (the third, a middle one and the last), still loads, with every frame
// that lies wholly before the cut and the same pixels as the whole file
// gives.
TEST(CorpusTest, TruncatedAnimationsKeepEveryCompleteFrame) {
  REQUIRE_CORPUS();
  int animations = 0;
  for (const std::string& path : gif_test::CorpusGifFiles()) {
    if (sweep_only(path)) continue;
    SCOPED_TRACE(path);
    const TBytes bytes = read_corpus_file(path);
    // Where each frame ends: the frame list reports progress after each.
    TGIFImage whole;
    whole.OnWarning = [](host::TObject*, gif::TGIFSeverity, const std::string&) {};
    host::TMemoryStream stream(bytes);
    std::vector<int64_t> ends;
    whole.OnProgress = [&](host::TObject* Sender, host::TProgressStage Stage, uint8_t, bool, const host::TRect&,
                           const std::string&) {
      if (Sender == whole.GetImages() && Stage == host::psRunning) ends.push_back(stream.GetPosition());
    };
    try {
      whole.LoadFromStream(stream);
    } catch (const host::Exception&) {
      continue;
    }
    const int32_t count = whole.GetImages()->GetCount();
    if (count < 3 || int32_t(ends.size()) != count) continue;
    ++animations;
    for (const int32_t k : std::set<int32_t>{2, count / 2 + 1, count - 1}) {
      for (const int64_t cut : {ends[size_t(k - 1)] + 5, (ends[size_t(k - 1)] + ends[size_t(k)]) / 2}) {
        if (cut >= ends[size_t(k)]) continue;
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const TLoadOutcome part = LoadGif(TBytes(bytes.begin(), bytes.begin() + cut));
        ASSERT_EQ(part.error.value_or(""), "");
        ASSERT_GE(part.image->GetImages()->GetCount(), k);
        for (int32_t i = 0; i < k; ++i)
          EXPECT_EQ(frame_pixels(*part.image->GetImages()->GetFrame(i)), frame_pixels(*whole.GetImages()->GetFrame(i)))
              << i;
      }
    }
  }
  EXPECT_GT(animations, 10);
}

// ---------------------------------------------------------------------------
// Raw indices and palettes published beside Wuffs' test images.

TEST(CorpusTest, FramesMatchTheWuffsIndexAndPaletteFiles) {
  REQUIRE_CORPUS();
  struct {
    const char* gif;
    int frame;
    const char* indexes;
    const char* palette;  // 256 x B, G, R, A; none for an identity grey ramp
  } cases[] = {
      {"bricks-dither.gif", 0, "bricks-dither.indexes", "bricks-dither.palette"},
      {"bricks-nodither.gif", 0, "bricks-nodither.indexes", "bricks-nodither.palette"},
      {"bricks-gray.gif", 0, "bricks-gray.indexes", nullptr},
  };
  const std::string dir = "wuffs/test/data/";
  for (const auto& c : cases) {
    [&] {
      SCOPED_TRACE(c.gif);
      const TLoadOutcome outcome = LoadGif(read_corpus_file(dir + c.gif));
      ASSERT_FALSE(outcome.error) << *outcome.error;
      const std::vector<const TGIFFrame*> frames = image_frames(*outcome.image);
      ASSERT_GT(frames.size(), size_t(c.frame));
      const TGIFFrame& frame = *frames[size_t(c.frame)];
      EXPECT_EQ(frame.GetWidth(), 160);
      EXPECT_EQ(frame.GetHeight(), 120);
      EXPECT_TRUE(frame_pixels(frame) == read_corpus_file(dir + c.indexes));
      const gif::TGIFColorMap& map = *frame.GetActiveColorMap();
      TBytes palette;
      for (int32_t i = 0; i < 256; ++i) {
        if (i < map.GetCount()) {
          const gif::TGIFColor& color = map.Entry(i);
          palette.insert(palette.end(), {color.Blue, color.Green, color.Red, 255});
        } else {
          palette.insert(palette.end(), {0, 0, 0, 0});
        }
      }
      if (c.palette != nullptr) {
        EXPECT_TRUE(palette == read_corpus_file(dir + c.palette));
      } else {
        ASSERT_EQ(map.GetCount(), 256);
        for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(map.Entry(i), (gif::TGIFColor{uint8_t(i), uint8_t(i), uint8_t(i)}));
      }
    }();
  }

  const TLoadOutcome muybridge = LoadGif(read_corpus_file(dir + "muybridge.gif"));
  ASSERT_FALSE(muybridge.error);
  const std::vector<const TGIFFrame*> frames = image_frames(*muybridge.image);
  ASSERT_EQ(frames.size(), 15u);
  for (size_t i = 0; i < frames.size(); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "muybridge-frame-%03zu.indexes", i);
    EXPECT_TRUE(frame_pixels(*frames[i]) == read_corpus_file(dir + name)) << name;
  }
}

// Interlaced and sequential encodings of one picture decode to the same
// indices.
TEST(CorpusTest, InterlacedAndSequentialTwinsDecodeAlike) {
  REQUIRE_CORPUS();
  const std::pair<const char*, const char*> twins[] = {
      {"giflib/pic/treescap.gif", "giflib/pic/treescap-interlaced.gif"},
      {"golang-image-testdata/testdata/video-001.gif", "golang-image-testdata/testdata/video-001.interlaced.gif"},
  };
  for (const auto& twin : twins) {
    const char* plain = twin.first;
    const char* interlaced = twin.second;
    [&] {
      const TLoadOutcome a = LoadGif(read_corpus_file(plain));
      const TLoadOutcome b = LoadGif(read_corpus_file(interlaced));
      ASSERT_FALSE(a.error || b.error) << plain;
      ASSERT_EQ(image_frames(*a.image).size(), 1u);
      ASSERT_EQ(image_frames(*b.image).size(), 1u);
      EXPECT_FALSE(image_frames(*a.image)[0]->GetInterlaced());
      EXPECT_TRUE(image_frames(*b.image)[0]->GetInterlaced());
      EXPECT_TRUE(frame_pixels(*image_frames(*a.image)[0]) == frame_pixels(*image_frames(*b.image)[0])) << plain;
    }();
  }
}

// ---------------------------------------------------------------------------
// giflib's .rgb files: the logical screen filled with the background index,
// then every image drawn in order with no transparency and no disposal,
// all colored with the last image's local table, else the global one.

TEST(CorpusTest, FinalScreensMatchTheGiflibRgbFiles) {
  REQUIRE_CORPUS();
  for (const char* name :
       {"fire", "gifgrid", "porsche", "solid2", "treescap", "treescap-interlaced", "welcome2", "x-trans"}) {
    [&] {
      SCOPED_TRACE(name);
      const TLoadOutcome outcome = LoadGif(read_corpus_file(std::string("giflib/pic/") + name + ".gif"));
      ASSERT_FALSE(outcome.error) << *outcome.error;
      const TGIFImage& image = *outcome.image;
      const int32_t width = image.GetHeader()->GetLogicalScreenDescriptor().ScreenWidth;
      const int32_t height = image.GetHeader()->GetLogicalScreenDescriptor().ScreenHeight;
      const std::vector<const TGIFFrame*> frames = image_frames(image);
      ASSERT_FALSE(frames.empty());
      TBytes screen(size_t(width) * size_t(height), image.GetHeader()->GetBackgroundColorIndex());
      for (const TGIFFrame* frame : frames) {
        for (int32_t y = 0; y < frame->GetHeight(); ++y)
          for (int32_t x = 0; x < frame->GetWidth(); ++x) {
            const int32_t sx = frame->GetLeft() + x;
            const int32_t sy = frame->GetTop() + y;
            if (sx < width && sy < height) screen[size_t(sy) * size_t(width) + size_t(sx)] = frame->GetScanline(y)[x];
          }
      }
      const gif::TGIFColorMap& map = *frames.back()->GetActiveColorMap();
      TBytes rgb;
      rgb.reserve(screen.size() * 3);
      for (uint8_t index : screen) {
        ASSERT_LT(index, map.GetCount());
        const gif::TGIFColor& color = map.Entry(index);
        rgb.insert(rgb.end(), {color.Red, color.Green, color.Blue});
      }
      EXPECT_TRUE(rgb == read_corpus_file(std::string("giflib/tests/") + name + ".rgb"));
    }();
  }
}

// ---------------------------------------------------------------------------
// image-gif's results.txt: the CRC-32 of every frame's own rectangle as RGBA,
// in frame order, colored by the local else the global table; the
// transparent index gets alpha 0 with its color kept, an index beyond the
// table gives 0, 0, 0, 0.

TEST(CorpusTest, FrameChecksumsMatchImageGifResults) {
  REQUIRE_CORPUS();
  const auto results_path = gif_test::CorpusFile("image-gif/tests/results.txt");
  ASSERT_TRUE(results_path);
  std::ifstream results(*results_path);
  std::string line;
  int checked = 0;
  while (std::getline(results, line)) {
    [&] {
      const size_t colon = line.find(": ");
      if (colon == std::string::npos) return;
      const std::string path = "image-gif/" + line.substr(0, colon);
      const uint32_t expected = uint32_t(std::stoul(line.substr(colon + 2)));
      SCOPED_TRACE(path);
      const TLoadOutcome outcome = LoadGif(read_corpus_file(path));
      ASSERT_FALSE(outcome.error) << *outcome.error;
      uint32_t crc = 0;
      for (const TGIFFrame* frame : image_frames(*outcome.image)) {
        const gif::TGIFColorMap& map = *frame->GetActiveColorMap();
        const gif::TGIFGraphicControlExtension* gce = frame->GetGraphicControlExtension();
        TBytes rgba;
        rgba.reserve(size_t(frame->GetDataSize()) * 4);
        for (uint8_t index : frame_pixels(*frame)) {
          if (index >= map.GetCount()) {
            rgba.insert(rgba.end(), {0, 0, 0, 0});
            continue;
          }
          const gif::TGIFColor& color = map.Entry(index);
          const bool transparent = gce != nullptr && gce->GetTransparent() && gce->GetTransparentColorIndex() == index;
          rgba.insert(rgba.end(), {color.Red, color.Green, color.Blue, uint8_t(transparent ? 0 : 255)});
        }
        crc = gif_test::Crc32(rgba, crc);
      }
      EXPECT_EQ(crc, expected);
      ++checked;
    }();
  }
  EXPECT_EQ(checked, 12);
}

// ---------------------------------------------------------------------------
// Facts the suites state about particular files: image count and the wire
// value of the first loop extension (-1: none).

TEST(CorpusTest, FrameCountsAndLoopCountsMatchTheSuites) {
  REQUIRE_CORPUS();
  struct {
    const char* path;
    size_t images;
    int loops;
  } cases[] = {
      {"wuffs/test/data/muybridge.gif", 15, 0},
      {"wuffs/test/data/gifplayer-muybridge.gif", 380, 0},
      {"wuffs/test/data/animated-red-blue.gif", 4, 2},
      {"wuffs/test/data/artificial-gif/metadata-full.gif", 1, 2000},
      {"blink-images-resources/resources/animated.gif", 2, 0},
      {"blink-images-resources/resources/animated-gif-with-offsets.gif", 5, 0},
      {"blink-images-resources/resources/full2loop.gif", 3, 2},
      {"blink-images-resources/resources/gif-loop-count.gif", 2, -1},
      {"blink-images-resources/resources/boston.gif", 1, -1},
      {"pillow/Tests/images/iss634.gif", 42, 0},
      {"pillow/Tests/images/duplicate_number_of_loops.gif", 2, 2},
      {"pillow/Tests/images/dispose_bgnd.gif", 5, 0},
      {"pillow/Tests/images/hopper.gif", 1, -1},
      {"peterdn-gif-test-suite/gifs/animated_noloop.gif", 4, -1},
      {"giflib/pic/fire.gif", 33, 0},
      {"giflib/pic/welcome2.gif", 6, 1000},
      {"libnsgif/test/data/waves.gif", 10, 0},
      {"image-gif/tests/samples/sample_big.gif", 259, -1},
      {"libgd/tests/gif/gif-conformance/valid/loop_3.gif", 2, 3},
      {"libgd/tests/gif/gif-conformance/valid/no_loop_ext.gif", 2, -1},
  };
  for (const auto& c : cases) {
    [&] {
      SCOPED_TRACE(c.path);
      const TLoadOutcome outcome = LoadGif(read_corpus_file(c.path));
      ASSERT_FALSE(outcome.error) << *outcome.error;
      EXPECT_EQ(image_frames(*outcome.image).size(), c.images);
      const auto loops = extensions_of<gif::TGIFAppExtNSLoop>(*outcome.image);
      EXPECT_EQ(loops.empty() ? -1 : int(loops.front()->GetLoops()), c.loops);
    }();
  }
}

// Comments land in the frame they precede; one after the last image stays
// as a frame of its own without pixels.
TEST(CorpusTest, CommentsStayWithTheirFrames) {
  REQUIRE_CORPUS();
  const auto comments_of = [](const TGIFFrame& Frame) {
    std::vector<std::string> texts;
    const gif::TGIFExtensionList& list = *Frame.GetExtensions();
    for (int32_t i = 0; i < list.GetCount(); ++i)
      if (auto* comment = dynamic_cast<const gif::TGIFCommentExtension*>(list.GetExtension(i)))
        texts.push_back(comment->GetText().GetText());
    return texts;
  };
  {
    const TLoadOutcome outcome = LoadGif(read_corpus_file("pillow/Tests/images/multiple_comments.gif"));
    ASSERT_FALSE(outcome.error);
    const auto frames = frame_list(*outcome.image);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(comments_of(*frames[0]), (std::vector<std::string>{"Test comment 1\r\n", "Test comment 2\r\n"}));
  }
  {
    const TLoadOutcome outcome = LoadGif(read_corpus_file("pillow/Tests/images/second_frame_comment.gif"));
    ASSERT_FALSE(outcome.error);
    const auto frames = frame_list(*outcome.image);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(comments_of(*frames[0]).empty());
    EXPECT_EQ(comments_of(*frames[1]).size(), 1u);
    EXPECT_TRUE(comments_of(*frames[2]).empty());
  }
  {
    const TLoadOutcome outcome = LoadGif(read_corpus_file("pillow/Tests/images/comment_after_last_frame.gif"));
    ASSERT_FALSE(outcome.error);
    const auto frames = frame_list(*outcome.image);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(frames[2]->GetEmpty());
    EXPECT_EQ(comments_of(*frames[2]).size(), 1u);
  }
}

// ---------------------------------------------------------------------------
// The Ancell suite: one .conf per test with the logical screen, background,
// loop count, buffer size, comment, metadata payloads and the composited
// RGBA frames with their delays.

using gif_test::ParseConf;
using gif_test::TConf;

// The bytes of a quoted Python string literal as the suite writes it.
std::string python_literal(std::string_view Text) {
  std::string bytes;
  if (Text.size() < 2) return bytes;
  Text = Text.substr(1, Text.size() - 2);
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\\' || i + 1 == Text.size()) {
      bytes += Text[i];
      continue;
    }
    const char e = Text[++i];
    switch (e) {
      case 'n':
        bytes += '\n';
        break;
      case 'r':
        bytes += '\r';
        break;
      case 't':
        bytes += '\t';
        break;
      case 'x':
        bytes += char(std::stoi(std::string(Text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
        break;
      default:
        bytes += e;
    }
  }
  return bytes;
}

struct TComposedFrame {
  TBytes pixels;  // RGBA, the whole logical screen
  int delay;
};

// The suite's rules: the canvas starts transparent and keeps the logical
// screen's size (frames are clipped); a transparent index leaves the canvas
// pixel; disposal 2 clears the frame's rectangle to transparent, 3 restores
// it. A displayed frame is emitted after each image whose delay is above 0,
// after the last image, and with force-animation after every image.
std::vector<TComposedFrame> compose_ancell(const TGIFImage& Image, int32_t Width, int32_t Height, bool Force) {
  std::vector<TComposedFrame> output;
  const std::vector<const TGIFFrame*> frames = image_frames(Image);
  TBytes canvas(size_t(Width) * size_t(Height) * 4, 0);
  for (size_t n = 0; n < frames.size(); ++n) {
    const TGIFFrame& frame = *frames[n];
    const gif::TGIFGraphicControlExtension* gce = frame.GetGraphicControlExtension();
    const int disposal = gce != nullptr ? gce->GetDisposal() : 0;
    const TBytes saved = disposal == gif::dmPrevious ? canvas : TBytes{};
    const gif::TGIFColorMap& map = *frame.GetActiveColorMap();
    const int32_t right = std::min<int32_t>(frame.GetLeft() + frame.GetWidth(), Width);
    const int32_t bottom = std::min<int32_t>(frame.GetTop() + frame.GetHeight(), Height);
    for (int32_t y = frame.GetTop(); y < bottom; ++y)
      for (int32_t x = frame.GetLeft(); x < right; ++x) {
        const uint8_t index =
            frame.GetData()[size_t(y - frame.GetTop()) * size_t(frame.GetWidth()) + size_t(x - frame.GetLeft())];
        if (gce != nullptr && gce->GetTransparent() && gce->GetTransparentColorIndex() == index) continue;
        if (index >= map.GetCount()) continue;
        const gif::TGIFColor& color = map.Entry(index);
        uint8_t* pixel = &canvas[(size_t(y) * size_t(Width) + size_t(x)) * 4];
        pixel[0] = color.Red;
        pixel[1] = color.Green;
        pixel[2] = color.Blue;
        pixel[3] = 255;
      }
    const int delay = gce != nullptr ? gce->GetDelay() : 0;
    if (delay > 0 || n + 1 == frames.size() || Force) output.push_back({canvas, delay});
    if (disposal == gif::dmBackground) {
      for (int32_t y = frame.GetTop(); y < bottom; ++y)
        for (int32_t x = frame.GetLeft(); x < right; ++x)
          std::fill_n(&canvas[(size_t(y) * size_t(Width) + size_t(x)) * 4], 4, uint8_t(0));
    } else if (disposal == gif::dmPrevious) {
      canvas = saved;
    }
  }
  return output;
}

// Pixels are equal when both are transparent, whatever their colors.
bool same_rgba(const TBytes& A, const TBytes& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); i += 4) {
    if (A[i + 3] == 0 && B[i + 3] == 0) continue;
    if (!std::equal(&A[i], &A[i] + 4, &B[i])) return false;
  }
  return true;
}

// The raw form of an unknown application extension's data: each sub-block
// with its length byte.
TBytes raw_chain(const gif::TGIFUnknownAppExtension& Extension) {
  TBytes raw;
  for (const auto& block : Extension.GetBlocks()) {
    raw.push_back(block->GetSize());
    raw.insert(raw.end(), block->GetData(), block->GetData() + block->GetSize());
  }
  return raw;
}

const gif::TGIFUnknownAppExtension* find_application(const TGIFImage& Image, std::string_view Ident) {
  for (const auto* extension : extensions_of<gif::TGIFUnknownAppExtension>(Image)) {
    const gif::TGIFApplicationRec& rec = extension->GetIdent();
    std::string text(rec.Identifier.begin(), rec.Identifier.end());
    text.append(rec.Authentication.begin(), rec.Authentication.end());
    if (text == Ident) return extension;
  }
  return nullptr;
}

// Tests where the suite and this library's design part ways, and why; their
// outcome is pinned by the designed-outcome table above instead.
const std::map<std::string, std::string> kAncellDisagreements = {
    {"no-data", "a file without any image has no frame here; the suite shows one transparent frame"},
    {"image-zero-width", "an image without data is dropped; the suite shows one transparent frame"},
    {"image-zero-height", "the descriptor announces a local table the file lacks: a load error here"},
    {"image-zero-size", "the descriptor announces a local table the file lacks: a load error here"},
    {"gif87a-animation", "the suite expects endless looping without a loop extension (its own harness skips it)"},
};

TEST(CorpusTest, AncellSuiteScreensColorsLoopsCommentsAndFrames) {
  REQUIRE_CORPUS();
  const std::string dir = "robert-ancell-gif-test-suite/";
  const TBytes list = read_corpus_file(dir + "TESTS");
  std::istringstream names(std::string(list.begin(), list.end()));
  int tests = 0;
  for (std::string name; names >> name;) {
    [&] {
      ++tests;
      SCOPED_TRACE(name);
      TConf conf = ParseConf(read_corpus_file(dir + name + ".conf"));
      auto& config = conf["config"];
      const TLoadOutcome outcome = LoadGif(read_corpus_file(dir + config["input"]));
      if (kAncellDisagreements.count(name)) return;
      ASSERT_FALSE(outcome.error) << *outcome.error;
      const TGIFImage& image = *outcome.image;

      // The logical screen; a frame beyond it grows it, with a warning.
      const int32_t width = std::stoi(config["width"]);
      const int32_t height = std::stoi(config["height"]);
      const bool grown = std::any_of(outcome.warnings.begin(), outcome.warnings.end(), [](const auto& Warning) {
        return Warning.message_id == gif::sScreenSizeExceeded;
      });
      if (grown) {
        EXPECT_GE(image.GetHeader()->GetLogicalScreenDescriptor().ScreenWidth, width);
        EXPECT_GE(image.GetHeader()->GetLogicalScreenDescriptor().ScreenHeight, height);
      } else {
        EXPECT_EQ(image.GetHeader()->GetLogicalScreenDescriptor().ScreenWidth, width);
        EXPECT_EQ(image.GetHeader()->GetLogicalScreenDescriptor().ScreenHeight, height);
      }

      const gif::TGIFColorMap& global = *image.GetColorMap();
      const int32_t background = image.GetHeader()->GetBackgroundColorIndex();
      if (config.count("background")) {
        ASSERT_LT(background, global.GetCount());
        const gif::TGIFColor& color = global.Entry(background);
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", color.Red, color.Green, color.Blue);
        EXPECT_EQ(text, config["background"]);
      } else {
        EXPECT_GE(background, global.GetCount());
      }

      const auto loops = extensions_of<gif::TGIFAppExtNSLoop>(image);
      const std::string& loop_count = config["loop-count"];
      if (loop_count == "0") {
        EXPECT_TRUE(loops.empty());
      } else {
        ASSERT_FALSE(loops.empty());
        EXPECT_EQ(loops.front()->GetLoops(), loop_count == "infinite" ? 0 : std::stoi(loop_count));
        EXPECT_EQ(loops.front()->GetBufferSize(), config.count("buffer-size") ? std::stoul(config["buffer-size"]) : 0);
      }

      if (config.count("comment")) {
        const auto comments = extensions_of<gif::TGIFCommentExtension>(image);
        ASSERT_FALSE(comments.empty());
        // Comment text is cut at its first zero byte.
        std::string expected = python_literal(config["comment"]);
        expected = expected.substr(0, expected.find('\0'));
        const host::TStrings& lines = comments.back()->GetText();
        std::string text;
        for (int32_t i = 0; i < lines.Count(); ++i) text += (i > 0 ? "\n" : "") + lines[i];
        EXPECT_EQ(text, expected);
      }
      if (config.count("xmp-data")) {
        // XMP is stored raw and made to read as sub-blocks by a 257-byte trailer.
        const auto* xmp = find_application(image, "XMP DataXMP");
        ASSERT_NE(xmp, nullptr);
        const TBytes raw = raw_chain(*xmp);
        ASSERT_GE(raw.size(), 257u);
        EXPECT_TRUE(TBytes(raw.begin(), raw.end() - 257) == read_corpus_file(dir + config["xmp-data"]));
      }
      if (config.count("color-profile")) {
        const auto* icc = find_application(image, "ICCRGBG1012");
        ASSERT_NE(icc, nullptr);
        TBytes profile;
        for (const auto& block : icc->GetBlocks())
          profile.insert(profile.end(), block->GetData(), block->GetData() + block->GetSize());
        EXPECT_TRUE(profile == read_corpus_file(dir + config["color-profile"]));
      }

      // An empty frame list means the suite defines no output for the file.
      const std::string& frame_list = config["frames"];
      if (frame_list.empty()) return;
      std::vector<std::string> expected_frames;
      std::istringstream frame_names(frame_list);
      for (std::string frame; std::getline(frame_names, frame, ',');) expected_frames.push_back(frame);
      const bool force = config["force-animation"] == "yes";
      const std::vector<TComposedFrame> composed = compose_ancell(image, width, height, force);
      ASSERT_EQ(composed.size(), expected_frames.size());
      for (size_t i = 0; i < composed.size(); ++i) {
        auto& section = conf[expected_frames[i]];
        EXPECT_EQ(composed[i].delay, section.count("delay") ? std::stoi(section["delay"]) : 0) << "frame " << i;
        EXPECT_TRUE(same_rgba(composed[i].pixels, read_corpus_file(dir + section["pixels"]))) << "frame " << i;
      }
    }();
  }
  EXPECT_EQ(tests, 84);
}

// ---------------------------------------------------------------------------
// Every file, malformed ones included: load, save what loaded, reload. The
// sanitizers and the test timeout turn crashes, leaks and hangs into
// failures. Whatever was saved must load again without an error and give
// the same images (frames without pixels may merge: in a file, the
// extensions of two image-less frames in a row read as one frame's).

std::vector<std::string> image_lines(const TGIFImage& Image) {
  std::vector<std::string> lines;
  const std::vector<const TGIFFrame*> frames = image_frames(Image);
  for (size_t i = 0; i < frames.size(); ++i) lines.push_back(image_line(*frames[i], i));
  return lines;
}

TEST(CorpusTest, SweepOverEveryFileNeverCrashes) {
  REQUIRE_CORPUS();
  int files = 0;
  for (const std::string& path : gif_test::CorpusGifFiles()) {
    SCOPED_TRACE(path);
    ++files;
    const TLoadOutcome first = LoadGif(read_corpus_file(path));
    if (first.image->GetEmpty()) continue;
    const std::optional<TBytes> saved = gif_test::SaveGif(*first.image);
    if (!saved) continue;
    const TLoadOutcome second = LoadGif(*saved);
    EXPECT_EQ(second.error.value_or(""), "");
    EXPECT_EQ(image_lines(*second.image), image_lines(*first.image));
  }
  EXPECT_EQ(files, 304);
}

}  // namespace
