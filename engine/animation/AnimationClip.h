#pragma once
// Keyframed tracks played together by one animator state, looping or once.

#include <vector>

#include "engine/animation/AnimationTrack.h"

namespace engine {

struct AnimationClip {
    bool loop = true;
    float length = 0;  // seconds; 0 or less means the time of the clip's last key
    std::vector<AnimationTrack> tracks;

    // The clip's length in seconds as played.
    float duration() const;

    template <class B>
    static void Reflect(B& b) {
        b.Field("loop", &AnimationClip::loop)
            .Field("length", &AnimationClip::length)
            .Field("tracks", &AnimationClip::tracks);
    }
};

}  // namespace engine
