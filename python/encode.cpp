// gifsmith.encode: a document made from RGB or RGBA arrays the way the
// tool's encode makes one from pictures, through the same code
// (tools/encode_pictures.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/format/exception.h"
#include "gif/format/settings.h"
#include "python/binding.h"
#include "tools/encode_names.h"
#include "tools/encode_pictures.h"
#include "tools/encode_settings.h"
#include "tools/picture_input.h"

namespace gifpy {

namespace {

// Looks Given up in a table of names and returns the value beside it. N is deduced from the array,
// so one template serves the reduction, quality and dither tables. An unknown name throws
// TArgumentError, which Python sees as a ValueError listing the accepted names.
template <class T, size_t N>
T parse_name(const std::string& Given, const char* What, const tool::TNamed<T> (&Names)[N]) {
  if (const T* value = tool::FindNamed(Names, Given)) return *value;
  throw TArgumentError(std::string("invalid ") + What + " '" + Given + "' (one of " + tool::NameList(Names) + ")");
}

// An H x W x 3 (RGB), H x W x 4 (RGBA) or H x W (gray) array of bytes as a
// picture of four bytes a pixel.
tool::TRGBAImage picture_of(const py::handle& Array, size_t Index) {
  // forcecast converts other element types to bytes, and c_style gives rows without gaps, which
  // the plain pointer walk below relies on. On failure ensure returns an empty handle instead of
  // throwing, hence the test that follows.
  const auto pixels = py::array_t<uint8_t, py::array::c_style | py::array::forcecast>::ensure(Array);
  const std::string name = "frame " + std::to_string(Index);
  if (!pixels) throw TArgumentError(name + ": not an array of pixels");
  // The number of dimensions is tested before shape(2) is read, because a gray array has no third
  // dimension.
  const bool gray = pixels.ndim() == 2;
  if (!gray && (pixels.ndim() != 3 || (pixels.shape(2) != 3 && pixels.shape(2) != 4)))
    throw TArgumentError(name + ": pixels must be H x W x 3 (RGB), H x W x 4 (RGBA) or H x W (gray)");
  const int64_t height = pixels.shape(0);
  const int64_t width = pixels.shape(1);
  if (width == 0 || height == 0) throw TArgumentError(name + ": the picture is empty");
  // Each side is bounded before the two are multiplied, so the 64-bit product cannot overflow.
  // This throws the library's own error rather than TArgumentError, so Python gets LimitError.
  if (width > 65535 || height > 65535 || width * height > gif::GIFMaximumImagePixels)
    throw gif::GIFException(gif::sImageTooLarge);
  tool::TRGBAImage image;
  image.width = int32_t(width);
  image.height = int32_t(height);
  image.pixels.resize(size_t(width * height) * 4);
  const size_t channels = gray ? 1 : size_t(pixels.shape(2));
  const uint8_t* in = pixels.data();
  uint8_t* out = image.pixels.data();
  // Gray repeats its one channel and a missing alpha becomes opaque: gray 100 is written as 100,
  // 100, 100, 255, and RGB 1, 2, 3 as 1, 2, 3, 255.
  for (size_t i = 0; i < size_t(width * height); ++i, in += channels, out += 4) {
    out[0] = in[0];
    out[1] = in[gray ? 0 : 1];
    out[2] = in[gray ? 0 : 2];
    out[3] = channels == 4 ? in[3] : 255;
  }
  return image;
}

// The work of encode on pictures already read, with the GIL released: each
// becomes a frame as the tool's encode makes one of a picture file. More
// than 256 colors with the reduction none is the library's ColorError
// "Color table overflow".
void encode_pictures(TDocument& Document, std::vector<tool::TRGBAImage>& Pictures,
                     const tool::TEncodeSettings& Settings) {
  gif::TGIFImage& image = Document.Image();
  const gif::TGIFWarning report = image.OnWarning;
  tool::TEncodeCalls calls;
  // Runs without the GIL, so it may touch only C++ data. The name matches the one picture_of puts
  // in its errors.
  calls.read = [&](size_t Index) {
    tool::TEncodeInput input;
    input.name = "frame " + std::to_string(Index);
    input.picture = std::make_unique<tool::TPictureInput>();
    tool::PrepareTrueColor(Pictures[Index], Settings, *input.picture);
    // Frees the source pixels as soon as the prepared input exists, so the full set of pictures is
    // not held to the end. An index can therefore be read only once.
    Pictures[Index] = tool::TRGBAImage();
    return input;
  };
  // Drops the input's name and passes the rest to the handler the document already had, so
  // encoding warnings arrive where its other warnings do.
  calls.warning = [&](const std::string&, host::TObject* Sender, gif::TGIFSeverity Severity,
                      const std::string& Message) { report(Sender, Severity, Message); };
  tool::EncodePictures(image, Pictures.size(), Settings, calls);
}

TDocumentPtr encode(const py::sequence& Frames, const py::object& Delays, const py::object& Loop,
                    const py::object& Quality, const std::string& Reduction, const py::object& Dither,
                    const py::object& Bits, const py::object& Transparent, bool GlobalPalette) {
  tool::TEncodeSettings settings;
  // The order matters: the default quality depends on the reduction, and the default dither on the
  // quality.
  settings.reduction = parse_name(Reduction, "reduction", tool::kReductions);
  settings.quality = Quality.is_none() ? tool::DefaultQuality(settings.reduction)
                                       : parse_name(Quality.cast<std::string>(), "quality", tool::kQualities);
  settings.dither = Dither.is_none() ? tool::DefaultDither(settings.quality)
                                     : parse_name(Dither.cast<std::string>(), "dither", tool::kDitherModes);
  settings.bits = Bits.is_none() ? 8 : CheckRange(Bits.cast<int64_t>(), 1, 8, "bits");
  // Tested after the defaults are filled in, so it judges the quality that will really be used.
  if (settings.quality == tool::qlBest && settings.reduction != gif::rmQuantize)
    throw TArgumentError("quality 'best' needs reduction 'quantize'");
  if (!Delays.is_none()) {
    // A single integer becomes a list of one delay; anything else but None is iterated. The upper
    // limit is that of GIF's 16-bit delay field.
    if (py::isinstance<py::int_>(Delays)) {
      settings.delays.push_back(CheckRange(Delays.cast<int64_t>(), 0, 65535, "a delay"));
    } else {
      for (const py::handle delay : Delays)
        settings.delays.push_back(CheckRange(delay.cast<int64_t>(), 0, 65535, "a delay"));
    }
  }
  if (!Loop.is_none()) settings.loop = CheckRange(Loop.cast<int64_t>(), 0, 65535, "loop");
  if (!Transparent.is_none()) {
    // A list (the package makes one of '#rrggbb' and of a tuple).
    const auto rgb = Transparent.cast<py::sequence>();
    if (py::len(rgb) != 3) throw TArgumentError("transparent is a color (red, green, blue)");
    // Each channel is range-checked as a 64-bit number before it is narrowed, so 256 is an error
    // and does not wrap to 0.
    const auto channel = [&](size_t Index, const char* Name) {
      return uint8_t(CheckRange(rgb[Index].cast<int64_t>(), 0, 255, Name));
    };
    settings.transparent = host::RGB(channel(0, "red"), channel(1, "green"), channel(2, "blue"));
  }
  settings.global_palette = GlobalPalette;
  if (py::len(Frames) == 0) throw TArgumentError("encode needs at least one frame");
  std::vector<tool::TRGBAImage> pictures;
  // All arrays are converted here, while the GIL is held, so a bad frame raises before a document
  // is made.
  for (size_t i = 0; i < py::len(Frames); ++i) pictures.push_back(picture_of(Frames[i], i));

  auto document = std::make_shared<TDocument>();
  // Only bits given by the caller causes the warning; None silently means 8. The value was
  // range-checked above even where it has no effect.
  if (!Bits.is_none() && settings.reduction != gif::rmQuantize && settings.reduction != gif::rmQuantizeWindows)
    document->AddWarning("bits has no effect with reduction '" + Reduction + "'");
  // The lambda captures only C++ objects; every Python argument has been read into settings or
  // pictures by now.
  WithDocument(*document, true, [&] { encode_pictures(*document, pictures, settings); });
  return document;
}

}  // namespace

void RegisterEncode(py::module_& Module) {
  // Only frames may be passed by position. No argument has a default here, so the Python caller
  // must supply each one, with None for those left unset.
  Module.def("_encode", &encode, py::arg("frames"), py::kw_only(), py::arg("delays"), py::arg("loop"),
             py::arg("quality"), py::arg("reduction"), py::arg("dither"), py::arg("bits"), py::arg("transparent"),
             py::arg("global_palette"));
}

}  // namespace gifpy
