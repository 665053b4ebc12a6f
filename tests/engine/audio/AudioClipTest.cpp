/*
 * Checks sound clips from each of their sources: samples given in code, WAV files, the built-in
 * library of synthesised effects, and JSON assets that name either a library effect or a file. WAV
 * input is written by a small helper into a temporary folder for each test. The library effects
 * are judged by measurements on their samples, such as peaks, loop joins and zero crossings.
 * Failed loads are checked through a missing result and a captured log line.
 */
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/audio/AudioClipLibrary.h"
#include "engine/audio/Registration.h"
#include "engine/content/AssetStore.h"
#include "engine/core/Application.h"
#include "engine/core/ContentError.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// A minimal RIFF/WAVE file with 16-bit PCM samples.
void WriteWav(const std::filesystem::path& file, int rate, int channels,
              const std::vector<int16_t>& samples) {
    // Numbers go out in the machine's own byte order, which matches the WAV format only on a
    // little-endian machine.
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus the samples.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    // Format 1 is uncompressed PCM.
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    // Bytes per second, then below it bytes per frame: 22050 Hz mono gives 44100 and 2.
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

std::filesystem::path TempDir() {
    // The process id and the test name keep parallel runs out of each other's folders. Call it
    // only inside a running test, as current_test_info() is null elsewhere.
    auto dir = std::filesystem::temp_directory_path() /
               ("fb-audio-test-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    return dir;
}

float ZeroCrossingsPerSecond(const PcmBuffer& p) {
    // A steady tone crosses zero twice per cycle, so 3000 crossings correspond to about 1500 Hz.
    // Only the first channel is read, and a sample of exactly zero counts as positive.
    int crossings = 0;
    for (int i = 1; i < p.frames(); ++i)
        crossings += (p.Sample(i - 1, 0) < 0) != (p.Sample(i, 0) < 0);
    return crossings / (static_cast<float>(p.frames()) / static_cast<float>(p.sampleRate));
}

float PeakOf(const PcmBuffer& p, int from, int to) {
    // The range includes `from` and excludes `to`; silence gives 0.
    float peak = 0;
    for (int i = from; i < to; ++i)
        peak = std::max(peak, std::abs(p.Sample(i, 0)));
    return peak;
}

}  // namespace

TEST(AudioClip, MadeInCodeReportsItsFormat) {
    const auto s16 =
        AudioClip::FromS16("beep", 22050, 2, {1, 2, 3, 4, 5, 6, 7});  // the odd sample is dropped
    EXPECT_EQ(s16->name, "beep");
    EXPECT_EQ(s16->frequency(), 22050);
    EXPECT_EQ(s16->channels(), 2);
    // Counts frames, not single values: seven values in two channels make three whole frames, and
    // six values are kept.
    EXPECT_EQ(s16->samples(), 3);
    EXPECT_NEAR(s16->length(), 3.0f / 22050, 1e-9f);
    EXPECT_EQ(s16->pcm()->s16.size(), 6u);

    const auto f32 = AudioClip::FromFloat("hum", 48000, 1, std::vector<float>(4800, 0.5f));
    EXPECT_EQ(f32->pcm()->format, SampleFormat::F32);
    EXPECT_FLOAT_EQ(f32->length(), 0.1f);
    EXPECT_FLOAT_EQ(f32->pcm()->Sample(10, 0), 0.5f);

    AudioClip empty;
    EXPECT_EQ(empty.pcm(), nullptr);
    EXPECT_EQ(empty.samples(), 0);
    EXPECT_EQ(empty.length(), 0.0f);
}

TEST(AudioClip, LoadsSmallWavFilesAndReportsBadOnes) {
    const auto dir = TempDir();
    WriteWav(dir / "step.wav", 22050, 1, {0, 1000, -1000, 32767, -32768});
    const auto clip = AudioClip::LoadWav((dir / "step.wav").string());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, "step");
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_EQ(clip->channels(), 1);
    // The samples include both ends of the 16-bit range, so any scaling or clipping on load would
    // show.
    EXPECT_EQ(clip->pcm()->s16, (std::vector<int16_t>{0, 1000, -1000, 32767, -32768}));

    WriteWav(dir / "stereo.wav", 48000, 2, {1, -1, 2, -2});
    EXPECT_EQ(AudioClip::LoadWav((dir / "stereo.wav").string())->samples(), 2);

    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded.
    std::ofstream(dir / "junk.wav") << "not a sound";
    // Capture starts after the good files, so the two expected lines can only come from the two
    // failed loads.
    LogCapture log;
    EXPECT_EQ(AudioClip::LoadWav((dir / "junk.wav").string()), nullptr);
    EXPECT_EQ(AudioClip::LoadWav((dir / "missing.wav").string()), nullptr);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(log.Contains("junk.wav: cannot read the WAV file"));
    EXPECT_TRUE(log.Contains("missing.wav"));
    std::filesystem::remove_all(dir);
}

