// The smoothing kernel; included by one unit per instruction set, each defining
// VIMBLE_KERNEL_NAME (the function to define), VIMBLE_KERNEL_LANES (floats a vector),
// VIMBLE_KERNEL_QUAD_GROUP (vectors summed at once in each of four rows summed together; 0 for none),
// VIMBLE_KERNEL_PAIR_GROUP (the same for two rows) and VIMBLE_KERNEL_GROUP (for one row). Every
// definition here is internal to the including unit.
//
// Each lane of a vector holds the running sum of one cell. For every disc offset, in the
// fixed order, each lane adds exactly the value the straightforward sum adds for its cell next
// (or +0.0 from the padding), so every lane performs the same float additions in the same order as
// the one-cell-at-a-time loop: the results are equal bit for bit. Speed comes from doing a vector of
// cells per instruction and several vectors per offset (independent sums hide the adder's latency),
// and from summing neighbouring rows together: row x needs source row r at di = r − x, row x + 1 at
// di = r − x − 1 and so on, so walking the source rows upwards and each row's columns left to right
// keeps every row's sum in its own order while every loaded vector serves all the rows whose disc
// reaches it. Four rows at a time load half as much as two for the same additions; what each source
// row adds to which of the four is worked out once per call, not once per group.

namespace {

constexpr int kLanes = VIMBLE_KERNEL_LANES;
typedef float Lanes __attribute__((vector_size(kLanes * sizeof(float))));

template <int N>
struct Width {
    static constexpr int value = N;
};

// Vectors travel by reference: returning a wide vector by value from a unit built without the
// instruction set would change the calling convention.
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

// Four rows summed together: for each source row the four runs are centred and nested, so the row
// splits into at most seven stretches, each added to a fixed set of the four rows (bit i: row x + i).
template <int U, unsigned M>
inline void AddStretch(Lanes (&acc)[4][U], const float* p, int from, int to) {
    for (int dj = from; dj <= to; ++dj) {
        const float* q = p + dj;
#pragma GCC unroll 8
        for (int u = 0; u < U; ++u) {
            Lanes v;
            __builtin_memcpy(&v, q + kLanes * u, sizeof v);
            if (M & 1u) acc[0][u] += v;
            if (M & 2u) acc[1][u] += v;
            if (M & 4u) acc[2][u] += v;
            if (M & 8u) acc[3][u] += v;
        }
    }
}

template <int U>
inline void AddStretchTo(Lanes (&acc)[4][U], const float* p, int from, int to, unsigned rows) {
    if (from > to) return;
    switch (rows) {
        case 1:
            AddStretch<U, 1u>(acc, p, from, to);
            break;
        case 2:
            AddStretch<U, 2u>(acc, p, from, to);
            break;
        case 3:
            AddStretch<U, 3u>(acc, p, from, to);
            break;
        case 4:
            AddStretch<U, 4u>(acc, p, from, to);
            break;
        case 5:
            AddStretch<U, 5u>(acc, p, from, to);
            break;
        case 6:
            AddStretch<U, 6u>(acc, p, from, to);
            break;
        case 7:
            AddStretch<U, 7u>(acc, p, from, to);
            break;
        case 8:
            AddStretch<U, 8u>(acc, p, from, to);
            break;
        case 9:
            AddStretch<U, 9u>(acc, p, from, to);
            break;
        case 10:
            AddStretch<U, 10u>(acc, p, from, to);
            break;
        case 11:
            AddStretch<U, 11u>(acc, p, from, to);
            break;
        case 12:
            AddStretch<U, 12u>(acc, p, from, to);
            break;
        case 13:
            AddStretch<U, 13u>(acc, p, from, to);
            break;
        case 14:
            AddStretch<U, 14u>(acc, p, from, to);
            break;
        case 15:
            AddStretch<U, 15u>(acc, p, from, to);
            break;
        default:
            break;
    }
}

// What source row x + d (d = −pad … pad + 3) adds to rows x … x + 3: at most seven stretches of
// columns, each with its set of rows. The same for every group of four rows, so worked out once per
// call.
struct Stretch {
    int16_t from, to;
    uint8_t rows;
};
constexpr int kMaxQuadRows = 2 * 64 + 4;  // up to a pad of 64 cells

inline int QuadStretches(const VimbleMapEditor::Core::SmoothPassArgs& a, Stretch* out, int* begin) {
    const int pad = a.pad;
    int count = 0;
    for (int d = -pad; d <= pad + 3; ++d) {
        begin[d + pad] = count;
        int h[4];
        for (int i = 0; i < 4; ++i) {
            const int di = d - i;
            h[i] = di >= -pad && di <= pad ? a.halfWidth[di + pad] : -1;
        }
        // The distinct widths, widest first.
        int widths[4];
        int n = 0;
        for (int i = 0; i < 4; ++i) {
            if (h[i] < 0) continue;
            bool seen = false;
            for (int k = 0; k < n; ++k)
                seen = seen || widths[k] == h[i];
            if (!seen) widths[n++] = h[i];
        }
        for (int k = 1; k < n; ++k)
            for (int m = k; m > 0 && widths[m] > widths[m - 1]; --m) {
                const int t = widths[m];
                widths[m] = widths[m - 1];
                widths[m - 1] = t;
            }
        uint8_t rowsOf[4] = {};
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < 4; ++i)
                if (h[i] >= widths[k]) rowsOf[k] = static_cast<uint8_t>(rowsOf[k] | (1u << i));
        const auto add = [&](int from, int to, uint8_t rows) {
            if (from <= to) out[count++] = {static_cast<int16_t>(from), static_cast<int16_t>(to), rows};
        };
        if (n > 0) {
            for (int k = 0; k + 1 < n; ++k)
                add(-widths[k], -widths[k + 1] - 1, rowsOf[k]);
            add(-widths[n - 1], widths[n - 1], rowsOf[n - 1]);
            for (int k = n - 2; k >= 0; --k)
                add(widths[k + 1] + 1, widths[k], rowsOf[k]);
        }
    }
    begin[2 * pad + 4] = count;
    return count;
}

