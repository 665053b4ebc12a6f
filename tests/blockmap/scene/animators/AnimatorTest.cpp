#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "blockmap/scene/animators/JuicyAnimator.h"
#include "blockmap/scene/animators/VimbleAnimator.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/Engine.h"

using namespace VimbleMapEditor::Core;
using engine::Transform;
using engine::Vector3;

namespace {

constexpr float kFrame = 0.1f;

// Records what a play asks of the animator, and passes every call on to the animator under test.
template <class Base>
class Recording : public Base {
  public:
    std::vector<Vector3> normalised;
    std::map<const Transform*, int> calls;
    int operations = 0;
    int afterPlays = 0;

    float GetSpreadAmount(const Vector3& n) override {
        normalised.push_back(n);
        return Base::GetSpreadAmount(n);
    }
    int32_t SetSpreadAmount(Transform& block, float amount) override {
        ++calls[&block];
        ++operations;
        return Base::SetSpreadAmount(block, amount);
    }
    void AfterPlay() override { ++afterPlays; }
};

class AnimatorTest : public ::testing::Test {
  protected:
    engine::Engine engine;
    engine::SceneObject* root = engine.scene().CreateObject("Map");

    template <class A>
    A* AddAnimator() {
        A* a = root->AddComponent<A>();
        a->SetPlayOnStart(false);
        return a;
    }

    // One layer object per list under the root, one block object per position under it.
    std::vector<Transform*> Build(const std::vector<std::vector<Vector3>>& layers) {
        std::vector<Transform*> blocks;
        for (const auto& positions : layers) {
            engine::SceneObject* layer = engine.scene().CreateObject("Layer", &root->transform());
            for (const Vector3& p : positions) {
                engine::SceneObject* b = engine.scene().CreateObject("B0", &layer->transform());
                b->transform().SetLocalPosition(p);
                blocks.push_back(&b->transform());
            }
        }
        return blocks;
    }

    static bool Shown(const Transform* t) { return t->object().activeSelf(); }
};

}  // namespace

