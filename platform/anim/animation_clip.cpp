/*
 * Turns clip data into changes on game objects. SampleClip walks the curves, finds each target by
 * its path and writes the value for the given time, with the rotation curves of one target
 * gathered into a single write. RotationPose supplies the angles that the clip leaves alone.
 * FireClipEvents works apart from sampling, on unwrapped playback time, and tells its caller
 * whether the root survived, since an event can destroy it.
 */
#include "platform/anim/animation_clip.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace anim {

float AnimationClip::Length() const {
    float end = length;
    for (const CurveBinding& b : curves) {
        // Takes the last key as the curve's latest. A stated length of 1.0 with a last key at 1.5
        // gives 1.5; event times do not lengthen the clip.
        if (!b.curve.Keys().empty()) end = std::max(end, b.curve.Keys().back().time);
    }
    return end;
}

namespace {

engine::GameObject* Resolve(engine::GameObject& root, const std::string& path) {
    if (path.empty()) return &root;
    engine::Transform* t = root.transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}

void Apply(engine::GameObject& target, Property property, float v) {
    engine::Transform& t = target.transform();
    switch (property) {
        case Property::Alpha:
            if (auto* group = target.GetComponent<ui::CanvasGroup>()) {
                group->alpha = v;
            } else if (auto* g = target.GetComponent<ui::Graphic>()) {
                g->color.a = v;
            }
            return;
        case Property::PositionX:
        case Property::PositionY:
            // Only x and y have an anchored position. A target without a RectTransform falls
            // through to the local position, which z uses in either case.
            if (auto* r = target.GetComponent<ui::RectTransform>()) {
                r->anchoredPosition[property == Property::PositionX ? 0 : 1] = v;
                return;
            }
            [[fallthrough]];
        case Property::PositionZ: {
            glm::vec3 p = t.localPosition();
            // The enumerators serve as vector indices (PositionX 0, PositionY 1, PositionZ 2), so
            // each axis group in Property must stay adjacent and in this order. Scale, colour and
            // rotation rely on the same thing.
            p[int(property) - int(Property::PositionX)] = v;
            t.SetLocalPosition(p);
            return;
        }
        case Property::ScaleX:
        case Property::ScaleY:
        case Property::ScaleZ: {
            glm::vec3 s = t.localScale();
            s[int(property) - int(Property::ScaleX)] = v;
            t.SetLocalScale(s);
            return;
        }
        case Property::ColorR:
        case Property::ColorG:
        case Property::ColorB:
        case Property::ColorA:
            if (auto* g = target.GetComponent<ui::Graphic>()) {
                float* channels[] = {&g->color.r, &g->color.g, &g->color.b, &g->color.a};
                *channels[int(property) - int(Property::ColorR)] = v;
            }
            return;
        case Property::Active: {
            const bool on = v > 0.5f;
            // Curves are sampled every frame, so the flag is set only when it changes. A value of
            // exactly 0.5 counts as off.
            if (target.activeSelf() != on) target.SetActive(on);
            return;
        }
        case Property::RotationX:
        case Property::RotationY:
        case Property::RotationZ: return;  // written together, by ApplyRotation
    }
}

bool IsRotation(Property p) { return p == Property::RotationX || p == Property::RotationY || p == Property::RotationZ; }

// Writes every rotation curve of the target at curves[first] in one turn: written one axis at a
// time, each would read the others back from the quaternion, which near x = ±90 gives other
// (equivalent) angles and mixes them with the next axis's value.
void ApplyRotation(const AnimationClip& clip, size_t first, engine::GameObject& target, float time,
                   RotationPose* pose) {
    engine::Transform& t = target.transform();
    // What stays of it: the axes not animated.
    glm::vec3 euler = pose ? pose->BaseOf(target) : t.localEulerAngles();
    const std::string& path = clip.curves[first].path;
    // No earlier curve can belong to this target, because SampleClip skips a target already
    // turned. With a base of (10, 0, 30) and a lone y curve at 90, the result is (10, 90, 30). Of
    // two curves for the same axis the later one wins.
    for (size_t i = first; i < clip.curves.size(); ++i) {
        const CurveBinding& b = clip.curves[i];
        if (IsRotation(b.property) && b.path == path)
            euler[int(b.property) - int(Property::RotationX)] = b.curve.Evaluate(time);
    }
    t.SetLocalRotation(engine::Quat::Euler(euler));
}

// Whether an earlier curve already turned this curve's target.
bool RotationWritten(const AnimationClip& clip, size_t index) {
    // Rotations are matched by path text, the same test ApplyRotation uses to gather them; the two
    // must agree or a curve would be lost or written twice.
    for (size_t i = 0; i < index; ++i) {
        if (IsRotation(clip.curves[i].property) && clip.curves[i].path == clip.curves[index].path) return true;
    }
    return false;
}

}  // namespace

