// The build-up of a large map: whole plays at 60 frames per second, with every frame timed. A pass
// touches at most 16,385 blocks before it waits for the next frame, so the worst frame of a
// 100,000-block play should cost about what a full pass over a 16,385-block map costs, not six times
// that. Blocks carry a shape renderer, so switching one on or off costs what it costs in a scene that
// is drawn (entering and leaving the render list).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "blockmap/scene/animators/JuicyAnimator.h"
#include "blockmap/scene/animators/VimbleAnimator.h"
#include "engine/core/Engine.h"
#include "engine/render/ShapeRenderer.h"

using namespace VimbleMapEditor::Core;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

template <class Base>
class Counting : public Base {
  public:
    int64_t operations = 0;
    int32_t SetSpreadAmount(engine::Transform& block, float amount) override {
        ++operations;
        return Base::SetSpreadAmount(block, amount);
    }
};

// `blocks` blocks in layers of 40 × 50 columns, stacked in height, under one root.
engine::SceneObject* BuildMap(engine::Scene& scene, int blocks) {
    engine::SceneObject* root = scene.CreateObject("Map");
    engine::SceneObject* layer = nullptr;
    for (int i = 0; i < blocks; ++i) {
        if (i % 20000 == 0) layer = scene.CreateObject("Layer", &root->transform());
        engine::SceneObject* b = scene.CreateObject("B0", &layer->transform());
        b->transform().SetLocalPosition(
            {static_cast<float>(i % 40), static_cast<float>(i / 2000), static_cast<float>((i / 40) % 50)});
        b->AddComponent<engine::render::ShapeRenderer>();
    }
    return root;
}

template <class A>
void BM_BuildUpPlay(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    engine::Engine engine;
    engine::SceneObject* root = BuildMap(engine.scene(), blocks);
    auto* animator = root->AddComponent<Counting<A>>();
    animator->SetPlayOnStart(false);
    engine.Tick(kFrame);

    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    };
    double firstMs = 0, worstMs = 0, totalMs = 0;
    int64_t frames = 0, firstOperations = 0, worstOperations = 0;
    for (auto _ : state) {
        // The Play call runs the first step (collecting the blocks and a pass up to the first forced
        // wait) and the end of that frame resumes it once more, so the first frame does up to two
        // budgets of operations; it is reported apart from the later frames.
        Clock::time_point start = Clock::now();
        int64_t before = animator->operations;
        animator->Play();
        engine.Tick(kFrame);
        double ms = since(start);
        firstMs = std::max(firstMs, ms);
        firstOperations = std::max(firstOperations, animator->operations - before);
        totalMs += ms;
        ++frames;
        while (animator->IsPlaying()) {
            before = animator->operations;
            start = Clock::now();
            engine.Tick(kFrame);
            ms = since(start);
            worstMs = std::max(worstMs, ms);
            worstOperations = std::max(worstOperations, animator->operations - before);
            totalMs += ms;
            ++frames;
        }
    }
    state.counters["frames_per_play"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["mean_frame_ms"] = totalMs / static_cast<double>(frames);
    state.counters["first_frame_ms"] = firstMs;
    state.counters["first_frame_ops"] = static_cast<double>(firstOperations);
    state.counters["worst_later_frame_ms"] = worstMs;
    state.counters["worst_later_frame_ops"] = static_cast<double>(worstOperations);
}
BENCHMARK_TEMPLATE(BM_BuildUpPlay, VimbleAnimator)->Arg(16385)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BuildUpPlay, JuicyAnimator)->Arg(16385)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
