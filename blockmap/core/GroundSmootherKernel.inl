// The smoothing kernel; included by one unit per instruction set, each defining
// VIMBLE_KERNEL_NAME (the function to define), VIMBLE_KERNEL_GROUP (vectors of 8 cells summed at once
// in one row) and VIMBLE_KERNEL_PAIR_GROUP (the same for each of two rows summed together). Every
// definition here is internal to the including unit.
//
// Each lane of an 8-float vector holds the running sum of one cell. For every disc offset, in the
// fixed order, each lane adds exactly the value the straightforward sum adds for its cell next
// (or +0.0 from the padding), so every lane performs the same float additions in the same order as
// the one-cell-at-a-time loop: the results are equal bit for bit. Speed comes from doing 8 cells per
// instruction and several vectors per offset (independent sums hide the adder's latency), and from
// summing two neighbouring rows together: row x needs source row r at di = r − x, row x + 1 at
// di = r − x − 1, so walking the source rows upwards and each row's columns left to right keeps both
// sums in their own order while every loaded vector serves both.

namespace {

typedef float Lanes __attribute__((vector_size(32)));
constexpr int kLanes = 8;

template <int N>
struct Width {
    static constexpr int value = N;
};

// Vectors travel by reference: returning a 32-byte vector by value from a unit built without AVX
// would change the calling convention.
inline void AddLanes(Lanes& acc, const float* p) {
    Lanes v;
    __builtin_memcpy(&v, p, sizeof v);
    acc += v;
}

inline void StoreLanes(float* p, const Lanes& v, int valid) {
    if (valid >= kLanes) {
        __builtin_memcpy(p, &v, sizeof v);
        return;
    }
    float tmp[kLanes];
    __builtin_memcpy(tmp, &v, sizeof v);
    for (int i = 0; i < valid; ++i)
        p[i] = tmp[i];
}

template <int U>
inline void SmoothGroup(const VimbleMapEditor::Core::SmoothPassArgs& a, const float* centre, float* out,
                        const float* counts, int validCells) {
    // The loops over u must unroll, so that the sums stay in registers.
    Lanes acc[U];
#pragma GCC unroll 8
    for (int u = 0; u < U; ++u)
        acc[u] = Lanes{};
    const int32_t* offsets = a.offsets;
    const int32_t n = a.offsetCount;
    for (int32_t o = 0; o < n; ++o) {
        const float* p = centre + offsets[o];
#pragma GCC unroll 8
        for (int u = 0; u < U; ++u)
            AddLanes(acc[u], p + kLanes * u);
    }
    for (int u = 0; u < U; ++u) {
        const int valid = validCells - kLanes * u;
        if (valid <= 0) break;
        Lanes divisor;
        __builtin_memcpy(&divisor, counts + kLanes * u, sizeof divisor);
        const Lanes average = acc[u] / divisor;
        StoreLanes(out + kLanes * u, average, valid);
    }
}

// Adds the columns from … to of one source row to the first row's sums, the second's or both.
enum Target { kFirst, kSecond, kBoth };
template <int U, Target T>
inline void AddRun(Lanes* first, Lanes* second, const float* p, int from, int to) {
    for (int dj = from; dj <= to; ++dj) {
        const float* q = p + dj;
#pragma GCC unroll 8
        for (int u = 0; u < U; ++u) {
            Lanes v;
            __builtin_memcpy(&v, q + kLanes * u, sizeof v);
            if (T != kSecond) first[u] += v;
            if (T != kFirst) second[u] += v;
        }
    }
}

template <int U>
inline void StoreAverages(const Lanes* acc, float* out, const float* counts, int validCells) {
    for (int u = 0; u < U; ++u) {
        const int valid = validCells - kLanes * u;
        if (valid <= 0) break;
        Lanes divisor;
        __builtin_memcpy(&divisor, counts + kLanes * u, sizeof divisor);
        const Lanes average = acc[u] / divisor;
        StoreLanes(out + kLanes * u, average, valid);
    }
}

// Rows x and x + 1, columns z … z + 8U − 1.
template <int U>
inline void SmoothPairGroup(const VimbleMapEditor::Core::SmoothPassArgs& a, int x, int z) {
    Lanes first[U], second[U];
#pragma GCC unroll 8
    for (int u = 0; u < U; ++u)
        first[u] = second[u] = Lanes{};
    const int pad = a.pad;
    for (int r = x - pad; r <= x + 1 + pad; ++r) {
        const int d0 = r - x, d1 = r - x - 1;
        const int h0 = d0 <= pad ? a.halfWidth[d0 + pad] : -1;
        const int h1 = d1 >= -pad ? a.halfWidth[d1 + pad] : -1;
        const float* p = a.source + static_cast<int64_t>(r + pad) * a.stride + pad + z;
        // The wider run holds the narrower one (both are centred): its outer parts go to one row only.
        if (h0 >= h1) {
            if (h1 < 0) {
                AddRun<U, kFirst>(first, second, p, -h0, h0);
            } else {
                AddRun<U, kFirst>(first, second, p, -h0, -h1 - 1);
                AddRun<U, kBoth>(first, second, p, -h1, h1);
                AddRun<U, kFirst>(first, second, p, h1 + 1, h0);
            }
        } else {
            if (h0 < 0) {
                AddRun<U, kSecond>(first, second, p, -h1, h1);
            } else {
                AddRun<U, kSecond>(first, second, p, -h1, -h0 - 1);
                AddRun<U, kBoth>(first, second, p, -h0, h0);
                AddRun<U, kSecond>(first, second, p, h0 + 1, h1);
            }
        }
    }
    const int valid = a.sizeY - z;
    StoreAverages<U>(first, a.destination + static_cast<int64_t>(x + pad) * a.stride + pad + z,
                     a.counts + static_cast<int64_t>(x) * a.countStride + z, valid);
    StoreAverages<U>(second, a.destination + static_cast<int64_t>(x + 1 + pad) * a.stride + pad + z,
                     a.counts + static_cast<int64_t>(x + 1) * a.countStride + z, valid);
}

}  // namespace

