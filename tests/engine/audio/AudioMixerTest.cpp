/*
 * Checks the mixer through its public calls, mostly on one thread: a test starts voices with Play,
 * pulls sound with Mix through Render, and compares the interleaved stereo samples that come out.
 * Voices advance only by the frames asked for, so the sample at a given frame can be predicted
 * exactly. The last test instead mixes on a second thread while voices are started, stopped and
 * changed.
 */
#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "AudioTestUtil.h"

using namespace engine;
using audiotest::Constant;
using audiotest::Peak;
using audiotest::Ramp;

namespace {

std::vector<int16_t> Render(AudioMixer& m, int frames) {
    // Two samples per frame, prefilled with a value that is neither silence nor an expected
    // result, so samples Mix failed to write would show up.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
    m.Mix(out.data(), frames);
    return out;
}

// `from` is a sample index, so callers pass twice the frame number.
bool AllEqual(const std::vector<int16_t>& s, int16_t v, size_t from = 0) {
    return std::all_of(s.begin() + static_cast<long>(from), s.end(), [&](int16_t x) { return x == v; });
}

}  // namespace

TEST(AudioMixer, SumsVoicesWithTheirVolumesAndClampsToSixteenBits) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> voices;  // sample value, volume
        float master;
        int16_t expected;
    };
    // Expected values are the volume-weighted sum times 32768: 0.25 + 0.5 gives 24576, while 0.75
    // + 0.75 would give 49152 and stops at 32767.
    const Case cases[] = {
        {"no voice is silence", {}, 1, 0},
        {"one voice at full volume", {{0.25f, 1}}, 1, 8192},
        {"volume scales", {{0.25f, 0.5f}}, 1, 4096},
        {"voices add", {{0.25f, 1}, {0.5f, 1}}, 1, 24576},
        {"positive overflow clamps", {{0.75f, 1}, {0.75f, 1}}, 1, 32767},
        {"negative overflow clamps", {{-0.75f, 1}, {-0.75f, 1}}, 1, -32768},
        {"volume above 1 counts as 1", {{0.25f, 3}}, 1, 8192},
        {"master volume", {{0.5f, 1}}, 0.5f, 8192},
        {"zero volume is silent", {{0.5f, 0}}, 1, 0},
    };
    for (const auto& c : cases) {
        // A fresh mixer per case keeps voices from adding up across cases. Volumes are set before
        // the first Mix and expected from sample 0 on, so a starting level must not be ramped.
        AudioMixer m;
        m.SetMasterVolume(c.master);
        for (const auto& [value, volume] : c.voices)
            ASSERT_TRUE(m.Play(Constant(value, 4800), volume, true)) << c.what;
        EXPECT_TRUE(AllEqual(Render(m, 1000), c.expected)) << c.what;
    }
}

TEST(AudioMixer, VolumeChangesRampOverTenMillisecondsThenHold) {
    AudioMixer m;
    const AudioMixer::VoiceId v = m.Play(Constant(0.5f, 48000), 1, true);
    // Mixes at full volume first, so the change below has an audible level to fade from.
    Render(m, 256);
    m.SetVolume(v, 0);
    const auto fading = Render(m, 1024);
    const size_t rampEnd = 2 * AudioMixer::kRampFrames;
    EXPECT_GT(Peak(fading, 0, 2), 16000);                     // starts near the old level
    EXPECT_GT(Peak(fading, rampEnd - 100, rampEnd - 98), 0);  // still fading late in the ramp
    EXPECT_EQ(Peak(fading, rampEnd), 0);                      // silent from the ramp's end on
    // Steps by two to compare neighbouring frames of the left channel.
    for (size_t i = 2; i + 2 < rampEnd; i += 2)
        ASSERT_LE(fading[i + 2], fading[i]) << i;  // never rises
    EXPECT_EQ(Peak(Render(m, 1024)), 0);
    EXPECT_TRUE(m.IsPlaying(v));  // silent, not stopped
    m.SetVolume(v, 0.25f);
    // 0.5 × 0.25 × 32768 = 4096, checked only once the fade up is over.
    EXPECT_TRUE(AllEqual(Render(m, 1024), 4096, rampEnd));
}

