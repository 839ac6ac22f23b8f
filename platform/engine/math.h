#pragma once
// The game's math: GLM vectors and quaternions under the engine's names, scalar helpers in
// `Mathf`, vector helpers in `Vec`, rotation helpers in `Quat`.
//
// Frame: x right, y up, z forward, in metres; angles are degrees unless a name says radians.
// The ordinary rotation formulas apply to these coordinates as they are: turning f by -90
// degrees about the x axis gives (f.x, f.z, -f.y), and +90 degrees about y turns forward (+z)
// into right (+x). Only the renderer converts to GL's frame.
//
// Every helper answers a finite, documented value for degenerate input (zero vectors, zero
// lengths, zero time steps) instead of dividing by zero.

#include <cmath>
#include <cstdint>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

struct Mathf {
    static constexpr float kPi = 3.14159265358979323846f;
    static constexpr float kDeg2Rad = kPi / 180.0f;
    static constexpr float kRad2Deg = 180.0f / kPi;
    // The smallest positive float: `x > kEpsilon` reads "x is not zero". For a tolerant
    // comparison use Approximately.
    static constexpr float kEpsilon = std::numeric_limits<float>::denorm_min();
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    static constexpr float Clamp(float value, float min, float max) {
        return value < min ? min : (value > max ? max : value);
    }
    static constexpr int Clamp(int value, int min, int max) { return value < min ? min : (value > max ? max : value); }
    static constexpr float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

    // t is clamped to [0, 1].
    static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // Where `value` lies between a and b, clamped to [0, 1]; 0 when a == b.
    static float InverseLerp(float a, float b, float value) {
        if (a == b) return 0.0f;
        return Clamp01((value - a) / (b - a));
    }

    // t wrapped into [0, length); 0 when length is not positive.
    static float Repeat(float t, float length) {
        if (!(length > 0.0f)) return 0.0f;
        return Clamp(t - std::floor(t / length) * length, 0.0f, length);
    }
    // t bounced back and forth between 0 and length; 0 when length is not positive.
    static float PingPong(float t, float length) {
        if (!(length > 0.0f)) return 0.0f;
        t = Repeat(t, length * 2.0f);
        return length - std::fabs(t - length);
    }

    // Steps from current towards target by at most maxDelta, never past it.
    static float MoveTowards(float current, float target, float maxDelta) {
        if (std::fabs(target - current) <= maxDelta) return target;
        return current + Sign(target - current) * maxDelta;
    }

    // A critically damped spring that reaches `target` in about `smoothTime` seconds (floored at
    // 0.0001) without passing it. `velocity` is the caller's state, kept between calls. Pass
    // kInfinity as maxSpeed for no limit. A zero or negative deltaTime changes nothing.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                            float deltaTime);

    // Equal within a relative 1e-6, or a few of the smallest floats near zero.
    static bool Approximately(float a, float b) {
        const float scale = std::fmax(std::fabs(a), std::fabs(b));
        return std::fabs(b - a) < std::fmax(1e-6f * scale, kEpsilon * 8.0f);
    }

    // The shortest signed turn from current to target, in (-180, 180].
    static float DeltaAngle(float current, float target) {
        float delta = Repeat(target - current, 360.0f);
        if (delta > 180.0f) delta -= 360.0f;
        return delta;
    }
    // Lerp along the shortest turn; t clamped. The result is not wrapped into [0, 360).
    static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
    // MoveTowards along the shortest turn; answers target itself once within maxDelta.
    static float MoveTowardsAngle(float current, float target, float maxDelta) {
        const float delta = DeltaAngle(current, target);
        if (-maxDelta < delta && delta < maxDelta) return target;
        return MoveTowards(current, current + delta, maxDelta);
    }

    // 1 for zero and positive values, -1 for negative ones.
    static constexpr float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

    // Halves round to the even neighbour (2.5 -> 2, 3.5 -> 4). Values beyond int's range
    // saturate; NaN gives 0.
    static int RoundToInt(float f) { return SaturateToInt(std::nearbyint(f)); }
    static int FloorToInt(float f) { return SaturateToInt(std::floor(f)); }
    static int CeilToInt(float f) { return SaturateToInt(std::ceil(f)); }

private:
    static int SaturateToInt(float whole) {
        if (std::isnan(whole)) return 0;
        // 2^31 is exact as a float; anything at or past it does not fit.
        if (whole >= 2147483648.0f) return std::numeric_limits<int>::max();
        if (whole <= -2147483648.0f) return std::numeric_limits<int>::min();
        return static_cast<int>(whole);
    }
};

// Vector helpers for Vector2 and Vector3 (the templates take glm vectors of any length; the game
// uses 2 and 3). Dot, cross and component-wise arithmetic are GLM's own.
struct Vec {
    template <glm::length_t L>
    using V = glm::vec<L, float, glm::defaultp>;

    // Below this magnitude a vector counts as zero for normalising.
    static constexpr float kNormalizeEpsilon = 1e-5f;