// Three blocks along x, duration 1: every block is hidden by the first pass; the block at x 0 shows in
// the first pass with progress above 0, x 1 once progress is above 0.5, x 2 only above 1, which is a
// pass between 1 and 1.01 or else the finish step. Passes run at -0.01 + k * frame time.
TEST_F(AnimatorTest, BaseBuildsUpAlongX) {
    struct Case {
        float frame;
        int shownAfter[3];  // frames after which each block is first seen on
        int finishedAfter;
    };
    const Case cases[] = {
        {0.1f, {1, 6, 11}, 11},    // passes at 0.09 … 0.99, then the finish step at 1.09
        {0.25375f, {1, 3, 4}, 5},  // 0.24, 0.497, 0.751, 1.005 (a pass above 1), finish at 1.259
        {0.3f, {1, 2, 4}, 4},      // 0.29, 0.59, 0.89, then 1.19: the finish step shows x 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        engine::Engine e;
        engine::SceneObject* map = e.scene().CreateObject("Map");
        auto* animator = map->AddComponent<VimbleAnimator>();
        animator->SetPlayOnStart(false);
        std::vector<Transform*> blocks;
        engine::SceneObject* layer = e.scene().CreateObject("Layer", &map->transform());
        for (float x : {0.0f, 1.0f, 2.0f}) {
            blocks.push_back(&e.scene().CreateObject("B0", &layer->transform())->transform());
            blocks.back()->SetLocalPosition({x, 0, 0});
        }

        animator->Play();
        for (const Transform* b : blocks)
            EXPECT_FALSE(Shown(b));
        int shownAfter[3] = {0, 0, 0};
        int finishedAfter = 0;
        for (int frame = 1; frame <= 20 && finishedAfter == 0; ++frame) {
            e.Tick(c.frame);
            for (int i = 0; i < 3; ++i)
                if (shownAfter[i] == 0 && Shown(blocks[static_cast<size_t>(i)])) shownAfter[i] = frame;
            if (!animator->IsPlaying()) finishedAfter = frame;
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(shownAfter[i], c.shownAfter[i]) << "block at x " << i;
        EXPECT_EQ(finishedAfter, c.finishedAfter);
        for (const Transform* b : blocks)
            EXPECT_TRUE(Shown(b));
    }
}

// Frames of changing length, one longer than a frame may count and one with the clock stopped: every
// pass runs at -0.01 plus the scaled frame times so far, and a block shows in the first pass whose
// progress is above its normalised x.
TEST_F(AnimatorTest, UnderVaryingFrameTimesEveryPassRunsAtTheSummedScaledClock) {
    auto* animator = AddAnimator<VimbleAnimator>();
    const auto blocks = Build({{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}});  // x 0 … 1
    struct Frame {
        float seconds;
        float timeScale;
    };
    const Frame frames[] = {{0.05f, 1},     {0.3f, 1},  {0.2f, 0},  {0.0001f, 1}, {0.9f, 1},
                            {0.036f, 0.5f}, {0.15f, 1}, {0.02f, 1}, {0.3f, 1},    {0.3f, 1}};
    animator->Play();
    float clock = -VimbleAnimator::TIME_GAP;
    bool finished = false;
    for (const Frame& f : frames) {
        engine.time().timeScale = f.timeScale;
        engine.Tick(f.seconds);
        clock += std::min(f.seconds, engine.time().maxFrameSeconds) * f.timeScale;
        finished = finished || clock >= 1 + VimbleAnimator::TIME_GAP;  // then the finish step ran
        SCOPED_TRACE("clock " + std::to_string(clock));
        EXPECT_EQ(animator->IsPlaying(), !finished);
        for (size_t i = 0; i < blocks.size(); ++i)
            EXPECT_EQ(Shown(blocks[i]), finished || clock > static_cast<float>(i) / 4) << "block at x " << i;
    }
    EXPECT_TRUE(finished) << "the frames reach the end of the play";
}

// A block leaves the working list once it is fully shown: the block at x 0 is hidden by the first pass
// and shown by the second, and never touched again; blocks of inactive layer objects count too.
TEST_F(AnimatorTest, FinishedBlocksLeaveTheWorkingList) {
    auto* animator = AddAnimator<Recording<VimbleAnimator>>();
    const auto blocks = Build({{{0, 0, 0}, {1, 0, 0}}, {{2, 0, 0}}});
    blocks[2]->parent()->object().SetActive(false);
    animator->Play();
    engine.TickFrames(20, kFrame);
    ASSERT_FALSE(animator->IsPlaying());
    EXPECT_EQ(animator->calls[blocks[0]], 2);
    EXPECT_EQ(animator->calls[blocks[1]], 7);   // passes at -0.01, 0.09 … 0.59
    EXPECT_EQ(animator->calls[blocks[2]], 12);  // every pass up to 0.99, then the finish step
    EXPECT_TRUE(Shown(blocks[2]));
    EXPECT_EQ(animator->afterPlays, 1);
}

// Each axis is normalised into the collected box; an axis on which every block shares one coordinate
// keeps that coordinate itself, because an empty range maps onto its lower bound.
TEST_F(AnimatorTest, NormalisesIntoTheMapBox) {
    auto* animator = AddAnimator<Recording<VimbleAnimator>>();
    Build({{{-2, 0.5f, 3}, {2, 0.5f, 3}}, {{0, 0.5f, 3}}});
    animator->Play();
    ASSERT_GE(animator->normalised.size(), 3u);
    const Vector3 expected[] = {{0, 0.5f, 3}, {1, 0.5f, 3}, {0.5f, 0.5f, 3}};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(engine::math::Equal(animator->normalised[i], expected[i])) << i;
}

TEST(AnimatorRemap, EmptyRangeReturnsItsLowerBound) {
    struct Case {
        float l, r, newL, newR, t, expected;
    };
    const Case cases[] = {
        {2, 2, 0, 10, 5, 2},
        {0, 10, 100, 200, 5, 150},
        {0, 1, 1, 0, -0.01f, 1.01f},  // a take-down's first pass, not clamped
        {0, 1, 0, 1, 1.09f, 1.09f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(VimbleAnimator::Remap(c.l, c.r, c.newL, c.newR, c.t), c.expected);
        EXPECT_FLOAT_EQ(JuicyAnimator::J_Remap(c.l, c.r, c.newL, c.newR, c.t), c.expected);
    }
}

TEST_F(AnimatorTest, JuicySpreadGrowsFromTheBottomCentre) {
    auto* animator = AddAnimator<JuicyAnimator>();
    struct Case {
        Vector3 n;
        float spread;
    };
    const Case cases[] = {
        {{0.5f, 0, 0.5f}, 0},
        {{1, 1, 0.5f}, 0.6994f},
        {{1, 1, 1}, 0.7661f},
        {{0.5f, 1.6f, 0.5f}, 1.0009f},  // not clamped: farther than 1.119 starts after 1 − ease
    };
    for (const Case& c : cases)
        EXPECT_NEAR(animator->GetSpreadAmount(c.n), c.spread, 5e-5f);
    animator->m_BlockEase = 1;
    EXPECT_FLOAT_EQ(animator->GetSpreadAmount({1, 1, 1}), 0);
}

// A one-second play ends at amount 1.01: the top corner (spread 0.7661) is at (1.01 − 0.7661) / 0.3 of
// its growth, about 0.81 of full scale with the straight default curve; the corner at the origin,
// nearer the bottom centre, is full size.
TEST_F(AnimatorTest, JuicyEndsWithTheFarCornerStillGrowing) {
    auto* animator = AddAnimator<JuicyAnimator>();
    const auto blocks = Build({{{0, 0, 0}, {1, 1, 1}}});
    animator->Play();
    for (const Transform* b : blocks)
        EXPECT_FALSE(Shown(b));
    engine.TickFrames(12, kFrame);
    ASSERT_FALSE(animator->IsPlaying());
    EXPECT_TRUE(engine::math::Equal(blocks[0]->localScale(), Vector3(1)));
    EXPECT_NEAR(blocks[1]->localScale().x, 0.813f, 0.001f);
    EXPECT_TRUE(Shown(blocks[1]));
}

TEST_F(AnimatorTest, JuicyEaseCurveAndZeroEase) {
    auto* animator = AddAnimator<JuicyAnimator>();
    engine::SceneObject* layer = engine.scene().CreateObject("L", &root->transform());
    Transform& block = engine.scene().CreateObject("B0", &layer->transform())->transform();
    animator->BlockLocalScale = Vector3(2);
    struct Case {
        float ease;
        float amount;
        float scale;
        int result;
    };
    const Case cases[] = {
        {0.3f, 0.15f, 1.0f, 0},  // half way through its growth on the straight curve
        {0.3f, 0.3f, 2.0f, 1},   // done
        {0.3f, 0.9f, 2.0f, 1},   // past the end
        {0.0f, 1e-6f, 2.0f, 1},  // no ease: full size at once
        {0.3f, 0.0f, 2.0f, -1},  // hidden (scale untouched, object off)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ease " << c.ease << " amount " << c.amount);
        animator->m_BlockEase = c.ease;
        block.SetLocalScale(Vector3(2));
        EXPECT_EQ(animator->SetSpreadAmount(block, c.amount), c.result);
        EXPECT_FLOAT_EQ(block.localScale().x, c.scale);
        EXPECT_EQ(Shown(&block), c.result != -1);
    }
    // A curve that dips below zero never gives a negative scale.
    animator->m_BlockEase = 1;
    animator->m_BlockEaseCurve = engine::AnimationCurve::Linear(0, -1, 1, 1);
    animator->SetSpreadAmount(block, 0.25f);
    EXPECT_FLOAT_EQ(block.localScale().x, 0);
}

// With m_AlwaysActiveBlocks no block is ever switched off: hidden blocks have scale zero.
TEST_F(AnimatorTest, JuicyAlwaysActiveBlocksScaleToZero) {
    auto* animator = AddAnimator<JuicyAnimator>();
    animator->m_AlwaysActiveBlocks = true;
    const auto blocks = Build({{{0, 0, 0}, {4, 0, 4}, {8, 3, 8}}, {{4, 0, 0}}});
    blocks[3]->object().SetActive(false);  // a block that starts switched off stays as it is
    animator->Play();
    for (const Transform* b : blocks)
        EXPECT_TRUE(engine::math::Equal(b->localScale(), Vector3(0)));
    for (int frame = 0; frame < 12; ++frame) {
        engine.Tick(kFrame);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(Shown(blocks[i]));
    }
    EXPECT_FALSE(Shown(blocks[3]));
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_TRUE(engine::math::Equal(blocks[0]->localScale(), Vector3(1)));
}

// A take-down right after a build-up first shows every block, then hides them, the largest spread
// first, and ends with all of them hidden.
TEST_F(AnimatorTest, InversePlayTakesTheFarthestFirst) {
    auto* animator = AddAnimator<Recording<JuicyAnimator>>();
    const auto blocks = Build({{{2, 0, 2}, {3, 0, 2}, {4, 1, 4}, {0, 2, 0}}});
    animator->Play();
    engine.TickFrames(12, kFrame);
    ASSERT_FALSE(animator->IsPlaying());

    animator->normalised.clear();
    animator->PlayInverse();
    for (const Transform* b : blocks)
        EXPECT_TRUE(Shown(b));
    std::vector<int> hiddenAfter(blocks.size(), 0);
    for (int frame = 1; frame <= 12; ++frame) {
        engine.Tick(kFrame);
        for (size_t i = 0; i < blocks.size(); ++i)
            if (hiddenAfter[i] == 0 && !Shown(blocks[i])) hiddenAfter[i] = frame;
    }
    EXPECT_FALSE(animator->IsPlaying());
    std::vector<float> spread;
    for (size_t i = 0; i < blocks.size(); ++i)
        spread.push_back(animator->GetSpreadAmount(animator->normalised[i]));
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_GT(hiddenAfter[i], 0) << i;
        for (size_t j = 0; j < blocks.size(); ++j)
            if (spread[i] > spread[j] + 0.1f) {
                EXPECT_LT(hiddenAfter[i], hiddenAfter[j]) << i << " before " << j;
            }
    }
    EXPECT_EQ(hiddenAfter[0], 11);  // the bottom centre goes last, in the finish step
}

// The operation counter is restored only when it drops below zero, so a forced wait comes after every
// 16,385 operations counted across passes. One block at x 0 and 19,999 far away: nothing finishes
// early except the first block in the second pass, which still counts as an operation.
TEST_F(AnimatorTest, ForcedWaitAfterEvery16385Operations) {
    auto* animator = AddAnimator<Recording<VimbleAnimator>>();
    std::vector<std::vector<Vector3>> layers(1);
    layers[0].push_back({0, 0, 0});
    for (int i = 1; i < 20000; ++i)
        layers[0].push_back({10, 0, static_cast<float>(i % 7)});
    Build(layers);

    std::vector<int> perStep;
    animator->Play();
    perStep.push_back(animator->operations);
    for (int frame = 0; frame < 4; ++frame) {
        const int before = animator->operations;
        engine.Tick(kFrame);
        perStep.push_back(animator->operations - before);
    }
    // Play: 16,385 (the counter goes from 16,384 to -1). Frame 1: the rest of pass 1, 3,615, which leaves
    // the counter at 12,769 (the wait at the end of a pass does not restore it). Frame 2: pass 2 up to
    // the next drop, 12,770. Frame 3: the rest of pass 2, 7,230 (counter 9,154). Frame 4: pass 3 up to
    // the next drop, 9,155.
    EXPECT_EQ(perStep, (std::vector<int>{16385, 3615, 12770, 7230, 9155}));
}

// A duration of 0: progress is 0 in every pass (so blocks with spread 0 stay hidden), a build-up ends
// once the clock reaches 0.01, and the finish step divides by 0.0001, which leaves every block in its
// final state.
TEST_F(AnimatorTest, ZeroDurationEndsInTheFinalState) {
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "Play" : "PlayInverse");
        engine::Engine e;
        engine::SceneObject* map = e.scene().CreateObject("Map");
        auto* animator = map->AddComponent<VimbleAnimator>();
        animator->SetPlayOnStart(false);
        animator->SetDuration(0);
        engine::SceneObject* layer = e.scene().CreateObject("Layer", &map->transform());
        std::vector<Transform*> blocks;
        for (float x : {0.0f, 1.0f}) {
            blocks.push_back(&e.scene().CreateObject("B0", &layer->transform())->transform());
            blocks.back()->SetLocalPosition({x, 0, 0});
        }
        forward ? animator->Play() : animator->PlayInverse();
        EXPECT_FALSE(Shown(blocks[0]));  // amount 0 − spread 0 is not above 0
        EXPECT_TRUE(animator->IsPlaying());
        // Taking down, the first pass hides every block, which empties the list: the play ends at the
        // end of the first frame.
        e.Tick(0.005f);  // the clock at −0.005
        EXPECT_EQ(animator->IsPlaying(), forward);
        e.Tick(kFrame);
        EXPECT_FALSE(animator->IsPlaying());
        for (const Transform* b : blocks)
            EXPECT_EQ(Shown(b), forward);
    }
}

