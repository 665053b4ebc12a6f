/*
 * Measures how many float additions per second the processor reaches when several threads run the
 * same add loop at once. MeasureVectorPeak first doubles a round count on the calling thread until
 * one run is long enough to scale to the requested time, then releases all threads together from a
 * barrier and lets each time its own run. AddLoop chooses the loop variant at run time, and
 * LanesRun repeats the width part of that choice so that the additions are counted with the width
 * really used.
 */
#include "VectorPeak.h"

#include <atomic>
#include <barrier>
#include <chrono>
#include <thread>
#include <vector>

namespace bench_blockmap {

namespace {

// Twelve independent sums: more chains than the adders' latency times their number on the machines
// we know, so the loop runs at the adders' throughput. Everything stays inside the function (no
// vector passes a call boundary), which keeps the AVX2 code out of the rest of the program.
#define VIMBLE_PEAK_BODY(Lanes, width)                                                               \
    const Lanes step = Lanes{} + 1e-7f;                                                              \
    Lanes a0 = step, a1 = a0 + step, a2 = a1 + step, a3 = a2 + step;                                 \
    Lanes a4 = a3 + step, a5 = a4 + step, a6 = a5 + step, a7 = a6 + step;                            \
    Lanes a8 = a7 + step, a9 = a8 + step, a10 = a9 + step, a11 = a10 + step;                         \
    for (int64_t n = 0; n < rounds; ++n) {                                                           \
        a0 += step, a1 += step, a2 += step, a3 += step, a4 += step, a5 += step;                      \
        a6 += step, a7 += step, a8 += step, a9 += step, a10 += step, a11 += step;                    \
    }                                                                                                \
    const Lanes all = ((a0 + a1) + (a2 + a3)) + ((a4 + a5) + (a6 + a7)) + ((a8 + a9) + (a10 + a11)); \
    float sum = 0;                                                                                   \
    for (int k = 0; k < width; ++k)                                                                  \
        sum += all[k];                                                                               \
    return sum;

// vector_size counts bytes, so 32 bytes hold 8 floats and 64 bytes hold 16.
typedef float Lanes8 __attribute__((vector_size(32)));
typedef float Lanes16 __attribute__((vector_size(64)));

#if defined(__x86_64__)
// The target attribute allows these instructions in this function alone, so it may be called only
// after the processor check in AddLoop; elsewhere it would stop on an illegal instruction.
__attribute__((target("avx512f"))) float AddLoopAvx512(int64_t rounds) {
    VIMBLE_PEAK_BODY(Lanes16, 16)
}
__attribute__((target("avx2"))) float AddLoopAvx2(int64_t rounds) {
    VIMBLE_PEAK_BODY(Lanes8, 8)
}
#endif
// Has no target attribute, so the compiler splits each 8-float addition into what the baseline
// offers; the count per round stays the same.
float AddLoopGeneric(int64_t rounds) {
    VIMBLE_PEAK_BODY(Lanes8, 8)
}

float AddLoop(int64_t rounds, int lanes) {
#if defined(__x86_64__)
    if (lanes >= 16 && __builtin_cpu_supports("avx512f")) return AddLoopAvx512(rounds);
    if (__builtin_cpu_supports("avx2")) return AddLoopAvx2(rounds);
#endif
    return AddLoopGeneric(rounds);
}

// Must keep the same 16-lane condition as AddLoop, or the rate is computed with the wrong width.
// Both other loops use Lanes8, hence 8 for either.
int LanesRun(int lanes) {
#if defined(__x86_64__)
    if (lanes >= 16 && __builtin_cpu_supports("avx512f")) return 16;
#endif
    return 8;
}

}  // namespace

VectorPeak MeasureVectorPeak(int threads, double seconds, int lanes) {
    using Clock = std::chrono::steady_clock;
    // Calibrate on one thread: rounds for about the requested time.
    int64_t rounds = 1 << 20;
    for (;;) {
        const auto t0 = Clock::now();
        // The volatile store uses the sum, so the compiler can't drop the loop as dead code.
        volatile float keep = AddLoop(rounds, lanes);
        (void)keep;
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        // With seconds = 0.2 a run must exceed 0.05 s to be trusted for scaling; if it took 0.08
        // s, the rounds are multiplied by 2.5.
        if (s > seconds / 4) {
            rounds = static_cast<int64_t>(static_cast<double>(rounds) * seconds / s);
            break;
        }
        rounds *= 2;
    }
    std::barrier start(threads);
    std::vector<double> elapsed(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // No thread passes until all have arrived, so thread creation stays out of the times
            // and the loops start together.
            start.arrive_and_wait();
            const auto t0 = Clock::now();
            volatile float keep = AddLoop(rounds, lanes);
            (void)keep;
            // Each thread writes its own element of a vector sized beforehand, so no lock is
            // needed.
            elapsed[static_cast<size_t>(t)] = std::chrono::duration<double>(Clock::now() - t0).count();
        });
    for (auto& th : pool)
        th.join();
    const int width = LanesRun(lanes);
    double rate = 0;
    // Each round adds 12 vectors, so 192 floats at width 16. Every thread's rate uses its own
    // time, and the rates are summed.
    for (double s : elapsed)
        rate += static_cast<double>(rounds) * 12 * width / s;
    return {rate, threads, width};
}

}  // namespace bench_blockmap