    static Vector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
    static Vector3 Right() { return {1.0f, 0.0f, 0.0f}; }
    static Vector3 Left() { return {-1.0f, 0.0f, 0.0f}; }
    static Vector3 Up() { return {0.0f, 1.0f, 0.0f}; }
    static Vector3 Down() { return {0.0f, -1.0f, 0.0f}; }
    static Vector3 Forward() { return {0.0f, 0.0f, 1.0f}; }
    static Vector3 Back() { return {0.0f, 0.0f, -1.0f}; }

    template <glm::length_t L>
    static float SqrMagnitude(const V<L>& v) {
        return glm::dot(v, v);
    }
    template <glm::length_t L>
    static float Magnitude(const V<L>& v) {
        return std::sqrt(glm::dot(v, v));
    }
    template <glm::length_t L>
    static float Distance(const V<L>& a, const V<L>& b) {
        return Magnitude(V<L>(b - a));
    }
    // Unit length in the same direction; a (near) zero vector stays zero.
    template <glm::length_t L>
    static V<L> Normalized(const V<L>& v) {
        const float m = Magnitude(v);
        return m > kNormalizeEpsilon ? v / m : V<L>(0.0f);
    }
    // v shortened to at most maxLength (a negative maxLength counts as 0).
    template <glm::length_t L>
    static V<L> ClampMagnitude(const V<L>& v, float maxLength) {
        maxLength = std::fmax(maxLength, 0.0f);
        const float sqr = SqrMagnitude(v);
        if (sqr <= maxLength * maxLength) return v;
        return v * (maxLength / std::sqrt(sqr));
    }
    // Steps from current towards target by at most maxDistanceDelta, never past it.
    template <glm::length_t L>
    static V<L> MoveTowards(const V<L>& current, const V<L>& target, float maxDistanceDelta) {
        const V<L> toTarget = target - current;
        const float distance = Magnitude(toTarget);
        if (distance <= maxDistanceDelta || distance == 0.0f) return target;
        return current + toTarget * (maxDistanceDelta / distance);
    }
    // t clamped to [0, 1].
    template <glm::length_t L>
    static V<L> Lerp(const V<L>& a, const V<L>& b, float t) {
        return a + (b - a) * Mathf::Clamp01(t);
    }
    template <glm::length_t L>
    static V<L> LerpUnclamped(const V<L>& a, const V<L>& b, float t) {
        return a + (b - a) * t;
    }

    // The part of v along onNormal (need not be unit); zero when onNormal is zero.
    static Vector3 Project(const Vector3& v, const Vector3& onNormal);
    // v with its part along planeNormal removed; v itself when planeNormal is zero.
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);

    // Unsigned angle between two directions in degrees, [0, 180]; 0 when either is zero.
    static float Angle(const Vector3& from, const Vector3& to);
    static float Angle(const Vector2& from, const Vector2& to);
    // Angle(from, to), negative when turning from `from` to `to` runs clockwise about `axis`
    // (that is, against the rotation AngleAxis(+angle, axis) would make).
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
    // Counter-clockwise positive in the xy plane (+x to +y is +90).
    static float SignedAngle(const Vector2& from, const Vector2& to);

    // Turns the direction and blends the length; t clamped. A zero end falls back to Lerp.
    static Vector3 Slerp(const Vector3& a, const Vector3& b, float t);

    // Mathf::SmoothDamp for a point: the spring acts along the line to target, the speed limit
    // bounds the vector's length.
    static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime,
                              float maxSpeed, float deltaTime);
};

// Rotation helpers. Quaternions are unit length; a * b turns by b first, then by a.
struct Quat {
    static Quaternion Identity() { return {1.0f, 0.0f, 0.0f, 0.0f}; }

    // Degrees; turns about z, then x, then y: Euler(x, y, z) = AngleAxis(y, up) *
    // AngleAxis(x, right) * AngleAxis(z, forward).
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    // The inverse of Euler, each angle in [0, 360). Where x is +-90 (looking straight up or
    // down) y and z turn about one axis; then z is 0 and y carries the turn.
    static Vector3 EulerAngles(const Quaternion& q);

    // Turns by `degrees` about `axis` (need not be unit); identity for a zero axis.
    static Quaternion AngleAxis(float degrees, const Vector3& axis);
    // Turns +z onto forward and +y as near `up` as forward allows. A zero forward gives identity;
    // an up parallel to forward gives the shortest turn from +z onto forward.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0.0f, 1.0f, 0.0f));
    // The shortest turn taking direction `from` onto `to`; identity when either is zero.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);

    // Along the shortest arc; t clamped to [0, 1]. The result is unit length.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Turns from towards to by at most maxDegrees (negative turns away), never past it.
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
    // The angle of the turn from a to b in degrees, [0, 180].
    static float Angle(const Quaternion& a, const Quaternion& b);
    static Quaternion Inverse(const Quaternion& q) { return glm::inverse(q); }
    static float Dot(const Quaternion& a, const Quaternion& b) { return glm::dot(a, b); }
    // Unit length; identity for a zero quaternion.
    static Quaternion Normalize(const Quaternion& q);
};

}  // namespace engine
