#pragma once
// Animation clips as data: keyframed curves that drive properties of an object or of its
// descendants (found by a '/'-separated path of child names, empty for the object itself), and
// events at points of the clip. Clips are shared, read-only, by animators and legacy players.
//
// What each property drives on its target:
//   Alpha        the CanvasGroup when the target has one, else its graphic's colour alpha
//   Position*    the anchored position of a RectTransform (x, y), else the local position
//   Scale*       the local scale
//   Rotation*    the local Euler angles in degrees, turned as Quaternion::Euler turns (z, then x,
//                then y); all rotation curves of one target are written together, and an axis
//                the clip does not turn keeps the angle the target had when the clip started
//                (see RotationPose)
//   Color*       the graphic's colour channel
//   Active       the object's active flag (on above 0.5)
// A target that is missing or lacks what a property drives is left alone.

#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/animation_curve.h"
#include "platform/engine/object.h"

namespace engine {
class GameObject;
}

namespace anim {

enum class Property {
    Alpha,
    PositionX,
    PositionY,
    PositionZ,
    ScaleX,
    ScaleY,
    ScaleZ,
    ColorR,
    ColorG,
    ColorB,
    ColorA,
    Active,
    RotationX,
    RotationY,
    RotationZ
};

struct CurveBinding {
    std::string path;
    Property property = Property::Alpha;
    engine::AnimationCurve curve;
};

// Raised when playback passes `time` (a time equal to the clip's length is its end). It calls
// `action` when set, and tells every AnimationEventReceiver on the animated object the name.
struct ClipEvent {
    float time = 0.0f;
    std::string function;
    std::function<void()> action;
};

enum class WrapMode { Once, Loop, ClampForever };

struct AnimationClip {
    std::string name;
    float length = 0.0f;  // seconds; the last key's time when larger
    WrapMode wrapMode = WrapMode::Once;
    std::vector<CurveBinding> curves;
    std::vector<ClipEvent> events;

    float Length() const;
    bool loops() const { return wrapMode == WrapMode::Loop; }
};

using ClipPtr = std::shared_ptr<const AnimationClip>;

// Components that want clip events by name (a dialog's "hide finished", a screen's "shown").
class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    virtual void OnAnimationEvent(std::string_view function) = 0;
};

// The angles of the axes a clip does not turn, kept per target from the clip's first sample.
// Read back from the target's rotation at every sample instead, they would drift wherever the
// clip takes x through ±90 (there y and z are one turn and the reading splits it anew). A
// player clears its pose whenever it starts a clip.
class RotationPose {
public:
    // The target's local Euler angles as they were when first asked for since the last Clear.
    glm::vec3 BaseOf(engine::GameObject& target);
    void Clear() { bases_.clear(); }

private:
    struct Base {
        engine::ObjectId target;
        glm::vec3 euler;
    };
    std::vector<Base> bases_;
};

// Writes the clip's values at `time` (already wrapped or clamped) onto `root` and its targets.
// Without a pose, the axes a clip does not turn are read back from each target every time.
void SampleClip(const AnimationClip& clip, engine::GameObject& root, float time, RotationPose* pose = nullptr);

// Fires the events whose times lie in (from, to] of unwrapped playback time (from < 0 includes
// time 0); a looping clip repeats its events every cycle. Stops early if `root` is destroyed by
// an event. Returns false in that case.
bool FireClipEvents(const AnimationClip& clip, engine::GameObject& root, double from, double to);

}  // namespace anim
