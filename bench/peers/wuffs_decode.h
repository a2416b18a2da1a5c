// Wuffs' GIF decoder as a peer for codec_bench: a file held in memory decoded
// into palette indices, frame by frame.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Decodes every frame of the GIF file at Data into one canvas of palette
// indices (each frame's coded indices copied as they are, no composition).
// Returns the number of frames, or -1 when Wuffs reports an error; Pixels
// receives the sum of the frames' rectangles and Check an FNV-1a hash over
// every 61st index of each frame's rows.
int WuffsDecode(const uint8_t* Data, size_t Size, uint64_t* Pixels, uint64_t* Check);

#ifdef __cplusplus
}
#endif