// Stop ends the play where it is, without the finish step: blocks keep their states.
TEST_F(AnimatorTest, StopKeepsBlockStates) {
    auto* animator = AddAnimator<Recording<VimbleAnimator>>();
    const auto blocks = Build({{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}});
    animator->Play();
    engine.TickFrames(6, kFrame);  // progress 0.59
    ASSERT_TRUE(animator->IsPlaying());
    animator->Stop();
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_FALSE(animator->PlayingSequence());
    const int operations = animator->operations;
    engine.TickFrames(10, kFrame);
    EXPECT_EQ(animator->operations, operations);
    EXPECT_TRUE(Shown(blocks[0]));
    EXPECT_TRUE(Shown(blocks[1]));
    EXPECT_FALSE(Shown(blocks[2]));
    EXPECT_EQ(animator->afterPlays, 0);
    animator->Stop();  // nothing running: harmless
}

// A new play stops the running one and collects the blocks again.
TEST_F(AnimatorTest, PlayRestartsFromTheBeginning) {
    auto* animator = AddAnimator<VimbleAnimator>();
    const auto blocks = Build({{{0, 0, 0}, {1, 0, 0}}});
    animator->Play();
    engine.TickFrames(12, kFrame);
    ASSERT_TRUE(Shown(blocks[1]));
    animator->Play();
    EXPECT_FALSE(Shown(blocks[0]));
    EXPECT_FALSE(Shown(blocks[1]));
    EXPECT_EQ(engine.scene().RunningSequenceCount(), 1u);
    animator->PlayInverse();
    EXPECT_TRUE(Shown(blocks[0]));
    EXPECT_TRUE(Shown(blocks[1]));
    EXPECT_EQ(engine.scene().RunningSequenceCount(), 1u);
}

