// Recording and replaying a play on the game's side: the fire engine drives by the recorded stick
// whoever else sets it, the marks of the outcome, the check value, and a data folder whose progress
// is never overwritten.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/gui/ScopedHook.h"
#include "engine/input/InputRecording.h"
#include "game/autoplay/PlayRecorder.h"
#include "game/autoplay/PlayReplayer.h"
#include "game/autoplay/PlayState.h"
#include "game/hazards/Fire.h"
#include "game/level/Level.h"
#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

using engine::InputRecording;
using engine::Vector2;
using engine::Vector3;

// The helpers read and write gamedata.bin as raw bytes instead of going through SaveLoad, so a
// test can tell exactly what a data folder holds, even when the bytes are no valid progress.
class PlayRecordingTest : public GameSceneTest {
  protected:
    // A fresh scene with a fire engine on its stick, as each half of a record-and-replay starts.
    FollowedObject* FreshEngine() {
        // Replaces the engine's scene, so the second half must use the pointer returned here and
        // not the one from the first half.
        e.SetScene(std::make_unique<engine::Scene>(&e, "drive", 1));
        return MakeEngine(50);
    }
    std::string ProgressFile() const { return (folder.Path() / "gamedata.bin").string(); }
    void WriteProgress(const std::string& bytes) const {
        // Opening for output empties an existing file, and the temporary stream closes at the end
        // of the statement, so the bytes are on disk before the caller goes on.
        std::ofstream(ProgressFile(), std::ios::binary) << bytes;
    }
    std::optional<std::string> ReadProgress() const {
        std::ifstream in(ProgressFile(), std::ios::binary);
        // A missing file gives nullopt, which keeps it apart from a file that exists but is empty.
        if (!in) return std::nullopt;
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

}  // namespace

// Records three tilts held for five steps each, then replays them in a fresh scene while other
// axes are set, and compares the positions after every fifth step.
TEST_F(PlayRecordingTest, InAReplayTheEngineDrivesAsRecordedWhoeverSetsTheStick) {
    const std::filesystem::path file = folder.Path() / "drive.fbplay";
    std::vector<Vector3> recorded;
    {
        FollowedObject* fe = FreshEngine();
        // The recorder is made once the scene stands and is gone at the end of this block, so it
        // never runs alongside the replayer.
        PlayRecorder recorder(e, file);
        for (const Vector2 tilt : {Vector2(0.3f, 0.7123f), Vector2(-1, 0.05f), Vector2(0, 0)}) {
            fe->joystick->SetAxes(tilt.x, tilt.y);
            Step();
            // The engine drives by the stick as it is stored, not as it was set.
            const Vector2 stored = InputRecording::Quantize(tilt);
            // The vertical axis drives along +x and the horizontal one along -z, so a tilt with
            // negative x gives a positive z velocity. Exact equality is meant: a velocity computed
            // from the unrounded tilt could differ in its last bits.
            EXPECT_EQ(fe->rb->velocity().x, stored.y * fe->speed * kStep);
            EXPECT_EQ(fe->rb->velocity().z, -stored.x * fe->speed * kStep);
            // With the step above this makes five per tilt, which the replay loop must match with
            // its Step(5).
            Step(4);
            recorded.push_back(fe->transform().position());
        }
        std::string error;
        ASSERT_TRUE(recorder.Finish(&error)) << error;
    }

    FollowedObject* fe = FreshEngine();
    PlayReplayer replayer(e, InputRecording::Load(file));
    for (const Vector3& at : recorded) {
        fe->joystick->SetAxes(-1, -1);  // an autopilot left on, a stray controller: not heard
        Step(5);
        // Compared without tolerance, since a replay has to land on the same floats, not merely
        // near them.
        EXPECT_EQ(fe->transform().position(), at);
    }
    // The last recorded tilt is (0, 0), so reading -1 here would mean the value set by the loop
    // had stayed on the stick.
    EXPECT_NE(fe->joystick->Horizontal(), -1.0f) << "the stick shows what drives";
    // Three tilts of five steps use up the 15 recorded steps exactly.
    EXPECT_TRUE(replayer.replayer().finished());
    EXPECT_TRUE(replayer.Finish()) << replayer.divergence();

    Step();  // past the end of the recording: nothing is compared
    EXPECT_FALSE(replayer.diverged()) << replayer.divergence();
}

TEST_F(PlayRecordingTest, ScenesOpenedAndLevelsWonOrLostAreMarked) {
    std::vector<std::string> marks;
    // The watch has to start before SetScene, or the opening marks would be missed. It is declared
    // after the list it writes to, so it is destroyed first.
    auto watch = PlayState::WatchMarks(e, [&](const std::string& m) { marks.push_back(m); });
    auto scene = std::make_unique<engine::Scene>(&e, "Level 3", 3);
    // The level is added before the scene is handed over, and the pointer stays good because
    // moving the unique_ptr does not move the scene.
    Level* level = scene->CreateObject("Level")->AddComponent<Level>();
    level->levelCount = 3;
    e.SetScene(std::move(scene));
    level->LvlFinishedSuccess(true);
    level->LvlFinishedUnsuccess(true);
    watch.reset();
    // Clears the flag first, so that the next call is a real change from false to true and only
    // the ended watch explains the silence.
    level->LvlFinishedSuccess(false);
    level->LvlFinishedSuccess(true);  // no longer watched
    EXPECT_EQ(marks, (std::vector<std::string>{"scene 3 opened: Level 3", "level 3 started", "level 3 won",
                                               "level 3 lost"}));
}

TEST_F(PlayRecordingTest, TheCheckValueFollowsThePlay) {
    e.SetScene(std::make_unique<engine::Scene>(&e, "Level 2", 2));
    Level* level = Object("Level")->AddComponent<Level>();
    level->levelCount = 2;
    level->followedObject = MakeEngine(1);
    Fire* fire = Object("Fire")->AddComponent<Fire>();
    fire->particleSystem = &Object("Flames", Vector3(0), &fire->transform())->transform();
    level->fires.push_back(fire);
    const uint32_t before = PlayState::Check(scene());
    // Nothing steps between the two calls, so this shows that taking the check value neither
    // changes the play nor depends on how often it is taken.
    EXPECT_EQ(PlayState::Check(scene()), before);

    const struct {
        const char* what;
        // Each undo must restore the exact earlier value, because the next case is again compared
        // with the same starting check.
        std::function<void()> change, undo;
    } cases[] = {
        {"the engine moved a little",
         [&] { level->followedObject->transform().SetPosition(Vector3(1e-6f, 0, 0)); },
         [&] { level->followedObject->transform().SetPosition(Vector3(0)); }},
        {"money earned", [&] { level->moneyCount = 100; }, [&] { level->moneyCount = 0; }},
        {"a fire shrank", [&] { fire->particleSystem->SetLocalScale(Vector3(0.9f)); },
         [&] { fire->particleSystem->SetLocalScale(Vector3(1)); }},
        {"a fire put out", [&] { level->fires.clear(); }, [&] { level->fires.push_back(fire); }},
        {"the level won", [&] { level->lvlFinishedSuccess = true; },
         [&] { level->lvlFinishedSuccess = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_NE(PlayState::Check(scene()), before);
        c.undo();
        // Going back to the old value shows that the check depends on the present state alone and
        // not on the changes that led to it.
        EXPECT_EQ(PlayState::Check(scene()), before);
    }
}

TEST_F(PlayRecordingTest, AReplayPutsTheRecordedProgressInPlaceAndNeverOverwritesOther) {
    const std::string recordedStart = "the recorded start";
    const struct {
        const char* what;
        // In both progress fields nullopt means that there is no gamedata.bin at all.
        std::optional<std::string> recorded;  // the recording's start progress
        std::optional<std::string> present;   // what the data folder holds
        bool accepted;
        std::optional<std::string> after;
    } cases[] = {
        {"an empty folder gets the recorded progress", recordedStart, std::nullopt, true, recordedStart},
        {"the same progress is fine", recordedStart, recordedStart, true, recordedStart},
        {"other progress is refused and kept", recordedStart, "the player's own", false, "the player's own"},
        {"a play from a fresh folder into one with progress is refused", std::nullopt, "the player's own",
         false, "the player's own"},
        {"a play from a fresh folder into an empty one", std::nullopt, std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left. Removing a file that does not exist is no error.
        std::filesystem::remove(ProgressFile());
        if (c.present) WriteProgress(*c.present);
        InputRecording r;
        // A recording that began without progress simply has no entry for the file.
        if (c.recorded) r.startFiles["gamedata.bin"] = *c.recorded;
        std::string error;
        EXPECT_EQ(PlayReplayer::PrepareDataFolder(r, &error), c.accepted);
        if (!c.accepted) {
            EXPECT_NE(error.find("replay into an empty folder"), std::string::npos) << error;
        }
        // Comparing the optionals also catches a file created needlessly: in the last case an
        // empty gamedata.bin would read as "" and not as nullopt.
        EXPECT_EQ(ReadProgress(), c.after);
    }
}

TEST_F(PlayRecordingTest, ARecordingOfALevelStartsFromAFreshProgressOnly) {
    std::string error;
    ASSERT_TRUE(PlayRecorder::StartAtLevel(4, &error)) << error;
    EXPECT_EQ(SaveLoad::Load(), GameData(4, 0, 3, 0, 0));
    // The progress written by the first call is what makes this one fail.
    EXPECT_FALSE(PlayRecorder::StartAtLevel(2, &error));
    EXPECT_NE(error.find("already holds progress"), std::string::npos) << error;
    // Still 4 and not 2: the refused call left the stored progress alone.
    EXPECT_EQ(SaveLoad::Load().currentLvl, 4);
}
