// The smoothing kernel for the baseline instruction set of the target (two SSE registers per
// vector on x86-64, NEON on ARM).
#include "blockmap/core/GroundSmootherKernel.h"

#define VIMBLE_KERNEL_NAME SmoothRowsGeneric
#define VIMBLE_KERNEL_LANES 8
#define VIMBLE_KERNEL_GROUP 4
#define VIMBLE_KERNEL_QUAD_GROUP 2
#define VIMBLE_KERNEL_PAIR_GROUP 2
#include "blockmap/core/GroundSmootherKernel.inl"
