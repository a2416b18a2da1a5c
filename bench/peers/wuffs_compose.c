// Compiled as C, as third-party code, beside wuffs_decode.c, which holds the
// Wuffs implementation. The decoder and buffers are set up anew for every
// file, as a program that shows one file pays for them.
#define WUFFS_CONFIG__MODULES
#define WUFFS_CONFIG__MODULE__BASE
#define WUFFS_CONFIG__MODULE__GIF
#include "wuffs-v0.4.c"

#include <stdlib.h>
#include <string.h>

#include "wuffs_compose.h"

static void clear_rect(uint8_t* Canvas, size_t Stride, wuffs_base__rect_ie_u32 Rect) {
  for (uint32_t y = Rect.min_incl_y; y < Rect.max_excl_y; ++y)
    memset(Canvas + y * Stride + (size_t)Rect.min_incl_x * 4, 0, (size_t)(Rect.max_excl_x - Rect.min_incl_x) * 4);
}

int WuffsComposeBGRA(const uint8_t* Data, size_t Size, uint64_t* Check) {
  int frames = -1;
  uint8_t* canvas = NULL;
  uint8_t* saved = NULL;
  uint8_t* work = NULL;
  wuffs_gif__decoder* decoder = malloc(sizeof__wuffs_gif__decoder());
  if (decoder == NULL) return -1;
  wuffs_base__status status = wuffs_gif__decoder__initialize(decoder, sizeof__wuffs_gif__decoder(), WUFFS_VERSION,
                                                             WUFFS_INITIALIZE__LEAVE_INTERNAL_BUFFERS_UNINITIALIZED);
  wuffs_base__io_buffer source = wuffs_base__ptr_u8__reader((uint8_t*)Data, Size, true);
  wuffs_base__image_config config;
  if (wuffs_base__status__is_ok(&status)) status = wuffs_gif__decoder__decode_image_config(decoder, &config, &source);
  if (!wuffs_base__status__is_ok(&status)) goto done;

  const uint32_t width = wuffs_base__pixel_config__width(&config.pixcfg);
  const uint32_t height = wuffs_base__pixel_config__height(&config.pixcfg);
  wuffs_base__pixel_config__set(&config.pixcfg, WUFFS_BASE__PIXEL_FORMAT__BGRA_NONPREMUL,
                                WUFFS_BASE__PIXEL_SUBSAMPLING__NONE, width, height);
  const size_t stride = (size_t)width * 4;
  const size_t canvas_size = stride * height;
  canvas = calloc(canvas_size > 0 ? canvas_size : 1, 1);
  saved = malloc(canvas_size > 0 ? canvas_size : 1);
  wuffs_base__pixel_buffer buffer;
  if (canvas == NULL || saved == NULL) goto done;
  status =
      wuffs_base__pixel_buffer__set_from_slice(&buffer, &config.pixcfg, wuffs_base__make_slice_u8(canvas, canvas_size));
  if (!wuffs_base__status__is_ok(&status)) goto done;
  const uint64_t work_size = wuffs_gif__decoder__workbuf_len(decoder).max_incl;
  if (work_size > 0 && (work = malloc(work_size)) == NULL) goto done;

  uint64_t check = 0;
  int count = 0;
  for (;;) {
    wuffs_base__frame_config frame;
    status = wuffs_gif__decoder__decode_frame_config(decoder, &frame, &source);
    if (status.repr == wuffs_base__note__end_of_data) break;
    if (!wuffs_base__status__is_ok(&status)) goto done;
    const wuffs_base__rect_ie_u32 bounds = wuffs_base__frame_config__bounds(&frame);
    const uint8_t disposal = wuffs_base__frame_config__disposal(&frame);
    if (disposal == WUFFS_BASE__ANIMATION_DISPOSAL__RESTORE_PREVIOUS) memcpy(saved, canvas, canvas_size);
    const wuffs_base__pixel_blend blend = wuffs_base__frame_config__overwrite_instead_of_blend(&frame)
                                              ? WUFFS_BASE__PIXEL_BLEND__SRC
                                              : WUFFS_BASE__PIXEL_BLEND__SRC_OVER;
    status = wuffs_gif__decoder__decode_frame(decoder, &buffer, &source, blend,
                                              wuffs_base__make_slice_u8(work, work_size), NULL);
    if (!wuffs_base__status__is_ok(&status)) goto done;
    check += ((const uint32_t*)canvas)[((size_t)bounds.min_incl_y * width + bounds.min_incl_x) % (canvas_size / 4)];
    if (disposal == WUFFS_BASE__ANIMATION_DISPOSAL__RESTORE_BACKGROUND) clear_rect(canvas, stride, bounds);
    if (disposal == WUFFS_BASE__ANIMATION_DISPOSAL__RESTORE_PREVIOUS) memcpy(canvas, saved, canvas_size);
    ++count;
  }
  *Check = check;
  frames = count;
done:
  free(work);
  free(saved);
  free(canvas);
  free(decoder);
  return frames;
}
