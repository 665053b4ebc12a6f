// The smoothing kernel; included by one unit per instruction set, each defining
// VIMBLE_KERNEL_NAME (the function to define) and VIMBLE_KERNEL_GROUP (cells per register group, in
// vectors of 8). Every definition here is internal to the including unit.
//
// Each lane of an 8-float vector holds the running sum of one cell. For every disc offset, in the
// fixed order, each lane adds exactly the value the straightforward sum adds for its cell next
// (or +0.0 from the padding), so every lane performs the same float additions in the same order as
// the one-cell-at-a-time loop: the results are equal bit for bit. Speed comes from doing 8 cells per
// instruction and several vectors per offset (independent sums hide the adder's latency).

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
    for (int i = 0; i < valid; ++i) p[i] = tmp[i];
}

template <int U>
inline void SmoothGroup(const VimbleMapEditor::Core::SmoothPassArgs& a, const float* centre, float* out,
                        const float* counts, int validCells) {
    // The loops over u must unroll, so that the sums stay in registers.
    Lanes acc[U];
#pragma GCC unroll 8
    for (int u = 0; u < U; ++u) acc[u] = Lanes{};
    const int32_t* offsets = a.offsets;
    const int32_t n = a.offsetCount;
    for (int32_t o = 0; o < n; ++o) {
        const float* p = centre + offsets[o];
#pragma GCC unroll 8
        for (int u = 0; u < U; ++u) AddLanes(acc[u], p + kLanes * u);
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

}  // namespace

namespace VimbleMapEditor::Core {

void VIMBLE_KERNEL_NAME(const SmoothPassArgs& a) {
    constexpr int G = VIMBLE_KERNEL_GROUP;
    const int vectors = a.vectorEnd;
    for (int32_t x = a.rowBegin; x < a.rowEnd; ++x) {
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
        while (v + G <= vectors) group(Width<G>{});
        while (v + 4 <= vectors) group(Width<4>{});
        while (v + 2 <= vectors) group(Width<2>{});
        while (v < vectors) group(Width<1>{});
    }
}

}  // namespace VimbleMapEditor::Core