// A root without blocks finishes inside the Play call; the finished sequence's handle is kept until
// Stop clears it.
TEST_F(AnimatorTest, EmptyRootFinishesAtOnce) {
    for (bool withLayer : {false, true}) {
        engine::Engine e;
        engine::SceneObject* map = e.scene().CreateObject("Map");
        auto* animator = map->AddComponent<Recording<VimbleAnimator>>();
        animator->SetPlayOnStart(false);
        if (withLayer) e.scene().CreateObject("Layer", &map->transform());
        animator->Play();
        EXPECT_EQ(animator->afterPlays, 1);
        EXPECT_EQ(animator->operations, 0);
        EXPECT_TRUE(animator->PlayingSequence());
        EXPECT_FALSE(animator->IsPlaying());
        animator->Stop();
        EXPECT_FALSE(animator->PlayingSequence());
    }
}

TEST_F(AnimatorTest, PlaysWhenTheSceneStarts) {
    for (bool playOnStart : {true, false}) {
        engine::Engine e;
        engine::SceneObject* map = e.scene().CreateObject("Map");
        auto* animator = map->AddComponent<VimbleAnimator>();
        animator->SetPlayOnStart(playOnStart);
        engine::SceneObject* layer = e.scene().CreateObject("Layer", &map->transform());
        Transform& block = e.scene().CreateObject("B0", &layer->transform())->transform();
        block.SetLocalPosition({3, 0, 0});
        e.Tick(kFrame);
        EXPECT_EQ(Shown(&block), !playOnStart);  // the first pass hides it
        EXPECT_EQ(animator->IsPlaying(), playOnStart);
    }
}

