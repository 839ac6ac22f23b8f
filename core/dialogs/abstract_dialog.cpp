/*
 * Switches a dialog's content child on and off around the animator triggers. StartUp runs its body
 * once, collecting the layout groups before it turns the content off. Showing activates the
 * content and marks the layout stale, and the following LateUpdate rebuilds it; hiding leaves the
 * content active until the clip's event turns it off.
 */
#include "core/dialogs/abstract_dialog.h"

#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"

int AbstractDialog::HideHash() {
    static const int hash = anim::Animator::StringToHash("hide");
    return hash;
}

int AbstractDialog::ShowHash() {
    static const int hash = anim::Animator::StringToHash("show");
    return hash;
}

void AbstractDialog::StartUp() {
    if (startedUp_) return;
    startedUp_ = true;
    layoutGroups_.clear();
    for (ui::LayoutGroup* group : gameObject().GetComponentsInChildren<ui::LayoutGroup>(true)) {
        layoutGroups_.emplace_back(group);
    }
    FindAnimator();
    SetContainerActive(false);
}

void AbstractDialog::FindAnimator() {
    if (!animator) animator = gameObject().GetComponent<anim::Animator>();
}

void AbstractDialog::SetContainerActive(bool active) {
    if (engine::Transform* container = transform().GetChild(0)) container->gameObject().SetActive(active);
}

void AbstractDialog::ShowDialogAnimation() {
    updateLayout_ = true;
    SetContainerActive(true);
    FindAnimator();
    if (anim::Animator* a = animator.Get()) {
        // The opposite trigger is cleared first; a hide request still pending from before would
        // otherwise close the dialog just after it opened.
        a->ResetTrigger(HideHash());
        a->SetTrigger(ShowHash());
    }
    visible = true;
    OnShow.Invoke();
}

void AbstractDialog::HideDialogAnimation() {
    FindAnimator();
    if (anim::Animator* a = animator.Get()) {
        a->ResetTrigger(ShowHash());
        a->SetTrigger(HideHash());
    } else {
        SetContainerActive(false);  // no hide clip will end it: hide at once
    }
    // Turns false as soon as hiding is requested, while the content may still be on screen playing
    // its hide clip.
    visible = false;
    OnHide.Invoke();
}

void AbstractDialog::LateUpdate() {
    if (!updateLayout_) return;
    updateLayout_ = false;
    for (const auto& group : layoutGroups_) {
        ui::LayoutGroup* g = group.Get();
        // A group destroyed since StartUp is skipped.
        if (!g) continue;
        if (auto* rect = g->gameObject().GetComponent<ui::RectTransform>()) {
            ui::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
        }
    }
}
