#pragma once
// Decoded sample data of a clip, interleaved by channel. Shared (read-only) between the main thread and
// the mixer, which may still be reading it for a moment after the clip that owned it is gone.

#include <cstdint>
#include <vector>

namespace engine {

enum class SampleFormat { S16, F32 };

struct PcmBuffer {
    int sampleRate = 48000;
    int channels = 1;
    SampleFormat format = SampleFormat::S16;
    std::vector<int16_t> s16;  // used when format is S16
    std::vector<float> f32;    // used when format is F32, full scale ±1

    int frames() const {
        const size_t n = format == SampleFormat::S16 ? s16.size() : f32.size();
        return channels > 0 ? static_cast<int>(n / static_cast<size_t>(channels)) : 0;
    }
    // One sample at full scale ±1.
    float Sample(int frame, int channel) const {
        const size_t i =
            static_cast<size_t>(frame) * static_cast<size_t>(channels) + static_cast<size_t>(channel);
        return format == SampleFormat::S16 ? s16[i] * (1.0f / 32768.0f) : f32[i];
    }
};

}  // namespace engine
