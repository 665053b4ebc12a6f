#pragma once
// The fast form of the ground stage's smoothing passes: the same disc averages as
// VimbleGenerator::GetIteration, equal bit for bit, computed 8 cells per instruction over a padded
// copy of the grid, with precomputed disc offsets and the rows of a pass shared among threads.
//
// Why the results are equal: a cell's average is a float sum over the disc cells inside the grid,
// in row-major offset order, divided by their number. The padded grid holds +0.0 outside the grid,
// and adding +0.0 to a sum of non-negative floats changes no bit, so summing the whole disc in the
// same offset order gives the same sum; the divisor is the number of disc cells inside the grid,
// counted exactly. Cells are never summed in any other order.

#include <cstdint>
#include <functional>
#include <vector>

namespace VimbleMapEditor::Core {

class ThreadTeam;

class GroundSmoother {
  public:
    // The vector kernels, widest first; each gives the same bits. Widest picks the widest the
    // processor runs, and a kernel it does not run falls back to that one.
    enum class Kernel { Widest, Avx512, Avx2, Baseline };
    static std::vector<Kernel> SupportedKernels();

    // sizeX × sizeY cells, disc radius in cells (at least 0).
    GroundSmoother(int sizeX, int sizeY, float radius, Kernel kernel = Kernel::Widest);

    // Runs `passes` passes over `grid` (sizeX × sizeY values, cell (x, z) at x * sizeY + z, all of them
    // non-negative) and leaves the result of the last pass in it. beforePass(k) runs on the calling
    // thread before pass k; if it throws, the passes stop and the exception comes out of Smooth.
    // threadCount 0 uses the cores the process may run on (UsableCores) where the work is large enough
    // to pay for them. The threads are those of `team` when one is given (it keeps them for later
    // work, and limits their number), else threads of its own.
    void Smooth(std::vector<float>& grid, int passes, int threadCount,
                const std::function<void(int)>& beforePass, ThreadTeam* team = nullptr);

    // The float additions one pass of the straightforward sum makes (one per disc cell inside the grid).
    int64_t AdditionsPerPass() const { return additionsPerPass_; }
    int32_t DiscSize() const { return static_cast<int32_t>(offsets_.size()); }
    // The kernel that runs for a choice ("AVX-512", "AVX2" or "baseline") and its floats a vector.
    static const char* KernelName(Kernel kernel = Kernel::Widest);
    static int KernelLanes(Kernel kernel = Kernel::Widest);

  private:
    int ThreadsFor(int requested) const;
    void Run(std::vector<float>& grid, int passes, ThreadTeam& team, int members,
             const std::function<void(int)>& beforePass);

    Kernel kernel_;
    int sizeX_, sizeY_, pad_, stride_, countStride_;
    std::vector<int32_t> offsets_;
    std::vector<int32_t> halfWidth_;
    std::vector<float> counts_;
    int64_t additionsPerPass_ = 0;
};

}  // namespace VimbleMapEditor::Core
