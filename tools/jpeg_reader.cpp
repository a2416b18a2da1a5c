#include "tools/jpeg_reader.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <cstddef>
#include <cstdio>

#include <csetjmp>
#include <type_traits>

#include "tools/subcommand.h"

#ifndef JCS_EXTENSIONS
#error "the JPEG reader needs libjpeg-turbo's RGBA output (JCS_EXT_RGBA)"
#endif

namespace tool {

namespace {

// A progressive file costs a pass over its coefficients for every scan, so
// a hostile one of tiny scans takes time in proportion to their count; real
// encoders write about ten.
constexpr int kMaxProgressiveScans = 500;

// libjpeg's default error handler exits the process. This one records the
// message and jumps back to the step that called libjpeg, which returns
// false; warnings keep the first message. Manager comes first, so the
// pointer libjpeg hands to the callbacks is also the handler's.
struct TErrorHandler {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];  // the error that ended the decoding
  char Warning[JMSG_LENGTH_MAX];  // the first warning, empty without one
};
static_assert(std::is_standard_layout_v<TErrorHandler>);

TErrorHandler& handler_of(j_common_ptr Info) { return *reinterpret_cast<TErrorHandler*>(Info->err); }

[[noreturn]] void on_error(j_common_ptr Info) {
  TErrorHandler& handler = handler_of(Info);
  (*Info->err->format_message)(Info, handler.Message);
  std::longjmp(handler.Jump, 1);
}

// libjpeg's emit_message calls this for the first warning of a file (and for
// trace messages, which stay off).
void on_message(j_common_ptr Info) {
  TErrorHandler& handler = handler_of(Info);
  if (handler.Warning[0] == '\0') (*Info->err->format_message)(Info, handler.Warning);
}

void on_progress(j_common_ptr Info) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(Info);
  if (!decompress->progressive_mode || decompress->input_scan_number <= kMaxProgressiveScans) return;
  TErrorHandler& handler = handler_of(Info);
  std::snprintf(handler.Message, sizeof(handler.Message), "more than %d progressive scans", kMaxProgressiveScans);
  std::longjmp(handler.Jump, 1);
}

// The decoder's state, released on every exit. Its steps below call libjpeg
// after a setjmp of their own and hold nothing with a destructor, so the
// jump back from an error skips no cleanup.
struct TDecoder {
  TDecoder() {
    Info.err = jpeg_std_error(&Error.Manager);
    Error.Manager.error_exit = on_error;
    Error.Manager.output_message = on_message;
    Progress.progress_monitor = on_progress;
  }
  // Also safe before jpeg_create_decompress has run: it frees only what the
  // decoder allocated.
  ~TDecoder() { jpeg_destroy_decompress(&Info); }
  TDecoder(const TDecoder&) = delete;
  TDecoder& operator=(const TDecoder&) = delete;

  jpeg_decompress_struct Info{};
  TErrorHandler Error{};
  jpeg_progress_mgr Progress{};
};

// Reads the markers up to the first scan; false after an error, whose text
// is in the handler.
bool read_header(TDecoder& Decoder, const std::vector<uint8_t>& Bytes) {
  if (setjmp(Decoder.Error.Jump) != 0) return false;
  jpeg_create_decompress(&Decoder.Info);
  Decoder.Info.progress = &Decoder.Progress;
  jpeg_mem_src(&Decoder.Info, Bytes.data(), static_cast<unsigned long>(Bytes.size()));
  jpeg_read_header(&Decoder.Info, TRUE);
  return true;
}

// Decodes every row into Pixels, 4 bytes a pixel; false after an error.
bool read_rows(TDecoder& Decoder, uint8_t* Pixels) {
  if (setjmp(Decoder.Error.Jump) != 0) return false;
  jpeg_decompress_struct& info = Decoder.Info;
  jpeg_start_decompress(&info);
  const size_t stride = size_t(info.output_width) * 4;
  // The memory source never suspends (data cut short ends in an end marker
  // and a warning), so each call gives a row.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = Pixels + size_t(info.output_scanline) * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

// CMYK to RGB in place, each channel the product of the color's and black's
// remaining light. Inverted values (Adobe's) are that light already.
void cmyk_to_rgb(std::vector<uint8_t>& Pixels, bool Inverted) {
  for (size_t i = 0; i < Pixels.size(); i += 4) {
    uint8_t* p = &Pixels[i];
    const auto light = [Inverted](uint8_t Value) { return unsigned(Inverted ? Value : 255 - Value); };
    const unsigned black = light(p[3]);
    for (int c = 0; c < 3; ++c) p[c] = uint8_t((light(p[c]) * black + 127) / 255);
    p[3] = 255;
  }
}

}  // namespace

bool IsJPEG(const std::vector<uint8_t>& Bytes) {
  return Bytes.size() >= 3 && Bytes[0] == 0xFF && Bytes[1] == 0xD8 && Bytes[2] == 0xFF;
}

TRGBAImage ReadJPEG(const std::string& FileName, const std::vector<uint8_t>& Bytes, int32_t MaxSide, int64_t MaxPixels,
                    std::string& Warning) {
  TDecoder decoder;
  const auto damaged = [&] { return ToolError(FileName + ": unsupported or damaged JPEG: " + decoder.Error.Message); };
  if (!read_header(decoder, Bytes)) throw damaged();
  jpeg_decompress_struct& info = decoder.Info;
  const int64_t width = info.image_width;
  const int64_t height = info.image_height;
  if (width > MaxSide || height > MaxSide || width * height > MaxPixels)
    throw ToolError(FileName + ": the picture (" + std::to_string(width) + " x " + std::to_string(height) +
                    ") is too large for a GIF frame");
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  TRGBAImage result;
  result.Width = int32_t(width);
  result.Height = int32_t(height);
  result.Pixels.resize(size_t(width) * size_t(height) * 4);
  if (!read_rows(decoder, result.Pixels.data())) throw damaged();
  if (cmyk) cmyk_to_rgb(result.Pixels, info.saw_Adobe_marker != FALSE);
  Warning = decoder.Error.Warning;
  return result;
}

}  // namespace tool
