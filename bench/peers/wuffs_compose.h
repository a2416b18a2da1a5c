// Wuffs' GIF decoder as a peer for compose_bench: a file held in memory
// decoded frame by frame into one BGRA canvas, each frame's disposal applied.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Decodes every frame of the GIF file at Data into a BGRA canvas of the
// logical screen, blending each frame over the one before after undoing it
// by its disposal. Returns the number of frames, or -1 when Wuffs reports an
// error; Check receives the sum of the canvas's words after each frame.
int WuffsComposeBGRA(const uint8_t* Data, size_t Size, uint64_t* Check);

#ifdef __cplusplus
}
#endif
