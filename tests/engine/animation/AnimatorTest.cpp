/*
 * Plays a controller built in code on a small figure in an Engine scene and checks states, clocks,
 * poses and parameters. The helpers before the fixture assemble tracks, conditions, transitions
 * and states, and the fixture joins them into one controller. A test sets parameters, ticks frames
 * of 0.05 s by default and then reads the animator or the child transforms. The frame that takes a
 * transition enters the new state at time 0, so tests spend one frame on entering and count clip
 * time from the next. The last test checks the controller's own validation and needs no scene.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// There is no argument for the `on` curve, so a track that switches an object has to be filled in
// by hand, as SetUp does for the lamp.
AnimationTrack Track(std::string path, TrackProperty property, AnimationCurve x = {}, AnimationCurve y = {},
                     AnimationCurve z = {}) {
    AnimationTrack t;
    t.path = std::move(path);
    t.property = property;
    t.x = std::move(x);
    t.y = std::move(y);
    t.z = std::move(z);
    return t;
}

AnimatorCondition When(std::string parameter, ConditionMode mode, bool value = true, float threshold = 0) {
    return AnimatorCondition{std::move(parameter), mode, value, threshold};
}

// A `from` of "*" stands for any state but the target. An empty condition list suits a transition
// driven by its exit time, and a blendTime of 0 changes the pose without a fade.
AnimatorTransition Go(std::string from, std::string to, std::vector<AnimatorCondition> conditions,
                      float blendTime = 0) {
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.conditions = std::move(conditions);
    t.blendTime = blendTime;
    return t;
}

AnimatorState State(std::string name, float length, bool loop, std::vector<AnimationTrack> tracks) {
    AnimatorState s;
    s.name = std::move(name);
    s.clip.length = length;
    s.clip.loop = loop;
    s.clip.tracks = std::move(tracks);
    return s;
}

// A small figure: root > Body > LegL, LegR, Lamp; a controller with an idle, a run, a one-shot chop and
// a state reached by a float threshold.
class AnimatorFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& c = controller;
        c.name = "test figure";
        // The fields are name, type, bool default and float default. moveBlend starts at 1 so that
        // Run, whose rate it drives, plays at normal speed until a test changes it.
        c.parameters = {{"move", AnimatorParameterType::Bool, false, 0},
                        {"moveBlend", AnimatorParameterType::Float, false, 1},
                        {"heat", AnimatorParameterType::Float, false, 0},
                        {"axe", AnimatorParameterType::Trigger, false, 0}};
        c.defaultState = "Idle";
        // The leg goes from 30 to -30 degrees and back within 1 s, ending on its first value so
        // that the loop joins without a jump. The body's height peaks at 1.2 at 0.25 s.
        AnimatorState run = State("Run", 1, true,
                                  {Track("Body/LegL", TrackProperty::LocalEulerAngles,
                                         AnimationCurve({{0, 30}, {0.5f, -30}, {1, 30}})),
                                   Track("Body", TrackProperty::LocalPosition, {},
                                         AnimationCurve({{0, 1}, {0.25f, 1.2f}, {0.5f, 1}, {1, 1}}))});
        run.speedParameter = "moveBlend";
        run.speedParameterMax = 4;
        c.states = {
            State("Idle", 1, true, {}), run,
            State("Chop", 0.5f, false,
                  {Track("Body", TrackProperty::LocalPosition, AnimationCurve::Linear(0, 0, 0.5f, 2))}),
            State("Hot", 1, true, {})};
        AnimationTrack lamp;
        lamp.path = "Body/Lamp";
        lamp.property = TrackProperty::Active;
        lamp.on = AnimationCurve({{0, 0}, {0.5f, 1}});
        // Index 3 is Hot. Tests also address these lists by position, with states[1] as Run and
        // transitions[1] as the way back from Chop, so reordering them means changing those tests.
        c.states[3].clip.tracks.push_back(lamp);
        AnimatorTransition back = Go("Chop", "Idle", {});
        // With no conditions, the exit time is what holds this transition back until the 0.5 s
        // clip has played through.
        back.hasExitTime = true;
        c.transitions = {Go("*", "Chop", {When("axe", ConditionMode::Trigger)}),
                         back,
                         Go("Idle", "Run", {When("move", ConditionMode::Equals, true)}),
                         Go("Run", "Idle", {When("move", ConditionMode::Equals, false)}, 0.5f),
                         Go("Idle", "Hot", {When("heat", ConditionMode::Greater, true, 0.5f)}),
                         Go("Hot", "Idle", {When("heat", ConditionMode::Less, true, 0.2f)})};

        root = engine.scene().CreateObject("Figure");
        body = &engine.scene().CreateObject("Body", &root->transform())->transform();
        // Set before the first frame, because tests expect Idle, which has no tracks, to bring the
        // body back to this height as its rest pose.
        body->SetLocalPosition({0, 1, 0});
        legL = &engine.scene().CreateObject("LegL", body)->transform();
        engine.scene().CreateObject("LegR", body);
        lamp_ = engine.scene().CreateObject("Lamp", body);
        animator = root->AddComponent<Animator>();
        animator->controller = &controller;
    }

    void Frames(int n, float dt = 0.05f) { engine.TickFrames(n, dt); }
    // Turns the upper half of the 0 to 360 range into negative angles, so 330 becomes -30 while 30
    // stays 30.
    float LegAngle() const {
        return legL->localEuler().x > 180 ? legL->localEuler().x - 360 : legL->localEuler().x;
    }

    // Declared before controller and so destroyed after it: the scene and its animator still exist
    // when the controller goes.
    Engine engine;
    AnimatorController controller;
    SceneObject* root = nullptr;
    Transform* body = nullptr;
    Transform* legL = nullptr;
    SceneObject* lamp_ = nullptr;
    Animator* animator = nullptr;
};

}  // namespace

// No frame is ticked here, so the calls have to work before the first update. The mismatched
// writes use values that would show: SetFloat("move", 0) would turn off a bool that is true, and
// SetBool("moveBlend", false) would spoil the 2.5.
TEST_F(AnimatorFixture, ParametersStartAtDefaultsAndIgnoreUnknownNamesAndOtherTypes) {
    EXPECT_FALSE(animator->GetBool("move"));  // read from the controller before anything is bound
    EXPECT_EQ(animator->GetFloat("moveBlend"), 1.0f);
    animator->SetBool("move", true);
    animator->SetFloat("moveBlend", 2.5f);
    EXPECT_TRUE(animator->GetBool("move"));
    EXPECT_EQ(animator->GetFloat("moveBlend"), 2.5f);

    animator->SetBool("nope", true);
    animator->SetFloat("nope", 3);
    animator->SetTrigger("nope");
    animator->ResetTrigger("nope");
    animator->SetFloat("move", 0);          // a bool
    animator->SetBool("moveBlend", false);  // a float
    animator->SetTrigger("move");           // not a trigger
    animator->SetBool("axe", true);         // a trigger
    EXPECT_FALSE(animator->GetBool("nope"));
    EXPECT_EQ(animator->GetFloat("nope"), 0.0f);
    EXPECT_TRUE(animator->GetBool("move"));
    EXPECT_EQ(animator->GetFloat("moveBlend"), 2.5f);
    EXPECT_FALSE(animator->IsTriggerSet("axe"));
    EXPECT_FALSE(animator->HasParameter("nope"));
    EXPECT_TRUE(animator->HasParameter("axe"));
    EXPECT_EQ(animator->currentStateName(), "Idle");
}

TEST_F(AnimatorFixture, ChildTransformsMoveOverFramesOnlyWhileMoveIsTrue) {
    Frames(3);
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_EQ(body->localPosition(), Vector3(0, 1, 0));

    animator->SetBool("move", true);
    // This frame leaves Run at 0 s, so the eight samples that follow fall at 0.05 to 0.4 s. The
    // leg swings one way until 0.5 s, which is why neighbouring samples must differ.
    Frames(1);
    EXPECT_TRUE(animator->IsInState("Run"));
    std::vector<float> angles;
    for (int i = 0; i < 8; ++i) {
        Frames(1);
        angles.push_back(LegAngle());
    }
    for (size_t i = 1; i < angles.size(); ++i)
        EXPECT_NE(angles[i], angles[i - 1]) << "frame " << i;
    EXPECT_GT(body->localPosition().y, 1.0f);  // the bob is on its way up

    animator->SetBool("move", false);
    Frames(1);
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_TRUE(animator->isBlending());
    Frames(12);  // past the 0.5 s blend
    EXPECT_FALSE(animator->isBlending());
    EXPECT_NEAR(LegAngle(), 0.0f, 1e-3f);  // back at rest
    EXPECT_NEAR(body->localPosition().y, 1.0f, 1e-6f);
    const float settled = LegAngle();
    Frames(5);
    EXPECT_EQ(LegAngle(), settled);
}

TEST_F(AnimatorFixture, TriggerIsConsumedOnceByTheTransitionItFires) {
    animator->SetTrigger("axe");
    EXPECT_TRUE(animator->IsTriggerSet("axe"));
    Frames(1);
    EXPECT_TRUE(animator->IsInState("Chop"));
    EXPECT_FALSE(animator->IsTriggerSet("axe"));
    Frames(6);  // 0.3 s into the 0.5 s one-shot: still chopping, not restarted
    EXPECT_TRUE(animator->IsInState("Chop"));
    // Six frames of 0.05 s after the entering frame make 0.3; a restart would have set the clock
    // back.
    EXPECT_NEAR(animator->stateTime(), 0.3f, 1e-4f);
    Frames(5);  // the clip ends, the exit-time transition returns to Idle
    EXPECT_TRUE(animator->IsInState("Idle"));
    Frames(10);
    EXPECT_TRUE(animator->IsInState("Idle"));  // nothing left to fire it again

    animator->SetTrigger("axe");
    // Clearing the trigger before the next frame means that no transition gets to see it.
    animator->ResetTrigger("axe");
    Frames(2);
    EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(AnimatorFixture, TriggerWaitsWhileNoTransitionCanTakeIt) {
    // The any-state transition never leads into the current state, so a trigger set during the
    // chop waits and fires the next chop once the first has ended.
    animator->SetTrigger("axe");
    Frames(1);
    animator->SetTrigger("axe");
    Frames(4);
    EXPECT_TRUE(animator->IsInState("Chop"));
    EXPECT_TRUE(animator->IsTriggerSet("axe"));
    // Six of these frames take Chop from 0.2 s to its end at 0.5 s. The other two are enough to
    // pass through Idle and let the waiting trigger start the second chop.
    Frames(8);
    EXPECT_TRUE(animator->IsInState("Chop"));
    EXPECT_FALSE(animator->IsTriggerSet("axe"));
}

TEST_F(AnimatorFixture, OneShotHoldsItsLastPoseUntilItsExitFires) {
    AnimatorTransition& back = controller.transitions[1];
    // exitTime counts clip lengths: 2 times 0.5 s puts the exit at 1 s, between the 0.55 s and
    // 1.05 s at which this test looks.
    back.exitTime = 2;  // wait a whole extra clip length
    animator->Rebind();
    animator->SetTrigger("axe");
    Frames(1);
    Frames(11);  // 0.55 s: past the end of the 0.5 s clip
    EXPECT_TRUE(animator->IsInState("Chop"));
    EXPECT_FLOAT_EQ(body->localPosition().x, 2.0f);
    EXPECT_GT(animator->normalizedTime(), 1.0f);
    Frames(10);
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_FLOAT_EQ(body->localPosition().x, 0.0f);
}

// Greater and Less are strict, so a value equal to the threshold changes nothing. The thresholds
// also leave a gap: between 0.2 and 0.5 neither transition fires and the current state stays.
TEST_F(AnimatorFixture, FloatConditionsCompareWithTheirThresholds) {
    animator->SetFloat("heat", 0.5f);  // not above
    Frames(1);
    EXPECT_TRUE(animator->IsInState("Idle"));
    animator->SetFloat("heat", 0.6f);
    Frames(1);
    EXPECT_TRUE(animator->IsInState("Hot"));
    animator->SetFloat("heat", 0.2f);  // not below
    Frames(1);
    EXPECT_TRUE(animator->IsInState("Hot"));
    animator->SetFloat("heat", 0.1f);
    Frames(1);
    EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(AnimatorFixture, ActiveTracksSwitchObjectsAndRestoreThemAtRest) {
    Frames(1);
    ASSERT_TRUE(lamp_->activeSelf());
    animator->SetFloat("heat", 1);
    Frames(1);  // Hot at 0 s: the lamp's key says off
    EXPECT_FALSE(lamp_->activeSelf());
    Frames(11);  // past 0.5 s: on
    EXPECT_TRUE(lamp_->activeSelf());
    animator->SetFloat("heat", 0);
    Frames(1);
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_TRUE(lamp_->activeSelf());  // Idle leaves it at its rest value, on
}

TEST_F(AnimatorFixture, BlendStartsFromTheCurrentPose) {
    animator->SetBool("move", true);
    Frames(1);
    Frames(5);  // Run at 0.25 s: the body is at the top of its bob
    ASSERT_NEAR(body->localPosition().y, 1.2f, 1e-4f);
    animator->SetBool("move", false);
    Frames(1);  // Run moves on to 0.3 s and the fade to Idle starts from that pose
    // The expected height comes from the curve being played: states[1] is Run and tracks[1] its
    // body track.
    const float from = controller.states[1].clip.tracks[1].y.Evaluate(0.3f);
    ASSERT_LT(from, 1.2f);
    EXPECT_NEAR(body->localPosition().y, from, 1e-4f);
    // The frame that starts the fade shows its beginning, so five more frames are 0.25 s of it and
    // the height is the mean of both ends.
    Frames(5);  // half of the 0.5 s fade, towards Idle's rest height 1
    EXPECT_NEAR(body->localPosition().y, (from + 1.0f) / 2, 1e-4f);
}

TEST_F(AnimatorFixture, StateRateFollowsItsSpeedParameterWithinItsClamp) {
    animator->SetBool("move", true);
    animator->SetFloat("moveBlend", 2);
    Frames(1);  // entered Run; its clock starts on the next frame
    Frames(4);
    EXPECT_NEAR(animator->stateTime(), 0.4f, 1e-5f);
    animator->SetFloat("moveBlend", 100);  // clamped to 4
    // One frame of 0.05 s at the capped rate of 4 adds 0.2 to the 0.4; an uncapped 100 would add 5
    // s.
    Frames(1);
    EXPECT_NEAR(animator->stateTime(), 0.6f, 1e-5f);
    animator->SetFloat("moveBlend", -3);  // clamped to the minimum 0: frozen
    Frames(3);
    EXPECT_NEAR(animator->stateTime(), 0.6f, 1e-5f);
    // The animator's own speed acts on top of the state's rate: 0 stops the clock although a
    // moveBlend of 1 would run it.
    animator->speed = 0;
    animator->SetFloat("moveBlend", 1);
    Frames(3);
    EXPECT_NEAR(animator->stateTime(), 0.6f, 1e-5f);
}

TEST_F(AnimatorFixture, SwitchingTheObjectOffAndOnStartsOver) {
    animator->SetBool("move", true);
    Frames(3);
    ASSERT_TRUE(animator->IsInState("Run"));
    root->SetActive(false);
    Frames(3);  // no updates while off
    EXPECT_TRUE(animator->IsInState("Run"));
    // The reset comes with switching on, before any frame is ticked, and covers the parameters as
    // well as the state.
    root->SetActive(true);
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_FALSE(animator->GetBool("move"));

    animator->keepStateOnDisable = true;
    animator->SetBool("move", true);
    Frames(2);
    root->SetActive(false);
    root->SetActive(true);
    EXPECT_TRUE(animator->IsInState("Run"));
    EXPECT_TRUE(animator->GetBool("move"));
}

TEST_F(AnimatorFixture, MissingPathsAreReportedAndTheRestStillAnimates) {
    // Added before the first frame, so it is in the clip when the animator binds its tracks. Body
    // has no child called Tail.
    controller.states[1].clip.tracks.push_back(
        Track("Body/Tail", TrackProperty::LocalScale, AnimationCurve::Linear(0, 1, 1, 2)));
    LogCapture log;
    animator->SetBool("move", true);
    Frames(4);
    EXPECT_TRUE(log.Contains("'Body/Tail', which is not under the object")) << log.Lines().size();
    EXPECT_NE(LegAngle(), 0.0f);
}

TEST_F(AnimatorFixture, ChangingOrLosingTheControllerRebindsAndRestoresTheRestPose) {
    animator->SetBool("move", true);
    Frames(5);
    ASSERT_NE(LegAngle(), 0.0f);

    auto other = std::make_unique<AnimatorController>();
    other->parameters = {{"flag", AnimatorParameterType::Bool, true, 0}};
    // No default state is named, so the first state in the list is entered.
    other->states = {State("Only", 1, true, {})};
    // Assigning the pointer is enough: the next frame notices the change, puts the pose back and
    // takes up the new parameters.
    animator->controller = other.get();
    Frames(1);
    EXPECT_EQ(animator->currentStateName(), "Only");
    EXPECT_NEAR(LegAngle(), 0.0f, 1e-4f);
    EXPECT_TRUE(animator->GetBool("flag"));
    EXPECT_FALSE(animator->HasParameter("move"));

    other.reset();  // the asset goes away under the animator
    Frames(1);
    EXPECT_EQ(animator->currentStateName(), "");
    animator->SetBool("flag", false);  // nothing bound: does nothing, does not crash
    EXPECT_FALSE(animator->GetBool("flag"));
}

TEST_F(AnimatorFixture, DestroyedTargetsAreSkipped) {
    animator->SetBool("move", true);
    Frames(2);
    // legL dangles from here on, so LegAngle() must not be called again in this test.
    DestroyImmediate(&legL->object());
    Frames(3);
    EXPECT_TRUE(animator->IsInState("Run"));
    // Run stands at 0.2 s, short of its peak at 0.25 s, so the body track is still being played.
    EXPECT_GT(body->localPosition().y, 1.0f);
}

TEST_F(AnimatorFixture, PlayJumpsToANamedState) {
    animator->Play("Hot");
    EXPECT_TRUE(animator->IsInState("Hot"));
    animator->Play("Nowhere");
    EXPECT_TRUE(animator->IsInState("Hot"));
    animator->Play("Idle", 0.2f);
    EXPECT_TRUE(animator->isBlending());
}

// The messages come in a fixed order: parameters, states, default state, then transitions by
// index, with a transition's states named before its conditions. The transition from "*" to "A"
// adds none, since "*" is accepted as a source.
TEST(AnimatorController, ValidateNamesWhatLeadsNowhere) {
    AnimatorController c;
    c.parameters = {{"move", AnimatorParameterType::Bool, false, 0},
                    {"move", AnimatorParameterType::Float, false, 0},
                    {"blend", AnimatorParameterType::Float, false, 0}};
    c.states = {State("A", 1, true, {}), State("A", 1, true, {})};
    c.states[0].speedParameter = "speedy";
    c.defaultState = "Z";
    c.transitions = {Go("A", "B", {When("blend", ConditionMode::Trigger)}),
                     Go("Q", "A", {When("ghost", ConditionMode::Equals)}), Go("*", "A", {})};
    const std::vector<std::string> expected = {
        "parameter 'move' is declared twice",
        "state 'A': speed parameter 'speedy' does not exist",
        "state 'A' is declared twice",
        "default state 'Z' does not exist",
        "transition 0 ('A' to 'B'): target state does not exist",
        "transition 0 ('A' to 'B'): parameter 'blend' is a float, the condition needs a trigger",
        "transition 1 ('Q' to 'A'): source state does not exist",
        "transition 1 ('Q' to 'A'): parameter 'ghost' does not exist",
    };
    EXPECT_EQ(c.Validate(), expected);
    LogCapture log;
    c.WarnOnce();
    c.WarnOnce();
    // Two calls leave 8 lines, one per message, so the second call adds nothing.
    EXPECT_EQ(log.Lines().size(), expected.size());
    EXPECT_TRUE(log.Contains("animator controller (unnamed controller): state 'A' is declared twice"));
}