// The first call for a target reads its live rotation, so it has to come before the clip's first
// write to it. ApplyRotation keeps to this by asking before it sets anything.
glm::vec3 RotationPose::BaseOf(engine::GameObject& target) {
    for (const Base& b : bases_) {
        if (b.target == target.id()) return b.euler;
    }
    bases_.push_back({target.id(), target.transform().localEulerAngles()});
    return bases_.back().euler;
}

void SampleClip(const AnimationClip& clip, engine::GameObject& root, float time, RotationPose* pose) {
    const engine::Ref<engine::GameObject> alive(root);
    for (size_t i = 0; i < clip.curves.size(); ++i) {
        // A written value, such as an Active curve switching an object, can end in the root's
        // destruction, so this is checked before each curve.
        if (!alive) return;
        const CurveBinding& b = clip.curves[i];
        if (IsRotation(b.property) && RotationWritten(clip, i)) continue;
        // Looked up anew at each sample, so no pointer to a child is held between frames.
        engine::GameObject* target = Resolve(root, b.path);
        if (!target) continue;
        if (IsRotation(b.property))
            ApplyRotation(clip, i, *target, time, pose);
        else
            Apply(*target, b.property, b.curve.Evaluate(time));
    }
}

bool FireClipEvents(const AnimationClip& clip, engine::GameObject& root, double from, double to) {
    if (clip.events.empty() || !(to > from)) return true;
    const engine::Ref<engine::GameObject> alive(root);
    const double length = clip.Length();
    auto fire = [&](const ClipEvent& e) {
        // The action runs first and may destroy the root, so no receiver is looked for until that
        // is ruled out.
        if (e.action) e.action();
        if (!alive || e.function.empty()) return;
        // Indexed, with the size read again each time, because a receiver may add or remove
        // components and invalidate an iterator.
        for (size_t i = 0; i < root.components().size(); ++i) {
            engine::Component& c = *root.components()[i];
            auto* receiver = dynamic_cast<AnimationEventReceiver*>(&c);
            if (!receiver || !c.isActiveAndEnabled()) continue;
            engine::Guarded(c, e.function, [&] { receiver->OnAnimationEvent(e.function); });
            if (!alive) return;
        }
    };
    const bool loops = clip.loops() && length > 0.0;
    // A start of -1 means "include time 0" and would otherwise floor to cycle -1.
    const long firstCycle = loops ? long(std::floor(std::max(from, 0.0) / length)) : 0;
    const long lastCycle = loops ? long(std::floor(to / length)) : 0;
    for (long cycle = firstCycle; cycle <= lastCycle; ++cycle) {
        for (const ClipEvent& e : clip.events) {
            // With a length of 2, going from 1.5 to 2.5 covers cycles 0 and 1. An event at 0.25
            // falls at 0.25, already past, and at 2.25, which fires. An event at 2.0 fires once,
            // in cycle 0, as its next time is 4.0.
            const double at = double(cycle) * (loops ? length : 0.0) + e.time;
            const bool afterFrom = from < 0.0 ? at >= 0.0 : at > from;
            if (!afterFrom || at > to) continue;
            fire(e);
            if (!alive) return false;
        }
    }
    return true;
}

}  // namespace anim
