/*
 * Shows tasks and achievements as progress buttons, dialog rows and toasts, refreshed by the
 * managers' events. The widgets hold pointers to the managers' tasks and read State and Progress
 * from them. Collecting a reward runs in steps: the row pays it and marks the dialog as pending,
 * the row hides, and the dialog then initialises the tasks again and refills its rows. That last
 * step runs once per collect, either when the row is hidden or when the dialog closes. The
 * achievement button and toast reuse the task versions and replace the manager they listen to.
 */
#include "progression/task_ui.h"

#include <algorithm>
#include <string>

#include "core/save/data_controller.h"
#include "core/style/style.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "progression/task_manager.h"

namespace {

// Copies the pointers, not the tasks, so states read later through the copy are current. A null
// list becomes an empty one.
std::vector<AbstractTask*> Copy(const std::vector<AbstractTask*>* list) {
    return list ? *list : std::vector<AbstractTask*>{};
}

int CountIn(const std::vector<AbstractTask*>& tasks, std::initializer_list<TaskState> states) {
    return int(std::count_if(tasks.begin(), tasks.end(), [&](const AbstractTask* t) {
        return std::find(states.begin(), states.end(), t->State) != states.end();
    }));
}

void SetShown(engine::GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

// ---- TasksButton

void TasksButton::OnEnable() {
    if (!subscribed_) Subscribe();
}

void TasksButton::OnDisable() {
    if (subscribed_) Unsubscribe();
}

// The manager may have raised InitFinishedEvent before this button subscribed, so the first
// refresh does not wait for it.
void TasksButton::Start() { OnQuestsInitialized(); }

void TasksButton::Subscribe() {
    if (TaskManager* tasks = TaskManager::Instance()) {
        tasks->InitFinishedEvent.Add(this, &TasksButton::OnQuestsInitialized);
        tasks->TaskDoneEvent.Add(this, &TasksButton::OnMainQuestTrigger);
        subscribed_ = true;
    }
}

void TasksButton::Unsubscribe() {
    if (TaskManager* tasks = TaskManager::Instance()) {
        tasks->InitFinishedEvent.Remove(this, &TasksButton::OnQuestsInitialized);
        tasks->TaskDoneEvent.Remove(this, &TasksButton::OnMainQuestTrigger);
    }
    // Reset even when the manager is already gone, so a later enable can subscribe to a new one.
    subscribed_ = false;
}

std::vector<AbstractTask*> TasksButton::GetTasks() const {
    const TaskManager* tasks = TaskManager::Instance();
    return tasks ? Copy(tasks->GetTaskCollectionData()) : std::vector<AbstractTask*>{};
}

// The list is fetched before anything is counted, because the bar and the indicator both work from
// Tasks.
void TasksButton::OnQuestsInitialized() {
    Tasks = GetTasks();
    UpdateProgressBar();
    SetShown(indicator.Get(), QuestsRewardAwaitsNum() > 0);
}

// A task counts as finished once its goal is met, collected or not. With ten tasks, three ended
// and one awaiting its reward, the text is 4/10 and the fill 0.4. An empty list gives 0/0 and an
// empty bar, avoiding a division by zero.
void TasksButton::UpdateProgressBar() {
    const int finished = QuestsFinishedNum();
    const int total = int(Tasks.size());
    if (ui::Image* image = progressImage.Get()) image->SetFillAmount(total > 0 ? float(finished) / float(total) : 0.0f);
    if (ui::Text* text = progressText.Get()) text->SetText(std::to_string(finished) + "/" + std::to_string(total));
}

int TasksButton::QuestsFinishedNum() const { return CountIn(Tasks, {TaskState::RewardAwaits, TaskState::Ended}); }
int TasksButton::QuestsRewardAwaitsNum() const { return CountIn(Tasks, {TaskState::RewardAwaits}); }

void AchievementsButton::Subscribe() {
    if (AchievementsManager* achievements = AchievementsManager::Instance()) {
        // The cast makes the receiver match the class of the member pointer. Unsubscribe has to
        // pass the same pair for the removal to correspond.
        achievements->InitFinishedEvent.Add(static_cast<TasksButton*>(this), &TasksButton::OnQuestsInitialized);
        achievements->AchievementDoneEvent.Add(static_cast<TasksButton*>(this), &TasksButton::OnMainQuestTrigger);
        subscribed_ = true;
    }
}

void AchievementsButton::Unsubscribe() {
    if (AchievementsManager* achievements = AchievementsManager::Instance()) {
        achievements->InitFinishedEvent.Remove(static_cast<TasksButton*>(this), &TasksButton::OnQuestsInitialized);
        achievements->AchievementDoneEvent.Remove(static_cast<TasksButton*>(this), &TasksButton::OnMainQuestTrigger);
    }
    subscribed_ = false;
}

std::vector<AbstractTask*> AchievementsButton::GetTasks() const {
    const AchievementsManager* achievements = AchievementsManager::Instance();
    return achievements ? Copy(achievements->GetAchievementsList()) : std::vector<AbstractTask*>{};
}

namespace Quoravel::UI {

// ---- DailyTaskUI

void DailyTaskUI::ClearRewards() {
    for (const RewardUI& slot : rewards) {
        if (ui::Text* value = slot.rewardValue.Get()) {
            if (engine::Transform* parent = value->transform().parent()) parent->gameObject().SetActive(false);
        }
    }
}

// Fills the row from the task's current state. A null task only hides the rewards and sets the
// Show trigger; the other widgets keep what they had.
void DailyTaskUI::SetTask(AbstractTask* shown) {
    ClearRewards();
    task = shown;
    if (anim::Animator* a = animator.Get()) a->SetTrigger("Show");
    if (!task) return;
    if (ui::Image* image = taskImage.Get()) image->sprite = task->Image;
    if (localization::LocalizedText* title = taskTitle.Get()) {
        title->SetText(task->Description);
        // The Limit is passed as an argument for the localized description, not appended to it.
        title->SetArguments({std::to_string(task->Limit)});
    }
    // Stops at the shorter of the two lists. With one reward and three slots, the first slot is
    // shown and the others stay hidden from ClearRewards; rewards beyond the last slot are not
    // displayed.
    for (size_t j = 0; j < task->Rewards.size() && j < rewards.size(); ++j) {
        rewards[j].Show(task->Rewards[j]);
        if (ui::Text* value = rewards[j].rewardValue.Get()) {
            if (engine::Transform* parent = value->transform().parent()) parent->gameObject().SetActive(true);
        }
    }
    // The state's numeric value picks the label, so buttonStateTexts needs entries 0 to 3 in the
    // order of TaskState. The clamp keeps an out-of-range state inside those bounds.
    const size_t stateIndex = size_t(std::clamp(int(task->State), 0, 3));
    if (localization::LocalizedText* label = buttonText.Get()) label->SetText(buttonStateTexts[stateIndex]);

    const Style* style = Style::Instance();
    const bool inQueue = task->State == TaskState::InQueue;
    const engine::Color color = style
                                    ? (inQueue ? style->colors.buttonColorInactive : style->colors.buttonColorPositive)
                                    : engine::Color{1, 1, 1, 1};
    if (ui::Image* image = buttonImage.Get()) image->color = color;
    if (ui::Image* bar = rewardProgress.Get()) bar->color = color;
    SetShown(rewardProgressBar.Get(), true);
    // The button is visible only when a reward can be collected. A queued task leaves its
    // visibility as it was but makes it unclickable.
    if (ui::Button* b = button.Get()) {
        b->interactable = task->State == TaskState::InProgress || task->State == TaskState::RewardAwaits;
        if (task->State != TaskState::InQueue) b->gameObject().SetActive(task->State == TaskState::RewardAwaits);
    }

    const int limit = task->Limit;
    // The text never shows more than the goal: Progress 120 of 100 reads 100 / 100. The inner max
    // keeps the upper bound from falling below zero, since std::clamp requires ordered bounds.
    const int shownProgress = std::clamp(task->Progress, 0, std::max(limit, 0));
    if (ui::Text* text = rewardProgressText.Get())
        text->SetText(std::to_string(shownProgress) + " / " + std::to_string(limit));
    // A goal of nothing is met from the start.
    if (ui::Image* bar = rewardProgress.Get())
        bar->SetFillAmount(limit > 0 ? float(task->Progress) / float(limit) : 1.0f);

    // Done last, because the texts and reward slots set above can change the row's size.
    if (auto* rect = gameObject().GetComponent<ui::RectTransform>())
        ui::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
}

// Only a task awaiting its reward goes on to the payment. For one in progress or ended the click
// closes the dialog, and for a queued one it does nothing.
void DailyTaskUI::OnButtonClick() {
    if (!task) return;
    TasksAchievementsDialog* dialog = dailyTasksDialog.Get();
    switch (task->State) {
        case TaskState::InProgress:
        case TaskState::Ended:
            if (dialog) dialog->onClose.Invoke();
            return;
        case TaskState::InQueue: return;
        case TaskState::RewardAwaits: break;
    }
    if (const Style* style = Style::Instance(); style && buttonImage)
        buttonImage->color = style->colors.buttonColorInactive;
    SetShown(rewardProgressBar.Get(), true);
    // Ended before anything else runs: a second tap finds nothing to pay.
    task->PayReward();
    // Clicks are switched off while the row hides. The Show trigger is reset first so that one
    // still pending cannot play after Hide.
    if (ui::Button* b = button.Get()) {
        b->interactable = false;
        if (auto* a = b->gameObject().GetComponent<anim::Animator>()) {
            a->ResetTrigger("Show");
            a->SetTrigger("Hide");
        }
    }
    // Must come before the hide step below: RewardCollected sets the pending flag that
    // FinishCollect tests, and without an animator OnHideAnimationEnd runs straight away.
    if (dialog) {
        dialog->onRewardCollectedEvent.Invoke();
        dialog->RewardCollected(*this);
    }
    if (anim::Animator* a = animator.Get()) {
        a->ResetTrigger("Show");
        a->SetTrigger("Hide");
    } else {
        // With no animation to wait for, the row counts as hidden at once and the dialog refreshes
        // within this click.
        OnHideAnimationEnd();
    }
}

void DailyTaskUI::OnHideAnimationEnd() {
    if (TasksAchievementsDialog* dialog = dailyTasksDialog.Get()) dialog->TaskWasHidden(*this);
}

// ---- TasksAchievementsDialog

void TasksAchievementsDialog::Start() {
    // A manager that is already set is kept; the singleton is only a fallback.
    if (!dialogsManager) dialogsManager = UIDialogsManager::Instance();
}

void TasksAchievementsDialog::OnEnable() {
    if (subscribed_) return;
    if (TaskManager* tasks = TaskManager::Instance()) {
        tasks->InitFinishedEvent.Add(this, &TasksAchievementsDialog::OnTasksInitialized);
        tasks->TaskDoneEvent.Add(this, &TasksAchievementsDialog::OnTaskDone);
    }
    if (AchievementsManager* achievements = AchievementsManager::Instance()) {
        achievements->AchievementDoneEvent.Add(this, &TasksAchievementsDialog::UpdateAchievements);
        achievements->InitFinishedEvent.Add(this, &TasksAchievementsDialog::UpdateAchievements);
    }
    subscribed_ = true;
}

void TasksAchievementsDialog::OnDisable() {
    if (!subscribed_) return;
    if (TaskManager* tasks = TaskManager::Instance()) {
        tasks->InitFinishedEvent.Remove(this, &TasksAchievementsDialog::OnTasksInitialized);
        tasks->TaskDoneEvent.Remove(this, &TasksAchievementsDialog::OnTaskDone);
    }
    if (AchievementsManager* achievements = AchievementsManager::Instance()) {
        achievements->AchievementDoneEvent.Remove(this, &TasksAchievementsDialog::UpdateAchievements);
        achievements->InitFinishedEvent.Remove(this, &TasksAchievementsDialog::UpdateAchievements);
    }
    subscribed_ = false;
}

// The rows are refilled before the base class shows the dialog, so it opens with current states
// rather than those of its last opening.
void TasksAchievementsDialog::Show() {
    OnTasksInitialized();
    UpdateAchievements();
    AbstractDialog::Show();
    if (DataController* data = DataController::Instance()) data->SetIsTaskDialogOpened(true);
}

void TasksAchievementsDialog::Hide() {
    // Closing may come before the row's hide animation ends. Finishing here keeps the collected
    // task from leaving its place unfilled; a later TaskWasHidden then finds nothing pending.
    FinishCollect();
    AbstractDialog::Hide();
}

void TasksAchievementsDialog::OnTasksInitialized() {
    const TaskManager* tasks = TaskManager::Instance();
    const std::vector<AbstractTask*>* list = tasks ? tasks->GetTaskCollectionData() : nullptr;
    if (!list || list->empty()) {
        // A car without tasks shows no rows, never the last car's.
        for (const auto& row : tasksItemsUI) {
            if (DailyTaskUI* r = row.Get()) {
                r->task = nullptr;
                r->gameObject().SetActive(false);
            }
        }
        SetShown(allTasksCompleted.Get(), false);
        return;
    }
    UpdateTasks(*list);
}

void TasksAchievementsDialog::UpdateTasks(const std::vector<AbstractTask*>& list) {
    TaskManager* tasks = TaskManager::Instance();
    // Tasks that move up here listen at once, as they would after the next initialisation.
    const std::vector<AbstractTask*> sorted = tasks ? tasks->SortAndListen(list) : TaskManager::SortTasks(list);
    // SortAndListen and SortTasks drop ended tasks, so an empty result from a non-empty list means
    // that all of them are done.
    SetShown(allTasksCompleted.Get(), sorted.empty());
    for (size_t i = 0; i < tasksItemsUI.size(); ++i) {
        DailyTaskUI* row = tasksItemsUI[i].Get();
        if (!row) continue;
        // Rows take the sorted tasks by position. With two tasks and three rows the third is
        // hidden and forgets its task; tasks beyond the last row are not shown.
        if (i < sorted.size()) {
            row->gameObject().SetActive(true);
            row->dailyTasksDialog = this;
            row->SetTask(sorted[i]);
        } else {
            row->task = nullptr;
            row->gameObject().SetActive(false);
        }
    }
    UpdateLayouts();
}

// Lists the achievements in their own order without dropping ended ones. Existing children are
// reused by index and missing ones created under the container: with two children and five
// achievements, two rows are reused and three are made. This lets the method run repeatedly
// without duplicating rows. Children beyond the list are not touched.
void TasksAchievementsDialog::UpdateAchievements() {
    const AchievementsManager* achievements = AchievementsManager::Instance();
    const std::vector<AbstractTask*>* list = achievements ? achievements->GetAchievementsList() : nullptr;
    engine::Transform* container = achievementsContainer.Get();
    engine::Engine* e = engine::Engine::Current();
    if (!list || !container || !e) return;
    for (size_t i = 0; i < list->size(); ++i) {
        engine::GameObject* rowObject = nullptr;
        if (int(i) < container->childCount()) {
            rowObject = &container->GetChild(int(i))->gameObject();
        } else {
            rowObject = e->templates().Instantiate(achievementUIItem, container);
            // The same template serves every missing row, so after one failure the loop gives up
            // instead of logging a warning for each achievement.
            if (!rowObject) {
                engine::Debug::LogWarning("tasks dialog: no achievement row template \"" + achievementUIItem + "\"");
                return;
            }
        }
        // The dialog is set on achievement rows too, so collecting from them takes the same path
        // as from task rows.
        if (auto* row = rowObject->GetComponent<DailyTaskUI>()) {
            row->dailyTasksDialog = this;
            row->SetTask((*list)[i]);
        }
    }
    UpdateLayouts();
}

void TasksAchievementsDialog::UpdateLayouts() {
    // Inactive groups are included, so a tab that is currently hidden is laid out as well.
    for (ui::LayoutGroup* group : gameObject().GetComponentsInChildren<ui::LayoutGroup>(true)) {
        if (auto* rect = group->gameObject().GetComponent<ui::RectTransform>())
            ui::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
    }
}

// Only notes the collect. Refilling now would replace the row's content while its hide animation
// is still playing.
void TasksAchievementsDialog::RewardCollected(DailyTaskUI&) { collectPending_ = true; }

// Moves the hidden row to the end: rows A, B, C become B, C, A when A is hidden. The vector and
// the sibling order change together, so filling by index still matches the order on screen.
// Achievement rows are not in tasksItemsUI and stay where they are.
void TasksAchievementsDialog::TaskWasHidden(DailyTaskUI& row) {
    const auto it =
        std::find_if(tasksItemsUI.begin(), tasksItemsUI.end(), [&](const auto& r) { return r.Get() == &row; });
    if (it != tasksItemsUI.end()) {
        // Copied before the erase, which invalidates the iterator.
        const engine::Ref<DailyTaskUI> moved = *it;
        tasksItemsUI.erase(it);
        tasksItemsUI.push_back(moved);
        row.transform().SetAsLastSibling();
    }
    FinishCollect();
}

void TasksAchievementsDialog::FinishCollect() {
    if (!collectPending_) return;
    // Cleared before TasksInit, whose InitFinishedEvent can call back into this dialog, so the
    // work is done once per collect.
    collectPending_ = false;
    if (TaskManager* tasks = TaskManager::Instance()) tasks->TasksInit();
    // Called directly as well, because TasksInit raises no event when the car has no collection,
    // and the dialog may not be subscribed at that moment.
    OnTasksInitialized();
    UpdateAchievements();
}

// The dialog is posted before its tab is chosen. The tab is switched even if there is no dialogs
// manager to post to.
void TasksAchievementsDialog::ShowAndSwitchToTasks() {
    if (UIDialogsManager* dialogs = dialogsManager ? dialogsManager.Get() : UIDialogsManager::Instance())
        dialogs->PostDialog(*this);
    if (ui::Toggle* tab = tasksButton.Get()) tab->SetIsOn(true);
}

void TasksAchievementsDialog::ShowAndSwitchToAchivements() {
    if (UIDialogsManager* dialogs = dialogsManager ? dialogsManager.Get() : UIDialogsManager::Instance())
        dialogs->PostDialog(*this);
    if (ui::Toggle* tab = achivementsButton.Get()) tab->SetIsOn(true);
}

}  // namespace Quoravel::UI

// ---- Toasts

void ToastTaskDone::OnEnable() {
    if (!subscribed_) SubscribeDone();
}

void ToastTaskDone::OnDisable() {
    if (subscribed_) UnsubscribeDone();
}

void ToastTaskDone::SubscribeDone() {
    if (TaskManager* tasks = TaskManager::Instance()) {
        tasks->TaskDoneEvent.Add(this, &ToastTaskDone::OnSomeTaskDone);
        subscribed_ = true;
    }
}

void ToastTaskDone::UnsubscribeDone() {
    if (TaskManager* tasks = TaskManager::Instance()) tasks->TaskDoneEvent.Remove(this, &ToastTaskDone::OnSomeTaskDone);
    subscribed_ = false;
}

// The texts are copied into the widgets, so a second finished task replaces the content of a toast
// still on screen.
void ToastTaskDone::OnSomeTaskDone(AbstractTask& task) {
    message = {};
    ShowToast(stayOnScreenFor);
    if (ui::Image* picture = image.Get()) picture->sprite = task.Image;
    if (localization::LocalizedText* text = description.Get()) {
        text->SetText(task.Description);
        text->SetArguments({std::to_string(task.Limit)});
    }
}

// Listens to achievements instead of tasks but reuses the base handler. The cast to the base type
// matches the member pointer and is repeated in UnsubscribeDone.
void ToastAchievementDone::SubscribeDone() {
    if (AchievementsManager* achievements = AchievementsManager::Instance()) {
        achievements->AchievementDoneEvent.Add(static_cast<ToastTaskDone*>(this), &ToastTaskDone::OnSomeTaskDone);
        subscribed_ = true;
    }
}

void ToastAchievementDone::UnsubscribeDone() {
    if (AchievementsManager* achievements = AchievementsManager::Instance()) {
        achievements->AchievementDoneEvent.Remove(static_cast<ToastTaskDone*>(this), &ToastTaskDone::OnSomeTaskDone);
    }
    subscribed_ = false;
}

void ToastAchievementDone::Start() {
    // The search includes inactive children, because Hide leaves the shine's object switched off.
    if (!animationShine) animationShine = gameObject().GetComponentInChildren<anim::Animation>(true);
}

void ToastAchievementDone::Show() {
    if (anim::Animation* shine = animationShine.Get()) {
        // The object is activated before Play, since Hide deactivated it and an inactive object
        // would not animate.
        shine->gameObject().SetActive(true);
        shine->Play();
    }
    ToastTaskDone::Show();
}

void ToastAchievementDone::Hide() {
    ToastTaskDone::Hide();
    if (anim::Animation* shine = animationShine.Get()) {
        // Puts the shine back to its first frame before switching it off. Sample applies the
        // rewound pose while the clip is playing, so Stop and the deactivation must come after it;
        // otherwise the next Show could begin from the pose where the last one ended.
        shine->Play();
        shine->Rewind();
        shine->Sample();
        shine->Stop();
        shine->gameObject().SetActive(false);
    }
}

// ---- TaskInfoDisplay

void TaskInfoDisplay::OnEnable() {
    // The picture is set only on enable, so a task assigned while the display is already enabled
    // needs another enable to change it.
    if (ui::Image* picture = image.Get(); picture && task) picture->sprite = task->Image;
}

// Reads the task every frame instead of listening for events, so the text follows Progress as it
// changes. The value is not clamped as in the dialog rows: 12 of 10 reads 12/10.
void TaskInfoDisplay::Update() {
    if (ui::Text* label = text.Get(); label && task)
        label->SetText(std::to_string(task->Progress) + "/" + std::to_string(task->Limit));
}
