// gifsmith.encode: a document made from RGB or RGBA arrays the way the
// tool's encode makes one from pictures (tools/encode_command.cpp), with the
// tool's picture and palette code.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gif/format/application_extension.h"
#include "gif/format/exception.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/settings.h"
#include "platform/scope_exit.h"
#include "python/binding.h"
#include "tools/encode_palette.h"
#include "tools/encode_settings.h"
#include "tools/picture_input.h"

namespace gifpy {

namespace {

template <class T>
struct TNamed {
  std::string_view name;
  T value;
};

constexpr TNamed<gif::TColorReduction> kReductions[] = {
    {"none", gif::rmNone},
    {"windows20", gif::rmWindows20},
    {"windows256", gif::rmWindows256},
    {"windows-gray", gif::rmWindowsGray},
    {"monochrome", gif::rmMonochrome},
    {"grayscale", gif::rmGrayScale},
    {"netscape", gif::rmNetscape},
    {"quantize", gif::rmQuantize},
    {"quantize-windows", gif::rmQuantizeWindows},
};

constexpr TNamed<tool::TQuality> kQualities[] = {{"normal", tool::qlNormal}, {"best", tool::qlBest}};

constexpr TNamed<gif::TDitherMode> kDitherModes[] = {
    {"nearest", gif::dmNearest}, {"floyd-steinberg", gif::dmFloydSteinberg},
    {"stucki", gif::dmStucki},   {"sierra", gif::dmSierra},
    {"jajuni", gif::dmJaJuNi},   {"steve-arche", gif::dmSteveArche},
    {"burkes", gif::dmBurkes},
};

template <class T, size_t N>
T parse_name(const std::string& Given, const char* What, const TNamed<T> (&Names)[N]) {
  std::string choices;
  for (const TNamed<T>& named : Names) {
    if (named.name == Given) return named.value;
    choices += (choices.empty() ? "" : ", ") + std::string(named.name);
  }
  throw TArgumentError(std::string("invalid ") + What + " '" + Given + "' (one of " + choices + ")");
}

// An H x W x 3 (RGB), H x W x 4 (RGBA) or H x W (gray) array of bytes as a
// picture of four bytes a pixel.
tool::TRGBAImage picture_of(const py::handle& Array, size_t Index) {
  const auto pixels = py::array_t<uint8_t, py::array::c_style | py::array::forcecast>::ensure(Array);
  const std::string name = "frame " + std::to_string(Index);
  if (!pixels) throw TArgumentError(name + ": not an array of pixels");
  const bool gray = pixels.ndim() == 2;
  if (!gray && (pixels.ndim() != 3 || (pixels.shape(2) != 3 && pixels.shape(2) != 4)))
    throw TArgumentError(name + ": pixels must be H x W x 3 (RGB), H x W x 4 (RGBA) or H x W (gray)");
  const int64_t height = pixels.shape(0);
  const int64_t width = pixels.shape(1);
  if (width == 0 || height == 0) throw TArgumentError(name + ": the picture is empty");
  if (width > 65535 || height > 65535 || width * height > gif::GIFMaximumImagePixels)
    throw gif::GIFException(gif::sImageTooLarge);
  tool::TRGBAImage image;
  image.width = int32_t(width);
  image.height = int32_t(height);
  image.pixels.resize(size_t(width * height) * 4);
  const size_t channels = gray ? 1 : size_t(pixels.shape(2));
  const uint8_t* in = pixels.data();
  uint8_t* out = image.pixels.data();
  for (size_t i = 0; i < size_t(width * height); ++i, in += channels, out += 4) {
    out[0] = in[0];
    out[1] = in[gray ? 0 : 1];
    out[2] = in[gray ? 0 : 2];
    out[3] = channels == 4 ? in[3] : 255;
  }
  return image;
}

// A frame of Image made from Input; with a shared palette its table is
// shared and trimmed later (ShareColorTable).
gif::TGIFFrame& add_picture(gif::TGIFImage& Image, const std::string& Name, tool::TPictureInput& Input,
                            const tool::TEncodeSettings& Settings) {
  // More than 256 colors with the reduction none: ColorError "Color table
  // overflow".
  gif::TGIFFrame* frame = Image.Add(&Input.bitmap);
  if (Settings.global_palette) return *frame;
  if (Input.reduced) frame->GetColorMap()->Optimize();
  if (!Input.transparent.empty()) {
    const tool::TMadeFrame made[] = {{frame, &Input}};
    tool::ApplyTransparency(Name, *frame->GetColorMap(), made, Settings.TransparentColor());
  }
  return *frame;
}

// The work of encode on pictures already read, with the GIL released.
void encode_pictures(TDocument& Document, std::vector<tool::TRGBAImage>& Pictures,
                     const tool::TEncodeSettings& Settings) {
  gif::TGIFImage& image = Document.Image();
  image.FColorReduction = Settings.reduction;
  image.FReductionBits = Settings.bits;
  // Each frame grows the screen to its size; that warning says nothing here.
  const gif::TGIFWarning report = image.OnWarning;
  image.OnWarning = [&](host::TObject* Sender, gif::TGIFSeverity Severity, const std::string& Message) {
    if (image.GetWarningMessageId() != gif::sScreenSizeExceeded) report(Sender, Severity, Message);
  };
  const host::TScopeExit restore([&] { image.OnWarning = report; });

  std::vector<std::unique_ptr<tool::TPictureInput>> inputs;
  for (tool::TRGBAImage& picture : Pictures) {
    inputs.push_back(std::make_unique<tool::TPictureInput>());
    tool::PrepareTrueColor(picture, Settings, *inputs.back());
    picture = tool::TRGBAImage();
  }
  const auto name = [](size_t Index) { return "frame " + std::to_string(Index); };
  if (Settings.global_palette) {
    std::vector<tool::TPictureInput*> pictures;
    for (const auto& input : inputs) pictures.push_back(input.get());
    tool::SharePalette(image, pictures, Settings);
    std::vector<tool::TMadeFrame> shared;
    for (size_t i = 0; i < inputs.size(); ++i) {
      image.FDitherMode = tool::ChooseDither(*inputs[i], Settings);
      shared.push_back({&add_picture(image, name(i), *inputs[i], Settings), inputs[i].get()});
    }
    tool::ShareColorTable(image, shared, Settings);
  } else {
    for (size_t i = 0; i < inputs.size(); ++i) {
      image.FDitherMode = tool::ChooseDither(*inputs[i], Settings);
      if (Settings.quality == tool::qlBest && inputs[i]->reduced)
        tool::ReduceRefined(*inputs[i], Settings, image.FDitherMode);
      add_picture(image, name(i), *inputs[i], Settings);
    }
  }
  gif::TGIFImageList& frames = *image.GetImages();
  // As the tool: in an animation with transparent pixels each frame is
  // cleared to the background after it shows.
  bool any_transparent = false;
  for (int32_t i = 0; i < frames.GetCount(); ++i)
    any_transparent = any_transparent || frames.GetFrame(i)->GetTransparent();
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    gif::TGIFFrame& frame = *frames.GetFrame(i);
    if (frames.GetCount() > 1 && any_transparent) ControlOf(frame).SetDisposal(gif::dmBackground);
    if (!Settings.delays.empty())
      ControlOf(frame).SetDelay(uint16_t(Settings.delays[std::min(size_t(i), Settings.delays.size() - 1)]));
  }
  if (Settings.loop && frames.GetCount() > 0) {
    gif::TGIFFrame& first = *frames.GetFrame(0);
    auto& loop = gif::NewItem<gif::TGIFAppExtNSLoop>(&first);
    loop.SetLoops(uint16_t(*Settings.loop));
    first.GetExtensions()->Move(first.GetExtensions()->IndexOf(&loop), 0);
  }
  int32_t width = 0;
  int32_t height = 0;
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    width = std::max(width, frames.GetFrame(i)->GetWidth());
    height = std::max(height, frames.GetFrame(i)->GetHeight());
  }
  image.SetWidth(width);
  image.SetHeight(height);
}

