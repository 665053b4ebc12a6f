#include "blockmap/core/GroundSmoother.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>

#include "blockmap/core/GroundSmootherKernel.h"

namespace VimbleMapEditor::Core {

namespace {

constexpr int kLanes = 8;
// Below this many additions per pass and thread, starting and syncing threads costs more than it saves.
constexpr int64_t kMinAdditionsPerThread = 200'000;

using Kernel = void (*)(const SmoothPassArgs&);

// Waits for `ready` without sleeping: a pass at the limits takes some tens of microseconds on many
// cores, while waking a sleeping thread took up to a millisecond on the virtual machines we measured.
// Yielding instead of sleeping still lets other programs run on a busy machine, and a wait never
// outlasts the smoothing, which takes milliseconds.
template <class Ready>
void WaitUntil(Ready&& ready) {
    for (int i = 0; !ready(); ++i) {
        if (i < 64) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else {
            std::this_thread::yield();
        }
    }
}

Kernel PickKernel() {
#ifdef VIMBLE_HAS_AVX2_KERNEL
    if (__builtin_cpu_supports("avx2")) return &SmoothRowsAvx2;
#endif
    return &SmoothRowsGeneric;
}

}  // namespace

bool GroundSmoother::UsesAvx2() {
    return PickKernel() != &SmoothRowsGeneric;
}

GroundSmoother::GroundSmoother(int sizeX, int sizeY, float radius) : sizeX_(sizeX), sizeY_(sizeY) {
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
    countStride_ = (sizeY_ + kLanes - 1) / kLanes * kLanes;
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
    int threads =
        requested > 0 ? requested : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int64_t work = static_cast<int64_t>(sizeX_) * countStride_ * static_cast<int64_t>(offsets_.size());
    if (requested <= 0)
        threads =
            static_cast<int>(std::min<int64_t>(threads, std::max<int64_t>(1, work / kMinAdditionsPerThread)));
    return std::clamp(threads, 1, sizeX_);
}

void GroundSmoother::Smooth(std::vector<float>& grid, int passes, int threadCount,
                            const std::function<void(int)>& beforePass) {
    const size_t cells = static_cast<size_t>(stride_) * static_cast<size_t>(sizeX_ + 2 * pad_);
    std::vector<float> buffers[2] = {std::vector<float>(cells, 0.0f), std::vector<float>(cells, 0.0f)};
    for (int x = 0; x < sizeX_; ++x)
        std::copy_n(grid.begin() + static_cast<ptrdiff_t>(x) * sizeY_, sizeY_,
                    buffers[0].begin() + static_cast<ptrdiff_t>(x + pad_) * stride_ + pad_);

    const Kernel kernel = PickKernel();
    SmoothPassArgs base{};
    base.offsets = offsets_.data();
    base.offsetCount = static_cast<int32_t>(offsets_.size());
    base.halfWidth = halfWidth_.data();
    base.counts = counts_.data();
    base.countStride = countStride_;
    base.sizeY = sizeY_;
    base.stride = stride_;
    base.pad = pad_;

    if (passes <= 0) return;

    // Work is shared in units of 64 cells (or what is left) of two rows, handed out one at a time.
    // A pass may start once every unit of the one before is done (it reads all of them) and the
    // calling thread has reported it. No thread waits for another thread as such, only for work to
    // be done: a thread that the system puts aside holds nothing up unless it is inside a unit.
    const int vectors = countStride_ / kLanes;
    constexpr int kUnitVectors = 8;
    const int unitsPerRow = (vectors + kUnitVectors - 1) / kUnitVectors;
    const int units = (sizeX_ + 1) / 2 * unitsPerRow;
    std::vector<std::atomic<int>> taken(static_cast<size_t>(passes)), done(static_cast<size_t>(passes));
    for (int k = 0; k < passes; ++k) {
        taken[static_cast<size_t>(k)].store(0, std::memory_order_relaxed);
        done[static_cast<size_t>(k)].store(0, std::memory_order_relaxed);
    }
    std::atomic<int> reported{0};  // passes reported so far: pass k may start when reported > k
    std::atomic<bool> abort{false};

    const auto runPass = [&](int pass) {
        SmoothPassArgs a = base;
        a.source = buffers[pass % 2].data();
        a.destination = buffers[(pass + 1) % 2].data();
        std::atomic<int>& next = taken[static_cast<size_t>(pass)];
        for (int u = next.fetch_add(1, std::memory_order_relaxed);
             u < units && !abort.load(std::memory_order_relaxed);
             u = next.fetch_add(1, std::memory_order_relaxed)) {
            const int row = u / unitsPerRow;
            const int part = u % unitsPerRow;
            a.rowBegin = 2 * row;
            a.rowEnd = std::min(2 * row + 2, sizeX_);
            a.vectorBegin = part * kUnitVectors;
            a.vectorEnd = std::min((part + 1) * kUnitVectors, vectors);
            kernel(a);
            done[static_cast<size_t>(pass)].fetch_add(1, std::memory_order_release);
        }
    };
    const auto mayStart = [&](int pass) {
        return abort.load(std::memory_order_acquire) ||
               (reported.load(std::memory_order_acquire) > pass &&
                (pass == 0 || done[static_cast<size_t>(pass - 1)].load(std::memory_order_acquire) == units));
    };

    if (beforePass) beforePass(0);
    reported.store(1, std::memory_order_release);

    std::vector<std::thread> workers;
    try {
        for (int m = 1; m < ThreadsFor(threadCount); ++m)
            workers.emplace_back([&] {
                for (int pass = 0; pass < passes; ++pass) {
                    WaitUntil([&] { return mayStart(pass); });
                    if (abort.load(std::memory_order_acquire)) return;
                    runPass(pass);
                }
            });
    } catch (const std::system_error&) {
        // No more threads to be had (or none at all on this platform): those that started share the work.
    }

    std::exception_ptr failure;
    for (int pass = 0; pass < passes && !failure; ++pass) {
        WaitUntil([&] { return mayStart(pass); });
        runPass(pass);
        if (pass + 1 < passes && beforePass) {
            // Reported while other threads may still finish this pass, but before any starts the next.
            try {
                beforePass(pass + 1);
            } catch (...) {
                failure = std::current_exception();
                abort.store(true, std::memory_order_release);
            }
        }
        reported.store(pass + 2, std::memory_order_release);
    }
    if (!failure)
        WaitUntil(
            [&] { return done[static_cast<size_t>(passes - 1)].load(std::memory_order_acquire) == units; });
    for (auto& w : workers)
        w.join();
    if (failure) std::rethrow_exception(failure);

    const std::vector<float>& result = buffers[passes % 2];
    for (int x = 0; x < sizeX_; ++x)
        std::copy_n(result.begin() + static_cast<ptrdiff_t>(x + pad_) * stride_ + pad_, sizeY_,
                    grid.begin() + static_cast<ptrdiff_t>(x) * sizeY_);
}

}  // namespace VimbleMapEditor::Core