// Rows x … x + 3, columns z … z + kLanes·U − 1.
template <int U>
inline void SmoothQuadGroup(const VimbleMapEditor::Core::SmoothPassArgs& a, const Stretch* stretches,
                            const int* begin, int x, int z) {
    Lanes acc[4][U];
    for (int i = 0; i < 4; ++i)
#pragma GCC unroll 8
        for (int u = 0; u < U; ++u)
            acc[i][u] = Lanes{};
    const int pad = a.pad;
    // Source rows outside the grid are padding: adding their +0.0 changes no sum, so they are left out
    // (the sums start at +0.0 and never become −0.0, for which adding +0.0 would make a difference).
    const int first = -x > -pad ? -x : -pad;
    const int last = a.sizeX - 1 - x < pad + 3 ? a.sizeX - 1 - x : pad + 3;
    for (int d = first; d <= last; ++d) {
        const float* p = a.source + static_cast<int64_t>(x + d + pad) * a.stride + pad + z;
        for (int k = begin[d + pad]; k < begin[d + pad + 1]; ++k)
            AddStretchTo<U>(acc, p, stretches[k].from, stretches[k].to, stretches[k].rows);
    }
    const int valid = a.sizeY - z;
    for (int i = 0; i < 4; ++i)
        StoreAverages<U>(acc[i], a.destination + static_cast<int64_t>(x + i + pad) * a.stride + pad + z,
                         a.counts + static_cast<int64_t>(x + i) * a.countStride + z, valid);
}

}  // namespace

namespace VimbleMapEditor::Core {

void VIMBLE_KERNEL_NAME(const SmoothPassArgs& a) {
    constexpr int G = VIMBLE_KERNEL_GROUP;
    constexpr int P = VIMBLE_KERNEL_PAIR_GROUP;
    const int vectors = a.cellEnd / kLanes;
    const int firstVector = a.cellBegin / kLanes;
    int32_t x = a.rowBegin;
#if VIMBLE_KERNEL_QUAD_GROUP > 0
    if (x + 3 < a.rowEnd && a.pad <= 64) {
        Stretch stretches[kMaxQuadRows * 7];
        int begin[kMaxQuadRows + 1];
        QuadStretches(a, stretches, begin);
        for (; x + 3 < a.rowEnd; x += 4) {
            constexpr int Q = VIMBLE_KERNEL_QUAD_GROUP;
            int v = firstVector;
            for (; v + Q <= vectors; v += Q)
                SmoothQuadGroup<Q>(a, stretches, begin, x, v * kLanes);
            for (; v < vectors; ++v)
                SmoothQuadGroup<1>(a, stretches, begin, x, v * kLanes);
        }
    }
#endif
    for (; x + 1 < a.rowEnd; x += 2) {
        int v = firstVector;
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
        int v = firstVector;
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
