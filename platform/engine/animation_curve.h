#pragma once
// Editor curves: a value over time through keyframes, cubic Hermite between neighbours, flat
// before the first key and after the last. Upgrade progress, fuel bars and animation speeds are
// shaped with these.

#include <vector>

namespace engine {

// Tangents are slopes (value per unit of time) on each side of the key. An infinite tangent on
// either side of a segment makes it a step: the segment holds the earlier key's value until the
// later key's time.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // The keys are sorted by time; keys sharing a time are kept in the given order, and the
    // curve jumps there (it reads the last of them at that time).
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // Two flat keys at t0 and t1 holding `value`.
    static AnimationCurve Constant(float t0, float t1, float value);
    // A straight line from (t0, v0) to (t1, v1); a single key at t0 when t0 == t1.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // From (t0, v0) to (t1, v1) starting and ending flat; a single key at t0 when t0 == t1.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

    // Inserts in time order and answers the key's index, or -1 (with nothing changed) when a key
    // already sits at exactly that time.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0.0f, 0.0f}); }
    // False when index is out of range.
    bool RemoveKey(int index);

    // 0 for an empty curve, the key's value for a single key; outside the keys' span the nearest
    // end key's value. A NaN time reads the first key.
    float Evaluate(float t) const;

    const std::vector<Keyframe>& Keys() const { return keys_; }
    int Length() const { return static_cast<int>(keys_.size()); }

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
