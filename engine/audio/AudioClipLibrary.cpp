#include "engine/audio/AudioClipLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

namespace engine {

namespace {

constexpr float kTau = 6.2831853f;
constexpr int kRate = AudioClipLibrary::kSampleRate;

// A small fixed generator: the effects must not draw from (and so disturb) the engine's shared random.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
    float Next() {  // uniform in [-1, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ >> 8) / static_cast<float>(1 << 23) - 1.0f;
    }

  private:
    uint32_t state_;
};

// First-order low pass; `cutoff` in Hz.
class LowPass {
  public:
    explicit LowPass(float cutoff) : a_(1.0f - std::exp(-kTau * cutoff / kRate)) {}
    float operator()(float x) { return y_ += a_ * (x - y_); }

  private:
    float a_;
    float y_ = 0;
};

class HighPass {
  public:
    explicit HighPass(float cutoff) : low_(cutoff) {}
    float operator()(float x) { return x - low_(x); }

  private:
    LowPass low_;
};

float Seconds(int i) {
    return static_cast<float>(i) / kRate;
}

// Makes a buffer of n + fade samples loop: its tail is faded over its head, so the last kept sample
// runs straight on into the first.
std::vector<float> FoldIntoLoop(std::vector<float> s, int n, int fade) {
    for (int i = 0; i < fade; ++i) {
        const float w = static_cast<float>(i) / fade;
        s[i] = s[i] * w + s[n + i] * (1 - w);
    }
    s.resize(n);
    return s;
}

// One-shots end in a short fade so that the last sample does not click.
void FadeOut(std::vector<float>& s, float seconds) {
    const int n = std::min(static_cast<int>(seconds * kRate), static_cast<int>(s.size()));
    for (int i = 0; i < n; ++i)
        s[s.size() - 1 - i] *= static_cast<float>(i) / n;
}

void Normalise(std::vector<float>& s, float peak) {
    float top = 0;
    for (float v : s)
        top = std::max(top, std::abs(v));
    if (top > 0)
        for (float& v : s)
            v *= peak / top;
}

// A rumble of a few harmonics of 40 Hz, pulsing with the firing of the cylinders, over low noise. Every
// frequency completes whole cycles in the loop's one second, so the tones loop cleanly by themselves.
std::vector<float> EngineRunning() {
    const int n = kRate, fade = kRate / 20;
    std::vector<float> s(n + fade);
    Noise noise(0x5eed01);
    LowPass rumble(250);
    const float harmonics[][2] = {{40, 1.0f}, {80, 0.6f}, {120, 0.35f}, {160, 0.2f}, {240, 0.1f}};
    for (int i = 0; i < n + fade; ++i) {
        const float t = Seconds(i);
        float tone = 0;
        for (const auto& [f, a] : harmonics)
            tone += a * std::sin(kTau * f * t);
        const float pulse = 0.75f + 0.25f * std::sin(kTau * 10 * t);
        s[i] = tone * pulse + 1.2f * rumble(noise.Next());
    }
    s = FoldIntoLoop(std::move(s), n, fade);
    Normalise(s, 0.5f);
    return s;
}

// High-passed noise with a slow swell.
std::vector<float> FireFighting() {
    const int n = kRate, fade = kRate / 20;
    std::vector<float> s(n + fade);
    Noise noise(0x5eed02);
    HighPass hiss(1200);
    LowPass soften(9000);
    for (int i = 0; i < n + fade; ++i) {
        const float swell = 0.85f + 0.15f * std::sin(kTau * 3 * Seconds(i));
        s[i] = swell * soften(hiss(noise.Next()));
    }
    s = FoldIntoLoop(std::move(s), n, fade);
    Normalise(s, 0.45f);
    return s;
}

// A falling low tone with a soft burst of noise on the hit.
std::vector<float> DoorKick() {
    const int n = static_cast<int>(0.35f * kRate);
    std::vector<float> s(n);
    Noise noise(0x5eed03);
    LowPass thud(900);
    float phase = 0;
    for (int i = 0; i < n; ++i) {
        const float t = Seconds(i);
        const float f = 45 + 65 * std::exp(-t / 0.05f);
        phase += kTau * f / kRate;
        s[i] = std::sin(phase) * std::exp(-t / 0.08f) + 0.6f * thud(noise.Next()) * std::exp(-t / 0.015f);
    }
    FadeOut(s, 0.005f);
    Normalise(s, 0.9f);
    return s;
}

// A click of band-limited noise and the short ring of the wood.
std::vector<float> WoodChop() {
    const int n = static_cast<int>(0.25f * kRate);
    std::vector<float> s(n);
    Noise noise(0x5eed04);
    HighPass edge(1500);
    LowPass top(4000);
    for (int i = 0; i < n; ++i) {
        const float t = Seconds(i);
        const float click = top(edge(noise.Next())) * std::exp(-t / 0.006f);
        const float ring =
            (std::sin(kTau * 320 * t) + 0.5f * std::sin(kTau * 740 * t)) * std::exp(-t / 0.05f);
        s[i] = 2.5f * click + ring;
    }
    FadeOut(s, 0.005f);
    Normalise(s, 0.8f);
    return s;
}

// Bright, unrelated partials that die away at different rates, a crash of high noise and a few late
// tinkles of falling shards.
std::vector<float> GlassKick() {
    const int n = static_cast<int>(0.6f * kRate);
    std::vector<float> s(n);
    Noise noise(0x5eed05);
    HighPass bright(3000);
    const float partials[][2] = {{2350, 0.09f}, {3170, 0.16f}, {4420, 0.12f}, {5830, 0.22f}, {7150, 0.07f}};
    struct Shard {
        float at, freq;
    };
    const Shard shards[] = {{0.07f, 3900}, {0.13f, 5200}, {0.21f, 4600}, {0.3f, 6100}, {0.38f, 3500}};
    for (int i = 0; i < n; ++i) {
        const float t = Seconds(i);
        float v = 0;
        for (const auto& [f, decay] : partials)
            v += 0.3f * std::sin(kTau * f * t) * std::exp(-t / decay);
        v += 1.2f * bright(noise.Next()) * std::exp(-t / 0.025f);
        for (const auto& [at, f] : shards)
            if (t >= at) v += 0.25f * std::sin(kTau * f * (t - at)) * std::exp(-(t - at) / 0.03f);
        s[i] = v;
    }
    FadeOut(s, 0.005f);
    Normalise(s, 0.7f);
    return s;
}

std::vector<int16_t> ToS16(const std::vector<float>& s) {
    std::vector<int16_t> out(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = static_cast<int16_t>(std::lrint(std::clamp(s[i], -1.0f, 1.0f) * 32767.0f));
    return out;
}

}  // namespace

const std::vector<std::string_view>& AudioClipLibrary::Names() {
    static const std::vector<std::string_view> names = {"EngineRunning", "DoorKick", "WoodChop",
                                                        "FireFighting", "GlassKick"};
    return names;
}

std::unique_ptr<AudioClip> AudioClipLibrary::Synthesize(std::string_view name) {
    std::vector<float> samples;
    if (name == "EngineRunning")
        samples = EngineRunning();
    else if (name == "FireFighting")
        samples = FireFighting();
    else if (name == "DoorKick")
        samples = DoorKick();
    else if (name == "WoodChop")
        samples = WoodChop();
    else if (name == "GlassKick")
        samples = GlassKick();
    else
        return nullptr;
    return AudioClip::FromS16(std::string(name), kSampleRate, 1, ToS16(samples));
}

const AudioClip* AudioClipLibrary::Get(std::string_view name) {
    static std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> made;
    if (auto it = made.find(name); it != made.end()) return it->second.get();
    std::unique_ptr<AudioClip> clip = Synthesize(name);
    if (!clip) return nullptr;
    return made.emplace(std::string(name), std::move(clip)).first->second.get();
}

}  // namespace engine
