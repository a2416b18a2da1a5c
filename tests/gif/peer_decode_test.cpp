// What gifsmith writes, other decoders read the same way: every corpus file
// that loads is saved, then decoded by giflib (raw indices, color tables,
// graphic controls and loop counts must agree) and by Pillow (every opaque
// pixel of every frame must have our color).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/extension.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "support/corpus.h"
#include "support/document_load.h"
#include "support/gif_builder.h"
#include "support/process.h"
#include "support/temp_folder.h"

#ifdef GIFSMITH_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

using gif::TGIFFrame;
using gif::TGIFImage;
using gif_test::TBytes;
using gif_test::TLoadOutcome;

#define REQUIRE_CORPUS() \
  if (!gif_test::HaveCorpus()) GTEST_SKIP() << "no corpus at " << gif_test::CorpusDir()

std::vector<const TGIFFrame*> image_frames(const TGIFImage& Image) {
  std::vector<const TGIFFrame*> frames;
  for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i)
    if (!Image.GetImages()->GetFrame(i)->GetEmpty()) frames.push_back(Image.GetImages()->GetFrame(i));
  return frames;
}

// A corpus file that gifsmith loads, with what it saves.
struct TSavedFile {
  std::string path;  // relative to the corpus
  TLoadOutcome loaded;
  TBytes saved;
};

// Every corpus file that loads without an error into at least one image and
// saves. (The malformed ones are included: whatever loads is written as a
// valid file.)
std::vector<TSavedFile> saved_corpus() {
  std::vector<TSavedFile> files;
  for (const std::string& path : gif_test::CorpusGifFiles()) {
    const auto bytes = gif_test::ReadFileBytes(*gif_test::CorpusFile(path));
    if (!bytes) continue;
    TLoadOutcome loaded = gif_test::LoadGif(*bytes);
    if (loaded.error || image_frames(*loaded.image).empty()) continue;
    std::optional<TBytes> saved = gif_test::SaveGif(*loaded.image);
    if (!saved) continue;
    files.push_back({path, std::move(loaded), std::move(*saved)});
  }
  return files;
}

#ifdef GIFSMITH_HAVE_GIFLIB

struct TReadCursor {
  const TBytes* bytes;
  size_t pos = 0;
};

int read_from_memory(GifFileType* File, GifByteType* Buffer, int Count) {
  auto* cursor = static_cast<TReadCursor*>(File->UserData);
  const size_t n = std::min(size_t(Count), cursor->bytes->size() - cursor->pos);
  std::memcpy(Buffer, cursor->bytes->data() + cursor->pos, n);
  cursor->pos += n;
  return int(n);
}

// Owns a giflib file handle.
struct TGiflibFile {
  GifFileType* file = nullptr;
  ~TGiflibFile() {
    if (file != nullptr) DGifCloseFile(file, nullptr);
  }
};

std::vector<gif::TGIFColor> giflib_colors(const ColorMapObject* Map) {
  std::vector<gif::TGIFColor> colors;
  if (Map == nullptr) return colors;
  for (int i = 0; i < Map->ColorCount; ++i)
    colors.push_back({Map->Colors[i].Red, Map->Colors[i].Green, Map->Colors[i].Blue});
  return colors;
}

std::vector<gif::TGIFColor> our_colors(const gif::TGIFColorMap& Map) {
  return std::vector<gif::TGIFColor>(Map.Data(), Map.Data() + Map.GetCount());
}

// The loop count of the first "NETSCAPE2.0" block among an image's
// extensions; -1 when there is none.
int giflib_loops(const SavedImage& Image) {
  for (int i = 0; i + 1 < Image.ExtensionBlockCount; ++i) {
    const ExtensionBlock& block = Image.ExtensionBlocks[i];
    if (block.Function != APPLICATION_EXT_FUNC_CODE || block.ByteCount != 11 ||
        std::memcmp(block.Bytes, "NETSCAPE2.0", 11) != 0)
      continue;
    const ExtensionBlock& data = Image.ExtensionBlocks[i + 1];
    if (data.ByteCount >= 3 && (data.Bytes[0] & 7) == 1) return data.Bytes[1] | (data.Bytes[2] << 8);
  }
  return -1;
}

int our_loops(const TGIFFrame& Frame) {
  const gif::TGIFExtensionList& list = *Frame.GetExtensions();
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (auto* loop = dynamic_cast<const gif::TGIFAppExtNSLoop*>(list.GetExtension(i));
        loop != nullptr && loop->GetIdent() == gif::NSLoopIdent[0])
      return loop->GetLoops();
  return -1;
}

