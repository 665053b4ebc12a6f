#include "blockmap/core/GroundSmoother.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

#include "blockmap/core/GroundSmootherKernel.h"
#include "blockmap/core/ThreadTeam.h"
#include "blockmap/core/UsableCores.h"

namespace VimbleMapEditor::Core {

namespace {

// Below this many additions per pass and thread, starting and syncing threads costs more than it saves.
constexpr int64_t kMinAdditionsPerThread = 200'000;

using KernelFn = void (*)(const SmoothPassArgs&);

// Waits without sleeping: a pass at the limits takes some tens of microseconds on many cores, while
// waking a sleeping thread took up to a millisecond on the virtual machines we measured. Yielding
// instead of sleeping still lets other programs run on a busy machine, and a wait never outlasts the
// smoothing, which takes milliseconds.
template <class Ready>
void WaitUntil(Ready&& ready) {
    ThreadTeam::WaitUntil(ready);
}

// A kernel with its vector width and the columns a unit of work spans (a wider kernel does better on
// longer rows: its loops are entered less often for the same additions).
struct KernelChoice {
    KernelFn run;
    int lanes;
    int unitCells;
};

bool Supported(GroundSmoother::Kernel k) {
    switch (k) {
        case GroundSmoother::Kernel::Avx512:
#ifdef VIMBLE_HAS_AVX512_KERNEL
            return __builtin_cpu_supports("avx512f");
#else
            return false;
#endif
        case GroundSmoother::Kernel::Avx2:
#ifdef VIMBLE_HAS_AVX2_KERNEL
            return __builtin_cpu_supports("avx2");
#else
            return false;
#endif
        case GroundSmoother::Kernel::Baseline:
            return true;
        case GroundSmoother::Kernel::Widest:
            break;
    }
    return false;
}

GroundSmoother::Kernel Resolve(GroundSmoother::Kernel k) {
    using K = GroundSmoother::Kernel;
    if (k != K::Widest && Supported(k)) return k;
    for (K widest : {K::Avx512, K::Avx2})
        if (Supported(widest)) return widest;
    return K::Baseline;
}

KernelChoice Choice(GroundSmoother::Kernel k) {
    switch (Resolve(k)) {
#ifdef VIMBLE_HAS_AVX512_KERNEL
        case GroundSmoother::Kernel::Avx512:
            return {&SmoothRowsAvx512, 16, 128};
#endif
#ifdef VIMBLE_HAS_AVX2_KERNEL
        case GroundSmoother::Kernel::Avx2:
            return {&SmoothRowsAvx2, 8, 64};
#endif
        default:
            return {&SmoothRowsGeneric, 8, 64};
    }
}

}  // namespace

std::vector<GroundSmoother::Kernel> GroundSmoother::SupportedKernels() {
    std::vector<Kernel> out;
    for (Kernel k : {Kernel::Avx512, Kernel::Avx2, Kernel::Baseline})
        if (Supported(k)) out.push_back(k);
    return out;
}

const char* GroundSmoother::KernelName(Kernel kernel) {
    switch (Resolve(kernel)) {
        case Kernel::Avx512:
            return "AVX-512";
        case Kernel::Avx2:
            return "AVX2";
        default:
            return "baseline";
    }
}

int GroundSmoother::KernelLanes(Kernel kernel) {
    return Choice(kernel).lanes;
}

GroundSmoother::GroundSmoother(int sizeX, int sizeY, float radius, Kernel kernel)
    : kernel_(kernel), sizeX_(sizeX), sizeY_(sizeY) {
    // The disc test is the reference's: the integer squared distance, as a float, against radius²
    // computed in float. The offsets run in the reference's order, row offset first.
    const float r2 = radius * radius;
    const int reach = static_cast<int>(std::ceil(radius)) + 1;
    struct Offset {
        int di, dj;
    };
    std::vector<Offset> disc;
    int maxReach = 0;
    for (int di = -reach; di <= reach; ++di)
        for (int dj = -reach; dj <= reach; ++dj)
            if (static_cast<float>(di * di + dj * dj) <= r2) {
                disc.push_back({di, dj});
                maxReach = std::max({maxReach, std::abs(di), std::abs(dj)});
            }
    pad_ = maxReach;
    const int lanes = Choice(kernel_).lanes;
    countStride_ = (sizeY_ + lanes - 1) / lanes * lanes;
    // Vectors of the last group may run past sizeY into the padding; it must be wide enough.
    stride_ = pad_ + countStride_ + pad_;
    offsets_.reserve(disc.size());
    for (const Offset& o : disc)
        offsets_.push_back(o.di * stride_ + o.dj);

    // Disc cells inside the grid per cell. Each row of the disc is a run of columns, so the count is a
    // sum of clipped run lengths.
    halfWidth_.assign(static_cast<size_t>(2 * pad_ + 1), -1);
    for (const Offset& o : disc) {
        int32_t& h = halfWidth_[static_cast<size_t>(o.di + pad_)];
        h = std::max(h, o.dj);
    }
    const std::vector<int32_t>& halfWidth = halfWidth_;
    // run[h][z]: how many of the columns z − h … z + h lie inside the grid.
    std::vector<std::vector<int>> run(static_cast<size_t>(pad_ + 1),
                                      std::vector<int>(static_cast<size_t>(sizeY_)));
    for (int h = 0; h <= pad_; ++h)
        for (int z = 0; z < sizeY_; ++z)
            run[static_cast<size_t>(h)][static_cast<size_t>(z)] =
                std::min(z + h, sizeY_ - 1) - std::max(z - h, 0) + 1;
    counts_.assign(static_cast<size_t>(sizeX_) * static_cast<size_t>(countStride_), 1.0f);
    std::vector<int> count(static_cast<size_t>(sizeY_));
    for (int x = 0; x < sizeX_; ++x) {
        std::fill(count.begin(), count.end(), 0);
        for (int di = -pad_; di <= pad_; ++di) {
            const int h = halfWidth[static_cast<size_t>(di + pad_)];
            if (h < 0 || x + di < 0 || x + di >= sizeX_) continue;
            const std::vector<int>& r = run[static_cast<size_t>(h)];
            for (size_t z = 0; z < count.size(); ++z)
                count[z] += r[z];
        }
        for (int z = 0; z < sizeY_; ++z) {
            counts_[static_cast<size_t>(x) * static_cast<size_t>(countStride_) + static_cast<size_t>(z)] =
                static_cast<float>(count[static_cast<size_t>(z)]);
            additionsPerPass_ += count[static_cast<size_t>(z)];
        }
    }
}

int GroundSmoother::ThreadsFor(int requested) const {
    if (requested > 0) return std::clamp(requested, 1, sizeX_);
    const int64_t work = static_cast<int64_t>(sizeX_) * countStride_ * static_cast<int64_t>(offsets_.size());
    const int64_t worthIt = std::max<int64_t>(1, work / kMinAdditionsPerThread);
    return static_cast<int>(std::clamp<int64_t>(UsableCores(), 1, std::min<int64_t>(worthIt, sizeX_)));
}

void GroundSmoother::Smooth(std::vector<float>& grid, int passes, int threadCount,
                            const std::function<void(int)>& beforePass, ThreadTeam* team) {
    const int threads = ThreadsFor(threadCount);
    if (team) {
        Run(grid, passes, *team, threads, beforePass);
        return;
    }
    ThreadTeam own(threads);
    Run(grid, passes, own, threads, beforePass);
}

void GroundSmoother::Run(std::vector<float>& grid, int passes, ThreadTeam& team, int members,
                         const std::function<void(int)>& beforePass) {
    if (passes > 0) team.Start(members);  // while the grids are made ready
    const size_t cells = static_cast<size_t>(stride_) * static_cast<size_t>(sizeX_ + 2 * pad_);
    std::vector<float> buffers[2] = {std::vector<float>(cells, 0.0f), std::vector<float>(cells, 0.0f)};
    for (int x = 0; x < sizeX_; ++x)
        std::copy_n(grid.begin() + static_cast<ptrdiff_t>(x) * sizeY_, sizeY_,
                    buffers[0].begin() + static_cast<ptrdiff_t>(x + pad_) * stride_ + pad_);

    const KernelChoice choice = Choice(kernel_);
    const KernelFn kernel = choice.run;
    SmoothPassArgs base{};
    base.offsets = offsets_.data();
    base.offsetCount = static_cast<int32_t>(offsets_.size());
    base.halfWidth = halfWidth_.data();
    base.counts = counts_.data();
    base.countStride = countStride_;
    base.sizeX = sizeX_;
    base.sizeY = sizeY_;
    base.stride = stride_;
    base.pad = pad_;

    if (passes <= 0) return;

    // Work is shared in units of eight rows (two of the kernel's groups of four: a unit reads the
    // rows within the disc's reach of its own, mostly written by other threads in the pass before, so
    // taller units read less for the same work) by the kernel's unit of columns (or what is left),
    // handed out one at a time in the order pass, row, column. A unit may start once the calling thread has
    // reported its pass and the units of the pass before that it reads are done: the rows within the
    // disc's reach of its own (they are also the only units that read what it overwrites, two passes
    // back). So threads run on from the end of one pass into the start of the next, and no thread
    // waits for another as such, only for the work it needs: a thread that the system puts aside holds
    // nothing up unless it is inside a unit whose rows the others reach.
    constexpr int kUnitRows = 8;
    const int unitCells = choice.unitCells;
    const int unitsPerRow = (countStride_ + unitCells - 1) / unitCells;
    const int bands = (sizeX_ + kUnitRows - 1) / kUnitRows;
    const int unitsPerPass = bands * unitsPerRow;
    const int64_t total = static_cast<int64_t>(unitsPerPass) * passes;
    // Reach of a band into the bands of the pass before: rows x − pad … x + 3 + pad.
    const int reachBands = (pad_ + kUnitRows - 1) / kUnitRows;
    std::vector<std::atomic<int>> bandDone(static_cast<size_t>(passes) * static_cast<size_t>(bands));
    for (auto& d : bandDone)
        d.store(0, std::memory_order_relaxed);
    std::atomic<int64_t> next{0};
    std::atomic<int64_t> finished{0};
    std::atomic<int> reported{0};  // passes reported so far: units of pass k may start when reported > k
    std::atomic<bool> abort{false};

    const auto ready = [&](int pass, int band) {
        if (reported.load(std::memory_order_acquire) <= pass) return false;
        if (pass == 0) return true;
        const std::atomic<int>* before = bandDone.data() + static_cast<size_t>(pass - 1) * bands;
        const int from = std::max(0, band - reachBands), to = std::min(bands - 1, band + reachBands);
        for (int b = from; b <= to; ++b)
            if (before[b].load(std::memory_order_acquire) != unitsPerRow) return false;
        return true;
    };
    const auto run = [&](int64_t unit) {
        const int pass = static_cast<int>(unit / unitsPerPass);
        const int inPass = static_cast<int>(unit % unitsPerPass);
        const int band = inPass / unitsPerRow, part = inPass % unitsPerRow;
        WaitUntil([&] { return abort.load(std::memory_order_acquire) || ready(pass, band); });
        if (abort.load(std::memory_order_acquire)) return;
        SmoothPassArgs a = base;
        a.source = buffers[pass % 2].data();
        a.destination = buffers[(pass + 1) % 2].data();
        a.rowBegin = kUnitRows * band;
        a.rowEnd = std::min(a.rowBegin + kUnitRows, sizeX_);
        a.cellBegin = part * unitCells;
        a.cellEnd = std::min((part + 1) * unitCells, countStride_);
        kernel(a);
        bandDone[static_cast<size_t>(pass) * bands + static_cast<size_t>(band)].fetch_add(
            1, std::memory_order_release);
        finished.fetch_add(1, std::memory_order_release);
    };

    std::exception_ptr failure;
    const auto report = [&](int upTo) {
        // The calling thread reports passes in order, each before any thread may start it.
        for (int k = reported.load(std::memory_order_relaxed); k <= upTo && k < passes && !failure; ++k) {
            try {
                if (beforePass) beforePass(k);
            } catch (...) {
                failure = std::current_exception();
                abort.store(true, std::memory_order_release);
                return;
            }
            reported.store(k + 1, std::memory_order_release);
        }
    };
    const auto lead = [&] {
        report(0);
        for (int64_t u = next.fetch_add(1, std::memory_order_relaxed); u < total && !failure;
             u = next.fetch_add(1, std::memory_order_relaxed)) {
            report(static_cast<int>(u / unitsPerPass));
            if (!failure) run(u);
        }
        report(passes - 1);  // the others may hold units of passes not yet reported
        if (!failure) WaitUntil([&] { return finished.load(std::memory_order_acquire) == total; });
    };
    const auto follow = [&] {
        for (int64_t u = next.fetch_add(1, std::memory_order_relaxed);
             u < total && !abort.load(std::memory_order_relaxed);
             u = next.fetch_add(1, std::memory_order_relaxed))
            run(u);
    };
    team.Run(members, [&](int member) {
        if (member == 0)
            lead();
        else
            follow();
    });
    if (failure) std::rethrow_exception(failure);

    const std::vector<float>& result = buffers[passes % 2];
    for (int x = 0; x < sizeX_; ++x)
        std::copy_n(result.begin() + static_cast<ptrdiff_t>(x + pad_) * stride_ + pad_, sizeY_,
                    grid.begin() + static_cast<ptrdiff_t>(x) * sizeY_);
}

}  // namespace VimbleMapEditor::Core
