#pragma once
// The legacy player: plays one clip of its list at a time, with no state machine. Used for
// small looping or one-shot effects (a clock icon, the out-of-fuel warning).

#include <string_view>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/engine/component.h"

namespace anim {

class Animation final : public engine::Component {
public:
    static constexpr int kExecutionOrder = -1000;

    std::vector<ClipPtr> clips;
    ClipPtr clip;  // the default clip
    bool playAutomatically = true;
    bool unscaledTime = false;

    // Plays the default clip, or the named one, from its start; false when there is none.
    bool Play();
    bool Play(std::string_view name);
    // Stops playback where it is; the pose stays.
    void Stop();
    bool IsPlaying() const { return playing_ != nullptr; }
    bool IsPlaying(std::string_view name) const;
    // Back to the start of the current (or default) clip, without sampling.
    void Rewind();
    // Applies the current clip at the current time.
    void Sample();
    float time() const { return float(time_); }

    void Advance(float seconds);
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    ClipPtr Named(std::string_view name) const;

    ClipPtr playing_;
    ClipPtr current_;  // last played, for Rewind and Sample
    double time_ = 0.0;
    double eventsUpTo_ = -1.0;
    RotationPose pose_;  // of the clip last started
};

}  // namespace anim
