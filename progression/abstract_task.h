#pragma once
// Tasks: small goals (reach a distance, pick up coins, do flips) that pay a reward once the player
// collects it. A task counts only while it listens to the event hub; its state and progress live
// in the save under its hash, so a record outlasts the task's own run-time values.
//
// A task is a data asset read from the tasks file; its kind (task_kinds.h) decides which hub
// event it counts and how. The same kinds serve as a car's tasks and as achievements; only the
// collection they sit in tells them apart.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/rewards.h"
#include "core/save/save_enums.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/localization/localization.h"

class EventTriggerCreator;

enum class TaskGradeEnum : int32_t { Bronze = 0, Silver = 1, Gold = 2 };

class AbstractTask {
public:
    using Listener = std::function<void(AbstractTask&)>;

    virtual ~AbstractTask() = default;

    std::string name;                           // the asset's name, for log lines
    int Hash = 0;                               // key of the save record; unique among all tasks and achievements
    localization::LocalizedString Description;  // one argument: the Limit
    TaskGradeEnum TaskGrade = TaskGradeEnum::Bronze;
    std::string Image;  // sprite name
    int Limit = 1;
    std::vector<TaskReward> Rewards{TaskReward{}};

    // Run-time state.
    engine::Event<AbstractTask&> TaskFinishedEvent;
    int Progress = 0;
    TaskState State = TaskState::InQueue;

    // The kind's name as the tasks file writes it.
    virtual std::string_view Kind() const = 0;
    bool subscribed() const { return subscribed_; }

    // Starts listening when the task is in progress and not yet listening. The listener hears of
    // the task's completion once, even when it completes at once. True when listening after it.
    bool SubscribeOnTask(const Listener& listener);
    // Stops listening, when listening.
    void Clear();
    // Takes state and progress from the task's save record, when it has one. Progress counted
    // since the record was last written is given up.
    void LoadTaskData();
    // Writes state and progress into the save record, making the record when the hash has none.
    // It reaches the file with the next save.
    void SaveTaskData();
    // Collects the reward: Ended, record written, rewards paid (which saves the game).
    void PayReward();

    // The description with its argument, in the current language.
    std::string DescriptionText() const;

protected:
    // Attaches the kind's hub handlers (and may complete at once) / detaches the same handlers.
    virtual void SubscribeInit(EventTriggerCreator& hub) = 0;
    virtual void SubscribeClear(EventTriggerCreator& hub) = 0;
    // The done rule of every kind: Progress at or past Limit.
    virtual bool IsDone() const { return Progress >= Limit; }

    // Completes the task when its goal is met while it is in progress: RewardAwaits, the record
    // written, listeners told. Returns the state.
    TaskState Evaluate();
    // Done notification: tells every listener once, then stops listening.
    void OnTaskDone();

private:
    bool subscribed_ = false;
    engine::Ref<EventTriggerCreator> hub_;
};
