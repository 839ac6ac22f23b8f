#include "platform/engine/math.h"

#include <algorithm>

namespace engine {
namespace {

constexpr float kMinSmoothTime = 0.0001f;

// The spring's decay over one step: a cheap, close fit of exp(-x) for the step sizes a frame
// has, stable for any x >= 0.
float SpringDecay(float x) { return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x); }

float Wrap360(float degrees) {
    const float wrapped = Mathf::Repeat(degrees, 360.0f);
    // Repeat can land on 360 itself when a tiny negative angle rounds up.
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

// Any unit vector at right angles to the unit vector v.
Vector3 AnyPerpendicular(const Vector3& v) {
    const Vector3 other = std::fabs(v.x) < 0.9f ? Vector3(1.0f, 0.0f, 0.0f) : Vector3(0.0f, 1.0f, 0.0f);
    return glm::normalize(glm::cross(v, other));
}

}  // namespace

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = std::fmax(kMinSmoothTime, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float decay = SpringDecay(omega * deltaTime);

    const float originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    const float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;

    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;

    // Arrived (or would pass the target): settle on it and stop.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = 0.0f;
    }
    return output;
}

Vector3 Vec::Project(const Vector3& v, const Vector3& onNormal) {
    const float sqr = glm::dot(onNormal, onNormal);
    if (!(sqr > std::numeric_limits<float>::min())) return Zero();
    return onNormal * (glm::dot(v, onNormal) / sqr);
}

Vector3 Vec::ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) { return v - Project(v, planeNormal); }

float Vec::Angle(const Vector3& from, const Vector3& to) {
    if (SqrMagnitude(from) == 0.0f || SqrMagnitude(to) == 0.0f) return 0.0f;
    // atan2 of |cross| and dot keeps its precision near 0 and 180 degrees, where acos loses it.
    return std::atan2(Magnitude(glm::cross(from, to)), glm::dot(from, to)) * Mathf::kRad2Deg;
}

float Vec::Angle(const Vector2& from, const Vector2& to) { return std::fabs(SignedAngle(from, to)); }

float Vec::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    const float angle = Angle(from, to);
    return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -angle : angle;
}

float Vec::SignedAngle(const Vector2& from, const Vector2& to) {
    if (SqrMagnitude(from) == 0.0f || SqrMagnitude(to) == 0.0f) return 0.0f;
    const float cross = from.x * to.y - from.y * to.x;
    return std::atan2(cross, glm::dot(from, to)) * Mathf::kRad2Deg;
}

Vector3 Vec::Slerp(const Vector3& a, const Vector3& b, float t) {
    t = Mathf::Clamp01(t);
    const float lengthA = Magnitude(a);
    const float lengthB = Magnitude(b);
    if (lengthA <= kNormalizeEpsilon || lengthB <= kNormalizeEpsilon) return Lerp(a, b, t);

    const Vector3 dirA = a / lengthA;
    const Vector3 dirB = b / lengthB;
    const float angle = std::atan2(Magnitude(glm::cross(dirA, dirB)), glm::dot(dirA, dirB));
    if (angle < 1e-6f) return Lerp(a, b, t);

    Vector3 axis = glm::cross(dirA, dirB);
    if (SqrMagnitude(axis) < 1e-12f) axis = AnyPerpendicular(dirA);  // opposite: any great circle
    const Vector3 dir = glm::angleAxis(angle * t, glm::normalize(axis)) * dirA;
    return dir * Mathf::LerpUnclamped(lengthA, lengthB, t);
}

Vector3 Vec::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime,
                        float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = std::fmax(kMinSmoothTime, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float decay = SpringDecay(omega * deltaTime);

    const Vector3 originalTarget = target;
    const Vector3 change = ClampMagnitude(Vector3(current - target), maxSpeed * smoothTime);
    const Vector3 clampedTarget = current - change;

    const Vector3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    Vector3 output = clampedTarget + (change + temp) * decay;

    // Passed the target along the line it was approached on: settle on it and stop.
    if (glm::dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        velocity = Zero();
    }
    return output;
}

Quaternion Quat::Euler(float x, float y, float z) {
    const Quaternion qx = glm::angleAxis(x * Mathf::kDeg2Rad, Vector3(1.0f, 0.0f, 0.0f));
    const Quaternion qy = glm::angleAxis(y * Mathf::kDeg2Rad, Vector3(0.0f, 1.0f, 0.0f));
    const Quaternion qz = glm::angleAxis(z * Mathf::kDeg2Rad, Vector3(0.0f, 0.0f, 1.0f));
    return qy * qx * qz;
}

