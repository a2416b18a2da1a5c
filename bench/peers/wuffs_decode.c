// Compiled as C, as third-party code: this target does not take gifsmith's
// warnings. The decoder, pixel buffer and work buffer are set up anew for
// every file, as a program that decodes one file pays for them.
#define WUFFS_IMPLEMENTATION
#include "wuffs_start.h"

#include <stdlib.h>

#include "wuffs_decode.h"

// Opens a GIF held in memory and decodes it into palette indices, hashing a sample of them.
// wuffs_start nulls the work buffer before anything can fail, so wuffs_finish can follow any of
// its returns; it reads the dimensions, has the callback allocate a canvas for them and builds the
// pixel buffer on it. WuffsDecode passes index_canvas as that callback, then alternates between a
// frame's configuration and its pixels until the end-of-data note. The canvas belongs to the
// caller, while the decoder and work buffer belong to TWuffsStart.
int wuffs_start(TWuffsStart* Start, const uint8_t* Data, size_t Size, uint32_t PixelFormat,
                uint8_t* (*Canvas)(void* Context, uint32_t Width, uint32_t Height, size_t* CanvasSize), void* Context) {
  Start->work = NULL;
  Start->work_size = 0;
  Start->decoder = malloc(sizeof__wuffs_gif__decoder());
  if (Start->decoder == NULL) return -1;
  wuffs_base__status status = wuffs_gif__decoder__initialize(Start->decoder, sizeof__wuffs_gif__decoder(),
                                                             WUFFS_VERSION,
                                                             WUFFS_INITIALIZE__LEAVE_INTERNAL_BUFFERS_UNINITIALIZED);
  Start->source = wuffs_base__ptr_u8__reader((uint8_t*)Data, Size, true);
  if (wuffs_base__status__is_ok(&status))
    status = wuffs_gif__decoder__decode_image_config(Start->decoder, &Start->config, &Start->source);
  if (!wuffs_base__status__is_ok(&status)) return -1;
  Start->width = wuffs_base__pixel_config__width(&Start->config.pixcfg);
  Start->height = wuffs_base__pixel_config__height(&Start->config.pixcfg);
  wuffs_base__pixel_config__set(&Start->config.pixcfg, PixelFormat, WUFFS_BASE__PIXEL_SUBSAMPLING__NONE, Start->width,
                                Start->height);
  size_t canvas_size = 0;
  uint8_t* canvas = Canvas(Context, Start->width, Start->height, &canvas_size);
  if (canvas == NULL) return -1;
  status = wuffs_base__pixel_buffer__set_from_slice(&Start->buffer, &Start->config.pixcfg,
                                                    wuffs_base__make_slice_u8(canvas, canvas_size));
  if (!wuffs_base__status__is_ok(&status)) return -1;
  Start->work_size = wuffs_gif__decoder__workbuf_len(Start->decoder).max_incl;
  if (Start->work_size > 0 && (Start->work = malloc(Start->work_size)) == NULL) return -1;
  return 0;
}

// Leaves the canvas alone: the caller that supplied the callback frees it. A null work buffer is
// fine, as free ignores NULL.
void wuffs_finish(TWuffsStart* Start) {
  free(Start->work);
  free(Start->decoder);
}

// The canvas of palette indices: the palette, then the indices.
static uint8_t* index_canvas(void* Context, uint32_t Width, uint32_t Height, size_t* CanvasSize) {
  *CanvasSize = 1024 + (size_t)Width * Height;
  *(uint8_t**)Context = malloc(*CanvasSize);
  // Context is the address of WuffsDecode's canvas pointer, so the buffer can be freed there even
  // if a later set-up step fails.
  return *(uint8_t**)Context;
}

// Samples restart at column 0 in each row: a width of 130 takes columns 0, 61 and 122. The product
// wraps modulo 2^64, and a width of 0 returns Hash unchanged.
static uint64_t fnv_every_61st(uint64_t Hash, const uint8_t* Row, size_t Width) {
  for (size_t i = 0; i < Width; i += 61) Hash = (Hash ^ Row[i]) * 1099511628211ull;
  return Hash;
}

int WuffsDecode(const uint8_t* Data, size_t Size, uint64_t* Pixels, uint64_t* Check) {
  int frames = -1;
  uint8_t* canvas = NULL;
  TWuffsStart start;
  if (wuffs_start(&start, Data, Size, WUFFS_BASE__PIXEL_FORMAT__INDEXED__BGRA_BINARY, index_canvas, &canvas) != 0)
    goto done;
  wuffs_gif__decoder* decoder = start.decoder;
  // Plane 0 holds the indices, which lie after the 1024 palette bytes, so the palette stays out of
  // the hash.
  const wuffs_base__table_u8 plane = wuffs_base__pixel_buffer__plane(&start.buffer, 0);
  wuffs_base__status status;

  // The hash starts at the FNV-1a offset basis, which is also what Check receives when the file
  // has no frames.
  uint64_t hash = 14695981039346656037ull, pixels = 0;
  int count = 0;
  for (;;) {
    wuffs_base__frame_config frame;
    status = wuffs_gif__decoder__decode_frame_config(decoder, &frame, &start.source);
    if (status.repr == wuffs_base__note__end_of_data) break;
    // Anything but OK ends the decode, a request for more input included, because the whole file
    // is already in the source.
    if (!wuffs_base__status__is_ok(&status)) goto done;
    status = wuffs_gif__decoder__decode_frame(decoder, &start.buffer, &start.source, WUFFS_BASE__PIXEL_BLEND__SRC,
                                              wuffs_base__make_slice_u8(start.work, start.work_size), NULL);
    if (!wuffs_base__status__is_ok(&status)) goto done;
    const wuffs_base__rect_ie_u32 bounds = wuffs_base__frame_config__bounds(&frame);
    const uint32_t frame_width = bounds.max_excl_x - bounds.min_incl_x;
    // The rows are hashed before the next frame is decoded, since it may overwrite them in the
    // shared canvas.
    for (uint32_t y = bounds.min_incl_y; y < bounds.max_excl_y; ++y)
      hash = fnv_every_61st(hash, plane.ptr + (size_t)y * plane.stride + bounds.min_incl_x, frame_width);
    // Counts the frame's rectangle, not the canvas: x from 10 to 110 and y from 20 to 70 add 100 *
    // 50 = 5000.
    pixels += (uint64_t)frame_width * (bounds.max_excl_y - bounds.min_incl_y);
    ++count;
  }
  *Pixels = pixels;
  *Check = hash;
  // Reached only through the end-of-data break; the error jumps leave frames at -1 and the outputs
  // unwritten.
  frames = count;
done:
  wuffs_finish(&start);
  free(canvas);
  return frames;
}
