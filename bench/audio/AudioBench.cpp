// Mixing eight sources for one second of 48 kHz stereo, in device-sized buffers, against a plain
// per-sample loop written the obvious way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClipLibrary.h"
#include "engine/audio/AudioMixer.h"

using namespace engine;

namespace {

constexpr int kSecond = AudioMixer::kSampleRate;
constexpr int kBuffer = 1024;

// The five effects and three more loops: what a busy level plays at once.
std::vector<std::shared_ptr<const PcmBuffer>> EightClips() {
    std::vector<std::shared_ptr<const PcmBuffer>> clips;
    for (int i = 0; i < 8; ++i) {
        const auto name =
            AudioClipLibrary::Names()[static_cast<size_t>(i) % AudioClipLibrary::Names().size()];
        clips.push_back(AudioClipLibrary::Get(name)->pcm());
    }
    return clips;
}

// A 44.1 kHz stereo buffer, so that every sample needs resampling.
std::shared_ptr<const PcmBuffer> Stereo44k() {
    auto p = std::make_shared<PcmBuffer>();
    p->sampleRate = 44100;
    p->channels = 2;
    for (int i = 0; i < 44100; ++i) {
        const auto v = static_cast<int16_t>(8000 * std::sin(0.05 * i));
        p->s16.push_back(v);
        p->s16.push_back(static_cast<int16_t>(-v));
    }
    return p;
}

void Report(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kSecond);
    // How many seconds of sound one second of this machine mixes.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MixEightSourcesOneSecond(benchmark::State& state) {
    const bool resampled = state.range(0) != 0;
    AudioMixer mixer;
    const auto clips = EightClips();
    const auto odd = Stereo44k();
    for (int i = 0; i < 8; ++i)
        mixer.Play(resampled ? odd : clips[static_cast<size_t>(i)], 0.4f, true);
    std::vector<int16_t> out(2 * kBuffer);
    for (auto _ : state) {
        for (int done = 0; done < kSecond; done += kBuffer) {
            mixer.Mix(out.data(), std::min(kBuffer, kSecond - done));
            benchmark::DoNotOptimize(out.data());
        }
    }
    if (mixer.playingCount() != 8) state.SkipWithError("a looping voice stopped");
    Report(state);
}
BENCHMARK(BM_MixEightSourcesOneSecond)->ArgName("resampled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The reference: per output sample, every voice read through a modulo and summed in an int.
void BM_MixEightSourcesOneSecond_Reference(benchmark::State& state) {
    const auto clips = EightClips();
    std::vector<size_t> position(8, 0);
    std::vector<int16_t> out(2 * kBuffer);
    for (auto _ : state) {
        for (int done = 0; done < kSecond; done += kBuffer) {
            const int n = std::min(kBuffer, kSecond - done);
            for (int f = 0; f < n; ++f) {
                int sum = 0;
                for (size_t v = 0; v < clips.size(); ++v) {
                    const auto& s = clips[v]->s16;
                    sum += static_cast<int>(s[position[v] % s.size()] * 0.4f);
                    ++position[v];
                }
                const auto clamped = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
                out[2 * static_cast<size_t>(f)] = clamped;
                out[2 * static_cast<size_t>(f) + 1] = clamped;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    Report(state);
}
BENCHMARK(BM_MixEightSourcesOneSecond_Reference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
