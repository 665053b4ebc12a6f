// The shipped levels, played by the autopilot in a headless engine.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavigationSystem.h"
#include "game/Registration.h"
#include "game/autoplay/Autopilot.h"
#include "game/autoplay/Registration.h"
#include "game/camera/FollowingCamera.h"
#include "game/controls/OnScreenJoystick.h"
#include "game/crew/CharacterController.h"
#include "game/crew/Firemen.h"
#include "game/crew/FollowedObject.h"
#include "game/flow/SaveLoad.h"
#include "game/hazards/Cat.h"
#include "game/hazards/ChoppedObject.h"
#include "game/hazards/Fire.h"
#include "game/hazards/HostageController.h"
#include "game/hazards/SafeZone.h"
#include "game/level/Level.h"
#include "game/level/Tutorial.h"
#include "game/screens/Timer.h"
#include "tests/engine/core/TempFolder.h"

using namespace firebrigade;

namespace {

class LevelPlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterGameTypes();
        RegisterAutoplayTypes();
        engine::Application::SetDataFolder(folder.Path());
        ASSERT_TRUE(engine::AudioSystem::Open(std::make_unique<engine::NullAudioBackend>()));
        // Crates take one or two chops drawn from the shared random source: every play begins where a
        // new process begins, whichever plays ran before it in this one.
        engine::Random::Seed(0);
    }
    void TearDown() override {
        runner.scene().Unload();
        engine::AudioSystem::Close();
    }

    engine::LogCapture log;
    testing_support::TempFolder folder;
    engine::content::HeadlessRunner runner;
};

struct LevelCase {
    int level;
    size_t fires, hostages, cats;
    // The share of the timer a new player's crew, played by the autopilot, has left on the win: the
    // levels' difficulty curve (docs/levels.md). A person, who has to find everything first, needs
    // more than the autopilot.
    float timeLeft;
};

// How far a level's time left may stray from its aim, in shares of its timer, across the starts.
constexpr float kCurveTolerance = 0.05f;

// The crew a player has: a new player's three firemen without upgrades, and one that has bought
// all the firemen worth having and a faster hose. Every level is won by both within its timer.
struct Crew {
    std::string name;
    int firemen, fireFightSpeed;
};

const Crew kNewCrew{"NewCrew", 3, 0};

// Where the play starts: as stored, or the engine a few centimetres off or the autopilot a few frames
// late, as a player's first touch would be. A level whose win hangs on the exact start (a hostage who
// walks into a jamb unless the crew comes by just so) fails one of them.
struct Start {
    std::string name;
    engine::Vector3 moved;
    int lateFrames;
};

// Test names and failure traces show the cases by what they are.
void PrintTo(const LevelCase& c, std::ostream* out) {
    *out << "level " << c.level;
}
void PrintTo(const Crew& c, std::ostream* out) {
    *out << c.name;
}
void PrintTo(const Start& s, std::ostream* out) {
    *out << s.name;
}

class LevelPlayCaseTest : public LevelPlayTest,
                          public testing::WithParamInterface<std::tuple<LevelCase, Crew, Start>> {};

