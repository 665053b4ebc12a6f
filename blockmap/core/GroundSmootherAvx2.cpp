// The smoothing kernel for x86-64 processors with AVX2 (this unit alone is compiled with -mavx2 and
// only called after a run-time check). Eight 8-float registers of sums per group (four rows of two)
// hide the latency of the two vector adders.
#include "blockmap/core/GroundSmootherKernel.h"

#define VIMBLE_KERNEL_NAME SmoothRowsAvx2
#define VIMBLE_KERNEL_LANES 8
#define VIMBLE_KERNEL_GROUP 8
#define VIMBLE_KERNEL_QUAD_GROUP 2
#define VIMBLE_KERNEL_PAIR_GROUP 4
#include "blockmap/core/GroundSmootherKernel.inl"