// Blocks destroyed while a play runs (an edit during the build-up) are dropped, not touched.
TEST_F(AnimatorTest, BlocksDestroyedDuringAPlayAreDropped) {
    auto* animator = AddAnimator<Recording<JuicyAnimator>>();
    const auto blocks = Build({{{0, 0, 0}, {1, 0, 0}, {2, 0, 2}}});
    animator->Play();
    engine.Tick(kFrame);
    engine.scene().DestroyImmediate(&blocks[1]->object());
    const int callsBefore = animator->calls[blocks[1]];
    engine.TickFrames(12, kFrame);
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_EQ(animator->calls[blocks[1]], callsBefore);
    EXPECT_TRUE(Shown(blocks[0]));
    EXPECT_TRUE(Shown(blocks[2]));
}

TEST_F(AnimatorTest, FieldsAreStoredAndCopied) {
    auto* animator = AddAnimator<JuicyAnimator>();
    animator->SetDuration(2.5f);
    animator->m_BlockEase = 0.6f;
    animator->m_AlwaysActiveBlocks = true;
    animator->m_BlockEaseCurve = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    auto* copy = engine.scene().Instantiate(*root)->Find<JuicyAnimator>();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->Duration(), 2.5f);
    EXPECT_FALSE(copy->PlayOnStart());
    EXPECT_FLOAT_EQ(copy->m_BlockEase, 0.6f);
    EXPECT_TRUE(copy->m_AlwaysActiveBlocks);
    EXPECT_EQ(copy->m_BlockEaseCurve, animator->m_BlockEaseCurve);
}

