// The example controllers under content/animation, played on the rigs they are written for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/animation/Registration.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// One part of a rig: its path below the root and its position relative to its parent. A parent has
// to be listed before its children, because Spawn looks it up by path when it creates them.
struct Bone {
    const char* path;
    Vector3 position;
};

// Rest positions of the rigs the example controllers animate (see docs/animation.md).
const std::vector<Bone> kHumanoid = {{"Body", {0, 0.55f, 0}},          {"Body/Head", {0, 0.45f, 0}},
                                     {"Body/ArmL", {-0.2f, 0.35f, 0}}, {"Body/ArmR", {0.2f, 0.35f, 0}},
                                     {"Body/LegL", {-0.1f, 0, 0}},     {"Body/LegR", {0.1f, 0, 0}}};
const std::vector<Bone> kCat = {{"Body", {0, 0.15f, 0}},           {"Body/Head", {0, 0.05f, 0.15f}},
                                {"Body/Tail", {0, 0.05f, -0.15f}}, {"Body/LegFL", {-0.05f, 0, 0.1f}},
                                {"Body/LegFR", {0.05f, 0, 0.1f}},  {"Body/LegBL", {-0.05f, 0, -0.1f}},
                                {"Body/LegBR", {0.05f, 0, -0.1f}}};
const std::vector<Bone> kFinishEngine = {{"Crew", {0, 0.8f, 0}},
                                         {"Crew/Driver", {0, 0, 0.5f}},
                                         {"Crew/Figure1", {-0.2f, 0, 0}},
                                         {"Crew/Figure2", {0.2f, 0, 0}},
                                         {"Body", {0, 0, 0}},
                                         {"Ladder", {0, 0.6f, -0.3f}},
                                         {"LightL", {-0.3f, 0.9f, 0.8f}},
                                         {"LightR", {0.3f, 0.9f, 0.8f}},
                                         {"Celebration", {0, 0, 0}}};
const std::vector<Bone> kIntro = {{"Ready", {0, 0, 0}}, {"Set", {0, 0, 0}}, {"Go", {0, 0, 0}}};

// How far a part hanging down its -Y axis is swung about X, in degrees (-180, 180]: forward is negative.
// Read from the rotated axis rather than from Euler angles, which fold swings past 90 degrees.
float SwingAngle(const Transform& t) {
    // At rest the axis is (0, -1, 0), which gives atan2(0, 1) = 0. Swung straight forward it is
    // (0, 0, 1), which gives atan2(-1, 0) = -90 degrees.
    const Vector3 v = t.localRotation() * Vector3(0, -1, 0);
    return std::atan2(-v.z, -v.y) * math::kRad2Deg;
}

// Builds a rig, plays a controller on it and reads back the pose of its parts. A test calls Spawn
// first, sets parameters on the returned animator, advances time with Run or SwingX and then looks
// at states, angles and positions. GoogleTest makes a new fixture for each test, so engine, store
// and log start fresh every time.
class ExampleControllers : public ::testing::Test {
  protected:
    // Registration comes before the first load because content names its types by string, as the
    // "Animator" in the inline scene below does.
    static void SetUpTestSuite() { RegisterAnimationTypes(); }

