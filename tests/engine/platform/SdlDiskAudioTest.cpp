// The SDL backend end to end: SDL's "disk" driver writes the device's stream to a file (raw signed
// 16-bit stereo at 48 kHz) at real-time pace, so this test keeps to a fraction of a second.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/AudioDevice.h"
#include "engine/platform/SdlAudioBackend.h"
#include "tests/engine/platform/ScopedEnv.h"

using namespace engine;
using engine::platform::SdlAudioBackend;
using testing_support::ScopedEnv;

namespace {

// Waits until the device has pulled `frames` more frames; false after two seconds.
bool WaitForFrames(uint64_t frames) {
    const uint64_t target = AudioSystem::mixer()->mixedFrames() + frames;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (AudioSystem::mixer()->mixedFrames() < target) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

TEST(SdlAudioBackend, DiskDriverWritesTheMixUntilTheSourceIsTurnedDown) {
    const auto file =
        std::filesystem::temp_directory_path() / ("fb-disk-audio-" + std::to_string(getpid()) + ".raw");
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv output("SDL_DISKAUDIOFILE", file.string());
        Engine engine;
        ASSERT_TRUE(AudioSystem::Open(std::make_unique<SdlAudioBackend>(512)));
        auto* backend = static_cast<SdlAudioBackend*>(AudioSystem::backend());
        EXPECT_STREQ(backend->driverName(), "disk");

        auto hum = AudioClip::FromS16("hum", 48000, 1, std::vector<int16_t>(4800, 8192));
        auto* source = engine.scene().CreateObject("Speaker")->AddComponent<AudioSource>();
        source->clip = hum.get();
        source->loop = true;
        engine.Tick(0.02f);  // the scene starts: play-on-awake
        ASSERT_TRUE(source->isPlaying());
        ASSERT_TRUE(WaitForFrames(4800));
        source->SetVolume(0);
        ASSERT_TRUE(WaitForFrames(4800));
        AudioSystem::Close();
    }

    std::ifstream in(file, std::ios::binary);
    std::vector<int16_t> samples((std::filesystem::file_size(file) + 1) / 2);
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    std::filesystem::remove(file);
    ASSERT_GE(samples.size(), 2u * 9600);

    size_t loud = 0, last = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        loud += samples[i] == 8192;  // the clip at full volume, unchanged by any conversion
        if (samples[i] != 0) last = i;
    }
    EXPECT_GE(loud, 2u * 3000);
    // Once turned down the stream stays silent: after the 10 ms fade only zeros, for most of the
    // 4800 frames that were pulled after the change.
    EXPECT_GE(samples.size() - 1 - last, 2u * 3000);
    for (size_t i = 0; i < last; ++i)
        if (samples[i] == 0 && samples[i + 1] == 0 && i > 2 * 4800) {
            // silence inside the loud part would mean dropped buffers
            ASSERT_GT(i, last - 2 * 1000) << "silence at sample " << i << " before the turn-down";
        }
}

TEST(SdlAudioBackend, ADeviceThatCannotOpenLeavesTheGameSilentWithAWarning) {
    LogCapture log;
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        EXPECT_FALSE(engine::platform::OpenAudioDevice());  // what the game opens in a window
    }
    EXPECT_FALSE(AudioSystem::IsOpen());
    EXPECT_TRUE(log.Contains("playing silently"));

    Engine engine;
    auto clip = AudioClip::FromS16("hum", 48000, 1, std::vector<int16_t>(480, 8192));
    auto* source = engine.scene().CreateObject("Speaker")->AddComponent<AudioSource>();
    source->clip = clip.get();
    engine.Tick(0.02f);
    EXPECT_FALSE(source->isPlaying());
}
