#pragma once
// One key of an AnimationCurve: a value at a time, with the slopes the curve leaves and enters it with.

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope (value per second) arriving at the key from the left
    float outTangent = 0;  // slope leaving the key to the right

    bool operator==(const Keyframe&) const = default;

    template <class B>
    static void Reflect(B& b) {
        b.Field("time", &Keyframe::time)
            .Field("value", &Keyframe::value)
            .Field("inTangent", &Keyframe::inTangent)
            .Field("outTangent", &Keyframe::outTangent);
    }
};

}  // namespace engine
