#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include "AudioTestUtil.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/OneShotPlayer.h"
#include "engine/core/Engine.h"

using namespace engine;
using audiotest::Peak;

namespace {

// A headless engine whose audio goes into a buffer; each Frame() is one 1/50 s game frame with its
// 960 frames of sound rendered after it.
class AudioSourceFixture : public ::testing::Test {
  protected:
    static constexpr int kFramesPerTick = 960;

    void SetUp() override {
        ASSERT_TRUE(AudioSystem::Open(std::make_unique<NullAudioBackend>()));
        output = static_cast<NullAudioBackend*>(AudioSystem::backend());
        OneShotPlayer::SetVolume(1);
        OneShotPlayer::SetMaxCopies(OneShotPlayer::kDefaultMaxCopies);
        hum = AudioClip::FromS16("hum", 48000, 1, std::vector<int16_t>(48000, 8192));     // 0.25, one second
        knock = AudioClip::FromS16("knock", 48000, 1, std::vector<int16_t>(4800, 4096));  // 0.125, 0.1 s
    }
    void TearDown() override { AudioSystem::Close(); }

    AudioSource* MakeSource(AudioClip* clip, bool loop, bool playOnStart, float volume = 1) {
        SceneObject* o = engine.scene().CreateObject("Speaker");
        auto* s = o->AddComponent<AudioSource>();
        s->clip = clip;
        s->loop = loop;
        s->playOnStart = playOnStart;
        s->volume = volume;
        return s;
    }
    // Runs one game frame and returns the loudest sample of the sound rendered after it, past the
    // 10 ms in which volume changes are faded in.
    int Frame() {
        engine.Tick(0.02f);
        output->Clear();
        output->Render(kFramesPerTick);
        return Peak(output->samples(), 2 * AudioMixer::kRampFrames);
    }

    Engine engine;
    NullAudioBackend* output = nullptr;
    std::unique_ptr<AudioClip> hum, knock;
};

}  // namespace

TEST_F(AudioSourceFixture, LoopIsHeardOnlyWhileItsVolumeIsAboveZero) {
    AudioSource* s = MakeSource(hum.get(), true, true, 0);
    EXPECT_EQ(Frame(), 0);  // playing from the first frame, silent
    EXPECT_TRUE(s->isPlaying());
    s->SetVolume(0.6f);
    EXPECT_EQ(Frame(), 4915);  // 8192 × 0.6
    s->volume = 0.3f;          // a plain field write is picked up at the end of the frame
    EXPECT_EQ(Frame(), 2458);
    s->SetVolume(0);
    EXPECT_EQ(Frame(), 0);
    for (int i = 0; i < 60; ++i)  // past the clip's one second: still looping, still silent
        ASSERT_EQ(Frame(), 0);
    EXPECT_TRUE(s->isPlaying());
    s->SetVolume(1);
    EXPECT_EQ(Frame(), 8192);
}

TEST_F(AudioSourceFixture, SwitchedOffSourceIsSilentAndPlaysAgainWhenSwitchedOn) {
    AudioSource* s = MakeSource(hum.get(), true, true);
    AudioSource* o = MakeSource(knock.get(), false, false);
    EXPECT_EQ(Frame(), 8192);
    OneShotPlayer::PlayOnce(*o);
    s->object().SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(Frame(), 4096);  // only the other source's one-shot
    s->Play();
    s->SetVolume(1);
    EXPECT_FALSE(OneShotPlayer::PlayOnce(*s));  // nothing plays on a switched-off source
    EXPECT_EQ(Frame(), 4096);
    o->object().SetActive(false);  // its copy stops with it
    EXPECT_EQ(Frame(), 0);
    s->object().SetActive(true);  // play-on-awake starts it again
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(Frame(), 8192);
    s->SetEnabled(false);
    EXPECT_EQ(Frame(), 0);
}