TEST_P(LevelPlayCaseTest, TheAutopilotRescuesEveryoneAndWinsWithinTheTimer) {
    const auto& [c, crew, start] = GetParam();
    SaveLoad::Save(c.level, 0, crew.firemen, crew.fireFightSpeed, 1);
    runner.frameTime = 0.02f;
    runner.LoadSceneFile("scenes/level" + std::to_string(c.level) + ".json");
    Level* level = runner.scene().FindComponent<Level>();
    ASSERT_NE(level, nullptr);
    const Timer* timer = runner.scene().FindComponent<Timer>(true);
    ASSERT_NE(timer, nullptr) << "every level has its timer";
    const int frameLimit = static_cast<int>(timer->initialTime / runner.frameTime) - start.lateFrames;
    ASSERT_NE(level->followedObject, nullptr);
    engine::Transform& engineAt = level->followedObject->transform();
    engineAt.SetPosition(engineAt.position() + start.moved);
    runner.Step(start.lateFrames);
    Autopilot::Attach(runner.scene());
    runner.Step();
    EXPECT_EQ(level->levelCount, c.level);
    ASSERT_EQ(level->fires.size(), c.fires);
    ASSERT_EQ(level->hostages.size(), c.hostages);
    ASSERT_EQ(level->cats.size(), c.cats);
    ASSERT_NE(level->firemen, nullptr);
    EXPECT_EQ(level->firemen->count(), crew.firemen);
    for (const auto& fireman : level->firemen->firemen)
        EXPECT_EQ(fireman->object().layer(), 6) << "hostages react to layer 6 only";
    ASSERT_NE(level->followedObject, nullptr);
    EXPECT_NE(dynamic_cast<OnScreenJoystick*>(level->followedObject->joystick.Get()), nullptr)
        << "the engine reads the on-screen stick";
    const engine::NavigationSystem* nav = engine::NavigationSystem::Find(runner.scene());
    ASSERT_TRUE(nav && nav->mesh()) << "the yard has a nav mesh";

    const int frames = runner.StepUntil([&] { return level->LvlFinishedSuccess(); }, frameLimit);
    ASSERT_TRUE(level->LvlFinishedSuccess())
        << "left: " << level->fires.size() << " fires, " << level->hostages.size() << " hostages, "
        << level->cats.size() << " cats";
    std::printf("level %d won by %s (%s) after %d frames of %d\n", c.level, crew.name.c_str(),
                start.name.c_str(), frames, frameLimit);
    if (crew.firemen == kNewCrew.firemen && crew.fireFightSpeed == kNewCrew.fireFightSpeed) {
        const float timerFrames = timer->initialTime / runner.frameTime;
        const float left = 1 - static_cast<float>(start.lateFrames + 1 + frames) / timerFrames;
        EXPECT_NEAR(left, c.timeLeft, kCurveTolerance)
            << "the share of the timer left to a new player's crew";
    }
    EXPECT_EQ(level->moneyCount, 100 * static_cast<int>(c.fires + c.hostages + c.cats));
    runner.Step();
    EXPECT_EQ(log.Count("level " + std::to_string(c.level) + " won"), 1);
    EXPECT_TRUE(runner.scene().FindComponents<Fire>().empty());

    auto* camera = runner.scene().FindComponent<FollowingCamera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->anim);
    EXPECT_EQ(camera->transform().position(), camera->fireEnginePosition);

    // Every reference, animation track and bake setting of the level's content finds what it names.
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.level, engine::LogLevel::Info) << line.text;
}

// Everything a level asks for lies on its nav mesh's part that the fire engine starts on: the path
// from the engine's start to each fire, hostage, cat, obstacle and the safe zone is complete and ends
// where the crew around the engine reaches it. A wall drawn one step too far, a hostage placed inside
// a solid house, a fire beyond the fence would each fail here, before any autopilot plays the level.
class LevelContentTest : public LevelPlayTest, public testing::WithParamInterface<LevelCase> {
  protected:
    // The case's level after its first frame, with a new player's crew; fails the test when the
    // level, its engine or its nav mesh is missing.
    void Open() {
        SaveLoad::Save(GetParam().level, 0, 3, 0, 1);
        runner.frameTime = 0.02f;
        runner.LoadSceneFile("scenes/level" + std::to_string(GetParam().level) + ".json");
        runner.Step();
        level = runner.scene().FindComponent<Level>();
        ASSERT_NE(level, nullptr);
        ASSERT_NE(level->followedObject, nullptr);
        nav = engine::NavigationSystem::Find(runner.scene());
        ASSERT_TRUE(nav && nav->mesh());
    }

    Level* level = nullptr;
    const engine::NavigationSystem* nav = nullptr;
};