TEST(PeerDecodeTest, GiflibReadsWhatWeWrite) {
  REQUIRE_CORPUS();
  const std::vector<TSavedFile> files = saved_corpus();
  ASSERT_GT(files.size(), 200u);
  for (const TSavedFile& file : files) {
    [&] {
      SCOPED_TRACE(file.path);
      // giflib 5.2 fails on an extension without data sub-blocks (a comment
      // whose only text was a zero byte is written so), which is valid GIF.
      const auto blocks = gif_test::ExtensionBlocks(file.saved);
      if (std::any_of(blocks.begin(), blocks.end(), [](const TBytes& Block) { return Block.size() == 3; })) return;
      TReadCursor cursor{&file.saved};
      TGiflibFile gif;
      int error = 0;
      gif.file = DGifOpen(&cursor, read_from_memory, &error);
      ASSERT_NE(gif.file, nullptr) << "giflib error " << error;
      ASSERT_EQ(DGifSlurp(gif.file), GIF_OK) << "giflib error " << gif.file->Error;

      const TGIFImage& image = *file.loaded.image;
      EXPECT_EQ(gif.file->SWidth, image.GetHeader()->GetLogicalScreenDescriptor().ScreenWidth);
      EXPECT_EQ(gif.file->SHeight, image.GetHeader()->GetLogicalScreenDescriptor().ScreenHeight);
      EXPECT_EQ(gif.file->SBackGroundColor, image.GetHeader()->GetBackgroundColorIndex());
      EXPECT_EQ(giflib_colors(gif.file->SColorMap), our_colors(*image.GetColorMap()));

      const std::vector<const TGIFFrame*> frames = image_frames(image);
      ASSERT_EQ(gif.file->ImageCount, int(frames.size()));
      for (size_t i = 0; i < frames.size(); ++i) {
        const TGIFFrame& frame = *frames[i];
        const SavedImage& saved = gif.file->SavedImages[i];
        SCOPED_TRACE("image " + std::to_string(i));
        EXPECT_EQ(saved.ImageDesc.Left, frame.GetLeft());
        EXPECT_EQ(saved.ImageDesc.Top, frame.GetTop());
        ASSERT_EQ(saved.ImageDesc.Width, frame.GetWidth());
        ASSERT_EQ(saved.ImageDesc.Height, frame.GetHeight());
        EXPECT_EQ(saved.ImageDesc.Interlace, frame.GetInterlaced());
        EXPECT_EQ(giflib_colors(saved.ImageDesc.ColorMap), our_colors(*frame.GetColorMap()));
        // giflib hands out interlaced images in row order, as we hold them.
        EXPECT_EQ(std::memcmp(saved.RasterBits, frame.GetData(), size_t(frame.GetDataSize())), 0);

        GraphicsControlBlock gcb{};
        const gif::TGIFGraphicControlExtension* gce = frame.GetGraphicControlExtension();
        if (gce != nullptr) {
          ASSERT_EQ(DGifSavedExtensionToGCB(gif.file, int(i), &gcb), GIF_OK);
          EXPECT_EQ(gcb.DelayTime, gce->GetDelay());
          EXPECT_EQ(gcb.DisposalMode, int(gce->GetDisposal()));
          EXPECT_EQ(gcb.UserInputFlag, gce->GetUserInput());
          EXPECT_EQ(gcb.TransparentColor, gce->GetTransparent() ? int(gce->GetTransparentColorIndex()) : -1);
        }
        EXPECT_EQ(giflib_loops(saved), our_loops(frame));
      }
    }();
  }
}

#else

TEST(PeerDecodeTest, GiflibReadsWhatWeWrite) { GTEST_SKIP() << "giflib (libgif-dev) is not installed"; }

#endif

// Pillow decodes each saved file and writes every frame, composited by its
// own rules, as RGBA. Composition rules differ between decoders, but a
// pixel that a frame paints opaquely must show that frame's color whatever
// the rules: those pixels are compared.
// Arguments: the folder, then pairs of a saved file's name and the corpus
// file it came from. A saved file Pillow cannot read gets the reason in
// NAME.error, unless Pillow cannot read the original either (NAME.skip).
constexpr const char* kPillowScript = R"(
import struct, sys
from PIL import Image
def frames(path):
    with Image.open(path) as im:
        for index in range(getattr(im, "n_frames", 1)):
            im.seek(index)
            yield im.convert("RGBA")
folder = sys.argv[1]
for name, original in zip(sys.argv[2::2], sys.argv[3::2]):
    try:
        with open(folder + "/" + name + ".rgba", "wb") as out:
            for frame in frames(folder + "/" + name + ".gif"):
                out.write(struct.pack("<II", frame.width, frame.height))
                out.write(frame.tobytes())
    except Exception as error:
        try:
            for frame in frames(original):
                pass
        except Exception:
            open(folder + "/" + name + ".skip", "w").close()
            continue
        with open(folder + "/" + name + ".error", "w") as out:
            out.write(repr(error))
)";

