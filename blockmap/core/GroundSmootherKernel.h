#pragma once
// The inner loop of the ground smoothing, kept apart so that it can be compiled once per instruction
// set. This header and GroundSmootherKernel.inl use no standard-library code on purpose: a unit built
// for a wider instruction set must not emit shared inline functions that the rest of the program
// could end up calling on a machine without that instruction set.

#include <cstdint>

namespace VimbleMapEditor::Core {

// One smoothing pass over a band of rows. Grids are padded with `pad` rows and columns of +0.0 on
// every side (row x, column z at (x + pad) * stride + z + pad); adding +0.0 leaves a sum of
// non-negative floats unchanged bit for bit, so the padding stands in for the cells that the
// disc average leaves out at the border.
struct SmoothPassArgs {
    const float* source;     // padded
    float* destination;      // padded, same layout; only the cells inside the grid are written
    const int32_t* offsets;  // disc offsets (di * stride + dj), in the order the cell sum runs
    int32_t offsetCount;
    const int32_t* halfWidth;  // the disc's row di holds the columns -h ... h, h = halfWidth[di + pad]
    const float* counts;       // cells the disc covers inside the grid, per cell, rows of countStride
    int32_t countStride;  // sizeY rounded up to whole vectors of the widest kernel; the extra entries hold 1
    int32_t sizeX, sizeY;
    int32_t stride;
    int32_t pad;
    int32_t rowBegin, rowEnd;    // rows x of the band (taken two at a time where possible)
    int32_t cellBegin, cellEnd;  // columns of every row of the band, whole vectors of the kernel
};

void SmoothRowsGeneric(const SmoothPassArgs& args);
#if defined(__x86_64__) || defined(_M_X64)
#define VIMBLE_HAS_AVX2_KERNEL 1
void SmoothRowsAvx2(const SmoothPassArgs& args);
#define VIMBLE_HAS_AVX512_KERNEL 1
void SmoothRowsAvx512(const SmoothPassArgs& args);
#endif

}  // namespace VimbleMapEditor::Core