    // May be called several times in one test; the part helpers then look only at the rig spawned
    // last.
    Animator& Spawn(const char* controllerPath, const std::vector<Bone>& rig) {
        SceneObject* root = engine.scene().CreateObject("Rig");
        for (const Bone& bone : rig) {
            std::string path = bone.path;
            // "Body/LegL" splits into the parent "Body", found among the parts made so far, and
            // the name "LegL". A path without a slash hangs directly from the root.
            const size_t slash = path.rfind('/');
            Transform* parent = slash == std::string::npos ? &root->transform()
                                                           : root->transform().Find(path.substr(0, slash));
            SceneObject* o = engine.scene().CreateObject(path.substr(slash + 1), parent);
            o->transform().SetLocalPosition(bone.position);
        }
        rigRoot = &root->transform();
        Animator* a = root->AddComponent<Animator>();
        AnimatorController& c = store.LoadAsset<AnimatorController>(controllerPath);
        // Validate returns a list of problems, so comparing with an empty list prints them when
        // the check fails.
        EXPECT_EQ(c.Validate(), std::vector<std::string>{}) << controllerPath;
        a->controller = &c;
        // Comes last, when both the parts and the controller are in place to be bound.
        a->Rebind();
        return *a;
    }
    // The path must name a part of the current rig, since the result of Find is dereferenced
    // unchecked.
    Transform& Part(const char* path) { return *rigRoot->Find(path); }
    float AngleX(const char* path) { return SwingAngle(Part(path)); }
    // Adding 0.5 rounds to the nearest frame. Without it, 0.3 s could come out just under 18
    // frames and be cut to 17.
    void Run(float seconds) { engine.TickFrames(static_cast<int>(seconds / kFrame + 0.5f), kFrame); }
    // Smallest and largest X angle of a part over some seconds of play.
    std::pair<float, float> SwingX(const char* path, float seconds) {
        // The start values lie beyond any angle, so the first frame replaces both. The method
        // plays the animation while it measures, so its seconds count towards the test's timeline
        // just as those of Run do.
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            engine.Tick(kFrame);
            lo = std::min(lo, AngleX(path));
            hi = std::max(hi, AngleX(path));
        }
        return {lo, hi};
    }

    static constexpr float kFrame = 1.0f / 60;
    // Declared before the engine and so destroyed after it, which keeps loaded controllers in
    // place while animators in the scene still point at them.
    content::AssetStore store{Application::ContentFolder()};
    Engine engine;
    LogCapture log;
    Transform* rigRoot = nullptr;
};

}  // namespace

TEST_F(ExampleControllers, EveryTrackFindsItsPartOnTheDocumentedRig) {
    Spawn("animation/fireman.json", kHumanoid);
    Spawn("animation/hostage.json", kHumanoid);
    Spawn("animation/cat.json", kCat);
    Spawn("animation/fire_engine_finish.json", kFinishEngine);
    Spawn("animation/ready_set_go.json", kIntro);
    // The check rests on the log: any line captured while the five controllers are loaded and
    // bound fails the test and becomes its message.
    for (const auto& line : log.Lines())
        ADD_FAILURE() << line.text;
}

TEST_F(ExampleControllers, FiremanRunsWhileMoveIsTrueAtASpeedFromMoveBlend) {
    Animator& a = Spawn("animation/fireman.json", kHumanoid);
    const auto [idleLo, idleHi] = SwingX("Body/LegL", 0.5f);
    EXPECT_LT(idleHi - idleLo, 1.0f);  // standing still

    a.SetBool("move", true);
    a.SetFloat("moveBlend", 12);
    const auto [lo, hi] = SwingX("Body/LegL", 1.0f);
    EXPECT_TRUE(a.IsInState("Run"));
    EXPECT_GT(hi - lo, 60.0f);
    // Angles of opposite sign have a negative product. The limit of 1 leaves room for the moment
    // when both legs pass through zero.
    EXPECT_LT(AngleX("Body/LegL") * AngleX("Body/LegR"), 1.0f);  // the legs swing against each other
    EXPECT_LT(AngleX("Body/LegL") * AngleX("Body/ArmL"), 1.0f);  // and each arm against its leg

    // moveBlend 12 plays the run three times as fast as moveBlend 4 (the clamp's lower end) or 1.
    const float t0 = a.stateTime();
    Run(0.5f);
    const float fast = a.stateTime() - t0;
    a.SetFloat("moveBlend", 1);
    const float t1 = a.stateTime();
    Run(0.5f);
    // The value 1 is raised to 4 by the clamp, and 12 / 4 = 3. Without the clamp the ratio would
    // be 12.
    EXPECT_NEAR(fast / (a.stateTime() - t1), 3.0f, 0.01f);

    a.SetBool("move", false);
    Run(0.5f);
    EXPECT_TRUE(a.IsInState("Idle"));
    EXPECT_NEAR(AngleX("Body/LegL"), 0.0f, 0.01f);
}

