#pragma once
// A value over time given by keys: cubic Hermite between neighbouring keys (each key's out tangent and
// the next key's in tangent), the first key's value before the first key and the last key's value after
// the last. An empty curve is 0 everywhere; a time that is not a number gives the first key's value.
//
// Content writes a curve as {"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 1}, ...]}
// with the keys in time order; omitted key fields are 0.

#include <vector>

#include "engine/animation/Keyframe.h"
#include "engine/core/JsonFwd.h"
#include "engine/core/ReflectionFwd.h"

namespace engine {

class AnimationCurve {
  public:
    AnimationCurve() = default;
    // Keys are sorted by time; keys that share a time keep their given order (a jump).
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1), flat beyond.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // From (t0, v0) to (t1, v1) with zero slope at both ends.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float value);

    float Evaluate(float time) const;

    const std::vector<Keyframe>& keys() const { return keys_; }
    int length() const { return static_cast<int>(keys_.size()); }
    bool empty() const { return keys_.empty(); }
    // Inserts a key in time order (after keys of the same time) and returns its index.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0, 0}); }
    void RemoveKey(int index);  // an index that names no key does nothing
    // Time of the last key, 0 for an empty curve.
    float endTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

    bool operator==(const AnimationCurve&) const = default;

  private:
    std::vector<Keyframe> keys_;
};

// Curves are read and written as {"keys": [...]}; keys out of time order are a content error.
template <>
struct Codec<AnimationCurve> {
    static void Read(const Json& j, AnimationCurve& v, ReadContext& ctx);
    static void Write(const AnimationCurve& v, Json& out, WriteContext& ctx);
    static void Copy(const AnimationCurve& s, AnimationCurve& d, CloneContext&) { d = s; }
};

}  // namespace engine
