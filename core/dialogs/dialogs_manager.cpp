/*
 * Runs the dialog queue, the dim layer and the toast. An ordinary post goes to the back and waits,
 * while an overlay goes to the front and shows at once. Closing hides and removes an entry, then
 * shows whichever dialog is now in front, or fades the dim layer out when none is left. Entries
 * are references that read as null once their dialog is destroyed, so posting, showing and closing
 * all purge those first; the size and front checks rely on that.
 */
#include "core/dialogs/dialogs_manager.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"

using engine::Routine;

// ---- dim layer ---------------------------------------------------------------------------

void DialogBackgroundFade::OnEnable() {
    canvasGroup_ = gameObject().GetComponent<ui::CanvasGroup>();
    if (ui::CanvasGroup* group = canvasGroup_.Get()) {
        // Clicks pass through the layer until a fade-in has run to its end.
        group->interactable = false;
        group->blocksRaycasts = false;
    }
}

void DialogBackgroundFade::EnableFade(engine::Transform* objectAbove) {
    if (objectAbove) {
        engine::Transform* parent = objectAbove->parent();
        transform().SetParent(parent, false);
        const int index = objectAbove->GetSiblingIndex();
        // Counted after the reparenting, so the layer itself is included; without a parent, the
        // siblings are the scene's root objects.
        const int count = parent ? parent->childCount() : int(gameObject().scene().rootGameObjects().size());
        // The clamp covers a dialog that is the first child: 0 - 1 would be -1, and becomes 0.
        transform().SetSiblingIndex(std::clamp(index - 1, 0, std::max(count - 1, 0)));
    }
    Restart(true);
}

void DialogBackgroundFade::DisableFade() { Restart(false); }

void DialogBackgroundFade::Restart(bool direction) {
    // Only one fade may run, or two routines would write opposite alphas to the same group.
    if (animation_) StopCoroutine(animation_);
    animation_ = StartCoroutine(AnimateFade(direction));
}

Routine DialogBackgroundFade::AnimateFade(bool direction) {
    const float duration = animationDuration;
    float progress = 0.0f;
    // Starting from the current alpha lets a reversed fade carry on without a jump: from 0.4
    // towards 0, the halfway point gives 0.2. A duration of zero skips the loop and lands on the
    // target at once.
    const float startAlpha = canvasGroup_ ? canvasGroup_->alpha : 0.0f;
    const float target = direction ? 1.0f : 0.0f;
    while (progress < duration) {
        progress += engine::Time::unscaledDeltaTime();
        if (ui::CanvasGroup* group = canvasGroup_.Get()) {
            group->alpha = engine::Mathf::Lerp(startAlpha, target, duration > 0.0f ? progress / duration : 1.0f);
        }
        co_await engine::NextFrame{};
    }
    if (ui::CanvasGroup* group = canvasGroup_.Get()) {
        group->alpha = target;
        group->interactable = direction;
        group->blocksRaycasts = direction;
    }
}

// ---- toast -------------------------------------------------------------------------------

Toast& Toast::SetMessage(localization::LocalizedString text) {
    message = std::move(text);
    return *this;
}

void Toast::ShowToast(float duration) {
    stayOnScreen = duration;
    Show();
    // An empty message leaves the label's present text alone.
    if (!message.IsEmpty()) {
        if (localization::LocalizedText* d = description.Get()) d->SetText(message);
    }
    // Game time: a toast shown while the game is stopped stays until time runs again.
    Invoke([this] { Hide(); }, stayOnScreen);
}

Toast& Toast::AddClickListener(std::function<void()> action) {
    // With no button or an empty action nothing is added, and the toast is still returned for
    // chaining.
    if (ui::Button* button = gameObject().GetComponentInChildren<ui::Button>(true); button && action) {
        button->onClick.Add(std::move(action));
    }
    return *this;
}

// ---- queue -------------------------------------------------------------------------------

void UIDialogsManager::DropDestroyed() {
    std::erase_if(dialogsQueue_, [](const auto& d) { return !d; });
}

