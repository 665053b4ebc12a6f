/*
 * Builds a block map from a seed of one byte per column and the generator's settings. Generate
 * makes sure a seed of the right size exists, adds three layers and runs the ground, water and
 * item stages in that order, because water reads the ground blocks and items read both. Ground and
 * water first work out how many blocks a column gets, then MakeColumns creates them on a team of
 * threads. Items are drawn on the calling thread, placed by the team, and created in bulk at the
 * end. The getters clamp the stored settings, so the stages work with values in range.
 */
#include "blockmap/core/VimbleGenerator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

#include "blockmap/core/ClampAttribute.h"
#include "blockmap/core/GroundSmoother.h"
#include "blockmap/core/HideInInspectorAttribute.h"
#include "blockmap/core/ItemCellTable.h"
#include "blockmap/core/LayerType.h"
#include "blockmap/core/NullAlertAttribute.h"
#include "blockmap/core/ThreadTeam.h"
#include "blockmap/core/UsableCores.h"
#include "blockmap/core/VimbleBlockBatch.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"

namespace VimbleMapEditor::Core {

namespace {

// The getters, the setters and ClampedSettings share these limits, so a change here reaches all
// three. Ground heights use kHeightLimit in both directions, water only from 0 up.
constexpr int32_t kHeightLimit = 128;
constexpr int32_t kEdgeLimit = 128;
constexpr int32_t kIterationLimit = 16;
constexpr float kRadiusMin = 1.0f, kRadiusMax = 16.0f;

// The template of a block at level y in a stack whose configured top is `top`: the list is spread
// over the levels 0 … top − 1 (the lowest level takes the first entry, the top level the last).
int32_t LevelTemplate(const std::vector<int32_t>& templates, int32_t y, int32_t top) {
    // The list must not be empty: the clamp below would get an upper bound of -1. Generate_Ground
    // and Generate_Water return early on an empty list.
    const int32_t n = static_cast<int32_t>(templates.size());
    float t = 0.0f;
    // With 3 templates and top = 5, levels 0 to 4 give 0, 0, 1, 2 and 3, and the clamp turns the
    // last into 2. A top of 1 would divide by zero, so it keeps t = 0, the first entry.
    if (top - 1 != 0)
        t = std::floor(0.0f +
                       static_cast<float>(n - 0) * (static_cast<float>(y) / static_cast<float>(top - 1)));
    // Clamped as a float first: a quotient far outside the list must not overflow the conversion.
    t = std::clamp(t, 0.0f, static_cast<float>(n - 1));
    return templates[static_cast<size_t>(t)];
}

// LevelTemplate for the levels 0 … levels − 1, worked out once per stage instead of once per block.
std::vector<int32_t> LevelTemplates(const std::vector<int32_t>& templates, int32_t levels, int32_t top) {
    // A negative count of levels gives an empty list instead of a huge size after the cast.
    std::vector<int32_t> out(static_cast<size_t>(std::max(levels, 0)));
    for (int32_t y = 0; y < levels; ++y)
        out[static_cast<size_t>(y)] = LevelTemplate(templates, y, top);
    return out;
}

// Turns an absent layer into an exception, so a stage can use the result without a null check.
// Within Generate the exception ends the remaining stages and becomes a logged warning.
VimbleLayer& RequireLayer(VimbleMap& map, LayerType type) {
    VimbleLayer* layer = map[static_cast<int>(type)];
    if (!layer) throw std::logic_error(fmt::format("the map has no layer {}", static_cast<int>(type)));
    return *layer;
}

// Below this many blocks a thread of its own costs more than it makes.
constexpr size_t kMinBlocksPerThread = 16384;
// Columns handed out to a thread at a time.
constexpr size_t kColumnGrain = 256;

// Appends the blocks of a stage to `layer` in column order (x, then z): column c gets count[c]
// blocks, made by put(writer, c) on whichever thread takes the column. The columns' blocks are
// counted first, so that every column knows its place in the list and the records share one
// allocation; making them is then split among the team.
template <class Put>
void MakeColumns(VimbleLayer& layer, const std::vector<uint32_t>& count, ThreadTeam& team, Put&& put) {
    // Running sums with one extra entry: counts 2, 0, 3 give 0, 2, 2, 5. Column c owns the places
    // from start[c] up to, but not including, start[c + 1], and the last entry is the total.
    std::vector<size_t> start(count.size() + 1, 0);
    for (size_t c = 0; c < count.size(); ++c)
        start[c + 1] = start[c] + count[c];
    const size_t total = start.back();
    if (total == 0) return;
    // Blocks already in the layer stay in front. The list grows before the threads start and keeps
    // its size while they write, so the pointers handed to the writers remain valid; the new
    // entries are null, as Writer requires.
    const size_t base = layer.Blocks.size();
    layer.Blocks.resize(base + total);
    VimbleBlockBatch batch(total);
    // Whole division, so a second member is asked for from 32768 blocks on; 100000 blocks ask for
    // 6.
    const int members = static_cast<int>(std::max<size_t>(1, total / kMinBlocksPerThread));
    try {
        team.ForEach(members, count.size(), kColumnGrain, [&](size_t first, size_t end) {
            // One writer serves a whole run of columns, starting at the first one's place in both
            // the batch and the list. Runs do not overlap, so neither do the writers. put must
            // make exactly count[c] blocks: one too many or too few would shift the columns after
            // it in the run and break into, or leave a gap before, the next run.
            VimbleBlockBatch::Writer writer(batch, start[first], layer.Blocks.data() + base + start[first]);
            for (size_t c = first; c < end; ++c)
                put(writer, c);
        });
    } catch (...) {
        // Cutting the list deletes the blocks already made while the batch is still alive; its
        // destructor then gives back the places that were never filled.
        layer.Blocks.resize(base);  // nothing half made stays behind
        throw;
    }
}

}  // namespace

// --- settings ---------------------------------------------------------------------------------

void VimbleGenerator::SetPalette(VimblePalette* palette) {
    m_Palette = palette;
}

// The getter clamps as well as the setter, because Reflect binds the field itself and a value
// stored that way does not pass through SetSizeX. The other clamped settings follow the same
// pattern.
int32_t VimbleGenerator::SizeX() const {
    return std::clamp(m_SizeX, MIN_SIZE, MAX_SIZE);
}
void VimbleGenerator::SetSizeX(int32_t value) {
    m_SizeX = std::clamp(value, MIN_SIZE, MAX_SIZE);
}
int32_t VimbleGenerator::SizeY() const {
    return std::clamp(m_SizeY, MIN_SIZE, MAX_SIZE);
}
void VimbleGenerator::SetSizeY(int32_t value) {
    m_SizeY = std::clamp(value, MIN_SIZE, MAX_SIZE);
}
// Has a lower limit but no upper one.
float VimbleGenerator::CellSize() const {
    return std::max(m_CellSize, CELL_SIZE_MIN);
}

int32_t VimbleGenerator::Ground_Iteration() const {
    return std::clamp(m_Ground_Iteration, 1, kIterationLimit);
}
void VimbleGenerator::SetGround_Iteration(int32_t value) {
    m_Ground_Iteration = std::clamp(value, 1, kIterationLimit);
}
float VimbleGenerator::Ground_IterationRadius() const {
    return std::clamp(m_Ground_IterationRadius, kRadiusMin, kRadiusMax);
}
void VimbleGenerator::SetGround_IterationRadius(float value) {
    m_Ground_IterationRadius = std::clamp(value, kRadiusMin, kRadiusMax);
}
// May lie below 0, where a column gets no ground, and may exceed the maximum: Generate_Ground puts
// the two in order.
int32_t VimbleGenerator::Ground_MinHeight() const {
    return std::clamp(m_Ground_MinHeight, -kHeightLimit, kHeightLimit);
}
void VimbleGenerator::SetGround_MinHeight(int32_t value) {
    m_Ground_MinHeight = std::clamp(value, -kHeightLimit, kHeightLimit);
}
int32_t VimbleGenerator::Ground_MaxHeight() const {
    return std::clamp(m_Ground_MaxHeight, -kHeightLimit, kHeightLimit);
}
void VimbleGenerator::SetGround_MaxHeight(int32_t value) {
    m_Ground_MaxHeight = std::clamp(value, -kHeightLimit, kHeightLimit);
}
int32_t VimbleGenerator::Ground_Edge() const {
    return std::clamp(m_Ground_Edge, 1, kEdgeLimit);
}
void VimbleGenerator::SetGround_Edge(int32_t value) {
    m_Ground_Edge = std::clamp(value, 1, kEdgeLimit);
}
// A height of 0 makes no water.
int32_t VimbleGenerator::Water_Height() const {
    return std::clamp(m_Water_Height, 0, kHeightLimit);
}
void VimbleGenerator::SetWater_Height(int32_t value) {
    m_Water_Height = std::clamp(value, 0, kHeightLimit);
}

// Finds the settings whose stored value differs from what the getter returns, so a limit changed
// in a getter must be changed here too. A stored m_Ground_Iteration of 40 is listed with stored
// "40", used "16" and range "1..16". A setting that went through its setter is already in range
// and does not appear.
std::vector<ClampedSetting> VimbleGenerator::ClampedSettings() const {
    std::vector<ClampedSetting> out;
    auto check = [&out](const char* field, auto stored, auto used, auto lo, auto hi) {
        if (stored != used)
            out.push_back(
                {field, fmt::format("{}", stored), fmt::format("{}", used), fmt::format("{}..{}", lo, hi)});
    };
    check("m_SizeX", m_SizeX, SizeX(), MIN_SIZE, MAX_SIZE);
    check("m_SizeY", m_SizeY, SizeY(), MIN_SIZE, MAX_SIZE);
    // Handled apart from the others because its range has no upper end to print.
    if (m_CellSize != CellSize())
        out.push_back({"m_CellSize", fmt::format("{}", m_CellSize), fmt::format("{}", CellSize()),
                       fmt::format("at least {}", CELL_SIZE_MIN)});
    check("m_Ground_Iteration", m_Ground_Iteration, Ground_Iteration(), 1, kIterationLimit);
    check("m_Ground_IterationRadius", m_Ground_IterationRadius, Ground_IterationRadius(), kRadiusMin,
          kRadiusMax);
    check("m_Ground_MinHeight", m_Ground_MinHeight, Ground_MinHeight(), -kHeightLimit, kHeightLimit);
    check("m_Ground_MaxHeight", m_Ground_MaxHeight, Ground_MaxHeight(), -kHeightLimit, kHeightLimit);
    check("m_Ground_Edge", m_Ground_Edge, Ground_Edge(), 1, kEdgeLimit);
    check("m_Water_Height", m_Water_Height, Water_Height(), 0, kHeightLimit);
    // Each item rule adds its own entries, under a prefix with its index such as m_Items[0].
    for (size_t i = 0; i < m_Items.size(); ++i)
        m_Items[i].ListClamped(fmt::format("m_Items[{}]", i), out);
    return out;
}

// A With attribute belongs to the Field named just before it, so a new field must not be put
// between the two. The ground and water limits have no clamp attribute here and rest on their
// getters.
void VimbleGenerator::Reflect(engine::TypeBuilder& b) {
    b.Field("m_Palette", &VimbleGenerator::m_Palette)
        .With<NullAlertAttribute>()
        .Field("m_Seed", &VimbleGenerator::m_Seed)
        .With<HideInInspectorAttribute>()
        .Field("m_SizeX", &VimbleGenerator::m_SizeX)
        .With<ClampAttribute>(static_cast<float>(MIN_SIZE), static_cast<float>(MAX_SIZE))
        .Field("m_SizeY", &VimbleGenerator::m_SizeY)
        .With<ClampAttribute>(static_cast<float>(MIN_SIZE), static_cast<float>(MAX_SIZE))
        .Field("m_CellSize", &VimbleGenerator::m_CellSize)
        .With<ClampAttribute>(CELL_SIZE_MIN, std::numeric_limits<float>::max())
        .Field("m_TemplateScale", &VimbleGenerator::m_TemplateScale)
        .Field("m_TemplatePivot", &VimbleGenerator::m_TemplatePivot)
        .Field("m_LoadAsShell", &VimbleGenerator::m_LoadAsShell)
        .Field("m_UseGround", &VimbleGenerator::m_UseGround)
        .Field("m_Ground_Iteration", &VimbleGenerator::m_Ground_Iteration)
        .Field("m_Ground_IterationRadius", &VimbleGenerator::m_Ground_IterationRadius)
        .Field("m_Ground_MinHeight", &VimbleGenerator::m_Ground_MinHeight)
        .Field("m_Ground_MaxHeight", &VimbleGenerator::m_Ground_MaxHeight)
        .Field("m_Ground_Edge", &VimbleGenerator::m_Ground_Edge)
        .Field("m_Ground_Style", &VimbleGenerator::m_Ground_Style)
        .Field("m_Ground_RotateTemplate", &VimbleGenerator::m_Ground_RotateTemplate)
        .Field("m_Ground_Templates", &VimbleGenerator::m_Ground_Templates)
        .Field("m_UseWater", &VimbleGenerator::m_UseWater)
        .Field("m_Water_Height", &VimbleGenerator::m_Water_Height)
        .Field("m_Water_RotateTemplate", &VimbleGenerator::m_Water_RotateTemplate)
        .Field("m_Water_Templates", &VimbleGenerator::m_Water_Templates)
        .Field("m_UseItem", &VimbleGenerator::m_UseItem)
        .Field("m_Items", &VimbleGenerator::m_Items);
}

// --- driver -----------------------------------------------------------------------------------

void VimbleGenerator::CalculateSeed() {
    // Uses the clamped sizes, as the stages do, so the byte count agrees with what RequireSeed
    // expects. The draws advance the shared random source.
    const size_t n = static_cast<size_t>(SizeX()) * static_cast<size_t>(SizeY());
    std::vector<uint8_t> seed(n);
    for (size_t i = 0; i < n; ++i)
        seed[i] = static_cast<uint8_t>(engine::Random::Between(0, 256));
    m_Seed = std::move(seed);
}

// Each stage calls this before its first SeedAt, so that a seed made for another size ends the
// stage with an exception instead of a read past its end.
void VimbleGenerator::RequireSeed(int sizeX, int sizeY) const {
    if (m_Seed.size() != static_cast<size_t>(sizeX) * static_cast<size_t>(sizeY))
        throw std::logic_error(fmt::format("the seed has {} bytes, a {}x{} map needs {}", m_Seed.size(),
                                           sizeX, sizeY, sizeX * sizeY));
}

std::unique_ptr<VimbleMap> VimbleGenerator::Generate(const ProgressCallback& progress) {
    // A seed of the right length is kept, so generating again with the same settings repeats the
    // terrain. Only the product of the sizes is compared: going from 64x32 to 32x64 keeps the
    // seed, read in another arrangement.
    if (m_Seed.size() != static_cast<size_t>(SizeX()) * static_cast<size_t>(SizeY())) CalculateSeed();
    auto map = std::make_unique<VimbleMap>();
    map->name = fmt::format("Generated Map {0}x{1}", SizeX(), SizeY());
    // The stages find these layers by the number of their LayerType, not by these names.
    map->AddLayer("Ground");
    map->AddLayer("Water");
    map->AddLayer("Item");
    // An exception skips the stages still to come, but the map is returned with the layers
    // finished before it.
    try {
        Generate_Ground(map.get(), progress);
        Generate_Water(map.get(), progress);
        Generate_Item(map.get(), progress);
    } catch (const std::exception& e) {
        engine::Log::Warning(e.what());
    } catch (...) {
        // Whatever a stage or the callback threw, the run ends as every run does.
        engine::Log::Warning(
            "[Vimble Generator] a stage failed with an error that is not a standard exception");
    }
    // LogProgress maps the stages into 0 to 1, so 2 cannot be mistaken for one of their reports
    // and marks the end of the run, also after a failed stage. This call is outside the try: what
    // the callback throws here reaches the caller.
    if (progress) progress(2.0f);
    return map;
}

// Gives each of the three stages a third of the bar. Step 1 at 0.5 reports 1/3 + 1/3 * 0.5 = 0.5.
void VimbleGenerator::LogProgress(const ProgressCallback& callback, int32_t step, float progress) {
    if (!callback) return;
    const float a = static_cast<float>(step) / 3.0f;
    const float b = static_cast<float>(step + 1) / 3.0f;
    callback(a + (b - a) * progress);
}

// Linear and not clamped: a t outside l to r lands outside the new range. Remap(50, 200, 0, 10,
// 125) gives 5. An empty source range would divide by zero, and returns l itself, not newL.
float VimbleGenerator::Remap(float l, float r, float newL, float newR, float t) {
    if (l == r) return l;
    return newL + (newR - newL) * ((t - l) / (r - l));
}

// --- ground -----------------------------------------------------------------------------------

float VimbleGenerator::GetIteration(int x, int y, int sizeX, int sizeY, float radius,
                                    const std::vector<float>& source) {
    // The mean of the source cells whose centres lie within the radius. This is the square around
    // the circle, cut off at the grid's edges, so cells near an edge average fewer neighbours:
    // with radius 1 an inner cell averages 5 cells and a corner 3.
    const int x0 = std::max(static_cast<int>(std::floor(static_cast<float>(x) - radius)), 0);
    const int x1 = std::min(static_cast<int>(std::ceil(static_cast<float>(x) + radius)), sizeX - 1);
    const int y0 = std::max(static_cast<int>(std::floor(static_cast<float>(y) - radius)), 0);
    const int y1 = std::min(static_cast<int>(std::ceil(static_cast<float>(y) + radius)), sizeY - 1);
    const float r2 = radius * radius;
    float sum = 0.0f;
    int count = 0;
    for (int i = x0; i <= x1; ++i)
        for (int j = y0; j <= y1; ++j) {
            const int dx = x - i, dy = y - j;
            if (static_cast<float>(dx * dx + dy * dy) <= r2) {
                sum += source[static_cast<size_t>(i) * static_cast<size_t>(sizeY) + static_cast<size_t>(j)];
                ++count;
            }
        }
    // count is at least 1, since the cell itself is at distance 0.
    return sum / static_cast<float>(count);
}

// Turns the seed bytes into a grid of floats, sets the border for the style, smooths, stretches
// the result to the height range and rounds it to column heights. The border has to come before
// the smoothing, which blends it into the land, and the stretch after it, since averaging narrows
// the range.
void VimbleGenerator::Generate_Ground(VimbleMap* map, const ProgressCallback& progress) {
    if (!map || !m_UseGround || m_Ground_Templates.empty()) return;
    LogProgress(progress, 0, 0.1f);

    const int W = SizeX(), D = SizeY();
    RequireSeed(W, D);
    // A worker count of 0 or less means as many threads as there are usable cores. The smoother
    // and the block making share this team.
    ThreadTeam team(workerThreads_ > 0 ? workerThreads_ : UsableCores());
    // Minimum and maximum may be set the wrong way round.
    const int32_t lo = std::min(Ground_MinHeight(), Ground_MaxHeight());
    const int32_t hi = std::max(Ground_MinHeight(), Ground_MaxHeight());
    const int32_t E = Ground_Edge();
    const int32_t I = Ground_Iteration();
    const float R = Ground_IterationRadius();
    const std::vector<int32_t>& T = m_Ground_Templates;
    VimbleLayer& layer = RequireLayer(*map, LayerType::Ground);

    // Cell (x, z) at x * D + z.
    const auto at = [D](int x, int z) {
        return static_cast<size_t>(x) * static_cast<size_t>(D) + static_cast<size_t>(z);
    };
    std::vector<float> a(static_cast<size_t>(W) * static_cast<size_t>(D));
    for (int x = 0; x < W; ++x)
        for (int z = 0; z < D; ++z)
            a[at(x, z)] = static_cast<float>(SeedAt(x, z, W));

    // Mainland has no border. Island gets the lowest seed value around its edge and the remaining
    // style the highest, so the smoothing slopes the land down or up towards the edge.
    if (m_Ground_Style != GroundStyle::Mainland) {
        const float c = m_Ground_Style == GroundStyle::Island ? 0.0f : 255.0f;
        // Keeps the two opposite borders from meeting: with D = 32 and a wide edge, wz is 15 and
        // two rows in the middle keep their seed values.
        const int wz = std::min(E, (D - 1) / 2);
        const int wx = std::min(E, (W - 1) / 2);
        for (int x = 0; x < W; ++x)
            for (int j = 0; j < wz; ++j)
                a[at(x, j)] = a[at(x, D - 1 - j)] = c;
        for (int z = 0; z < D; ++z)
            for (int j = 0; j < wx; ++j)
                a[at(j, z)] = a[at(W - 1 - j, z)] = c;
    }

    // Spreads the passes over 0.2 to 0.7 of the stage: with 5 passes, k = 2 reports 0.45. A single
    // pass would divide by zero and reports 0.
    const auto reportPass = [&](int k) {
        const float p =
            I > 1 ? 0.2f + (0.7f - 0.2f) * static_cast<float>(k) / static_cast<float>(I - 1) : 0.0f;
        LogProgress(progress, 0, p);
    };
    // Both branches must leave the smoothed grid in a, which the rest of the stage reads.
    if (smoothingPath_ == SmoothingPath::Fast) {
        GroundSmoother(W, D, R).Smooth(a, I, workerThreads_, reportPass, &team);
    } else {
        // Both grids start equal (filled and bordered alike); every pass rewrites every destination
        // cell, so the second grid can start as a copy.
        std::vector<float> b = a;
        std::vector<float>* source = &a;
        std::vector<float>* destination = &b;
        for (int k = 0; k < I; ++k) {
            reportPass(k);
            for (int x = 0; x < W; ++x)
                for (int z = 0; z < D; ++z)
                    (*destination)[at(x, z)] = GetIteration(x, z, W, D, R, *source);
            // The grid just written is the source of the next pass. Reading one grid while writing
            // the other keeps a cell's mean from mixing in neighbours already smoothed in the same
            // pass.
            std::swap(source, destination);
        }
        // After an odd number of passes the newest values are in b.
        if (source != &a) a.swap(b);
    }

    float m = std::numeric_limits<float>::max();
    // The lowest float is -max(); numeric_limits min() is the smallest positive one.
    float M = -std::numeric_limits<float>::max();
    for (const float v : a) {
        m = std::min(m, v);
        M = std::max(M, v);
    }
    // The lowest cell becomes lo and the highest hi. A flat grid has no range to stretch and keeps
    // its value, so heights are not bound to hi in that case.
    if (m != M)
        for (float& v : a)
            v = Remap(m, M, static_cast<float>(lo), static_cast<float>(hi), v);

    LogProgress(progress, 0, 0.8f);

    // Halves round to the even neighbour (the default rounding mode).
    std::vector<uint32_t> heights(a.size());
    int32_t tallest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto h = static_cast<int32_t>(std::nearbyint(a[i]));
        // A negative height becomes 0, an empty column; cast to unsigned as it is, it would ask
        // for billions of blocks.
        heights[i] = static_cast<uint32_t>(std::max(h, 0));
        tallest = std::max(tallest, h);
    }
    // Sized by the tallest column, since the blocks below index it by level, while the templates
    // are spread over the configured top.
    const std::vector<int32_t> byLevel = LevelTemplates(T, tallest, hi);
    // Column c = x * D + z, so the layer runs x, then z, then y from the bottom up.
    MakeColumns(layer, heights, team, [&](VimbleBlockBatch::Writer& out, size_t c) {
        // Undoes the column number: with D = 32, c = 70 is x = 2, z = 6.
        const int x = static_cast<int>(c / static_cast<size_t>(D)),
                  z = static_cast<int>(c % static_cast<size_t>(D));
        // The low two bits of the column's seed byte, 0 to 3. A whole stack turns alike, and water
        // and items in the column use the same bits.
        const int32_t rotation = m_Ground_RotateTemplate ? (SeedAt(x, z, W) & 3) : 0;
        const auto h = static_cast<int32_t>(heights[c]);
        for (int32_t y = 0; y < h; ++y)
            out.Put({x, y, z}, byLevel[static_cast<size_t>(y)], rotation);
    });
}

