// Compiled as C, as third-party code, beside wuffs_decode.c, which holds the
// Wuffs implementation. The decoder and buffers are set up anew for every
// file, as a program that shows one file pays for them.
#include "wuffs_start.h"

#include <stdlib.h>
#include <string.h>

#include "wuffs_compose.h"

// Composes a GIF in one buffer that the decoder draws into directly. wuffs_start obtains that
// buffer through bgra_canvas; the loop in WuffsComposeBGRA then reads each frame's configuration,
// backs up the canvas if the disposal needs it, decodes, samples one word for the checksum and
// undoes the frame. Sampling comes before the undoing, so the sum reflects the frame as shown.
// Failures jump to one cleanup block, which works from any exit because TCanvases starts out with
// null pointers.
static void clear_rect(uint8_t* Canvas, size_t Stride, wuffs_base__rect_ie_u32 Rect) {
  for (uint32_t y = Rect.min_incl_y; y < Rect.max_excl_y; ++y)
    memset(Canvas + y * Stride + (size_t)Rect.min_incl_x * 4, 0, (size_t)(Rect.max_excl_x - Rect.min_incl_x) * 4);
}

// The BGRA canvas, all transparent, and beside it the copy a frame disposed
// to the previous picture restores.
typedef struct {
  uint8_t* canvas;
  uint8_t* saved;
  size_t size;
} TCanvases;

static uint8_t* bgra_canvas(void* Context, uint32_t Width, uint32_t Height, size_t* CanvasSize) {
  TCanvases* canvases = Context;
  canvases->size = (size_t)Width * 4 * Height;
  *CanvasSize = canvases->size;
  // A size of 0 still requests one byte, since calloc may answer 0 with NULL, which wuffs_start
  // takes for a failure.
  canvases->canvas = calloc(canvases->size > 0 ? canvases->size : 1, 1);
  canvases->saved = malloc(canvases->size > 0 ? canvases->size : 1);
  // NULL when either allocation failed; the one that succeeded stays in canvases for the caller to
  // free.
  return canvases->saved != NULL ? canvases->canvas : NULL;
}

int WuffsComposeBGRA(const uint8_t* Data, size_t Size, uint64_t* Check) {
  int frames = -1;
  TCanvases canvases = {NULL, NULL, 0};
  TWuffsStart start;
  if (wuffs_start(&start, Data, Size, WUFFS_BASE__PIXEL_FORMAT__BGRA_NONPREMUL, bgra_canvas, &canvases) != 0)
    goto done;
  wuffs_gif__decoder* decoder = start.decoder;
  uint8_t* canvas = canvases.canvas;
  uint8_t* saved = canvases.saved;
  const size_t canvas_size = canvases.size;
  const uint32_t width = start.width;
  const size_t stride = (size_t)width * 4;
  wuffs_base__status status;

  uint64_t check = 0;
  int count = 0;
  for (;;) {
    wuffs_base__frame_config frame;
    status = wuffs_gif__decoder__decode_frame_config(decoder, &frame, &start.source);
    // The end arrives as a note, which is not an OK status, so it must be tested before the error
    // check.
    if (status.repr == wuffs_base__note__end_of_data) break;
    if (!wuffs_base__status__is_ok(&status)) goto done;
    const wuffs_base__rect_ie_u32 bounds = wuffs_base__frame_config__bounds(&frame);
    const uint8_t disposal = wuffs_base__frame_config__disposal(&frame);
    // Must precede decoding, which overwrites the canvas in place.
    if (disposal == WUFFS_BASE__ANIMATION_DISPOSAL__RESTORE_PREVIOUS) memcpy(saved, canvas, canvas_size);
    const wuffs_base__pixel_blend blend = wuffs_base__frame_config__overwrite_instead_of_blend(&frame)
                                              ? WUFFS_BASE__PIXEL_BLEND__SRC
                                              : WUFFS_BASE__PIXEL_BLEND__SRC_OVER;
    status = wuffs_gif__decoder__decode_frame(decoder, &start.buffer, &start.source, blend,
                                              wuffs_base__make_slice_u8(start.work, start.work_size), NULL);
    if (!wuffs_base__status__is_ok(&status)) goto done;
    // The remainder keeps the index inside the canvas: on a 10 x 10 canvas, an origin at x 0, y 10
    // gives 100, which wraps to 0.
    check += ((const uint32_t*)canvas)[((size_t)bounds.min_incl_y * width + bounds.min_incl_x) % (canvas_size / 4)];
    if (disposal == WUFFS_BASE__ANIMATION_DISPOSAL__RESTORE_BACKGROUND) clear_rect(canvas, stride, bounds);
    if (disposal == WUFFS_BASE__ANIMATION_DISPOSAL__RESTORE_PREVIOUS) memcpy(canvas, saved, canvas_size);
    ++count;
  }
  *Check = check;
  frames = count;
done:
  wuffs_finish(&start);
  free(canvases.saved);
  free(canvases.canvas);
  return frames;
}