bool UIDialogsManager::Queued(const AbstractDialog& dialog) const {
    return std::any_of(dialogsQueue_.begin(), dialogsQueue_.end(), [&](const auto& d) { return d.Get() == &dialog; });
}

std::vector<AbstractDialog*> UIDialogsManager::Queue() const {
    std::vector<AbstractDialog*> out;
    for (const auto& d : dialogsQueue_) out.push_back(d.Get());
    return out;
}

AbstractDialog* UIDialogsManager::Head() const { return dialogsQueue_.empty() ? nullptr : dialogsQueue_.front().Get(); }

void UIDialogsManager::PostDialog(AbstractDialog& dialog) {
    DropDestroyed();
    if (!Queued(dialog)) dialogsQueue_.emplace_back(&dialog);
    // A lone entry shows right away. With one dialog already up, a second post makes the size 2
    // and just waits until CloseDialog brings it to the front.
    if (dialogsQueue_.size() == 1) ShowDialog();
}

void UIDialogsManager::PostOverlayDialog(AbstractDialog& dialog) {
    DropDestroyed();
    // The dialog that was in front is neither hidden nor removed; it moves to second place and is
    // shown again when the overlay closes.
    if (!Queued(dialog)) dialogsQueue_.insert(dialogsQueue_.begin(), engine::Ref<AbstractDialog>(&dialog));
    ShowDialog();
}

void UIDialogsManager::PostDialogWithDelay(AbstractDialog& dialog, float delaySeconds) {
    // The delayed call keeps a reference rather than a pointer, so a dialog destroyed during the
    // wait is simply not posted.
    const engine::Ref<AbstractDialog> target(&dialog);
    Invoke(
        [this, target] {
            if (AbstractDialog* d = target.Get()) PostDialog(*d);
        },
        delaySeconds);
}

void UIDialogsManager::ShowDialog() {
    DropDestroyed();
    AbstractDialog* head = Head();
    if (!head) return;
    OnShow.Invoke(head->gameObject().name);
    head->Show();
    // Runs for each dialog shown, so the dim layer moves to the parent of the new front dialog.
    if (DialogBackgroundFade* fade = backgroundFade.Get()) fade->EnableFade(&head->transform());
}

void UIDialogsManager::ShowNextDialog() {
    DropDestroyed();
    if (!dialogsQueue_.empty()) ShowDialog();
}

void UIDialogsManager::CloseDialog(AbstractDialog* dialog) {
    DropDestroyed();
    if (dialog) {
        // Listeners hear the name before the dialog hides and while it is still queued.
        OnClose.Invoke(dialog->gameObject().name);
        dialog->Hide();
        std::erase_if(dialogsQueue_, [&](const auto& d) { return d.Get() == dialog; });
    } else if (AbstractDialog* head = Head()) {
        OnClose.Invoke(head->gameObject().name);
        head->Hide();
        dialogsQueue_.erase(dialogsQueue_.begin());
    }
    // With dialogs remaining the layer stays lit, and ShowNextDialog moves it under the next one.
    if (dialogsQueue_.empty()) {
        if (DialogBackgroundFade* fade = backgroundFade.Get()) fade->DisableFade();
    }
    ShowNextDialog();
}

void UIDialogsManager::OnClickDialogFade() {
    DropDestroyed();
    if (AbstractDialog* head = Head(); head && head->cancelable) CloseDialog(nullptr);
}

void UIDialogsManager::PostToast(localization::LocalizedString message) {
    // Without a wired toast the message is dropped.
    if (Toast* t = toast.Get()) t->SetMessage(std::move(message)).ShowToast(t->stayOnScreenFor);
}

void UIDialogsManager::PostToast(localization::LocalizedString message, std::function<void()> action) {
    if (Toast* t = toast.Get()) t->SetMessage(std::move(message)).AddClickListener(std::move(action)).ShowToast();
}

void UIDialogsManager::PostToast(localization::LocalizedString message, std::function<void()> action, float duration) {
    if (Toast* t = toast.Get())
        t->SetMessage(std::move(message)).AddClickListener(std::move(action)).ShowToast(duration);
}
