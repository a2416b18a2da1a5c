// Compiled as C, as third-party code: this target does not take gifsmith's
// warnings. The decoder, pixel buffer and work buffer are set up anew for
// every file, as a program that decodes one file pays for them.
#define WUFFS_IMPLEMENTATION
#define WUFFS_CONFIG__MODULES
#define WUFFS_CONFIG__MODULE__BASE
#define WUFFS_CONFIG__MODULE__GIF
#include "wuffs-v0.4.c"

#include <stdlib.h>

#include "wuffs_decode.h"

// Decodes a GIF held in memory into one shared canvas of palette indices and condenses the result
// into a frame count, a pixel total and a hash. Setup runs in order: decoder, image configuration,
// canvas, work buffer. Each frame's configuration is then read before its pixels, and its rows are
// hashed at once, because the next frame may overwrite them.
static uint64_t fnv_every_61st(uint64_t Hash, const uint8_t* Row, size_t Width) {
  for (size_t i = 0; i < Width; i += 61) Hash = (Hash ^ Row[i]) * 1099511628211ull;
  return Hash;
}

int WuffsDecode(const uint8_t* Data, size_t Size, uint64_t* Pixels, uint64_t* Check) {
  int frames = -1;
  uint8_t* canvas = NULL;
  uint8_t* work = NULL;
  wuffs_gif__decoder* decoder = malloc(sizeof__wuffs_gif__decoder());
  if (decoder == NULL) return -1;
  wuffs_base__status status = wuffs_gif__decoder__initialize(decoder, sizeof__wuffs_gif__decoder(), WUFFS_VERSION,
                                                             WUFFS_INITIALIZE__LEAVE_INTERNAL_BUFFERS_UNINITIALIZED);
  // The final true marks the input as complete, so a truncated file ends in a non-ok status
  // instead of a wait for more bytes.
  wuffs_base__io_buffer source = wuffs_base__ptr_u8__reader((uint8_t*)Data, Size, true);
  wuffs_base__image_config config;
  if (wuffs_base__status__is_ok(&status)) status = wuffs_gif__decoder__decode_image_config(decoder, &config, &source);
  if (!wuffs_base__status__is_ok(&status)) goto done;

  const uint32_t width = wuffs_base__pixel_config__width(&config.pixcfg);
  const uint32_t height = wuffs_base__pixel_config__height(&config.pixcfg);
  wuffs_base__pixel_config__set(&config.pixcfg, WUFFS_BASE__PIXEL_FORMAT__INDEXED__BGRA_BINARY,
                                WUFFS_BASE__PIXEL_SUBSAMPLING__NONE, width, height);
  // The cast widens the product before it can overflow 32 bits. A 500 x 500 image needs 1024 +
  // 250000 = 251024 bytes.
  const size_t canvas_size = 1024 + (size_t)width * height;  // the palette, then the indices
  canvas = malloc(canvas_size);
  wuffs_base__pixel_buffer buffer;
  if (canvas == NULL) goto done;
  status =
      wuffs_base__pixel_buffer__set_from_slice(&buffer, &config.pixcfg, wuffs_base__make_slice_u8(canvas, canvas_size));
  if (!wuffs_base__status__is_ok(&status)) goto done;
  const uint64_t work_size = wuffs_gif__decoder__workbuf_len(decoder).max_incl;
  // A zero size skips malloc, which may return NULL for it and would then look like a failure.
  if (work_size > 0 && (work = malloc(work_size)) == NULL) goto done;
  const wuffs_base__table_u8 plane = wuffs_base__pixel_buffer__plane(&buffer, 0);

  uint64_t hash = 14695981039346656037ull, pixels = 0;
  int count = 0;
  for (;;) {
    wuffs_base__frame_config frame;
    status = wuffs_gif__decoder__decode_frame_config(decoder, &frame, &source);
    // End of data is not an ok status, so it must be tested before the error check below.
    if (status.repr == wuffs_base__note__end_of_data) break;
    if (!wuffs_base__status__is_ok(&status)) goto done;
    status = wuffs_gif__decoder__decode_frame(decoder, &buffer, &source, WUFFS_BASE__PIXEL_BLEND__SRC,
                                              wuffs_base__make_slice_u8(work, work_size), NULL);
    if (!wuffs_base__status__is_ok(&status)) goto done;
    const wuffs_base__rect_ie_u32 bounds = wuffs_base__frame_config__bounds(&frame);
    const uint32_t frame_width = bounds.max_excl_x - bounds.min_incl_x;
    for (uint32_t y = bounds.min_incl_y; y < bounds.max_excl_y; ++y)
      hash = fnv_every_61st(hash, plane.ptr + (size_t)y * plane.stride + bounds.min_incl_x, frame_width);
    pixels += (uint64_t)frame_width * (bounds.max_excl_y - bounds.min_incl_y);
    ++count;
  }
  *Pixels = pixels;
  *Check = hash;
  // Set only after a full pass, so every earlier jump returns -1 with both outputs unwritten.
  frames = count;
done:
  free(work);
  free(canvas);
  free(decoder);
  return frames;
}
