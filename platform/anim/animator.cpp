/*
 * Runs a state machine over clips. Setters store parameter values by name hash, and each
 * LateUpdate takes at most one transition whose conditions hold, then advances, samples and fires
 * the events of the state it is in. The values, the state and its time belong to bound_, the
 * controller last set up. When controller no longer matches it, the next parameter access, Play or
 * Advance calls Rebind, which starts over from the defaults.
 */
#include "platform/anim/animator.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace anim {

int Animator::StringToHash(std::string_view name) {
    // FNV-1a: the same id for the same name on every run and every machine.
    uint32_t h = 2166136261u;
    for (char c : name) {
        // Through unsigned char, since a plain char may be signed and a byte above 127 would then
        // change the hash between platforms.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    // Half of all hashes come out negative, so an id's sign says nothing about whether it is
    // valid.
    return static_cast<int>(h);
}

void Animator::Warn(std::string_view what, std::string_view name) const {
    std::string key = std::string(what) + ":" + std::string(name);
    // Each pairing of message and name is logged once per animator; otherwise a bad condition
    // would log on every frame.
    if (!warned_.insert(key).second) return;
    engine::Debug::LogWarning("Animator on '" + std::string(gameObject().name) + "': " + std::string(what) + " '" +
                              std::string(name) + "'");
}

// Gives the stored value only if both hash and type match, so SetBool cannot set a trigger. The
// pointer is good until the next Rebind, which refills values_. Callers that pass an id have no
// name, and the warning then shows the number.
Animator::Value* Animator::Find(int hash, ParameterType type, std::string_view nameForWarning) const {
    if (bound_ != controller) const_cast<Animator*>(this)->Rebind();
    for (Value& v : values_) {
        if (v.hash != hash) continue;
        if (v.type == type) return &v;
        Warn("parameter of another type", nameForWarning.empty() ? std::to_string(hash) : nameForWarning);
        return nullptr;
    }
    Warn("no parameter", nameForWarning.empty() ? std::to_string(hash) : nameForWarning);
    return nullptr;
}

// Setting a trigger only raises its flag. It stays up until a transition that names it is taken,
// ResetTrigger is called or the animator is rebound.
void Animator::SetTrigger(std::string_view name) {
    if (Value* v = Find(StringToHash(name), ParameterType::Trigger, name)) v->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (Value* v = Find(StringToHash(name), ParameterType::Trigger, name)) v->b = false;
}
void Animator::SetTrigger(int id) {
    if (Value* v = Find(id, ParameterType::Trigger, {})) v->b = true;
}
void Animator::ResetTrigger(int id) {
    if (Value* v = Find(id, ParameterType::Trigger, {})) v->b = false;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (Value* v = Find(StringToHash(name), ParameterType::Bool, name)) v->b = value;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (Value* v = Find(StringToHash(name), ParameterType::Int, name)) v->i = value;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (Value* v = Find(StringToHash(name), ParameterType::Float, name)) v->f = value;
}
bool Animator::GetBool(std::string_view name) const {
    const Value* v = Find(StringToHash(name), ParameterType::Bool, name);
    return v && v->b;
}
int Animator::GetInteger(std::string_view name) const {
    const Value* v = Find(StringToHash(name), ParameterType::Int, name);
    return v ? v->i : 0;
}
float Animator::GetFloat(std::string_view name) const {
    const Value* v = Find(StringToHash(name), ParameterType::Float, name);
    return v ? v->f : 0.0f;
}
bool Animator::IsTriggerSet(std::string_view name) const {
    const Value* v = Find(StringToHash(name), ParameterType::Trigger, name);
    return v && v->b;
}

void Animator::Rebind() {
    bound_ = controller;
    values_.clear();
    state_ = -1;
    time_ = 0.0;
    eventsUpTo_ = -1.0;
    if (!bound_) return;
    for (const Parameter& p : bound_->parameters) {
        // Triggers start lowered whatever their default says.
        values_.push_back({StringToHash(p.name), p.type, p.defaultFloat, p.defaultInt,
                           p.type == ParameterType::Trigger ? false : p.defaultBool});
    }
    // The first state stands in when no state bears the default name; -1 means the controller has
    // no states.
    int start = bound_->states.empty() ? -1 : 0;
    for (size_t i = 0; i < bound_->states.size(); ++i) {
        if (bound_->states[i].name == bound_->defaultState) start = int(i);
    }
    if (start >= 0) Enter(start, 0.0f);
}

const State* Animator::Current() const {
    if (!bound_ || state_ < 0 || state_ >= int(bound_->states.size())) return nullptr;
    return &bound_->states[size_t(state_)];
}

const std::string& Animator::currentStateName() const {
    // Static, because the function returns a reference and needs a string that outlives the call.
    static const std::string kNone;
    const State* s = Current();
    return s ? s->name : kNone;
}

// Counts whole loops too: 3 s into a looping 2 s clip gives 1.5. A clip of no length reads as
// finished, 1, while a state without a clip stays at 0 and so never reaches an exit time above 0.
float Animator::normalizedTime() const {
    const State* s = Current();
    if (!s || !s->clip) return 0.0f;
    const float length = s->clip->Length();
    return length > 0.0f ? float(time_ / length) : 1.0f;
}

void Animator::Enter(int stateIndex, float normalizedTime) {
    state_ = stateIndex;
    const State* s = Current();
    const float length = s && s->clip ? s->clip->Length() : 0.0f;
    time_ = double(normalizedTime) * length;
    // Entering partway skips the events up to that point: at 0.5 of a 2 s clip, those at 1 s or
    // earlier do not fire. Entering at 0 leaves -1, so events at time 0 fire on the next Advance.
    eventsUpTo_ = time_ > 0.0 ? time_ : -1.0;
    // Cleared before sampling, so that the axes this clip does not turn keep the angles the
    // previous state left.
    pose_.Clear();
    if (s && s->clip) SampleClip(*s->clip, gameObject(), float(time_), &pose_);
}

// Jumps straight to the state without weighing conditions or lowering triggers. Playing the
// current state restarts it.
bool Animator::Play(std::string_view state, float normalizedTime) {
    if (bound_ != controller) Rebind();
    if (bound_) {
        for (size_t i = 0; i < bound_->states.size(); ++i) {
            if (bound_->states[i].name == state) {
                Enter(int(i), normalizedTime);
                return true;
            }
        }
    }
    Warn("no state", state);
    return false;
}

bool Animator::ConditionHolds(const Condition& c) const {
    const int hash = StringToHash(c.parameter);
    for (const Value& v : values_) {
        if (v.hash != hash) continue;
        switch (v.type) {
            case ParameterType::Trigger:
            case ParameterType::Bool:
                // Triggers and bools answer only to If and IfNot; another mode makes the condition
                // fail.
                return c.mode == ConditionMode::If ? v.b : (c.mode == ConditionMode::IfNot ? !v.b : false);
            case ParameterType::Int:
                switch (c.mode) {
                    case ConditionMode::Greater: return float(v.i) > c.threshold;
                    case ConditionMode::Less: return float(v.i) < c.threshold;
                    // The threshold is a float, so it is rounded to the nearest integer first: 1.6
                    // matches 2.
                    case ConditionMode::Equals: return v.i == int(std::lround(c.threshold));
                    case ConditionMode::NotEqual: return v.i != int(std::lround(c.threshold));
                    default: return false;
                }
            case ParameterType::Float:
                // Floats have no equality test; those modes count as not holding.
                return c.mode == ConditionMode::Greater ? v.f > c.threshold
                                                        : (c.mode == ConditionMode::Less ? v.f < c.threshold : false);
        }
    }
    // A missing parameter fails the condition and so blocks its transition.
    Warn("condition on missing parameter", c.parameter);
    return false;
}

void Animator::Advance(float seconds) {
    if (bound_ != controller) Rebind();
    if (!bound_) return;
    const engine::Ref<engine::GameObject> alive(gameObject());

    // One transition a step: any-state transitions first, then those of the current state.
    const std::string& here = currentStateName();
    const Transition* taken = nullptr;
    for (int pass = 0; pass < 2 && !taken; ++pass) {
        for (const Transition& t : bound_->transitions) {
            // The first pass keeps the transitions with an empty from, the second the rest. Within
            // a pass the first one in the list that fits is taken, so list order is priority.
            if ((pass == 0) != t.from.empty()) continue;
            if (pass == 1 && t.from != here) continue;
            // Without this, an any-state transition whose condition stays true would restart its
            // own state on every step.
            if (pass == 0 && t.to == here && !t.canTransitionToSelf) continue;
            // Judged on the time reached by the previous step: an exit time of 0.75 on a 2 s clip
            // opens at 1.5 s.
            if (t.hasExitTime && normalizedTime() < t.exitTime) continue;
            // With no conditions this stays true, so such a transition depends on its exit time
            // alone, if it has one.
            bool ok = true;
            for (const Condition& c : t.conditions) ok = ok && ConditionHolds(c);
            if (!ok) continue;
            taken = &t;
            break;
        }
    }
    if (taken) {
        // Only the triggers this transition names are used up; others wait for a later step. It
        // happens before the target is looked up, so a transition to a missing state uses them up
        // as well.
        for (const Condition& c : taken->conditions) {
            const int hash = StringToHash(c.parameter);
            for (Value& v : values_) {
                if (v.hash == hash && v.type == ParameterType::Trigger) v.b = false;
            }
        }
        int target = -1;
        for (size_t i = 0; i < bound_->states.size(); ++i) {
            if (bound_->states[i].name == taken->to) target = int(i);
        }
        if (target < 0) {
            Warn("transition to missing state", taken->to);
        } else {
            // The new state is also moved on by this step's time below. Enter samples the clip,
            // which can destroy the object, hence the check that follows.
            Enter(target, 0.0f);
            if (!alive) return;
        }
    }

    const State* s = Current();
    if (!s || !s->clip) return;
    const AnimationClip& clip = *s->clip;
    const double length = clip.Length();
    double next = time_ + double(seconds) * speed * s->speed;
    // A clip that does not loop rests on its last frame and its state stays current: 1.9 s plus
    // 0.2 s of a 2 s clip gives 2.0. A looping one goes to 2.1 and is sampled at 0.1.
    if (!clip.loops() && next > length) next = length;
    // A negative speed runs back to the start and stops there, for looping clips too.
    if (next < 0.0) next = 0.0;
    time_ = next;
    const double sampleAt = clip.loops() && length > 0.0 ? std::fmod(next, length) : next;
    SampleClip(clip, gameObject(), float(sampleAt), &pose_);
    if (!alive) return;
    if (next > eventsUpTo_ || eventsUpTo_ < 0.0) {
        const double from = eventsUpTo_;
        // Stored before firing, because an event may call Play, and Enter's new value must stand.
        // It holds the furthest time reached, so a stretch replayed after running backwards does
        // not fire again.
        eventsUpTo_ = next;
        FireClipEvents(clip, gameObject(), from, next);
    }
}

// Enabling starts afresh: values set earlier return to their defaults and the default state is
// entered again.
void Animator::OnEnable() { Rebind(); }

void Animator::LateUpdate() {
    Advance(updateMode == UpdateMode::UnscaledTime ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime());
}

}  // namespace anim