// --- water ------------------------------------------------------------------------------------

void VimbleGenerator::Generate_Water(VimbleMap* map, const ProgressCallback& progress) {
    // Fills the cells from level 0 up to the water height that hold no ground block, including
    // gaps beneath other ground.
    if (!map || !m_UseWater || m_Water_Templates.empty()) return;
    LogProgress(progress, 1, 0.5f);

    const int W = SizeX(), D = SizeY();
    RequireSeed(W, D);
    const int32_t H = Water_Height();
    const std::vector<int32_t>& T = m_Water_Templates;
    const VimbleLayer* ground = (*map)[static_cast<int>(LayerType::Ground)];
    VimbleLayer& water = RequireLayer(*map, LayerType::Water);
    if (H == 0) return;

    // Ground cells below the water level; ground anywhere else cannot hold water back.
    const auto at = [D, H](int x, int y, int z) {
        // The H levels of a column lie together, so column c starts at c * H, which the count
        // below relies on. With D = 32 and H = 4, cell (2, 1, 6) is at 70 * 4 + 1 = 281.
        return (static_cast<size_t>(x) * static_cast<size_t>(D) + static_cast<size_t>(z)) *
                   static_cast<size_t>(H) +
               static_cast<size_t>(y);
    };
    std::vector<uint8_t> solid(static_cast<size_t>(W) * static_cast<size_t>(D) * static_cast<size_t>(H), 0);
    // Without a ground layer nothing is solid and every column is water to its full height.
    if (ground)
        for (const auto& b : ground->Blocks)
            if (b && b->X() >= 0 && b->X() < W && b->Z() >= 0 && b->Z() < D && b->Y() < H)
                solid[at(b->X(), b->Y(), b->Z())] = 1;

    const std::vector<int32_t> byLevel = LevelTemplates(T, H, H);
    std::vector<uint32_t> count(static_cast<size_t>(W) * static_cast<size_t>(D), 0);
    // Must count by the same test as the Put loop below, or the writers would leave their places.
    // With H = 5 and ground on levels 0 to 2, a column gets 2 blocks.
    for (size_t c = 0; c < count.size(); ++c)
        for (size_t y = 0; y < static_cast<size_t>(H); ++y)
            count[c] += solid[c * static_cast<size_t>(H) + y] ? 0u : 1u;
    ThreadTeam team(workerThreads_ > 0 ? workerThreads_ : UsableCores());
    MakeColumns(water, count, team, [&](VimbleBlockBatch::Writer& out, size_t c) {
        const int x = static_cast<int>(c / static_cast<size_t>(D)),
                  z = static_cast<int>(c % static_cast<size_t>(D));
        const int32_t rotation = m_Water_RotateTemplate ? (SeedAt(x, z, W) & 3) : 0;
        for (int32_t y = 0; y < H; ++y)
            if (!solid[at(x, y, z)]) out.Put({x, y, z}, byLevel[static_cast<size_t>(y)], rotation);
    });
}

