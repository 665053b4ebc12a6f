#pragma once
// What this machine's vector units can add per second: the yardstick for the ground stage's speed.

#include <cstdint>

namespace bench_blockmap {

struct VectorPeak {
    double addsPerSecond;  // float additions per second over all threads
    int threads;
    int lanes;  // floats per vector instruction used
};

// Runs a loop of independent vector additions (enough chains to keep every adder busy) on `threads`
// threads at once for about `seconds`, with vectors of `lanes` floats (16 or 8) where the processor
// has them, else of 8.
VectorPeak MeasureVectorPeak(int threads, double seconds, int lanes);

}  // namespace bench_blockmap
