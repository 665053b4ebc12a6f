#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr int kChunkFrames = 1024;  // the mix works through long requests in pieces of this size
}

AudioMixer::AudioMixer(int voiceCount)
    : control_(static_cast<size_t>(std::max(voiceCount, 1))),
      ended_(control_.size(), 0),
      work_(control_.size()),
      accum_(static_cast<size_t>(kChunkFrames) * kChannels) {}

AudioMixer::~AudioMixer() = default;

bool AudioMixer::Playing(size_t slot) const {
    const Control& c = control_[slot];
    return c.active && ended_[slot] != c.generation;
}

void AudioMixer::Retire(std::shared_ptr<const PcmBuffer> pcm) {
    if (!pcm) return;
    // A mix that is running now may hold the raw pointer; it finishes before mixCount_ passes the mark.
    retired_.push_back(Retired{std::move(pcm), mixCount_});
    std::erase_if(retired_, [&](const Retired& r) { return r.mixMark < mixCount_; });
}

VoiceId AudioMixer::Play(std::shared_ptr<const PcmBuffer> pcm, float volume, bool loop, uint32_t tag) {
    if (!pcm || pcm->frames() == 0) return {};
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < control_.size(); ++i) {
        if (Playing(i)) continue;
        Control& c = control_[i];
        Retire(std::move(c.pcm));
        c.pcm = std::move(pcm);
        c.volume = std::clamp(volume, 0.0f, 1.0f);
        c.loop = loop;
        c.active = true;
        c.tag = tag;
        if (++nextGeneration_ == 0) ++nextGeneration_;
        c.generation = nextGeneration_;
        return VoiceId{static_cast<uint32_t>(i), c.generation};
    }
    return {};
}

void AudioMixer::SetVolume(VoiceId id, float volume) {
    if (!id || id.slot >= control_.size()) return;
    std::lock_guard lock(mutex_);
    Control& c = control_[id.slot];
    if (c.generation == id.generation) c.volume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioMixer::Stop(VoiceId id) {
    if (!id || id.slot >= control_.size()) return;
    std::lock_guard lock(mutex_);
    Control& c = control_[id.slot];
    if (c.generation != id.generation || !c.active) return;
    c.active = false;
    Retire(std::move(c.pcm));
}

bool AudioMixer::IsPlaying(VoiceId id) const {
    if (!id || id.slot >= control_.size()) return false;
    std::lock_guard lock(mutex_);
    return control_[id.slot].generation == id.generation && Playing(id.slot);
}

int AudioMixer::CountPlaying(const PcmBuffer* pcm, uint32_t tag) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (size_t i = 0; i < control_.size(); ++i)
        if (Playing(i) && control_[i].pcm.get() == pcm && control_[i].tag == tag) ++n;
    return n;
}

int AudioMixer::playingCount() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (size_t i = 0; i < control_.size(); ++i)
        n += Playing(i);
    return n;
}

void AudioMixer::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}

uint64_t AudioMixer::mixedFrames() const {
    std::lock_guard lock(mutex_);
    return mixedFrames_;
}

void AudioMixer::MixVoice(Work& w, int frames) {
    const PcmBuffer& p = *w.pcm;
    const int length = p.frames();
    const double step = static_cast<double>(p.sampleRate) / kSampleRate;
    const bool stereo = p.channels >= 2;
    const int ramp = w.volume != w.target ? std::min(frames, kRampFrames) : 0;
    const float rampStep = ramp > 0 ? (w.target - w.volume) / static_cast<float>(ramp) : 0.0f;
    float* out = accum_.data();
    for (int f = 0; f < frames; ++f) {
        if (f < ramp) w.volume += rampStep;
        if (f == ramp) w.volume = w.target;
        const int i = static_cast<int>(w.position);
        float left, right;
        if (step == 1.0) {
            left = p.Sample(i, 0);
            right = stereo ? p.Sample(i, 1) : left;
        } else {
            // Linear interpolation towards the next frame (the first again when looping).
            const float frac = static_cast<float>(w.position - i);
            const int j = i + 1 < length ? i + 1 : (w.loop ? 0 : i);
            left = p.Sample(i, 0) + (p.Sample(j, 0) - p.Sample(i, 0)) * frac;
            right = stereo ? p.Sample(i, 1) + (p.Sample(j, 1) - p.Sample(i, 1)) * frac : left;
        }
        out[2 * f] += left * w.volume;
        out[2 * f + 1] += right * w.volume;
        w.position += step;
        if (w.position >= length) {
            if (!w.loop) {
                w.live = false;
                w.endedNow = true;
                return;
            }
            w.position -= length;
        }
    }
    w.volume = w.target;
}

void AudioMixer::Mix(int16_t* out, int frames) {
    while (frames > 0) {
        const int n = std::min(frames, kChunkFrames);
        float master;
        {
            std::lock_guard lock(mutex_);
            for (size_t i = 0; i < control_.size(); ++i) {
                const Control& c = control_[i];
                Work& w = work_[i];
                w.endedNow = false;
                if (!Playing(i)) {
                    w.live = false;
                    continue;
                }
                if (w.generation != c.generation) {  // a voice started since the last mix
                    w.generation = c.generation;
                    w.position = 0;
                    w.volume = c.volume;
                }
                w.pcm = c.pcm.get();
                w.target = c.volume;
                w.loop = c.loop;
                w.live = true;
            }
            master = master_;
        }

        std::fill(accum_.begin(), accum_.begin() + 2 * n, 0.0f);
        for (Work& w : work_)
            if (w.live) MixVoice(w, n);
        for (int s = 0; s < 2 * n; ++s) {
            const float v = std::clamp(accum_[s] * master * 32768.0f, -32768.0f, 32767.0f);
            out[s] = static_cast<int16_t>(std::lrint(v));
        }

        {
            std::lock_guard lock(mutex_);
            for (size_t i = 0; i < work_.size(); ++i)
                if (work_[i].endedNow) ended_[i] = work_[i].generation;
            ++mixCount_;
            mixedFrames_ += static_cast<uint64_t>(n);
        }
        out += 2 * n;
        frames -= n;
    }
}

}  // namespace engine
