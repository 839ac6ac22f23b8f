#pragma once
// One per content scene: the queue that keeps at most one dialog on screen (overlays stack
// above it), the dim layer just under the dialog on top, and toasts outside the queue. Every
// show and close is announced with the dialog object's name.

#include <functional>
#include <string>
#include <vector>

#include "core/dialogs/abstract_dialog.h"
#include "core/patterns/singleton_pattern.h"
#include "platform/localization/localization.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

// The dim layer under the top dialog. It fades over unscaled time, and catches clicks only once
// fully faded in, until it has fully faded out.
class DialogBackgroundFade : public engine::Component {
public:
    float animationDuration = 0.3f;  // seconds
    engine::Ref<ui::Image> image;

    void OnEnable() override;
    // Puts the layer right under `objectAbove` (when given) and fades it in.
    void EnableFade(engine::Transform* objectAbove);
    void DisableFade();
    engine::Routine AnimateFade(bool direction);
    ui::CanvasGroup* canvasGroup() const { return canvasGroup_.Get(); }

private:
    void Restart(bool direction);

    engine::Ref<ui::CanvasGroup> canvasGroup_;
    engine::Coroutine animation_;
};

// A short message that shows for a few seconds of game time, outside the dialog queue.
class Toast : public AbstractDialog {
public:
    engine::Ref<localization::LocalizedText> description;
    float stayOnScreenFor = 3.0f;  // seconds
    float stayOnScreen = 0.0f;
    localization::LocalizedString message;

    Toast& SetMessage(localization::LocalizedString text);
    void ShowToast() { ShowToast(stayOnScreenFor); }
    void ShowToast(float duration);
    // Adds the action to the first button among the toast's children, when there is one.
    Toast& AddClickListener(std::function<void()> action);
};

class UIDialogsManager : public DesignPatterns::SceneSingleton<UIDialogsManager> {
public:
    engine::Ref<DialogBackgroundFade> backgroundFade;
    engine::Ref<Toast> toast;

    engine::Event<const std::string&> OnShow;
    engine::Event<const std::string&> OnClose;

    void PostDialog(AbstractDialog& dialog);
    void PostOverlayDialog(AbstractDialog& dialog);
    void PostDialogWithDelay(AbstractDialog& dialog, float delaySeconds);
    void ShowDialog();
    void ShowNextDialog();
    // Closes `dialog`, or the head when null.
    void CloseDialog(AbstractDialog* dialog);
    void CloseActiveDialog() { CloseDialog(nullptr); }
    void OnClickDialogFade();

    void PostToast(localization::LocalizedString message);
    void PostToast(localization::LocalizedString message, std::function<void()> action);
    void PostToast(localization::LocalizedString message, std::function<void()> action, float duration);

    // The queue, head first; destroyed dialogs read as null.
    std::vector<AbstractDialog*> Queue() const;
    AbstractDialog* Head() const;

private:
    bool Queued(const AbstractDialog& dialog) const;
    void DropDestroyed();

    std::vector<engine::Ref<AbstractDialog>> dialogsQueue_;
};
