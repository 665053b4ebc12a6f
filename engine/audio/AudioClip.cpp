/*
 * Gives each clip one shared, read-only sample buffer, whichever way its samples come about. Clips
 * built by FromS16, FromFloat or LoadWav hold their buffer from the start and are marked resolved.
 * A clip that only names a library effect or a file gets its buffer in the first call to pcm(),
 * which keeps the result. The queries for rate, channels, frames and length go through pcm() too,
 * so the first of them may load a file or synthesise an effect.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "engine/audio/AudioClipLibrary.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace engine {

void AudioClip::Reflect(AssetBuilder& b) {
    b.Field("library", &AudioClip::library).Field("file", &AudioClip::file);
}

std::unique_ptr<AudioClip> AudioClip::FromS16(std::string name, int sampleRate, int channels,
                                              std::vector<int16_t> interleaved) {
    auto pcm = std::make_shared<PcmBuffer>();
    // Rate and channel count are raised to at least 1, since later arithmetic divides by the rate
    // and multiplies by the channel count.
    pcm->sampleRate = std::max(sampleRate, 1);
    pcm->channels = std::max(channels, 1);
    pcm->format = SampleFormat::S16;
    pcm->s16 = std::move(interleaved);
    // Trims the data to exactly frames() times channels values, so no incomplete frame is left at
    // the end.
    pcm->s16.resize(static_cast<size_t>(pcm->frames()) * static_cast<size_t>(pcm->channels));
    auto clip = std::make_unique<AudioClip>();
    clip->name = std::move(name);
    clip->pcm_ = std::move(pcm);
    clip->resolved_ = true;
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::FromFloat(std::string name, int sampleRate, int channels,
                                                std::vector<float> interleaved) {
    auto pcm = std::make_shared<PcmBuffer>();
    pcm->sampleRate = std::max(sampleRate, 1);
    pcm->channels = std::max(channels, 1);
    pcm->format = SampleFormat::F32;
    pcm->f32 = std::move(interleaved);
    pcm->f32.resize(static_cast<size_t>(pcm->frames()) * static_cast<size_t>(pcm->channels));
    auto clip = std::make_unique<AudioClip>();
    clip->name = std::move(name);
    clip->pcm_ = std::move(pcm);
    clip->resolved_ = true;
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::LoadWav(const std::string& path) {
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length)) {
        Log::Error(fmt::format("audio clip {}: cannot read the WAV file ({})", path, SDL_GetError()));
        return nullptr;
    }
    const int channels = std::min<int>(spec.channels, 2);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                          static_cast<Uint8>(channels), spec.freq) < 0) {
        Log::Error(fmt::format("audio clip {}: unsupported sample format ({})", path, SDL_GetError()));
        SDL_FreeWAV(data);
        return nullptr;
    }
    // SDL converts in place and the data may grow on the way, so the buffer is len_mult times the
    // input. 1000 bytes of 8-bit mono, for instance, end as 2000 bytes of 16-bit samples.
    std::vector<Uint8> work(static_cast<size_t>(length) * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(work.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        Log::Error(fmt::format("audio clip {}: conversion failed ({})", path, SDL_GetError()));
        return nullptr;
    }
    // SDL fills in len_cvt only when it converts; a file already in the target format keeps its
    // original length.
    const int bytes = cvt.needed ? cvt.len_cvt : static_cast<int>(length);
    std::vector<int16_t> samples(static_cast<size_t>(bytes) / sizeof(int16_t));
    std::memcpy(samples.data(), work.data(), samples.size() * sizeof(int16_t));
    // The clip is named after the bare file name: "audio/siren.wav" becomes "siren".
    std::string stem = path;
    if (const size_t slash = stem.find_last_of('/'); slash != std::string::npos)
        stem = stem.substr(slash + 1);
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos) stem = stem.substr(0, dot);
    return FromS16(stem, spec.freq, channels, std::move(samples));
}

std::shared_ptr<const PcmBuffer> AudioClip::pcm() const {
    if (resolved_) return pcm_;
    // Set before the attempt, so a failure is remembered as well: later calls return null without
    // reading the file or logging again.
    resolved_ = true;
    // When both fields are set, the library name wins and the file is not tried, even if the name
    // is unknown.
    if (!library.empty()) {
        if (const AudioClip* made = AudioClipLibrary::Get(library))
            pcm_ = made->pcm();
        else
            Log::Error(fmt::format("audio clip {}: no synthesised effect is called '{}'", name, library));
    } else if (!file.empty()) {
        if (auto loaded = LoadWav((Application::ContentFolder() / file).string())) pcm_ = loaded->pcm();
    }
    return pcm_;
}

int AudioClip::frequency() const {
    const auto p = pcm();
    return p ? p->sampleRate : 0;
}

int AudioClip::channels() const {
    const auto p = pcm();
    return p ? p->channels : 0;
}

int AudioClip::samples() const {
    const auto p = pcm();
    return p ? p->frames() : 0;
}

float AudioClip::length() const {
    const auto p = pcm();
    // Frames, not single values, are divided by the rate: 24000 frames at 48000 Hz last 0.5 s, in
    // mono or stereo.
    return p && p->sampleRate > 0 ? static_cast<float>(p->frames()) / static_cast<float>(p->sampleRate)
                                  : 0.0f;
}

}  // namespace engine
