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
// threads at once for about `seconds`.
VectorPeak MeasureVectorPeak(int threads, double seconds);

}  // namespace bench_blockmap
