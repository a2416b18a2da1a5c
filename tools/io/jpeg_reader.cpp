#include "tools/io/jpeg_reader.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <cstddef>
#include <cstdio>

#include <csetjmp>
#include <type_traits>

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
// false; warnings keep the first message. manager comes first, so the
// pointer libjpeg hands to the callbacks is also the handler's.
struct TErrorHandler {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];  // the error that ended the decoding
  char warning[JMSG_LENGTH_MAX];  // the first warning, empty without one
};
static_assert(std::is_standard_layout_v<TErrorHandler>);

TErrorHandler& handler_of(j_common_ptr Info) { return *reinterpret_cast<TErrorHandler*>(Info->err); }

[[noreturn]] void on_error(j_common_ptr Info) {
  TErrorHandler& handler = handler_of(Info);
  (*Info->err->format_message)(Info, handler.message);
  std::longjmp(handler.jump, 1);
}

// libjpeg's emit_message calls this for the first warning of a file (and for
// trace messages, which stay off).
void on_message(j_common_ptr Info) {
  TErrorHandler& handler = handler_of(Info);
  if (handler.warning[0] == '\0') (*Info->err->format_message)(Info, handler.warning);
}

void on_progress(j_common_ptr Info) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(Info);
  if (!decompress->progressive_mode || decompress->input_scan_number <= kMaxProgressiveScans) return;
  TErrorHandler& handler = handler_of(Info);
  std::snprintf(handler.message, sizeof(handler.message), "more than %d progressive scans", kMaxProgressiveScans);
  std::longjmp(handler.jump, 1);
}

// The decoder's state, released on every exit. Its steps below call libjpeg
// after a setjmp of their own and hold nothing with a destructor, so the
// jump back from an error skips no cleanup.
struct TDecoder {
  TDecoder() {
    FInfo.err = jpeg_std_error(&FError.manager);
    FError.manager.error_exit = on_error;
    FError.manager.output_message = on_message;
    FProgress.progress_monitor = on_progress;
  }
  // Also safe before jpeg_create_decompress has run: it frees only what the
  // decoder allocated.
  ~TDecoder() { jpeg_destroy_decompress(&FInfo); }
  TDecoder(const TDecoder&) = delete;
  TDecoder& operator=(const TDecoder&) = delete;

  jpeg_decompress_struct FInfo{};
  TErrorHandler FError{};
  jpeg_progress_mgr FProgress{};
};

// Reads the markers up to the first scan; false after an error, whose text
// is in the handler.
bool read_header(TDecoder& Decoder, const std::vector<uint8_t>& Bytes) {
  if (setjmp(Decoder.FError.jump) != 0) return false;
  jpeg_create_decompress(&Decoder.FInfo);
  Decoder.FInfo.progress = &Decoder.FProgress;
  jpeg_mem_src(&Decoder.FInfo, Bytes.data(), static_cast<unsigned long>(Bytes.size()));
  jpeg_read_header(&Decoder.FInfo, TRUE);
  return true;
}

// Decodes every row into Pixels, 4 bytes a pixel; false after an error.
bool read_rows(TDecoder& Decoder, uint8_t* Pixels) {
  if (setjmp(Decoder.FError.jump) != 0) return false;
  jpeg_decompress_struct& info = Decoder.FInfo;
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
  const auto damaged = [&] {
    return TPictureError(FileName + ": unsupported or damaged JPEG: " + decoder.FError.message);
  };
  if (!read_header(decoder, Bytes)) throw damaged();
  jpeg_decompress_struct& info = decoder.FInfo;
  const int64_t width = info.image_width;
  const int64_t height = info.image_height;
  if (width > MaxSide || height > MaxSide || width * height > MaxPixels)
    throw TPictureError(FileName + ": the picture (" + std::to_string(width) + " x " + std::to_string(height) +
                        ") is too large for a GIF frame");
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  TRGBAImage result;
  result.width = int32_t(width);
  result.height = int32_t(height);
  result.pixels.resize(size_t(width) * size_t(height) * 4);
  if (!read_rows(decoder, result.pixels.data())) throw damaged();
  if (cmyk) cmyk_to_rgb(result.pixels, info.saw_Adobe_marker != FALSE);
  Warning = decoder.FError.warning;
  return result;
}

}  // namespace tool
