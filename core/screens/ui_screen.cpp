/*
 * Screens turn show and hide calls into events and animator triggers, and pass the clips' end
 * events on. The switcher activates its child screens at start, then moves between them while
 * keeping the current and previous one.
 */
#include "core/screens/ui_screen.h"

#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"

namespace Quoravel::UI {

void UIScreen::FindAnimator() {
    if (!animator) animator = gameObject().GetComponent<anim::Animator>();
}

void UIScreen::Show() {
    // Looked up again here because a screen can be shown before its Awake has run.
    FindAnimator();
    onShow.Invoke();
    if (anim::Animator* a = animator.Get()) a->SetTrigger("show");
}

void UIScreen::Hide() {
    FindAnimator();
    onHide.Invoke();
    if (anim::Animator* a = animator.Get()) a->SetTrigger("hide");
}

void UIScreen::OnAnimationEvent(std::string_view function) {
    if (function == "OnShowAnimationEnd")
        OnShowAnimationEnd();
    else if (function == "OnHideAnimationFinished")
        OnHideAnimationFinished();
}

void UISystem::Start() {
    screens_.clear();
    for (UIScreen* screen : gameObject().GetComponentsInChildren<UIScreen>(true)) {
        screens_.emplace_back(screen);
        screen->gameObject().SetActive(true);
    }
    if (UIScreen* first = startScreen.Get()) SwitchScreen(first);
}

void UISystem::SwitchScreen(UIScreen* screen) {
    if (!screen || screen == currentScreen_.Get()) return;
    // Held as a Ref because the onHide handlers run below may destroy the target, which a raw
    // pointer would not reveal.
    const engine::Ref<UIScreen> next(screen);
    if (UIScreen* current = currentScreen_.Get()) {
        current->Hide();
        previousScreen_ = current;
    }
    if (!next) return;  // a handler of the hide took it away
    currentScreen_ = next;
    next->gameObject().SetActive(true);
    next->Show();
    onSwitchScreen.Invoke();
    SwitchScreenEvent.Invoke(next.Get());
}

// Going back is itself a switch, so the two screens trade places: after A then B, repeated calls
// alternate A, B, A. With no previous screen it does nothing.
void UISystem::GoToPreviousScreen() { SwitchScreen(previousScreen_.Get()); }

}  // namespace Quoravel::UI