TEST(AudioClipLibrary, HoldsTheFiveEffectsWithTheirCharacter) {
    struct Effect {
        const char* name;
        float minSeconds, maxSeconds;
        bool loops;
    };
    const Effect effects[] = {{"EngineRunning", 1, 1, true},
                              {"DoorKick", 0.2f, 0.5f, false},
                              {"WoodChop", 0.1f, 0.4f, false},
                              {"FireFighting", 1, 1, true},
                              {"GlassKick", 0.3f, 1, false}};
    ASSERT_EQ(AudioClipLibrary::Names().size(), 5u);
    for (const auto& e : effects) {
        const AudioClip* clip = AudioClipLibrary::Get(e.name);
        ASSERT_NE(clip, nullptr) << e.name;
        EXPECT_EQ(clip, AudioClipLibrary::Get(e.name));  // made once
        const PcmBuffer& p = *clip->pcm();
        EXPECT_EQ(p.sampleRate, 48000);
        EXPECT_EQ(p.channels, 1);
        EXPECT_GE(clip->length(), e.minSeconds) << e.name;
        EXPECT_LE(clip->length(), e.maxSeconds) << e.name;
        // The peak of the whole clip is the yardstick for the checks below, which makes them
        // independent of how loud each effect is.
        const float peak = PeakOf(p, 0, p.frames());
        EXPECT_GT(peak, 0.3f) << e.name;
        EXPECT_LT(peak, 0.95f) << e.name;  // headroom for several at once
        const int n = p.frames();
        if (e.loops) {
            // No click where the loop joins: the step from the last sample to the first is no larger
            // than steps inside the clip.
            float largestStep = 0;
            for (int i = 1; i < n; ++i)
                largestStep = std::max(largestStep, std::abs(p.Sample(i, 0) - p.Sample(i - 1, 0)));
            EXPECT_LE(std::abs(p.Sample(0, 0) - p.Sample(n - 1, 0)), largestStep) << e.name;
            EXPECT_GT(PeakOf(p, 0, n / 10), 0.5f * peak) << e.name;  // steady, no fade at either end
            EXPECT_GT(PeakOf(p, n - n / 10, n), 0.5f * peak) << e.name;
        } else {
            EXPECT_GT(PeakOf(p, 0, 480), 0.5f * peak) << e.name;  // struck within 10 ms
            // The last 48 samples are 1 ms at 48 kHz.
            EXPECT_LT(PeakOf(p, n - 48, n), 0.01f) << e.name;     // and faded out at the end
        }
        // Synthesize builds the effect anew while Get returns the kept clip, so equal samples show
        // that the noise is repeatable.
        EXPECT_EQ(AudioClipLibrary::Synthesize(e.name)->pcm()->s16, p.s16) << e.name;  // fixed seeds
    }
    EXPECT_GT(ZeroCrossingsPerSecond(*AudioClipLibrary::Get("FireFighting")->pcm()), 3000.0f);   // a hiss
    EXPECT_LT(ZeroCrossingsPerSecond(*AudioClipLibrary::Get("EngineRunning")->pcm()), 1000.0f);  // a rumble
    EXPECT_GT(ZeroCrossingsPerSecond(*AudioClipLibrary::Get("GlassKick")->pcm()),
              ZeroCrossingsPerSecond(*AudioClipLibrary::Get("DoorKick")->pcm()));
    EXPECT_EQ(AudioClipLibrary::Get("Siren"), nullptr);
}

TEST(AudioClip, DataAssetsTakeTheirSamplesFromTheLibraryOrAFile) {
    RegisterAudioTypes();
    const auto dir = TempDir();
    std::filesystem::create_directories(dir / "audio");
    WriteWav(dir / "audio" / "tick.wav", 48000, 1, {5, 6, 7});
    content::AssetStore store(dir);
    auto fromLibrary =
        store.FromJson(Json::parse(R"({"type": "AudioClip", "fields": {"library": "WoodChop"}})"), "a");
    auto* chop = dynamic_cast<AudioClip*>(fromLibrary.get());
    ASSERT_NE(chop, nullptr);
    // Compares pointers, so an equal copy of the samples would fail.
    EXPECT_EQ(chop->pcm(), AudioClipLibrary::Get("WoodChop")->pcm());  // shares the samples

    // File paths are relative to the application's content folder.
    const auto previous = Application::ContentFolder();
    // The content folder is shared by the whole process. The asset is loaded and its samples are
    // fetched before the old folder is put back, so the relative path is resolved against the
    // temporary one.
    Application::SetContentFolder(dir);
    auto fromFile =
        store.FromJson(Json::parse(R"({"type": "AudioClip", "fields": {"file": "audio/tick.wav"}})"), "b");
    const auto samples = dynamic_cast<AudioClip&>(*fromFile).pcm();
    // Restored before the assertion below, because a failed ASSERT leaves the test at once and
    // later tests would inherit the temporary folder.
    Application::SetContentFolder(previous);
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples->s16, (std::vector<int16_t>{5, 6, 7}));

    LogCapture log;
    auto unknown = store.FromJson(
        Json::parse(R"({"type": "AudioClip", "name": "x", "fields": {"library": "Moo"}})"), "c");
    EXPECT_EQ(dynamic_cast<AudioClip&>(*unknown).pcm(), nullptr);
    // The second call repeats the failed lookup on purpose: it must return null again without
    // adding another log line.
    EXPECT_EQ(dynamic_cast<AudioClip&>(*unknown).pcm(), nullptr);
    EXPECT_EQ(log.Count("audio clip x: no synthesised effect is called 'Moo'"), 1);  // reported once

    // A misspelt field name stops the load with an exception, unlike an unknown effect name, which
    // is logged and leaves a clip without samples.
    EXPECT_THROW(store.FromJson(Json::parse(R"({"type": "AudioClip", "fields": {"libary": "Moo"}})"), "d"),
                 ContentError);
    std::filesystem::remove_all(dir);
}