// --- items ------------------------------------------------------------------------------------

bool VimbleGenerator::CheckLocaction(const Vector3Int& p, int32_t code, LocationType location,
                                     const ItemCellTable& blockMap) {
    using C = ItemCellTable;
    // Taken cells count as their kind here, because whether a taken cell may be used again is
    // decided by the caller. One matching location flag is enough.
    const bool free = code == C::EMPTY || code == C::EMPTY_TAKEN;
    // Looked up on demand: the rules for inside ground or water need no cell below.
    const auto below = [&] { return blockMap.Code({p.x, p.y - 1, p.z}); };
    if (HasLocation(location, LocationType::OnGround) && free) {
        const uint8_t b = below();
        if (b == C::GROUND || b == C::GROUND_TAKEN) return true;
    }
    if (HasLocation(location, LocationType::InGround) && (code == C::GROUND || code == C::GROUND_TAKEN))
        return true;
    if (HasLocation(location, LocationType::OnWater) && free) {
        const uint8_t b = below();
        if (b == C::WATER || b == C::WATER_TAKEN) return true;
    }
    if (HasLocation(location, LocationType::InWater) && (code == C::WATER || code == C::WATER_TAKEN))
        return true;
    return false;
}

// Runs the item rules one after another over a shared table of cells. A cell one rule takes is
// marked for the later rules, so the order of m_Items decides which rule gets it first.
void VimbleGenerator::Generate_Item(VimbleMap* map, const ProgressCallback& progress) {
    if (!map || !m_UseItem) return;
    LogProgress(progress, 2, 0.5f);

    const int W = SizeX(), D = SizeY();
    RequireSeed(W, D);
    VimbleLayer& items = RequireLayer(*map, LayerType::Item);
    ItemCellTable cells(W, D, (*map)[static_cast<int>(LayerType::Ground)],
                        (*map)[static_cast<int>(LayerType::Water)]);

    // An item still to be made. The batch needs its block count up front, which is not known until
    // the last rule has run.
    struct Placement {
        Vector3Int position;
        int32_t index, rotation;
    };
    // Column c = x * D + z, as the rules walk them.
    const size_t columns = static_cast<size_t>(W) * static_cast<size_t>(D);
    // drawn tells whether drawQ and drawW were filled for the current rule; skipped columns still
    // hold the draws of an earlier one.
    std::vector<uint8_t> drawn(columns);
    std::vector<float> drawQ(columns), drawW(columns);
    // Rounded up: 1000 columns make 4 runs, the last with 232 columns.
    const size_t runs = (columns + kColumnGrain - 1) / kColumnGrain;
    std::vector<std::vector<Placement>> placedInRun(runs);
    std::vector<Placement> placed;
    ThreadTeam team(workerThreads_ > 0 ? workerThreads_ : UsableCores());
    const int members = static_cast<int>(std::max<size_t>(1, columns / (8 * kColumnGrain)));

    for (size_t i = 0; i < m_Items.size(); ++i) {
        const ItemData& rule = m_Items[i];
        const int32_t p = rule.Probability();
        if (p == 0) continue;
        const std::vector<int32_t>& templates = rule.Templates();
        if (templates.empty()) continue;
        const int32_t n = static_cast<int32_t>(templates.size());
        const int32_t loc = static_cast<int32_t>(rule.Location());
        const int32_t lo = rule.MinHeight(), hi = rule.MaxHeight();
        // 32-bit arithmetic that wraps (a combined location value can be any integer).
        const uint32_t base = static_cast<uint32_t>(i) + static_cast<uint32_t>(n) +
                              static_cast<uint32_t>(loc) + static_cast<uint32_t>(lo) +
                              static_cast<uint32_t>(hi);
        // The rule's index is part of the seed, so moving a rule in the list changes its draws.
        const uint32_t ruleSeed = base * base;
        const float length = static_cast<float>(n) - 0.0001f;

        // The draws, column by column on this thread: each column seeds the shared random source
        // afresh, so the source ends as the last column's seeding left it.
        for (int x = 0; x < W; ++x)
            for (int z = 0; z < D; ++z) {
                const size_t c = static_cast<size_t>(x) * static_cast<size_t>(D) + static_cast<size_t>(z);
                drawn[c] = 0;
                const auto column = cells.Column(x, z);
                // The same bounds as y0 and y1 below. One level above the column's highest is
                // included, so that an item can stand on top: low 0, high 4 and a rule from 2 to
                // 10 give levels 2 to 5.
                if (!column || std::max(column->low, lo) > std::min(column->high + 1, hi)) continue;
                const uint32_t b = SeedAt(x, z, W);
                // The seed depends on the rule and the column's seed byte alone, so the draws do
                // not shift when other columns are skipped, and columns with equal bytes draw
                // alike.
                engine::Random::Seed(static_cast<int32_t>(ruleSeed + b * b));
                drawQ[c] = engine::Random::Unit();
                drawW[c] = engine::Random::Unit();
                drawn[c] = 1;
            }

        // Then the columns' levels. A column reads and marks only its own cells (the cell below
        // included), so runs of columns are shared among the team, each run keeping its placements
        // in order; the runs join the list in column order.
        team.ForEach(members, runs, 1, [&](size_t firstRun, size_t endRun) {
            for (size_t r = firstRun; r < endRun; ++r) {
                std::vector<Placement>& out = placedInRun[r];
                // The runs are reused for each rule; placements left from the one before would be
                // joined a second time.
                out.clear();
                for (size_t c = r * kColumnGrain; c < std::min(columns, (r + 1) * kColumnGrain); ++c) {
                    if (!drawn[c]) continue;
                    // Whether the rule places here does not depend on the level.
                    const float q = drawQ[c], w = drawW[c];
                    // Probability 30 places at q = 0.25 and not at q = 0.45. The maximum skips the
                    // test, so no draw can refuse it.
                    if (p != ItemData::MAX_PROBABILITY && q * 100.0f >= static_cast<float>(p)) continue;
                    const int x = static_cast<int>(c / static_cast<size_t>(D));
                    const int z = static_cast<int>(c % static_cast<size_t>(D));
                    const auto column = cells.Column(x, z);
                    const int32_t y0 = std::max(column->low, lo);
                    const int32_t y1 = std::min(column->high + 1, hi);
                    const uint32_t b = SeedAt(x, z, W);

                    float repeated = w * static_cast<float>(n);
                    // Wraps the draw so that the index stays inside the list. With 3 templates, w
                    // = 0.5 gives 1.5 and entry 1, while w = 1 gives 3, which wraps to about
                    // 0.0001 and entry 0.
                    repeated = std::clamp(repeated - std::floor(repeated / length) * length, 0.0f, length);
                    const int32_t templateIndex = templates[static_cast<size_t>(repeated)];
                    const int32_t rotation = rule.RotateTemplate() ? static_cast<int32_t>(b & 3u) : 0;

                    // Each fitting level gets an item, so one rule can place several in a column,
                    // all with the same template and rotation.
                    for (int32_t y = y0; y <= y1; ++y) {
                        const Vector3Int position{x, y, z};
                        const uint8_t code = cells.Code(position);
                        // Compares codes by number and so depends on the order of ItemCellTable's
                        // codes.
                        if (code >= ItemCellTable::GROUND_TAKEN && !rule.AllowOverlap()) continue;
                        if (!CheckLocaction(position, code, rule.Location(), cells)) continue;
                        // A cell already taken, reached when the rule allows overlap, keeps its
                        // code.
                        if (code == ItemCellTable::EMPTY)
                            cells.SetCode(position, ItemCellTable::EMPTY_TAKEN);
                        else if (code == ItemCellTable::GROUND)
                            cells.SetCode(position, ItemCellTable::GROUND_TAKEN);
                        else if (code == ItemCellTable::WATER)
                            cells.SetCode(position, ItemCellTable::WATER_TAKEN);
                        out.push_back({position, templateIndex, rotation});
                    }
                }
            }
        });
        // Joined after the team is done and in run order, so the list does not depend on which
        // thread took which run.
        for (const std::vector<Placement>& run : placedInRun)
            placed.insert(placed.end(), run.begin(), run.end());
    }

    // The records in bulk, one allocation for the stage.
    const size_t base = items.Blocks.size();
    items.Blocks.resize(base + placed.size());
    // With nothing placed the batch allocates nothing. The writer is declared after the batch and
    // so destroyed first, which adds its count before the batch's destructor reads it.
    VimbleBlockBatch batch(placed.size());
    VimbleBlockBatch::Writer writer(batch, 0, items.Blocks.data() + base);
    for (const Placement& p : placed)
        writer.Put(p.position, p.index, p.rotation);
}

}  // namespace VimbleMapEditor::Core