namespace VimbleMapEditor::Core {

void VIMBLE_KERNEL_NAME(const SmoothPassArgs& a) {
    constexpr int G = VIMBLE_KERNEL_GROUP;
    constexpr int P = VIMBLE_KERNEL_PAIR_GROUP;
    const int vectors = a.vectorEnd;
    int32_t x = a.rowBegin;
    for (; x + 1 < a.rowEnd; x += 2) {
        int v = a.vectorBegin;
        const auto group = [&](auto width) {
            constexpr int W = decltype(width)::value;
            SmoothPairGroup<W>(a, x, v * kLanes);
            v += W;
        };
        while (v + P <= vectors)
            group(Width<P>{});
        while (v + 2 <= vectors)
            group(Width<2>{});
        while (v < vectors)
            group(Width<1>{});
    }
    for (; x < a.rowEnd; ++x) {
        const float* src = a.source + static_cast<int64_t>(x + a.pad) * a.stride + a.pad;
        float* dst = a.destination + static_cast<int64_t>(x + a.pad) * a.stride + a.pad;
        const float* counts = a.counts + static_cast<int64_t>(x) * a.countStride;
        int v = a.vectorBegin;
        const auto group = [&](auto width) {
            constexpr int W = decltype(width)::value;
            const int z = v * kLanes;
            SmoothGroup<W>(a, src + z, dst + z, counts + z, a.sizeY - z);
            v += W;
        };
        while (v + G <= vectors)
            group(Width<G>{});
        while (v + 4 <= vectors)
            group(Width<4>{});
        while (v + 2 <= vectors)
            group(Width<2>{});
        while (v < vectors)
            group(Width<1>{});
    }
}

}  // namespace VimbleMapEditor::Core