TEST(AudioMixer, OneShotEndsAndLoopWraps) {
    AudioMixer m;
    const AudioMixer::VoiceId once = m.Play(Ramp(100), 1, false);
    const auto out = Render(m, 300);
    EXPECT_EQ(out[2 * 99], 99 * 1);  // 1/32768 of full scale round trips exactly
    EXPECT_EQ(out[2 * 99 + 1], 99);
    EXPECT_TRUE(AllEqual(out, 0, 2 * 100));
    EXPECT_FALSE(m.IsPlaying(once));

    const AudioMixer::VoiceId looped = m.Play(Ramp(100), 1, true);
    const auto wrapped = Render(m, 300);
    // Frame 150 of a 100-frame loop is clip frame 50, and frame 299 is clip frame 99.
    EXPECT_EQ(wrapped[2 * 150], 50);
    EXPECT_EQ(wrapped[2 * 299], 99);
    EXPECT_TRUE(m.IsPlaying(looped));
    m.Stop(looped);
    EXPECT_FALSE(m.IsPlaying(looped));
    EXPECT_EQ(Peak(Render(m, 100)), 0);
}

TEST(AudioMixer, ResamplesOtherRatesAndSpreadsMonoToBothChannels) {
    AudioMixer m;
    m.Play(Ramp(100, 24000), 1, false);  // half the rate: twice as long, halfway values between frames
    const auto out = Render(m, 260);
    // Output frame n reads source position n / 2, so frame 10 gives 5 and frame 198 gives 99.
    // Frame 199 falls at 99.5, beyond the last source frame, and is left unchecked.
    EXPECT_EQ(out[2 * 10], 5);
    EXPECT_EQ(out[2 * 11], 6);  // 5.5 rounds to even
    EXPECT_EQ(out[2 * 11 + 1], out[2 * 11]);
    EXPECT_EQ(out[2 * 198], 99);
    EXPECT_TRUE(AllEqual(out, 0, 2 * 200));

    auto stereo = std::make_shared<PcmBuffer>();
    stereo->channels = 2;
    stereo->format = SampleFormat::F32;
    // Two frames of left and right; the loop repeats them to fill the four frames rendered.
    stereo->f32 = {0.5f, -0.25f, 0.5f, -0.25f};
    AudioMixer s;
    s.Play(stereo, 1, true);
    const auto lr = Render(s, 4);
    EXPECT_EQ(lr, (std::vector<int16_t>{16384, -8192, 16384, -8192, 16384, -8192, 16384, -8192}));
}

TEST(AudioMixer, VoicesRunOutAndAreCountedByBufferAndTag) {
    AudioMixer m(2);
    const auto a = Constant(0.1f, 480);
    const AudioMixer::VoiceId v1 = m.Play(a, 1, false, 1);
    const AudioMixer::VoiceId v2 = m.Play(a, 1, false, 0);
    EXPECT_FALSE(m.Play(a, 1, false));  // both voices busy
    EXPECT_EQ(m.CountPlaying(a.get(), 1), 1);
    EXPECT_EQ(m.CountPlaying(a.get(), 0), 1);
    EXPECT_EQ(m.playingCount(), 2);
    m.Stop(v1);
    const AudioMixer::VoiceId v3 = m.Play(a, 1, false, 1);
    ASSERT_TRUE(v3);
    EXPECT_EQ(v3.slot, v1.slot);
    m.Stop(v1);  // an old id for a reused slot does nothing
    EXPECT_TRUE(m.IsPlaying(v3));
    // 480 frames is exactly the clip's length, so a voice is finished as soon as its last frame is
    // mixed.
    Render(m, 480);  // both play to their end
    EXPECT_FALSE(m.IsPlaying(v2));
    EXPECT_EQ(m.playingCount(), 0);
    EXPECT_FALSE(m.Play(nullptr, 1, false));
    EXPECT_FALSE(m.Play(std::make_shared<PcmBuffer>(), 1, false));
}

TEST(AudioMixer, MainThreadCanChangeVoicesWhileAnotherThreadMixes) {
    AudioMixer m(8);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<int16_t> out(2 * 256);
        while (!done)
            m.Mix(out.data(), 256);
    });
    // Buffers are made and dropped here while the other thread may be reading them: the mixer must keep
    // each alive until no mix can still be using it.
    std::vector<AudioMixer::VoiceId> ids;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    int round = 0;
    while (std::chrono::steady_clock::now() < until) {
        // Lengths run from 64 to 113 frames and every third voice loops, so some voices end by
        // themselves and others only through Stop.
        ids.push_back(m.Play(Ramp(64 + round % 50), 0.5f, round % 3 == 0));
        if (ids.size() > 6) {
            m.Stop(ids.front());
            ids.erase(ids.begin());
        }
        if (!ids.empty()) m.SetVolume(ids.back(), 0.1f * static_cast<float>(round % 10));
        ++round;
    }
    // Must come before join, since the audio thread leaves its loop only when it sees this flag.
    done = true;
    audio.join();
    // Both threads must have made progress: more than one 256-frame mix here and over 100 rounds
    // there.
    EXPECT_GT(m.mixedFrames(), 256u);
    EXPECT_GT(round, 100);
}
