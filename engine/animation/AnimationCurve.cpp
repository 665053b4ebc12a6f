#include "engine/animation/AnimationCurve.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Json.h"
#include "engine/core/Reflection.h"

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // A zero-length span would divide by zero; it is a step, which needs no slope.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({Keyframe{t0, v0, 0, slope}, Keyframe{t1, v1, slope, 0}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({Keyframe{t0, v0, 0, 0}, Keyframe{t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    return AnimationCurve({Keyframe{t0, value, 0, 0}, Keyframe{t1, value, 0, 0}});
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    // A time that is not a number compares false with every key and would fall between none of them.
    if (std::isnan(time)) return keys_.front().value;
    // At a time that several keys share, the last of them counts (a jump takes effect at its time).
    if (time < keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // The first key after `time`; its predecessor is at or before `time`, so the span is never empty.
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                       [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    const float span = b.time - a.time;
    const float s = (time - a.time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

int AnimationCurve::AddKey(const Keyframe& key) {
    const auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                                     [](float t, const Keyframe& k) { return t < k.time; });
    const auto inserted = keys_.insert(at, key);
    return static_cast<int>(inserted - keys_.begin());
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= length()) return;
    keys_.erase(keys_.begin() + index);
}

void Codec<AnimationCurve>::Read(const Json& j, AnimationCurve& v, ReadContext& ctx) {
    if (!j.is_object()) detail::Expected(ctx, "an object {\"keys\": [...]}", j);
    std::vector<Keyframe> keys;
    for (auto it = j.begin(); it != j.end(); ++it) {
        ReadContext::Scope scope(ctx, "field '" + it.key() + "'");
        if (it.key() != "keys") ctx.Fail("unknown field of AnimationCurve (known: keys)");
        Codec<std::vector<Keyframe>>::Read(it.value(), keys, ctx);
        for (size_t i = 1; i < keys.size(); ++i)
            if (keys[i].time < keys[i - 1].time) {
                ReadContext::Scope key(ctx, "[" + std::to_string(i) + "]");
                ctx.Fail("keys must be in time order (this key comes before the previous one)");
            }
    }
    v = AnimationCurve(std::move(keys));
}

void Codec<AnimationCurve>::Write(const AnimationCurve& v, Json& out, WriteContext& ctx) {
    Json keys;
    Codec<std::vector<Keyframe>>::Write(v.keys(), keys, ctx);
    out = Json{{"keys", std::move(keys)}};
}

}  // namespace engine
