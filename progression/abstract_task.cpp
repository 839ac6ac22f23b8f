/*
 * Moves a task from counting to paid and copies its state and progress to and from the save record
 * under its hash. SubscribeOnTask attaches the kind's handlers to the event hub; once Evaluate
 * finds the goal met, the task awaits its reward, the record is written, the listeners are told
 * and the handlers come off. PayReward is a separate, later step that ends the task.
 */
#include "progression/abstract_task.h"

#include "core/events/event_trigger_creator.h"
#include "core/save/data_controller.h"
#include "platform/engine/log.h"
#include "progression/economics_manager.h"

bool AbstractTask::SubscribeOnTask(const Listener& listener) {
    if (State != TaskState::InProgress || subscribed_) return subscribed_;
    EventTriggerCreator* hub = EventTriggerCreator::Instance();
    if (!hub) {
        engine::Debug::LogWarning("task " + name + ": no event hub, the task cannot count");
        return false;
    }
    // The listener goes first: a kind may complete inside SubscribeInit and must be heard.
    if (listener) TaskFinishedEvent.Add(listener);
    hub_ = hub;
    // Set before SubscribeInit: a completion inside it reaches Clear, which does nothing while
    // this flag is false.
    subscribed_ = true;
    SubscribeInit(*hub);
    return true;
}

void AbstractTask::Clear() {
    if (!subscribed_) return;
    subscribed_ = false;
    if (EventTriggerCreator* hub = hub_.Get()) SubscribeClear(*hub);
    hub_ = nullptr;
}

void AbstractTask::LoadTaskData() {
    DataController* data = DataController::Instance();
    if (!data) return;
    const TaskData* record = data->GetTaskData(Hash);
    if (!record) return;
    State = record->State;
    Progress = record->Progress;
}

void AbstractTask::SaveTaskData() {
    DataController* data = DataController::Instance();
    if (!data) return;
    TaskData* record = data->GetTaskData(Hash);
    if (!record) {
        // A new record also takes the description text; an existing one keeps the text it has.
        data->SetTasksData(Hash, TaskData{DescriptionText(), State, Progress});
        return;
    }
    record->State = State;
    record->Progress = Progress;
}

void AbstractTask::PayReward() {
    State = TaskState::Ended;
    // Written before the payment, so the save made while paying already holds Ended.
    SaveTaskData();
    if (EconomicsManager* economy = EconomicsManager::Instance()) {
        economy->PayRewards(Rewards);
    } else {
        engine::Debug::LogWarning("task " + name + ": EconomicsManager == null, the reward is not paid");
    }
}

std::string AbstractTask::DescriptionText() const { return Description.Format({std::to_string(Limit)}); }

TaskState AbstractTask::Evaluate() {
    // Leaving InProgress first means a repeated call cannot announce the same completion twice.
    if (State == TaskState::InProgress && IsDone()) {
        State = TaskState::RewardAwaits;
        SaveTaskData();
        OnTaskDone();
    }
    return State;
}

void AbstractTask::OnTaskDone() {
    TaskFinishedEvent.Invoke(*this);
    TaskFinishedEvent.Clear();
    Clear();
}
