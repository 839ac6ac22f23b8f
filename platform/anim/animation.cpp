/*
 * Plays one clip at a time on its own object. Play picks the clip and shows its first frame, then
 * LateUpdate moves the time on, samples the pose and fires the events passed. playing_ is empty
 * when nothing runs, while current_ outlives it so that Sample and Rewind still have a clip to
 * work on.
 */
#include "platform/anim/animation.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/time.h"

namespace anim {

ClipPtr Animation::Named(std::string_view name) const {
    // The list comes before the default clip, so a listed clip of the same name wins.
    for (const ClipPtr& c : clips) {
        if (c && c->name == name) return c;
    }
    if (clip && clip->name == name) return clip;
    return nullptr;
}

bool Animation::Play() {
    if (!clip) return false;
    return Play(clip->name);
}

bool Animation::Play(std::string_view name) {
    ClipPtr c = Named(name);
    if (!c) return false;
    playing_ = c;
    current_ = c;
    time_ = 0.0;
    // Below zero, so the first Advance also fires events at time 0.
    eventsUpTo_ = -1.0;
    pose_.Clear();
    SampleClip(*c, gameObject(), 0.0f, &pose_);
    return true;
}

void Animation::Stop() { playing_.reset(); }

bool Animation::IsPlaying(std::string_view name) const { return playing_ && playing_->name == name; }

void Animation::Rewind() {
    time_ = 0.0;
    eventsUpTo_ = -1.0;
    if (!current_) current_ = clip;
}

void Animation::Sample() {
    const ClipPtr c = current_ ? current_ : clip;
    if (!c) return;
    const double length = c->Length();
    // Looping time keeps growing and is wrapped only here: 2.5 s into a 2 s clip samples 0.5 s.
    const double at = c->loops() && length > 0.0 ? std::fmod(time_, length) : std::min(time_, length);
    SampleClip(*c, gameObject(), float(at), &pose_);
}

void Animation::Advance(float seconds) {
    if (!playing_) return;
    const ClipPtr c = playing_;  // an event may stop or replace the clip
    const engine::Ref<engine::GameObject> alive(gameObject());
    const double length = c->Length();
    double next = time_ + double(seconds);
    bool ended = false;
    if (!c->loops() && next >= length) {
        next = length;
        // A ClampForever clip stays playing, held on its last frame.
        ended = c->wrapMode == WrapMode::Once;
    }
    time_ = next;
    Sample();
    if (!alive) return;
    const double from = eventsUpTo_;
    if (next > from) {
        // Stored before firing, since an event may call Play, whose reset must not be overwritten.
        eventsUpTo_ = next;
        if (!FireClipEvents(*c, gameObject(), from, next)) return;
    }
    // A one-shot clip ends on its last frame and no longer plays.
    if (ended && playing_ == c) playing_.reset();
}

void Animation::OnEnable() {
    if (playAutomatically && clip) Play();
}

void Animation::OnDisable() { playing_.reset(); }

void Animation::LateUpdate() { Advance(unscaledTime ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime()); }

}  // namespace anim
