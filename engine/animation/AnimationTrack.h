#pragma once
// One animated property of one object under the animator: the object is found by its path of child
// names from the animator's own object ("" is that object itself).
//
// Transform tracks give one curve per axis; an axis whose curve has no keys keeps the value the object
// had when the animator bound it (its rest value). An active track switches the object on while its
// `on` curve's value is above 0.5, read as steps: the value of the last key at or before the time.

#include <string>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/EnumNames.h"

namespace engine {

enum class TrackProperty { LocalPosition, LocalEulerAngles, LocalScale, Active };

struct AnimationTrack {
    std::string path;
    TrackProperty property = TrackProperty::LocalPosition;
    AnimationCurve x, y, z;  // transform tracks; Euler angles in degrees
    AnimationCurve on;       // active tracks

    // Time of the track's last key.
    float endTime() const;

    template <class B>
    static void Reflect(B& b) {
        b.Field("path", &AnimationTrack::path)
            .Field("property", &AnimationTrack::property)
            .Field("x", &AnimationTrack::x)
            .Field("y", &AnimationTrack::y)
            .Field("z", &AnimationTrack::z)
            .Field("on", &AnimationTrack::on);
    }
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::TrackProperty, {{engine::TrackProperty::LocalPosition, "localPosition"},
                                          {engine::TrackProperty::LocalEulerAngles, "localEulerAngles"},
                                          {engine::TrackProperty::LocalScale, "localScale"},
                                          {engine::TrackProperty::Active, "active"}});
