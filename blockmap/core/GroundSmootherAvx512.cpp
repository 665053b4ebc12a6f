// The smoothing kernel for x86-64 processors with AVX-512 (this unit alone is compiled with
// -mavx512f and only called after a run-time check): 16 floats a vector, and 32 registers, enough for
// the sums of four rows of 64 cells at once.
#include "blockmap/core/GroundSmootherKernel.h"

#define VIMBLE_KERNEL_NAME SmoothRowsAvx512
#define VIMBLE_KERNEL_LANES 16
#define VIMBLE_KERNEL_GROUP 8
#define VIMBLE_KERNEL_QUAD_GROUP 4
#define VIMBLE_KERNEL_PAIR_GROUP 8
#include "blockmap/core/GroundSmootherKernel.inl"
