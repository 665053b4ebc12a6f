// One frame of a crew of 30 firemen animated by the example fireman controller, against the same rigs
// without animators (the frame's own cost) and against a plain loop that looks every part up by its
// path and evaluates the run clip's curves directly, with no state machine.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/animation/Registration.h"
#include "engine/content/AssetStore.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;

AnimatorController& Fireman() {
    static content::AssetStore store(Application::ContentFolder());
    return store.LoadAsset<AnimatorController>("animation/fireman.json");
}

// A crew of `n` fireman rigs (see docs/animation.md), each with an animator when asked.
std::vector<Animator*> Crew(Engine& engine, int n, bool withAnimators) {
    std::vector<Animator*> animators;
    for (int i = 0; i < n; ++i) {
        SceneObject* root = engine.scene().CreateObject("Fireman");
        Transform* body = &engine.scene().CreateObject("Body", &root->transform())->transform();
        body->SetLocalPosition({0, 0.55f, 0});
        for (const char* part : {"Head", "ArmL", "ArmR", "LegL", "LegR"})
            engine.scene().CreateObject(part, body);
        if (withAnimators) {
            Animator* a = root->AddComponent<Animator>();
            a->controller = &Fireman();
            animators.push_back(a);
        }
    }
    return animators;
}

void BM_FrameWithoutAnimators(benchmark::State& state) {
    Engine engine;
    Crew(engine, static_cast<int>(state.range(0)), false);
    for (auto _ : state)
        engine.Tick(kFrame);
}
BENCHMARK(BM_FrameWithoutAnimators)->Arg(30)->Unit(benchmark::kMicrosecond);

// Everyone running, speed from moveBlend; with `switching` each fireman also stops and starts again
// every 20 frames, so blends and transitions are part of the cost.
void BM_AnimatorFiremen(benchmark::State& state) {
    RegisterAnimationTypes();
    Engine engine;
    const auto crew = Crew(engine, static_cast<int>(state.range(0)), true);
    const bool switching = state.range(1) != 0;
    for (Animator* a : crew) {
        a->SetBool("move", true);
        a->SetFloat("moveBlend", 8);
    }
    engine.TickFrames(10, kFrame);
    int frame = 0;
    for (auto _ : state) {
        if (switching && ++frame % 20 == 0)
            for (Animator* a : crew)
                a->SetBool("move", !a->GetBool("move"));
        for (Animator* a : crew)
            a->SetFloat("moveBlend", 8);  // as the crew's controller does every frame
        engine.Tick(kFrame);
    }
    if (!crew.front()->IsInState("Run") && !crew.front()->IsInState("Idle"))
        state.SkipWithError("lost the run");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatorFiremen)
    ->ArgNames({"firemen", "switching"})
    ->Args({30, 0})
    ->Args({30, 1})
    ->Unit(benchmark::kMicrosecond);

// The reference: the run clip played straight onto the parts, each found by its path every frame.
void BM_DirectCurvesFiremen(benchmark::State& state) {
    Engine engine;
    Crew(engine, static_cast<int>(state.range(0)), false);
    const AnimationClip& run = Fireman().states[static_cast<size_t>(Fireman().FindState("Run"))].clip;
    std::vector<Transform*> roots(engine.scene().rootObjects().begin(), engine.scene().rootObjects().end());
    float time = 0;
    for (auto _ : state) {
        time = std::fmod(time + kFrame, run.duration());
        for (Transform* root : roots)
            for (const AnimationTrack& track : run.tracks) {
                Transform* t = root->Find(track.path);
                if (track.property == TrackProperty::LocalPosition) {
                    Vector3 p = t->localPosition();
                    if (!track.y.empty()) p.y = track.y.Evaluate(time);
                    t->SetLocalPosition(p);
                } else {
                    Vector3 e(0);
                    if (!track.x.empty()) e.x = track.x.Evaluate(time);
                    t->SetLocalEuler(e);
                }
            }
        engine.Tick(kFrame);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DirectCurvesFiremen)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