TEST_F(AudioSourceFixture, PlayStopAndTheEndOfAClip) {
    AudioSource* s = MakeSource(knock.get(), false, false);
    EXPECT_EQ(Frame(), 0);
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    EXPECT_EQ(Frame(), 4096);
    EXPECT_TRUE(s->isPlaying());
    Frame();
    Frame();
    Frame();
    Frame();  // 0.1 s of clip: gone after five frames of 960 samples
    EXPECT_EQ(Frame(), 0);
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    Frame();
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(Frame(), 0);
    s->clip = nullptr;
    s->Play();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceFixture, OneShotsPlayOnTopOfTheSourceAndFollowItsVolume) {
    AudioSource* s = MakeSource(hum.get(), true, true, 0);  // a looping source, switched down
    Frame();
    ASSERT_TRUE(OneShotPlayer::PlayOnce(*s, *knock));
    s->SetVolume(0.5f);               // the effect's volume is set right after starting the copy
    EXPECT_EQ(Frame(), 4096 + 2048);  // hum and knock, both at 0.5
    EXPECT_EQ(s->playingCopies(), 1);
    s->SetVolume(0);
    EXPECT_EQ(Frame(), 0);  // the copy follows the source down
    OneShotPlayer::SetVolume(0.5f);
    s->SetVolume(1);
    ASSERT_TRUE(OneShotPlayer::PlayOnce(*s, *knock));
    EXPECT_EQ(Frame(), 8192 + 2048 + 4096);  // two copies at 1 and at the player's 0.5
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_EQ(s->playingCopies(), 0);
    EXPECT_TRUE(s->isPlaying());  // the copies do not touch the source's own clip
    EXPECT_EQ(Frame(), 8192);
}

TEST_F(AudioSourceFixture, CopiesOfOneClipAreCappedAcrossSources) {
    OneShotPlayer::SetMaxCopies(3);
    AudioSource* a = MakeSource(knock.get(), false, false);
    AudioSource* b = MakeSource(knock.get(), false, false);
    int started = 0;
    for (int i = 0; i < 3; ++i)
        started += OneShotPlayer::PlayOnce(*a) + OneShotPlayer::PlayOnce(*b);
    EXPECT_EQ(started, 3);
    EXPECT_EQ(Frame(), 3 * 4096);
    EXPECT_EQ(a->playingCopies() + b->playingCopies(), 3);
    b->Play();  // the source's own playing is not a copy and does not count
    EXPECT_EQ(Frame(), 4 * 4096);
    EXPECT_FALSE(OneShotPlayer::PlayOnce(*a));
    for (int i = 0; i < 5; ++i)
        Frame();  // the copies end
    EXPECT_TRUE(OneShotPlayer::PlayOnce(*a));
    auto other = AudioClip::FromS16("other", 48000, 1, std::vector<int16_t>(4800, 100));
    OneShotPlayer::SetMaxCopies(1);
    EXPECT_FALSE(OneShotPlayer::PlayOnce(*a));
    EXPECT_TRUE(OneShotPlayer::PlayOnce(*a, *other));  // the cap counts per clip
}

TEST_F(AudioSourceFixture, WithoutOutputNothingPlaysAndNothingBreaks) {
    AudioSource* s = MakeSource(hum.get(), true, true);
    Frame();
    ASSERT_TRUE(s->isPlaying());
    AudioSystem::Close();
    EXPECT_FALSE(s->isPlaying());
    s->SetVolume(0.2f);
    s->Play();
    EXPECT_FALSE(OneShotPlayer::PlayOnce(*s));
    engine.Tick(0.02f);
    EXPECT_FALSE(s->isPlaying());

    // A new output does not inherit the old one's voices.
    ASSERT_TRUE(AudioSystem::Open(std::make_unique<NullAudioBackend>()));
    output = static_cast<NullAudioBackend*>(AudioSystem::backend());
    EXPECT_FALSE(s->isPlaying());
    s->Stop();
    EXPECT_EQ(Frame(), 0);
    s->Play();
    EXPECT_EQ(Frame(), 1638);  // 8192 × 0.2
}

TEST_F(AudioSourceFixture, DestroyingASourceStopsItsVoices) {
    AudioSource* s = MakeSource(hum.get(), true, true);
    OneShotPlayer::PlayOnce(*s, *knock);
    EXPECT_GT(Frame(), 0);
    DestroyImmediate(&s->object());
    EXPECT_EQ(AudioSystem::mixer()->playingCount(), 0);
    EXPECT_EQ(Frame(), 0);
}
