#pragma once
// Every modal window of the game is a dialog: its content is the object's first child, shown
// and hidden by the dialog's animator through the "show" and "hide" triggers. The hide clip ends
// with an event that deactivates the content. The dialog object itself stays active.

#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace anim {
class Animator;
}
namespace ui {
class LayoutGroup;
}

class AbstractDialog : public engine::Component, public anim::AnimationEventReceiver {
public:
    engine::Ref<anim::Animator> animator;  // taken from the dialog's object when not wired
    bool cancelable = true;                // a click on the dim layer may close it
    bool visible = false;

    static int HideHash();
    static int ShowHash();

    engine::Event<> OnShow;
    engine::Event<> OnHide;

    // Subclasses with an Awake of their own call this first.
    void Awake() override { StartUp(); }
    virtual void Show() { ShowDialogAnimation(); }
    virtual void Hide() { HideDialogAnimation(); }

    void ShowDialogAnimation();
    void HideDialogAnimation();
    // The end of the hide clip: the content goes away.
    void OnHideAnimationFinished() { SetContainerActive(false); }
    void OnAnimationEvent(std::string_view function) override {
        if (function == "OnHideAnimationFinished") OnHideAnimationFinished();
    }
    void SetContainerActive(bool active);
    void FindAnimator();

    // The freshly shown content is laid out once, after the frame's updates.
    void LateUpdate() override;

protected:
    void StartUp();
    // The content is laid out again after this frame's updates.
    void RequestLayout() { updateLayout_ = true; }

private:
    std::vector<engine::Ref<ui::LayoutGroup>> layoutGroups_;
    bool updateLayout_ = false;
    bool startedUp_ = false;
};

// Relays the show and hide events of an animation to whoever the editor wired to them.
class AnimatorCallback : public engine::Component {
public:
    engine::Event<> onShow;
    engine::Event<> onHide;
    void OnShow() { onShow.Invoke(); }
    void OnHide() { onHide.Invoke(); }
};
