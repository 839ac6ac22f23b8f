#pragma once
// The two managers of goals in "MainScene". TaskManager keeps each car's ordered task list, of
// which the first three unfinished are active: they listen from when the car is shown unlocked
// in the garage through the run that follows, and collecting one brings the next in.
// AchievementsManager keeps the achievements, all active at once whatever the car.
//
// Each save writes every task and achievement into its record first (the data controller's
// OnBeforeSave), so what was counted reaches the file with the save.

#include <memory>
#include <string_view>
#include <vector>

#include "core/patterns/singleton_pattern.h"
#include "core/save/save_enums.h"
#include "core/scenes/scene_names.h"
#include "platform/engine/assets.h"
#include "platform/engine/event.h"
#include "progression/abstract_task.h"

struct CarProperties;
class DataController;

class BaseTasksCollection {
public:
    virtual ~BaseTasksCollection() = default;
    std::vector<AbstractTask*> Tasks;  // in authored order

    // Every task in progress (a waiting one becomes so) listens, heard by `listener`.
    virtual void Init(const AbstractTask::Listener& listener);
};

// One car's tasks.
class TaskCollection : public BaseTasksCollection {
public:
    CarsEnum CarTypeName = CarsEnum::Tractor;
    // Loads every task's record and makes the first ActiveTasksNum unfinished ones listen.
    void Init(const AbstractTask::Listener& listener) override;
};

class AchievementsCollection : public BaseTasksCollection {
public:
    std::string Description = "Achievements";
    // Loads every record; every unfinished achievement is in progress and listens.
    void Init(const AbstractTask::Listener& listener) override;
};

// What the tasks file holds: the tasks themselves and the collections that list them.
struct TasksAsset : engine::DataAsset {
    std::vector<std::unique_ptr<AbstractTask>> tasks;
    std::vector<TaskCollection> collections;
    std::vector<AchievementsCollection> achievements;
};

class TaskManager : public DesignPatterns::SingletonPattern<TaskManager> {
public:
    static constexpr int ActiveTasksNum = 3;

    std::vector<TaskCollection*> TaskCollections;
    TaskCollection* ActiveTaskCollection = nullptr;

    engine::Event<> InitFinishedEvent;
    engine::Event<AbstractTask&> TaskDoneEvent;

    // Takes the per-car collections of the tasks file.
    void ApplySettings(TasksAsset& asset);

    // The active car's tasks: load, sort, the first three listening; then InitFinishedEvent.
    void TasksInit();
    // The unfinished tasks of `list` in order; the first ActiveTasksNum waiting ones become in
    // progress. `list` keeps its order.
    static std::vector<AbstractTask*> SortTasks(const std::vector<AbstractTask*>& list);
    // Sorts `list` and makes its active tasks listen, as the car's own tasks do.
    std::vector<AbstractTask*> SortAndListen(const std::vector<AbstractTask*>& list);
    // The active car's task list; null when the car has no collection.
    const std::vector<AbstractTask*>* GetTaskCollectionData() const;
    TaskCollection* GetTasksCollectionByType(CarsEnum car) const;
    // True when a task of the active car waits for its reward to be collected.
    bool IsAnyTaskAvaliable() const;

    void SaveTasksData();
    void TasksClear();

    // The garage's car on show and the player's switch of cars.
    void OnCarSpawn(bool firstSpawnedCar, const CarProperties& props);
    void OnCarSwitch();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnTaskFinished(AbstractTask& task);
    void OnAfterSceneLoad(SceneNamesEnum scene);
    void OnBeforeSceneUnload(SceneNamesEnum scene);
    void OnBeforeSave();
    std::vector<TaskCollection*> ActiveCarCollections() const;

    engine::Ref<DataController> subscribedData_;
};

class AchievementsManager : public DesignPatterns::SingletonPattern<AchievementsManager> {
public:
    std::vector<AchievementsCollection*> AchievementsList;

    engine::Event<> InitFinishedEvent;
    engine::Event<AbstractTask&> AchievementDoneEvent;

    void ApplySettings(TasksAsset& asset);
    void AchievementsInit();
    // The first collection's achievements; null when there is none.
    const std::vector<AbstractTask*>* GetAchievementsList() const;
    AchievementsCollection* Achievements() const {
        return AchievementsList.empty() ? nullptr : AchievementsList.front();
    }

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnAchievementFinished(AbstractTask& task);
    void OnBeforeSave();

    engine::Ref<DataController> subscribedSave_;
    engine::Ref<DataController> subscribedCloud_;
};