constexpr const char* kPython = gif_test::kPillowPython;

// Files whose frames hold more pixels than this in all are left out, to keep
// Pillow's output small; the giflib test covers them.
constexpr int64_t kPillowPixelBudget = 4 << 20;

TEST(PeerDecodeTest, PillowShowsEveryOpaquePixelInOurColor) {
  REQUIRE_CORPUS();
  if (!gif_test::HavePillow()) GTEST_SKIP() << "Pillow for " << kPython << " (python3-pil) is not installed";

  const std::vector<TSavedFile> files = saved_corpus();
  gif_test::TTempFolder folder;
  std::vector<const TSavedFile*> chosen;
  std::vector<std::string> args = {"-c", kPillowScript, folder.Path().string()};
  for (const TSavedFile& file : files) {
    int64_t pixels = 0;
    bool colored = true;
    for (const TGIFFrame* frame : image_frames(*file.loaded.image)) {
      pixels += int64_t(file.loaded.image->GetWidth()) * file.loaded.image->GetHeight();
      colored = colored && frame->GetActiveColorMap()->GetCount() > 0;
    }
    // Without any color table Pillow shows grey levels: nothing to compare.
    if (pixels > kPillowPixelBudget || !colored) continue;
    const std::string name = std::to_string(chosen.size());
    folder.Write(name + ".gif", file.saved);
    args.push_back(name);
    args.push_back(*gif_test::CorpusFile(file.path));
    chosen.push_back(&file);
  }
  ASSERT_GT(chosen.size(), 150u);
  const gif_test::TProgramResult run = gif_test::RunProgram(kPython, args);
  ASSERT_EQ(run.exit_code, 0) << run.err;

  for (size_t n = 0; n < chosen.size(); ++n) {
    [&] {
      const TSavedFile& file = *chosen[n];
      SCOPED_TRACE(file.path);
      // Pillow cannot read some valid files (a background index beyond the
      // table, a later frame without any table): those are left out.
      if (gif_test::ReadFileBytes(folder.File(std::to_string(n) + ".skip"))) return;
      const auto error = gif_test::ReadFileBytes(folder.File(std::to_string(n) + ".error"));
      ASSERT_FALSE(error) << "Pillow: " << std::string(error->begin(), error->end());
      const auto rgba = gif_test::ReadFileBytes(folder.File(std::to_string(n) + ".rgba"));
      ASSERT_TRUE(rgba);
      size_t pos = 0;
      const std::vector<const TGIFFrame*> frames = image_frames(*file.loaded.image);
      for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_LE(pos + 8, rgba->size()) << "Pillow gave fewer frames";
        uint32_t size[2];
        std::memcpy(size, rgba->data() + pos, 8);
        pos += 8;
        const uint32_t width = size[0];
        const uint32_t height = size[1];
        ASSERT_LE(pos + size_t(width) * height * 4, rgba->size());
        const uint8_t* canvas = rgba->data() + pos;
        pos += size_t(width) * height * 4;

        const TGIFFrame& frame = *frames[i];
        const gif::TGIFColorMap& map = *frame.GetActiveColorMap();
        const gif::TGIFGraphicControlExtension* gce = frame.GetGraphicControlExtension();
        int mismatches = 0;
        for (int32_t y = 0; y < frame.GetHeight(); ++y)
          for (int32_t x = 0; x < frame.GetWidth(); ++x) {
            const uint32_t cx = uint32_t(frame.GetLeft() + x);
            const uint32_t cy = uint32_t(frame.GetTop() + y);
            if (cx >= width || cy >= height) continue;
            const uint8_t index = frame.GetData()[size_t(y) * size_t(frame.GetWidth()) + size_t(x)];
            if (index >= map.GetCount()) continue;
            if (gce != nullptr && gce->GetTransparent() && gce->GetTransparentColorIndex() == index) continue;
            const gif::TGIFColor& color = map.Entry(index);
            const uint8_t* pixel = canvas + (size_t(cy) * width + cx) * 4;
            if (pixel[0] != color.Red || pixel[1] != color.Green || pixel[2] != color.Blue || pixel[3] != 255) {
              if (++mismatches <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") of the frame: Pillow " << int(pixel[0]) << ","
                              << int(pixel[1]) << "," << int(pixel[2]) << "," << int(pixel[3]) << ", ours "
                              << int(color.Red) << "," << int(color.Green) << "," << int(color.Blue);
            }
          }
        EXPECT_EQ(mismatches, 0);
      }
      EXPECT_EQ(pos, rgba->size()) << "Pillow gave more frames";
    }();
  }
}

}  // namespace
