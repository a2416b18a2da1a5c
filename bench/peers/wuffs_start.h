// The set-up both Wuffs peers share: a decoder over a file held in memory,
// its image configuration read, and a pixel buffer and work buffer for it.
#pragma once

#define WUFFS_CONFIG__MODULES
#define WUFFS_CONFIG__MODULE__BASE
#define WUFFS_CONFIG__MODULE__GIF
#include "wuffs-v0.4.c"

typedef struct {
  wuffs_gif__decoder* decoder;  // owned
  wuffs_base__io_buffer source;
  wuffs_base__image_config config;
  wuffs_base__pixel_buffer buffer;  // over Canvas
  uint8_t* work;                    // owned, work_size bytes (none when 0)
  uint64_t work_size;
  uint32_t width, height;
} TWuffsStart;

// Opens Data: reads the image configuration, sets the pixel format, and calls
// Canvas(Context, width, height) for the canvas (its size in CanvasSize), over
// which the pixel buffer is made. 0 when every step succeeded; on failure
// the caller still frees with wuffs_finish.
int wuffs_start(TWuffsStart* Start, const uint8_t* Data, size_t Size, uint32_t PixelFormat,
                uint8_t* (*Canvas)(void* Context, uint32_t Width, uint32_t Height, size_t* CanvasSize), void* Context);
void wuffs_finish(TWuffsStart* Start);
