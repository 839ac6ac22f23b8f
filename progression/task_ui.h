#pragma once
// The garage's view of tasks and achievements: a button for each with "finished/total" and a
// badge while a reward waits, one dialog with a tab for each made of task rows, toasts when a
// task or an achievement is done, and a small read-out of one task's progress.
//
// Collecting a row's reward plays the row's hide clip; once it ends (or the dialog closes first)
// the car's tasks are initialised again, once, so the next task moves in.

#include <array>
#include <vector>

#include "core/dialogs/dialogs_manager.h"
#include "platform/ui/canvas.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/localization/localization.h"
#include "progression/abstract_task.h"
#include "progression/reward_ui.h"

namespace anim {
class Animator;
class Animation;
}  // namespace anim
namespace ui {
class Button;
class Image;
class Text;
class Toggle;
class ScrollRect;
}  // namespace ui

class TasksButton : public engine::Component {
public:
    engine::Ref<ui::Image> progressImage;       // a filled image
    engine::Ref<ui::Text> progressText;         // "finished/total"
    engine::Ref<engine::GameObject> indicator;  // the badge: a reward waits
    std::vector<AbstractTask*> Tasks;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void OnQuestsInitialized();
    void OnMainQuestTrigger(AbstractTask&) { OnQuestsInitialized(); }
    void ForceButtonUpdate() { OnQuestsInitialized(); }
    void UpdateProgressBar();
    // Tasks that are done, collected or not.
    int QuestsFinishedNum() const;
    int QuestsRewardAwaitsNum() const;

protected:
    virtual void Subscribe();
    virtual void Unsubscribe();
    virtual std::vector<AbstractTask*> GetTasks() const;

    bool subscribed_ = false;
};

class AchievementsButton : public TasksButton {
protected:
    void Subscribe() override;
    void Unsubscribe() override;
    std::vector<AbstractTask*> GetTasks() const override;
};

namespace Quoravel::UI {

class TasksAchievementsDialog;

// One row: a task's picture, goal, rewards, progress bar and its collect button.
class DailyTaskUI : public engine::Component, public anim::AnimationEventReceiver {
public:
    engine::Ref<TasksAchievementsDialog> dailyTasksDialog;
    engine::Ref<ui::Image> taskImage;
    engine::Ref<anim::Animator> animator;  // optional: "Show" and "Hide" triggers
    engine::Ref<localization::LocalizedText> taskTitle;
    std::vector<RewardUI> rewards;
    engine::Ref<engine::GameObject> rewardProgressBar;
    engine::Ref<ui::Image> rewardProgress;
    engine::Ref<ui::Text> rewardProgressText;
    engine::Ref<ui::Button> button;
    engine::Ref<ui::Image> buttonImage;
    engine::Ref<localization::LocalizedText> buttonText;
    AbstractTask* task = nullptr;
    std::array<localization::LocalizedString, 4> buttonStateTexts;  // by TaskState

    void SetTask(AbstractTask* shown);
    // The row's button: collects a waiting reward (once), closes the dialog otherwise.
    void OnButtonClick();
    void ClearRewards();
    // The end of the row's hide clip.
    void OnHideAnimationEnd();
    void OnAnimationEvent(std::string_view function) override {
        if (function == "OnHideAnimationEnd") OnHideAnimationEnd();
    }
};

class TasksAchievementsDialog : public AbstractDialog {
public:
    engine::Ref<UIDialogsManager> dialogsManager;
    std::vector<engine::Ref<DailyTaskUI>> tasksItemsUI;
    engine::Ref<engine::GameObject> allTasksCompleted;
    engine::Ref<engine::Transform> achievementsContainer;
    engine::Ref<ui::Toggle> tasksButton;
    engine::Ref<ui::Toggle> achivementsButton;
    std::string achievementUIItem;  // the template of an achievement row
    engine::Event<> onClose;
    engine::Event<> onRewardCollectedEvent;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Show() override;
    void Hide() override;

    void OnTasksInitialized();
    void UpdateTasks(const std::vector<AbstractTask*>& list);
    void UpdateAchievements();
    void UpdateAchievements(AbstractTask&) { UpdateAchievements(); }
    void UpdateLayouts();
    // A collected row finished hiding: it goes last, and the tasks move up.
    void TaskWasHidden(DailyTaskUI& row);
    // A row paid its reward; the tasks move up when its hide clip ends or the dialog closes.
    void RewardCollected(DailyTaskUI& row);

    void ShowAndSwitchToTasks();
    void ShowAndSwitchToAchivements();
    void OnClickCloseTaskDialog() { onClose.Invoke(); }
    void OnRewardCollected() { onRewardCollectedEvent.Invoke(); }

private:
    void OnTaskDone(AbstractTask&) { OnTasksInitialized(); }
    // Re-initialises the car's tasks after a collect, once.
    void FinishCollect();
    bool subscribed_ = false;
    bool collectPending_ = false;
};

}  // namespace Quoravel::UI

// A short message when one of the car's tasks is done.
class ToastTaskDone : public Toast {
public:
    engine::Ref<ui::Image> image;

    void OnEnable() override;
    void OnDisable() override;
    void OnSomeTaskDone(AbstractTask& task);

protected:
    virtual void SubscribeDone();
    virtual void UnsubscribeDone();
    bool subscribed_ = false;
};

// The same for an achievement, with a shine that starts from its first frame each time.
class ToastAchievementDone : public ToastTaskDone {
public:
    engine::Ref<anim::Animation> animationShine;

    void Start() override;
    void Show() override;
    void Hide() override;

protected:
    void SubscribeDone() override;
    void UnsubscribeDone() override;
};

// One task's picture and "progress/limit", refreshed every frame.
class TaskInfoDisplay : public engine::Component {
public:
    engine::Ref<ui::Text> text;
    engine::Ref<ui::Image> image;
    const AbstractTask* task = nullptr;

    void OnEnable() override;
    void Update() override;
};
