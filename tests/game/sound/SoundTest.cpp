// The five effects: loops switched by volume alone, one-shots at the slider's volume.

#include <gtest/gtest.h>

#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

// Works on a Sound whose slider stands at 0.6, so a volume of 0.6 in the tests means that the
// slider was applied.
class SoundTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        sound = MakeSound(0.6f);
        Step();  // the loops start with the scene
    }
    engine::AudioSource* Source(int i) const { return sound->SoundAudioSources[static_cast<size_t>(i)]; }
    Sound* sound = nullptr;
};

TEST_F(SoundTest, LoopsAreSwitchedByVolumeAndKeepPlaying) {
    struct Case {
        int index;
        void (Sound::*toggle)(bool);
    };
    const Case cases[] = {{Sound::kCrownRun, &Sound::CrownRun}, {Sound::kFireSound, &Sound::FireSound}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(Source(c.index)->isPlaying());
        (sound->*c.toggle)(true);
        EXPECT_FLOAT_EQ(Source(c.index)->volume, 0.6f);
        sound->SoundSlider->value = 0.25f;
        (sound->*c.toggle)(true);  // repeating picks up the slider
        EXPECT_FLOAT_EQ(Source(c.index)->volume, 0.25f);
        (sound->*c.toggle)(false);
        EXPECT_EQ(Source(c.index)->volume, 0.0f);
        // A frame passes while the loop is muted, to show that volume 0 does not make the source
        // stop.
        Step();
        EXPECT_TRUE(Source(c.index)->isPlaying());
        // Both loops share the slider, and the next case expects 0.6 on its first switch.
        sound->SoundSlider->value = 0.6f;
    }
}

TEST_F(SoundTest, OneShotsPlayOnTheirOwnSourceAtTheSliderVolume) {
    struct Case {
        int index;
        void (Sound::*play)();
    };
    const Case cases[] = {{Sound::kKickDoor, &Sound::KickDoor},
                          {Sound::kKickWood, &Sound::KickWood},
                          {Sound::kKickGlass, &Sound::KickGlass}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Source(c.index)->playingCopies(), 0);
        (sound->*c.play)();
        EXPECT_EQ(Source(c.index)->playingCopies(), 1);
        EXPECT_FLOAT_EQ(Source(c.index)->volume, 0.6f);
        // The two loops are among the others: playingCopies counts one-shots only, so it is 0 for
        // them although they play.
        for (int other = 0; other < 5; ++other) {
            if (other != c.index) {
                EXPECT_EQ(Source(other)->playingCopies(), 0);
            }
        }
        // Ends the copy, or the next case would find it still sounding on one of the other
        // sources.
        Source(c.index)->Stop();
    }
}

TEST_F(SoundTest, ASwitchedOffSoundObjectIsSilentWhateverIsCalled) {
    // Switching the object off must end the loops already running as well as keep the calls below
    // from starting anything.
    sound->object().SetActive(false);
    sound->FireSound(true);
    sound->CrownRun(true);
    sound->KickWood();
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(Source(i)->isPlaying());
        EXPECT_EQ(Source(i)->playingCopies(), 0);
    }
}

TEST_F(SoundTest, TooFewSourcesOrNoSliderDoNoHarm) {
    // Only indices 0 and 1 remain, so calls for a source beyond them must do nothing. The crown
    // loop is still among the two, as its volume is read at the end.
    sound->SoundAudioSources.resize(2);
    sound->FireSound(true);
    sound->KickGlass();
    sound->SoundSlider = nullptr;
    sound->CrownRun(true);
    // Without a slider to ask, a loop that is switched on falls back to full volume.
    EXPECT_FLOAT_EQ(Source(Sound::kCrownRun)->volume, 1.0f);
}

}  // namespace
