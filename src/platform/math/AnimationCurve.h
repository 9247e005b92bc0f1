#pragma once
// Keyed value curves: keys of time, value and in/out tangents (slopes, value units per time unit).
//
// Between two keys the curve is the cubic Hermite spline through both values, using the left key's out-tangent
// and the right key's in-tangent (each scaled by the interval length). Outside the keys the curve holds the first
// or last key's value. An empty curve evaluates to 0, a single key to its value. An infinite tangent on either side
// of an interval makes it a step: the interval holds the left key's value up to the right key's time.
// Keys are kept sorted by time and no two keys share a time.

#include <initializer_list>
#include <limits>
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    constexpr Keyframe() = default;
    constexpr Keyframe(float time_, float value_) : time(time_), value(value_) {}
    constexpr Keyframe(float time_, float value_, float inTangent_, float outTangent_)
        : time(time_), value(value_), inTangent(inTangent_), outTangent(outTangent_) {}
    bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys in any order; they are sorted by time and later keys at an already used time are dropped.
    explicit AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }
    AnimationCurve(std::initializer_list<Keyframe> keys) : AnimationCurve(std::vector<Keyframe>(keys)) {}

    float Evaluate(float time) const;

    // Inserts the key in time order and returns its index; -1 (curve unchanged) when a key at that time exists.
    int AddKey(const Keyframe& key);
    // Adds a key with automatic smooth tangents: the slope between its neighbours for an inner key, flat for a key
    // that becomes the first or last one. Returns its index, or -1 when a key at that time exists.
    int AddKey(float time, float value);
    // Replaces the key at index with key and re-sorts; returns the key's new index. Returns -1 and leaves the
    // curve unchanged when index is out of range or another key already sits at key.time.
    int MoveKey(int index, const Keyframe& key);
    // Removes the key at index (out-of-range indices are ignored).
    void RemoveKey(int index);

    const std::vector<Keyframe>& keys() const { return keys_; }
    void SetKeys(std::vector<Keyframe> keys);
    int length() const { return static_cast<int>(keys_.size()); }
    const Keyframe& operator[](int index) const { return keys_[static_cast<std::size_t>(index)]; }

    // A straight line from (timeStart, valueStart) to (timeEnd, valueEnd); one key when the times are equal.
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // A flat curve of value between the two times.
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);
    // An S-curve from (timeStart, valueStart) to (timeEnd, valueEnd) with flat tangents at both ends.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