TDocumentPtr encode(const py::sequence& Frames, const py::object& Delays, const py::object& Loop,
                    const py::object& Quality, const std::string& Reduction, const py::object& Dither,
                    const py::object& Bits, const py::object& Transparent, bool GlobalPalette) {
  tool::TEncodeSettings settings;
  settings.reduction = parse_name(Reduction, "reduction", kReductions);
  settings.quality = Quality.is_none() ? (settings.reduction == gif::rmQuantize ? tool::qlBest : tool::qlNormal)
                                       : parse_name(Quality.cast<std::string>(), "quality", kQualities);
  if (Dither.is_none())
    settings.dither = settings.quality == tool::qlBest ? std::nullopt : std::optional(gif::dmFloydSteinberg);
  else if (Dither.cast<std::string>() != "auto")
    settings.dither = parse_name(Dither.cast<std::string>(), "dither", kDitherModes);
  settings.bits = Bits.is_none() ? 8 : CheckRange(Bits.cast<int64_t>(), 1, 8, "bits");
  if (settings.quality == tool::qlBest && settings.reduction != gif::rmQuantize)
    throw TArgumentError("quality 'best' needs reduction 'quantize'");
  if (!Delays.is_none()) {
    if (py::isinstance<py::int_>(Delays)) {
      settings.delays.push_back(CheckRange(Delays.cast<int64_t>(), 0, 65535, "a delay"));
    } else {
      for (const py::handle delay : Delays)
        settings.delays.push_back(CheckRange(delay.cast<int64_t>(), 0, 65535, "a delay"));
    }
  }
  if (!Loop.is_none()) settings.loop = CheckRange(Loop.cast<int64_t>(), 0, 65535, "loop");
  if (!Transparent.is_none()) {
    const auto rgb = Transparent.cast<std::vector<int64_t>>();
    if (rgb.size() != 3) throw TArgumentError("transparent is a color (red, green, blue)");
    settings.transparent =
        host::RGB(uint8_t(CheckRange(rgb[0], 0, 255, "red")), uint8_t(CheckRange(rgb[1], 0, 255, "green")),
                  uint8_t(CheckRange(rgb[2], 0, 255, "blue")));
  }
  settings.global_palette = GlobalPalette;
  if (py::len(Frames) == 0) throw TArgumentError("encode needs at least one frame");
  std::vector<tool::TRGBAImage> pictures;
  for (size_t i = 0; i < py::len(Frames); ++i) pictures.push_back(picture_of(Frames[i], i));

  auto document = std::make_shared<TDocument>();
  if (!Bits.is_none() && settings.reduction != gif::rmQuantize && settings.reduction != gif::rmQuantizeWindows)
    document->AddWarning("bits has no effect with reduction '" + Reduction + "'");
  WithDocument(*document, true, [&] { encode_pictures(*document, pictures, settings); });
  return document;
}

}  // namespace

void RegisterEncode(py::module_& Module) {
  Module.def("_encode", &encode, py::arg("frames"), py::kw_only(), py::arg("delays"), py::arg("loop"),
             py::arg("quality"), py::arg("reduction"), py::arg("dither"), py::arg("bits"), py::arg("transparent"),
             py::arg("global_palette"));
}

}  // namespace gifpy