// The full size of a growing block comes from the renderer on the same object when it scales blocks by
// the cell, whatever the templates' own scale; otherwise 1.
TEST_F(AnimatorTest, JuicyGrowsBlocksToTheRenderersCell) {
    struct Case {
        bool renderer;
        VimbleTemplateScaleMode mode;
        float cell;
        float full;
    };
    const Case cases[] = {
        {false, VimbleTemplateScaleMode::LocalScaleAndCellSize, 2, 1},
        {true, VimbleTemplateScaleMode::LocalScaleAndCellSize, 2, 2},
        {true, VimbleTemplateScaleMode::CellSize, 2, 2},
        {true, VimbleTemplateScaleMode::LocalScale, 2, 1},
        {true, VimbleTemplateScaleMode::One, 2, 1},
        {true, VimbleTemplateScaleMode::CellSize, 0, 0.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "renderer " << c.renderer << " mode " << static_cast<int>(c.mode)
                                          << " cell " << c.cell);
        engine::Engine e;
        engine::SceneObject* map = e.scene().CreateObject("Map");
        if (c.renderer) {
            auto* renderer = map->AddComponent<VimbleRenderer>();
            renderer->SetTemplateScale(c.mode);
            renderer->SetCellSize(c.cell);
        }
        auto* animator = map->AddComponent<JuicyAnimator>();
        animator->SetPlayOnStart(false);
        engine::SceneObject* layer = e.scene().CreateObject("Layer", &map->transform());
        Transform& block = e.scene().CreateObject("B0", &layer->transform())->transform();
        block.SetLocalScale({0.5f, 3, 1});  // a template's own scale
        EXPECT_TRUE(engine::math::Equal(animator->GetCellScale(), Vector3(c.full)));
        animator->Play();
        e.TickFrames(12, kFrame);
        ASSERT_FALSE(animator->IsPlaying());
        EXPECT_TRUE(engine::math::Equal(block.localScale(), Vector3(c.full)));
    }
}