TEST_F(ExampleControllers, FiremanSpraysAndSwingsHisAxe) {
    Animator& a = Spawn("animation/fireman.json", kHumanoid);
    a.SetBool("move", true);
    Run(0.3f);
    a.SetBool("FireFight", true);  // fighting wins over running
    Run(0.4f);
    EXPECT_TRUE(a.IsInState("FireFight"));
    EXPECT_NEAR(AngleX("Body/ArmL"), -82.0f, 3.0f);
    EXPECT_NEAR(AngleX("Body/ArmR"), -82.0f, 3.0f);

    a.SetTrigger("axe");
    // The window covers the whole blow, so its extremes show both the raised and the struck arm,
    // which no single frame could.
    const auto [lo, hi] = SwingX("Body/ArmR", 0.3f);
    EXPECT_TRUE(a.IsInState("Chop"));
    EXPECT_LT(lo, -120.0f);  // raised over the head
    EXPECT_GT(hi, -60.0f);   // and struck down
    Run(0.3f);
    EXPECT_TRUE(a.IsInState("FireFight"));  // back through Idle, still fighting
    // The transition uses the trigger up, whereas a bool such as FireFight stays set until the
    // test clears it.
    EXPECT_FALSE(a.IsTriggerSet("axe"));

    a.SetBool("FireFight", false);
    a.SetBool("move", false);
    Run(0.5f);
    EXPECT_TRUE(a.IsInState("Idle"));
}

TEST_F(ExampleControllers, CatRunsWhileRunIsTrue) {
    Animator& a = Spawn("animation/cat.json", kCat);
    a.SetBool("Run", true);
    const auto [lo, hi] = SwingX("Body/LegFL", 1.0f);
    EXPECT_GT(hi - lo, 60.0f);
    // The body rests at 0.15, so after a second of running it must not have sunk below its rest
    // height by more than 0.001.
    EXPECT_GT(Part("Body").localPosition().y, 0.149f);
    a.SetBool("Run", false);
    Run(0.5f);
    EXPECT_TRUE(a.IsInState("Sit"));
    EXPECT_NEAR(AngleX("Body/LegFL"), 0.0f, 0.01f);
}

TEST_F(ExampleControllers, HostageCowersGetsUpAndWalksInFear) {
    Animator& a = Spawn("animation/hostage.json", kHumanoid);
    Run(0.5f);
    EXPECT_TRUE(a.IsInState("Cower"));
    EXPECT_NEAR(Part("Body").localPosition().y, 0.3f, 1e-4f);  // crouched
    EXPECT_LT(AngleX("Body/ArmL"), -140.0f);                   // hands over the head

    a.SetTrigger("getUp");
    Run(0.5f);
    EXPECT_TRUE(a.IsInState("GetUp"));
    // Half a second after the trigger the body must be on its way between the crouch at 0.3 and
    // the standing height of 0.55, which shows that it rises gradually and does not jump.
    const float halfway = Part("Body").localPosition().y;
    EXPECT_GT(halfway, 0.3f);
    EXPECT_LT(halfway, 0.55f);
    Run(0.6f);
    EXPECT_TRUE(a.IsInState("Stand"));
    EXPECT_NEAR(Part("Body").localPosition().y, 0.55f, 0.011f);

    a.SetBool("move", true);
    a.SetBool("Fear", true);
    Run(0.5f);
    EXPECT_TRUE(a.IsInState("FearWalk"));
    EXPECT_LT(AngleX("Body/ArmL"), -150.0f);
    // The move flag is still true, so losing the fear leads to the ordinary walk and not back to
    // standing.
    a.SetBool("Fear", false);
    Run(0.5f);
    EXPECT_TRUE(a.IsInState("Walk"));
    a.SetBool("move", false);
    Run(0.5f);
    EXPECT_TRUE(a.IsInState("Stand"));
}