TEST_P(LevelContentTest, EveryHazardCanBeReachedOnTheNavMeshFromTheEngineStart) {
    const LevelCase c = GetParam();
    Open();
    if (HasFatalFailure()) return;
    const engine::Vector3 start = level->followedObject->transform().position();

    struct Target {
        std::string what;
        engine::Vector3 at;
        float reach;  // how far from it the engine's centre may stop
    };
    // The crew's slots lie 0.2 from the engine's centre, a fireman reaches a little further; fires
    // are 0.6 wide and the engine stands on them; before a door the engine stops 0.32 from its face.
    std::vector<Target> targets;
    for (const auto& f : level->fires)
        if (f) targets.push_back({"fire " + f->object().name(), f->transform().position(), 0.3f});
    for (const auto& h : level->hostages)
        if (h) targets.push_back({"hostage " + h->object().name(), h->transform().position(), 0.3f});
    for (const auto& cat : level->cats)
        if (cat) targets.push_back({"cat " + cat->object().name(), cat->transform().position(), 0.3f});
    for (const ChoppedObject* o : runner.scene().FindComponents<ChoppedObject>())
        targets.push_back({"obstacle " + o->object().name(), o->transform().position(), 0.55f});
    for (const SafeZone* zone : runner.scene().FindComponents<SafeZone>())
        targets.push_back({"safe zone", zone->transform().position(), 0.3f});
    EXPECT_EQ(targets.size() - runner.scene().FindComponents<ChoppedObject>().size() - 1,
              c.fires + c.hostages + c.cats);

    std::vector<engine::Vector3> corners;
    for (const Target& t : targets) {
        SCOPED_TRACE(t.what);
        ASSERT_EQ(nav->mesh()->CalculatePath(start, t.at, corners), engine::NavMeshPathStatus::Complete);
        ASSERT_FALSE(corners.empty());
        const engine::Vector3 end = corners.back();
        EXPECT_LE(std::hypot(end.x - t.at.x, end.z - t.at.z), t.reach)
            << "the path ends at (" << end.x << ", " << end.z << "), the target is at (" << t.at.x << ", "
            << t.at.z << ")";
    }
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.level, engine::LogLevel::Info) << line.text;
}

// The slots lie round the engine, which never turns, so each fireman reaches what lies on his side
// of it: a cat is picked up only by a fireman with a free hand, and the engine has to stand where that
// one's slot lies on the cat, or a little short of it or past it. A cat in a corner, by a wall or in a
// pen too narrow for some slots waits there for good once the firemen whose slots reach it have their
// hands full. So for every crew of 3 to 10 and every slot, those places lie on the nav mesh, on the
// engine's part of it; a hostage follows whoever bumps into him, so some slot of each crew will do.
TEST_P(LevelContentTest, EverySlotOfEveryCrewCanBeBroughtOntoEachCatAndSomeOntoEachHostage) {
    Open();
    if (HasFatalFailure()) return;
    const engine::NavMesh& mesh = *nav->mesh();
    const auto startOn = mesh.Nearest(level->followedObject->transform().position());
    ASSERT_TRUE(startOn);
    const int island = mesh.IslandOf(startOn->polygon);
    // The engine can stand there: the mesh of its part comes within a few centimetres.
    const auto standable = [&](const engine::Vector3& at) {
        return mesh.NearestWithin(at, {0.06f, 0.3f, 0.06f}, island).has_value();
    };
    const auto reachable = [&](const engine::Vector3& at, const engine::Vector3& slot) {
        return standable(at - slot) && standable(at - slot * 1.5f) && standable(at - slot * 0.5f);
    };
    for (const auto& cat : level->cats) {
        ASSERT_TRUE(cat);
        const engine::Vector3 at = cat->transform().position();
        for (int crew = 3; crew <= Autopilot::kWantedCrew; ++crew) {
            const auto slots = FollowedObject::RadiusPositions(crew, FollowedObject::kSlotRadius);
            for (size_t i = 0; i < slots.size(); ++i)
                EXPECT_TRUE(reachable(at, slots[i]))
                    << fmt::format("{} at ({:.2f}, {:.2f}) is out of reach of slot {} of a crew of {}",
                                   cat->object().name(), at.x, at.z, i, crew);
        }
    }
    for (const auto& hostage : level->hostages) {
        ASSERT_TRUE(hostage);
        const engine::Vector3 at = hostage->transform().position();
        for (int crew = 3; crew <= Autopilot::kWantedCrew; ++crew) {
            const auto slots = FollowedObject::RadiusPositions(crew, FollowedObject::kSlotRadius);
            EXPECT_TRUE(std::any_of(slots.begin(), slots.end(),
                                    [&](const engine::Vector3& slot) { return reachable(at, slot); }))
                << fmt::format("{} at ({:.2f}, {:.2f}) is out of reach of every slot of a crew of {}",
                               hostage->object().name(), at.x, at.z, crew);
        }
    }
}

