#pragma once
// Small helpers the audio tests share: plain clips with known samples and measures of rendered output.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/audio/PcmBuffer.h"

namespace audiotest {

// A mono 48 kHz buffer holding `frames` copies of one value (full scale ±1).
inline std::shared_ptr<const engine::PcmBuffer> Constant(float value, int frames, int rate = 48000) {
    auto p = std::make_shared<engine::PcmBuffer>();
    p->sampleRate = rate;
    p->channels = 1;
    p->s16.assign(static_cast<size_t>(frames), static_cast<int16_t>(value * 32768.0f));
    return p;
}

// A mono buffer whose frame i holds the value i (in s16 units).
inline std::shared_ptr<const engine::PcmBuffer> Ramp(int frames, int rate = 48000) {
    auto p = std::make_shared<engine::PcmBuffer>();
    p->sampleRate = rate;
    p->channels = 1;
    for (int i = 0; i < frames; ++i)
        p->s16.push_back(static_cast<int16_t>(i));
    return p;
}

// Largest absolute sample in [from, to) of interleaved samples (indices, not frames).
inline int Peak(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
    int peak = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak;
}

}  // namespace audiotest