Vector3 Quat::EulerAngles(const Quaternion& q) {
    // Work in double: the asin near +-90 degrees is where float would lose the angles.
    const glm::dmat3 m = glm::mat3_cast(glm::normalize(glm::dquat(q)));
    // R = Ry * Rx * Rz gives, with m[column][row]:
    //   row 1, column 2 = -sin x
    //   row 0, column 2 = sin y cos x,  row 2, column 2 = cos y cos x
    //   row 1, column 0 = cos x sin z,  row 1, column 1 = cos x cos z
    const double sinX = std::clamp(-m[2][1], -1.0, 1.0);
    double x = std::asin(sinX);
    double y;
    double z;
    if (std::fabs(sinX) < 0.9999999) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: only y - z (looking up) or y + z (looking down) is defined; give it all to y.
        // Row 0 is (cos(y -+ z), sin(y -+ z) * (+-1), 0) there.
        x = sinX > 0.0 ? glm::half_pi<double>() : -glm::half_pi<double>();
        y = sinX > 0.0 ? std::atan2(m[1][0], m[0][0]) : std::atan2(-m[1][0], m[0][0]);
        z = 0.0;
    }
    constexpr double kToDeg = 180.0 / glm::pi<double>();
    return {Wrap360(float(x * kToDeg)), Wrap360(float(y * kToDeg)), Wrap360(float(z * kToDeg))};
}

Quaternion Quat::AngleAxis(float degrees, const Vector3& axis) {
    const Vector3 unit = Vec::Normalized(axis);
    if (unit == Vec::Zero()) return Identity();
    return glm::angleAxis(degrees * Mathf::kDeg2Rad, unit);
}

Quaternion Quat::LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = Vec::Normalized(forward);
    if (f == Vec::Zero()) return Identity();
    const Vector3 side = glm::cross(up, f);
    if (Vec::SqrMagnitude(side) < 1e-12f) return FromToRotation(Vec::Forward(), f);
    const Vector3 r = glm::normalize(side);
    const Vector3 u = glm::cross(f, r);
    // Columns are where +x, +y and +z go.
    return Normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Quaternion Quat::FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 a = Vec::Normalized(from);
    const Vector3 b = Vec::Normalized(to);
    if (a == Vec::Zero() || b == Vec::Zero()) return Identity();
    const float d = glm::dot(a, b);
    if (d >= 1.0f - 1e-6f) return Identity();
    if (d <= -1.0f + 1e-6f) return glm::angleAxis(glm::pi<float>(), AnyPerpendicular(a));
    // Half-way quaternion: (1 + cos, sin * axis) normalised is the turn by the full angle.
    const Vector3 c = glm::cross(a, b);
    return Normalize(Quaternion(1.0f + d, c.x, c.y, c.z));
}

Quaternion Quat::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quat::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion end = b;
    float cosTheta = glm::dot(a, b);
    if (cosTheta < 0.0f) {  // q and -q are the same turn; take the short way round
        end = -b;
        cosTheta = -cosTheta;
    }
    if (cosTheta > 1.0f - 1e-6f) {
        return Normalize(Quaternion(Mathf::LerpUnclamped(a.w, end.w, t), Mathf::LerpUnclamped(a.x, end.x, t),
                                    Mathf::LerpUnclamped(a.y, end.y, t), Mathf::LerpUnclamped(a.z, end.z, t)));
    }
    const float theta = std::acos(cosTheta);
    const float sinTheta = std::sin(theta);
    return Normalize((std::sin((1.0f - t) * theta) / sinTheta) * a + (std::sin(t * theta) / sinTheta) * end);
}

Quaternion Quat::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return SlerpUnclamped(from, to, std::fmin(1.0f, maxDegrees / angle));
}

float Quat::Angle(const Quaternion& a, const Quaternion& b) {
    const Quaternion d = glm::conjugate(Normalize(a)) * Normalize(b);
    const float vectorPart = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return 2.0f * std::atan2(vectorPart, std::fabs(d.w)) * Mathf::kRad2Deg;
}

Quaternion Quat::Normalize(const Quaternion& q) {
    const float length = std::sqrt(glm::dot(q, q));
    if (!(length > std::numeric_limits<float>::min())) return Identity();
    return q / length;
}

}  // namespace engine
