#pragma once
// Full-screen pages and the switcher between them. A `UIScreen` shows and hides through its
// animator's "show" and "hide" triggers; the clips end with events that announce the end of the
// show and of the hide. Its object is never switched off by code: the hide clip takes it out of
// sight. The switcher `UISystem` (the game's own, apart from the interface's pointer router
// `ui::UISystem`) shows one screen at a time and remembers the one it left.

#include <string_view>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace anim {
class Animator;
}

namespace Quoravel::UI {

class UIScreen : public engine::Component, public anim::AnimationEventReceiver {
public:
    engine::Ref<anim::Animator> animator;  // taken from the screen's object when not wired
    engine::Event<> onShow;
    engine::Event<> onHide;
    engine::Event<> onShowAnimationEnd;
    engine::Event<> onHideAnimationEnd;

    void Awake() override { FindAnimator(); }
    virtual void Hide();
    virtual void OnHideAnimationFinished() { onHideAnimationEnd.Invoke(); }
    virtual void Show();
    virtual void OnShowAnimationEnd() { onShowAnimationEnd.Invoke(); }
    void OnAnimationEvent(std::string_view function) override;

private:
    void FindAnimator();
};

class UISystem : public engine::Component {
public:
    engine::Ref<UIScreen> startScreen;
    engine::Event<> onSwitchScreen;
    engine::Event<UIScreen*> SwitchScreenEvent;

    UIScreen* PreviousScreen() const { return previousScreen_.Get(); }
    UIScreen* CurrentScreen() const { return currentScreen_.Get(); }
    const std::vector<engine::Ref<UIScreen>>& screens() const { return screens_; }

    void Start() override;
    // Hides the current screen and shows `screen`; nothing for null or the current one.
    void SwitchScreen(UIScreen* screen);
    void GoToPreviousScreen();

private:
    std::vector<engine::Ref<UIScreen>> screens_;
    engine::Ref<UIScreen> previousScreen_;
    engine::Ref<UIScreen> currentScreen_;
};

}  // namespace Quoravel::UI
