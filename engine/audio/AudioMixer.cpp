/*
 * Mixes a fixed set of voice slots into 16-bit stereo. Callers change control_ under the mutex;
 * Mix copies what it needs into work_ under the same mutex, renders with it released, then takes
 * it again to report which voices ended. A generation number per started voice tells a slot's
 * current voice from earlier ones, for callers' ids and for the mix alike. work_ and accum_ are
 * used without the lock, so only one Mix may run at a time.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr int kChunkFrames = 1024;  // the mix works through long requests in pieces of this size
}

// At least one slot exists. The other arrays take their size from control_, which must therefore
// be declared before them.
AudioMixer::AudioMixer(int voiceCount)
    : control_(static_cast<size_t>(std::max(voiceCount, 1))),
      ended_(control_.size(), 0),
      work_(control_.size()),
      accum_(static_cast<size_t>(kChunkFrames) * kChannels) {}

AudioMixer::~AudioMixer() = default;

// The mix does not clear `active` when a one-shot runs out; it records the generation in ended_,
// and the two are compared here. Call with the mutex held.
bool AudioMixer::Playing(size_t slot) const {
    const Control& c = control_[slot];
    return c.active && ended_[slot] != c.generation;
}

// Keeps a replaced or stopped buffer alive until the mix that may be reading it is done. One
// retired at mixCount_ 7 stays until a later Retire finds the count at 8 or more, so buffers are
// released on the caller's side, not in Mix. Call with the mutex held.
void AudioMixer::Retire(std::shared_ptr<const PcmBuffer> pcm) {
    if (!pcm) return;
    // A mix that is running now may hold the raw pointer; it finishes before mixCount_ passes the mark.
    retired_.push_back(Retired{std::move(pcm), mixCount_});
    std::erase_if(retired_, [&](const Retired& r) { return r.mixMark < mixCount_; });
}

AudioMixer::VoiceId AudioMixer::Play(std::shared_ptr<const PcmBuffer> pcm, float volume, bool loop,
                                     uint32_t tag) {
    // An empty id means nothing was started: no samples, or every slot busy. A playing voice is
    // never displaced.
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
        // Skips 0 when the counter wraps: ended_ starts out as 0, so a voice of that generation
        // could count as ended before it played.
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
    // An id whose slot has since been reused no longer matches and changes nothing. The mix picks
    // the new volume up at its next chunk and ramps to it.
    if (c.generation == id.generation) c.volume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioMixer::Stop(VoiceId id) {
    if (!id || id.slot >= control_.size()) return;
    std::lock_guard lock(mutex_);
    Control& c = control_[id.slot];
    if (c.generation != id.generation || !c.active) return;
    c.active = false;
    // A chunk already being mixed still plays the voice to that chunk's end, hence Retire instead
    // of a plain reset.
    Retire(std::move(c.pcm));
}

bool AudioMixer::IsPlaying(VoiceId id) const {
    if (!id || id.slot >= control_.size()) return false;
    std::lock_guard lock(mutex_);
    return control_[id.slot].generation == id.generation && Playing(id.slot);
}

// Matches by buffer address, so clips sharing one PcmBuffer count together, while equal samples in
// separate buffers do not.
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

namespace {

// Maps -32768 to exactly -1 and 32767 to just under 1, the scale float samples already use.
inline float Full(int16_t v) {
    return static_cast<float>(v) * (1.0f / 32768.0f);
}
inline float Full(float v) {
    return v;
}

// Adds `count` frames read one for one from `src` (interleaved, `channels` wide) into stereo `out`,
// the volume going from `volume` by `volumeStep` per frame.
template <class T>
void AddFrames(const T* src, int channels, int count, float volume, float volumeStep, float* out) {
    if (channels == 1) {
        for (int k = 0; k < count; ++k) {
            const float v = Full(src[k]) * (volume + volumeStep * static_cast<float>(k));
            out[2 * k] += v;
            out[2 * k + 1] += v;
        }
    } else {
        // Steps by the full channel count but reads the first two channels, so further ones are
        // left out.
        for (int k = 0; k < count; ++k) {
            const float g = volume + volumeStep * static_cast<float>(k);
            out[2 * k] += Full(src[channels * k]) * g;
            out[2 * k + 1] += Full(src[channels * k + 1]) * g;
        }
    }
}

// One voice into `out` for `frames` frames; returns false when a one-shot reached its end.
template <class T>
bool MixSamples(const T* data, int length, int channels, int sampleRate, bool loop, double& position,
                float& volume, float target, int frames, float* out) {
    // A volume change is spread over a few frames to avoid a click, and always completes within
    // this call. Going from 0.2 to 0.6 over 4 frames steps by 0.1 and plays 0.3, 0.4, 0.5, 0.6.
    const int ramp = volume != target ? std::min(frames, AudioMixer::kRampFrames) : 0;
    const float rampStep = ramp > 0 ? (target - volume) / static_cast<float>(ramp) : 0.0f;
    // Volume of frame f of this mix.
    auto gain = [&](int f) { return f < ramp ? volume + rampStep * static_cast<float>(f + 1) : target; };
    bool playing = true;
    // At equal rates no interpolation is needed, so frames are added in straight runs, cut at the
    // clip's end and at the ramp's end. With 100 frames looping from 90, a request for 30 past the
    // ramp becomes runs of 10 and 20.
    if (sampleRate == AudioMixer::kSampleRate) {
        int pos = static_cast<int>(position);
        int f = 0;
        while (f < frames) {
            int run = std::min(frames - f, length - pos);
            if (f < ramp) run = std::min(run, ramp - f);
            const float step = f < ramp ? rampStep : 0.0f;
            AddFrames(data + static_cast<size_t>(pos) * static_cast<size_t>(channels), channels, run, gain(f),
                      step, out + 2 * f);
            f += run;
            pos += run;
            if (pos >= length) {
                if (!loop) {
                    playing = false;
                    break;
                }
                pos = 0;
            }
        }
        position = pos;
    } else {
        // Source frames per output frame: a clip at half the mixer's rate advances by 0.5.
        const double step = static_cast<double>(sampleRate) / AudioMixer::kSampleRate;
        const int right = channels >= 2 ? 1 : 0;
        for (int f = 0; f < frames; ++f) {
            // Linear interpolation towards the next frame (the first again when looping).
            const int i = static_cast<int>(position);
            // At the last frame a one-shot blends with itself, which holds the value and keeps the
            // read inside the buffer.
            const int j = i + 1 < length ? i + 1 : (loop ? 0 : i);
            const float frac = static_cast<float>(position - i);
            const T* a = data + static_cast<size_t>(i) * static_cast<size_t>(channels);
            const T* b = data + static_cast<size_t>(j) * static_cast<size_t>(channels);
            const float g = gain(f);
            out[2 * f] += (Full(a[0]) + (Full(b[0]) - Full(a[0])) * frac) * g;
            out[2 * f + 1] += (Full(a[right]) + (Full(b[right]) - Full(a[right])) * frac) * g;
            position += step;
            if (position >= length) {
                if (!loop) {
                    playing = false;
                    break;
                }
                // Subtracting keeps the fraction, so the loop does not drift: with length 100,
                // position 100.25 continues at 0.25.
                position -= length;
            }
        }
    }
    // The ramp is never longer than the request, so the next mix starts level unless the target
    // changes again.
    volume = target;
    return playing;
}

}  // namespace

// Position and volume are passed by reference and carry over in `w` from chunk to chunk. An end is
// only noted here; Mix publishes it later under the lock.
void AudioMixer::MixVoice(Work& w, int frames) {
    const PcmBuffer& p = *w.pcm;
    const bool playing = p.format == SampleFormat::S16
                             ? MixSamples(p.s16.data(), p.frames(), p.channels, p.sampleRate, w.loop,
                                          w.position, w.volume, w.target, frames, accum_.data())
                             : MixSamples(p.f32.data(), p.frames(), p.channels, p.sampleRate, w.loop,
                                          w.position, w.volume, w.target, frames, accum_.data());
    if (!playing) {
        w.live = false;
        w.endedNow = true;
    }
}

void AudioMixer::Mix(int16_t* out, int frames) {
    // Chunks keep accum_ at a fixed size and let control changes in between: 2500 frames run as
    // 1024, 1024 and 452.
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
                // Starting at the voice's own volume means a new sound has no ramp and keeps its
                // attack.
                if (w.generation != c.generation) {  // a voice started since the last mix
                    w.generation = c.generation;
                    w.position = 0;
                    w.volume = c.volume;
                }
                // A raw pointer suffices because control_ or retired_ owns the buffer until this
                // chunk is counted.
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
            // Clamping happens after summing, so loud voices may exceed full scale in between: a
            // sum of 1.5 at master 1 gives 49152 and is written as 32767.
            const float v = std::clamp(accum_[s] * master * 32768.0f, -32768.0f, 32767.0f);
            out[s] = static_cast<int16_t>(std::lrint(v));
        }

        {
            std::lock_guard lock(mutex_);
            // Records the generation that was mixed, not the slot's current one. If the slot was
            // stopped and reused during the mix, the new voice has another number and is not
            // marked as ended.
            for (size_t i = 0; i < work_.size(); ++i)
                if (work_[i].endedNow) ended_[i] = work_[i].generation;
            // Counted once the buffers have been read, since Retire takes a higher count as leave
            // to free them.
            ++mixCount_;
            mixedFrames_ += static_cast<uint64_t>(n);
        }
        out += 2 * n;
        frames -= n;
    }
}

}  // namespace engine