const LevelCase kLevels[] = {{1, 1, 2, 2, 0.77f}, {2, 3, 1, 1, 0.65f}, {3, 5, 2, 2, 0.54f},
                             {4, 6, 2, 3, 0.45f}, {5, 7, 3, 2, 0.37f}, {6, 7, 3, 3, 0.29f},
                             {7, 8, 3, 3, 0.23f}, {8, 9, 4, 3, 0.18f}};

const Start kStarts[] = {
    {"AsStored", {0, 0, 0}, 0}, {"Moved", {0.04f, 0, -0.03f}, 0}, {"Late", {0, 0, 0}, 17}};
// A player's play begins after the menu: by then the crew has run from the spawn points to its slots.
const Start kAfterTheMenu{"AfterTheMenu", {0, 0, 0}, 150};

INSTANTIATE_TEST_SUITE_P(Shipped, LevelPlayCaseTest,
                         testing::Combine(testing::ValuesIn(kLevels),
                                          testing::Values(kNewCrew, Crew{"UpgradedCrew", 10, 8}),
                                          testing::ValuesIn(kStarts)),
                         [](const testing::TestParamInfo<std::tuple<LevelCase, Crew, Start>>& param) {
                             return "Level" + std::to_string(std::get<0>(param.param).level) + "_" +
                                    std::get<1>(param.param).name + "_" + std::get<2>(param.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Shipped, LevelContentTest, testing::ValuesIn(kLevels),
                         [](const testing::TestParamInfo<LevelCase>& param) {
                             return "Level" + std::to_string(param.param.level);
                         });

// A player who has bought firemen or a faster hose must never be slower for it. Each level is played
// from the same start by a new player's crew and by crews that have bought more, each in an engine of
// its own from the same state of the shared random source, so that the plays differ by the crew
// alone; no bought crew may take longer to the win than the new one, give or take kUpgradeMargin
// (one crew's plays from different starts differ by about a second). A level where a hostage led out
// of a room walks into its jamb, where a push against a crate works only for some slots, or where
// the order of the rescues tips on a few centimetres, fails here.
constexpr float kUpgradeMargin = 2.0f;  // seconds

// The crews a player who buys in the shop's order (Autopilot::UpgradeToBuy) has on the way, one of
// each size, a faster hose alone, and the largest crew with a hose bought further.
const Crew kBoughtCrews[] = {
    {"4 firemen", 4, 0},           {"5 firemen, hose 1", 5, 1}, {"6 firemen, hose 2", 6, 2},
    {"7 firemen, hose 3", 7, 3},   {"8 firemen, hose 4", 8, 4}, {"9 firemen, hose 5", 9, 5},
    {"10 firemen, hose 6", 10, 6}, {"3 firemen, hose 3", 3, 3}, {"10 firemen, hose 8", 10, 8}};

// Seconds to the win of one play of `levelNumber` with `crew` from `start`, counted from the level's
// first frame (a late start's frames included), in an engine of its own; negative when the level is
// not won within its timer.
float SecondsToWin(int levelNumber, const Crew& crew, const Start& start) {
    engine::Random::Seed(0);
    SaveLoad::Save(levelNumber, 0, crew.firemen, crew.fireFightSpeed, 1);
    engine::content::HeadlessRunner runner;
    runner.frameTime = 0.02f;
    runner.LoadSceneFile("scenes/level" + std::to_string(levelNumber) + ".json");
    Level* level = runner.scene().FindComponent<Level>();
    const Timer* timer = runner.scene().FindComponent<Timer>(true);
    if (!level || !level->followedObject || !timer) {
        ADD_FAILURE() << "level " << levelNumber << " has no level, fire engine or timer";
        return -1;
    }
    engine::Transform& engineAt = level->followedObject->transform();
    engineAt.SetPosition(engineAt.position() + start.moved);
    runner.Step(start.lateFrames);
    Autopilot::Attach(runner.scene());
    const int limit = static_cast<int>(timer->initialTime / runner.frameTime) - start.lateFrames;
    const int frames = runner.StepUntil([&] { return level->LvlFinishedSuccess(); }, limit);
    const bool won = level->LvlFinishedSuccess();
    runner.scene().Unload();
    return won ? static_cast<float>(start.lateFrames + frames) * runner.frameTime : -1;
}

class UpgradeTest : public LevelPlayTest, public testing::WithParamInterface<std::tuple<LevelCase, Start>> {};

TEST_P(UpgradeTest, BoughtFiremenAndAFasterHoseNeverCostTime) {
    const auto& [c, start] = GetParam();
    const float base = SecondsToWin(c.level, kNewCrew, start);
    ASSERT_GE(base, 0) << "a new player's crew does not win level " << c.level;
    std::string table = "level " + std::to_string(c.level) + " (" + start.name +
                        "), seconds to the win: " + fmt::format("{:.2f} with 3 firemen", base);
    for (const Crew& crew : kBoughtCrews) {
        const float bought = SecondsToWin(c.level, crew, start);
        table += fmt::format(", {:.2f} with {}", bought, crew.name);
        EXPECT_GE(bought, 0) << crew.name << " does not win level " << c.level;
        EXPECT_LE(bought, base + kUpgradeMargin) << crew.name << " is slower than a new player's crew";
    }
    std::printf("%s\n", table.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shipped, UpgradeTest,
                         testing::Combine(testing::ValuesIn(kLevels),
                                          testing::Values(kStarts[0], kStarts[1], kStarts[2], kAfterTheMenu)),
                         [](const testing::TestParamInfo<std::tuple<LevelCase, Start>>& param) {
                             return "Level" + std::to_string(std::get<0>(param.param).level) + "_" +
                                    std::get<1>(param.param).name;
                         });

// The pointer leads a new player through the tutorial level in the order the level controller picks:
// the fire, door 0, the first hostage, the second (the first one's bump moves it on), the safe zone,
// door 1, the first cat, the second, the safe zone, the cat still carried, and then it removes itself.
TEST_F(LevelPlayTest, TheTutorialPointsThroughTheWholeTutorialLevelInOrder) {
    SaveLoad::Save(1, 0, 3, 0, 1);
    runner.frameTime = 0.02f;
    runner.LoadSceneFile("scenes/level1.json");
    Level* level = runner.scene().FindComponent<Level>();
    ASSERT_NE(level, nullptr);
    engine::Ref<Tutorial> pointer = level->tutorial;
    ASSERT_TRUE(pointer);
    Autopilot::Attach(runner.scene());
    std::vector<std::string> targets;
    const auto note = [&] {
        if (!pointer || !pointer->target) return;
        const std::string name = pointer->target->object().name();
        if (targets.empty() || targets.back() != name) targets.push_back(name);
    };
    note();
    runner.StepUntil(
        [&] {
            note();
            return level->LvlFinishedSuccess();
        },
        3000);
    ASSERT_TRUE(level->LvlFinishedSuccess());
    EXPECT_EQ(targets, (std::vector<std::string>{"Fire", "Door 0", "Hostage 1", "Hostage 2", "Safe Zone",
                                                 "Door 1", "Cat 1", "Cat 2", "Safe Zone", "Cat 1"}));
    EXPECT_FALSE(pointer) << "nothing left to point at";
    EXPECT_EQ(runner.scene().Find("Tutorial"), nullptr);
}

}  // namespace
