#pragma once
// The animator: a state machine over clips, driven by named parameters. Game code sets
// triggers, bools, ints and floats by name (or by their hash); transitions whose conditions
// hold move to another state, which plays its clip from the start. Transitions switch at once
// (no cross-fade: interface clips start from where the previous one left its properties).
//
// The animator steps after the frame's updates and routines, before other LateUpdates, by
// scaled game time or, in UnscaledTime mode, by real time (dialogs and fades run while the game
// is paused). A trigger stays set until a transition uses it or it is reset. When its object is
// switched off and on again, the animator starts over from its default state and parameters.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/engine/component.h"

namespace anim {

enum class ParameterType { Float, Int, Bool, Trigger };

struct Parameter {
    std::string name;
    ParameterType type = ParameterType::Trigger;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct Condition {
    std::string parameter;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.0f;
};

struct Transition {
    std::string from;  // empty: from any state
    std::string to;
    std::vector<Condition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;             // normalised time of the source state
    bool canTransitionToSelf = false;  // for any-state transitions
};

struct State {
    std::string name;
    ClipPtr clip;  // may be empty: the state holds the pose
    float speed = 1.0f;
};

struct AnimatorController {
    std::vector<Parameter> parameters;
    std::vector<State> states;
    std::string defaultState;  // empty: the first state
    std::vector<Transition> transitions;
};

class Animator final : public engine::Component {
public:
    static constexpr int kExecutionOrder = -1000;
    enum class UpdateMode { Normal, UnscaledTime };

    std::shared_ptr<const AnimatorController> controller;
    UpdateMode updateMode = UpdateMode::Normal;
    float speed = 1.0f;

    // A stable id for a parameter or state name.
    static int StringToHash(std::string_view name);

    void SetTrigger(std::string_view name);
    void SetTrigger(int id);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(int id);
    void SetBool(std::string_view name, bool value);
    void SetInteger(std::string_view name, int value);
    void SetFloat(std::string_view name, float value);
    // Unknown names log one warning each and read as false / 0.
    bool GetBool(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    bool IsTriggerSet(std::string_view name) const;

    // Jumps to a state now; false (with a warning) when there is no such state.
    bool Play(std::string_view state, float normalizedTime = 0.0f);
    const std::string& currentStateName() const;
    bool IsInState(std::string_view state) const { return currentStateName() == state; }
    // Seconds into the current state's clip over its length; keeps growing on loops.
    float normalizedTime() const;

    // Back to the default state with every parameter at its default.
    void Rebind();
    // One step of `seconds` (what LateUpdate does with the frame's time).
    void Advance(float seconds);

    void OnEnable() override;
    void LateUpdate() override;

private:
    struct Value {
        int hash = 0;
        ParameterType type = ParameterType::Trigger;
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };

    Value* Find(int hash, ParameterType type, std::string_view nameForWarning) const;
    void Warn(std::string_view what, std::string_view name) const;
    bool ConditionHolds(const Condition& c) const;
    void Enter(int stateIndex, float normalizedTime);
    const State* Current() const;

    std::shared_ptr<const AnimatorController> bound_;
    mutable std::vector<Value> values_;
    int state_ = -1;
    double time_ = 0.0;         // seconds into the state, unwrapped
    double eventsUpTo_ = -1.0;  // playback time up to which events have fired
    mutable std::unordered_set<std::string> warned_;
    RotationPose pose_;  // of the current state's clip
};

}  // namespace anim