TEST_F(ExampleControllers, FinishRaisesTheLadderBlinksTheLightsAndCelebratesUntilParked) {
    Animator& a = Spawn("animation/fire_engine_finish.json", kFinishEngine);
    Run(0.5f);
    EXPECT_TRUE(a.IsInState("Parked"));
    EXPECT_NEAR(AngleX("Ladder"), 0.0f, 1e-3f);
    EXPECT_FALSE(Part("Celebration").object().activeSelf());  // no water salute or confetti before the win
    a.SetBool("Finish", true);
    // Caught on the way up: the ladder has left its rest angle but the state has not yet moved on
    // to Celebrate, where the ladder is held at -35 degrees.
    Run(0.7f);
    EXPECT_TRUE(a.IsInState("Finish"));
    EXPECT_LT(AngleX("Ladder"), -5.0f);
    EXPECT_TRUE(Part("Celebration").object().activeSelf());
    Run(0.6f);
    EXPECT_TRUE(a.IsInState("Celebrate"));
    EXPECT_NEAR(AngleX("Ladder"), -35.0f, 0.01f);
    int leftOn = 0, rightOn = 0, bothOrNone = 0;
    for (int i = 0; i < 60; ++i) {
        engine.Tick(kFrame);
        const bool l = Part("LightL").object().activeSelf(), r = Part("LightR").object().activeSelf();
        leftOn += l;
        rightOn += r;
        // Counts the frames in which both lights are in the same state; zero means that they
        // strictly alternate.
        bothOrNone += l == r;
    }
    // Exactly one light is on in each of the 60 frames, so the two counts add up to 60, and each
    // must be between 21 and 39.
    EXPECT_GT(leftOn, 20);
    EXPECT_GT(rightOn, 20);
    EXPECT_EQ(bothOrNone, 0);
    EXPECT_TRUE(Part("Celebration").object().activeSelf());
    a.SetBool("Finish", false);  // parked again, as when the next level starts
    Run(0.6f);
    EXPECT_TRUE(a.IsInState("Parked"));
    EXPECT_FALSE(Part("Celebration").object().activeSelf());
}

TEST_F(ExampleControllers, IntroShowsReadySetGoInTurnAndAgainWhenShownAgain) {
    Animator& a = Spawn("animation/ready_set_go.json", kIntro);
    // With a time scale of 0 scaled time stands still, so the intro can only advance if the
    // animator follows unscaled time.
    a.unscaledTime = true;
    engine.time().timeScale = 0;  // the intro runs on real time
    // Joins the names of all visible parts, so an overlap would read "ReadySet" and fail the
    // comparison.
    auto shown = [&] {
        std::string s;
        for (const char* n : {"Ready", "Set", "Go"})
            if (Part(n).object().activeSelf()) s += n;
        return s;
    };
    // The checks fall at 0.4, 1.2, 2.0 and 3.0 seconds from the start, because each call continues
    // where the last one stopped.
    Run(0.4f);
    EXPECT_EQ(shown(), "Ready");
    Run(0.8f);
    EXPECT_EQ(shown(), "Set");
    Run(0.8f);
    EXPECT_EQ(shown(), "Go");
    EXPECT_NEAR(Part("Go").localScale().x, 1.0f, 1e-4f);
    Run(1.0f);
    EXPECT_EQ(shown(), "Go");  // the one-shot holds its end

    // Switching the object off and on must restart the animation, or "Go" would still be showing
    // after another 0.1 s.
    a.object().SetActive(false);
    a.object().SetActive(true);
    Run(0.1f);
    EXPECT_EQ(shown(), "Ready");
}

TEST_F(ExampleControllers, SceneFileReferencesAControllerAsAnAsset) {
    // The runner has a scene of its own and shares only the asset store with the fixture, so Spawn
    // and its explicit Rebind play no part here.
    content::HeadlessRunner runner(&store);
    runner.LoadSceneText(R"({"name": "rig", "objects": [{
        "name": "Fireman",
        "components": [{"type": "Animator", "fields": {"controller": {"asset": "animation/fireman.json"}}}],
        "children": [{"name": "Body", "position": [0, 0.55, 0], "children": [
            {"name": "Head"}, {"name": "ArmL"}, {"name": "ArmR"}, {"name": "LegL"}, {"name": "LegR"}]}]}]})");
    Animator* a = runner.scene().FindComponent<Animator>();
    ASSERT_NE(a, nullptr);
    a->SetBool("move", true);
    a->SetFloat("moveBlend", 8);
    runner.Step(12);
    EXPECT_TRUE(a->IsInState("Run"));
    // The leg can only have turned if the controller was loaded through its asset path and its
    // tracks found the child objects of the scene.
    EXPECT_NE(a->transform().Find("Body/LegL")->localRotation(), math::Identity());
}
