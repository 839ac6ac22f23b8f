/*
 * Decides which tasks and achievements listen for events, and announces the ones that finish. For
 * the active car, TasksInit loads the records, leaves out ended tasks and makes the first few of
 * the rest listen, while achievements are all given a listener together. A finished goal comes
 * back through that listener, is cleared, and is then passed on by the manager's done event. The
 * managers only point at collections and tasks held by the tasks asset, so the asset must outlive
 * them. Progress is written to the records before a save.
 */
#include "progression/task_manager.h"

#include <algorithm>

#include "core/data/car_properties.h"
#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "platform/engine/log.h"

// ---- Collections

void BaseTasksCollection::Init(const AbstractTask::Listener& listener) {
    // Only waiting tasks change state here, and they do so before subscribing. The listener goes
    // to every task in the list, whatever its state.
    for (AbstractTask* task : Tasks) {
        if (task->State == TaskState::InQueue) task->State = TaskState::InProgress;
        task->SubscribeOnTask(listener);
    }
}

void TaskCollection::Init(const AbstractTask::Listener& listener) {
    // Records come first because SortTasks chooses by State. All tasks are loaded, not just the
    // active ones, since any of them may already have ended.
    for (AbstractTask* task : Tasks) task->LoadTaskData();
    const std::vector<AbstractTask*> sorted = TaskManager::SortTasks(Tasks);
    const size_t active = std::min(sorted.size(), size_t(TaskManager::ActiveTasksNum));
    for (size_t i = 0; i < active; ++i) sorted[i]->SubscribeOnTask(listener);
}

void AchievementsCollection::Init(const AbstractTask::Listener& listener) {
    for (AbstractTask* task : Tasks) task->LoadTaskData();
    BaseTasksCollection::Init(listener);
}

// ---- TaskManager

void TaskManager::ApplySettings(TasksAsset& asset) {
    // Stores pointers into the asset's vector. Adding or removing collections there afterwards
    // could leave them dangling, and this would have to run again.
    TaskCollections.clear();
    for (TaskCollection& collection : asset.collections) TaskCollections.push_back(&collection);
}

void TaskManager::Awake() { SingletonPattern<TaskManager>::Awake(); }

void TaskManager::Start() {
    if (SceneController* scenes = SceneController::Instance()) {
        scenes->AfterSceneLoad.Add(this, &TaskManager::OnAfterSceneLoad);
        scenes->BeforeSceneUnload.Add(this, &TaskManager::OnBeforeSceneUnload);
    }
    if (DataController* data = DataController::Instance()) {
        data->OnBeforeSave.Add(this, &TaskManager::OnBeforeSave);
        // Remembered so that OnDestroy removes the handler from the same object it was added to,
        // even if Instance() has changed by then.
        subscribedData_ = data;
    }
}

// The listener given to the tasks captures this, so it must not stay reachable once the manager is
// gone. All cars' collections are cleared, not only the active one.
void TaskManager::OnDestroy() {
    // The tasks outlive the manager (they are data): none may call back into it.
    for (TaskCollection* collection : TaskCollections) {
        for (AbstractTask* task : collection->Tasks) {
            task->Clear();
            task->TaskFinishedEvent.Clear();
        }
    }
    if (DataController* data = subscribedData_.Get()) data->OnBeforeSave.Remove(this, &TaskManager::OnBeforeSave);
    SingletonPattern<TaskManager>::OnDestroy();
}

// With no save data or no collection for the car, ActiveTaskCollection becomes null and
// InitFinishedEvent is not raised. Otherwise the event comes last, so its handlers see loaded
// states and the active tasks already chosen.
void TaskManager::TasksInit() {
    DataController* data = DataController::Instance();
    ActiveTaskCollection = data ? GetTasksCollectionByType(data->ActiveVehicle()) : nullptr;
    if (!ActiveTaskCollection) return;
    ActiveTaskCollection->Init([this](AbstractTask& task) { OnTaskFinished(task); });
    InitFinishedEvent.Invoke();
}

// Keeps the list's order and drops only ended tasks. A task awaiting its reward still holds one of
// the three places. For example, Ended, RewardAwaits, InQueue, InQueue, InQueue returns four
// tasks; the first two waiting ones become InProgress and the last stays InQueue.
std::vector<AbstractTask*> TaskManager::SortTasks(const std::vector<AbstractTask*>& list) {
    std::vector<AbstractTask*> sorted;
    for (AbstractTask* task : list) {
        if (task->State != TaskState::Ended) sorted.push_back(task);
    }
    const size_t active = std::min(sorted.size(), size_t(ActiveTasksNum));
    for (size_t i = 0; i < active; ++i) {
        if (sorted[i]->State == TaskState::InQueue) sorted[i]->State = TaskState::InProgress;
    }
    return sorted;
}

std::vector<AbstractTask*> TaskManager::SortAndListen(const std::vector<AbstractTask*>& list) {
    std::vector<AbstractTask*> sorted = SortTasks(list);
    const size_t active = std::min(sorted.size(), size_t(ActiveTasksNum));
    for (size_t i = 0; i < active; ++i)
        sorted[i]->SubscribeOnTask([this](AbstractTask& task) { OnTaskFinished(task); });
    return sorted;
}

// Returns the first match, whereas ActiveCarCollections gathers every collection of the car.
TaskCollection* TaskManager::GetTasksCollectionByType(CarsEnum car) const {
    for (TaskCollection* collection : TaskCollections) {
        if (collection->CarTypeName == car) return collection;
    }
    return nullptr;
}

const std::vector<AbstractTask*>* TaskManager::GetTaskCollectionData() const {
    const DataController* data = DataController::Instance();
    const TaskCollection* collection = data ? GetTasksCollectionByType(data->ActiveVehicle()) : nullptr;
    return collection ? &collection->Tasks : nullptr;
}

// Looks through the car's whole list rather than just the active places, and gives false when
// there is no list.
bool TaskManager::IsAnyTaskAvaliable() const {
    const std::vector<AbstractTask*>* tasks = GetTaskCollectionData();
    return tasks && std::any_of(tasks->begin(), tasks->end(),
                                [](const AbstractTask* t) { return t->State == TaskState::RewardAwaits; });
}

std::vector<TaskCollection*> TaskManager::ActiveCarCollections() const {
    std::vector<TaskCollection*> found;
    const DataController* data = DataController::Instance();
    if (!data) return found;
    for (TaskCollection* collection : TaskCollections) {
        if (collection->CarTypeName == data->ActiveVehicle()) found.push_back(collection);
    }
    return found;
}

void TaskManager::SaveTasksData() {
    // Every task of the car, so a task that moved up after a collect keeps its record too.
    for (TaskCollection* collection : ActiveCarCollections()) {
        for (AbstractTask* task : collection->Tasks) task->SaveTaskData();
    }
}

void TaskManager::TasksClear() {
    for (TaskCollection* collection : ActiveCarCollections()) {
        for (AbstractTask* task : collection->Tasks) task->Clear();
    }
}

// A locked car, or one without a save record, starts nothing. The access check uses the spawned
// car's type, while TasksInit finds its list through ActiveVehicle().
void TaskManager::OnCarSpawn(bool, const CarProperties& props) {
    DataController* data = DataController::Instance();
    const CarsData* car = data ? data->GetCarData(props.type) : nullptr;
    if (car && car->Access == VehicleAccess::Unlocked) TasksInit();
}

void TaskManager::OnCarSwitch() {
    // Both steps act on whichever car ActiveVehicle() reports at the time of the call.
    SaveTasksData();
    TasksClear();
}

// Cleared before the announcement, so the task has stopped listening by the time handlers of
// TaskDoneEvent run.
void TaskManager::OnTaskFinished(AbstractTask& task) {
    task.Clear();
    TaskDoneEvent.Invoke(task);
}

// Loading the garage ends the listening of the run; OnCarSpawn starts it again for an unlocked
// car.
void TaskManager::OnAfterSceneLoad(SceneNamesEnum scene) {
    if (scene == SceneNamesEnum::Garage) TasksClear();
}

void TaskManager::OnBeforeSceneUnload(SceneNamesEnum) { SaveTasksData(); }

// Covers the tasks of every car, unlike SaveTasksData, which writes only those of the active one.
void TaskManager::OnBeforeSave() {
    for (TaskCollection* collection : TaskCollections) {
        for (AbstractTask* task : collection->Tasks) task->SaveTaskData();
    }
}

// ---- AchievementsManager

void AchievementsManager::ApplySettings(TasksAsset& asset) {
    AchievementsList.clear();
    for (AchievementsCollection& collection : asset.achievements) AchievementsList.push_back(&collection);
}

// The save handler lives from enable to disable. The stored reference doubles as the guard against
// adding it twice, so OnDisable has to reset it.
void AchievementsManager::OnEnable() {
    if (DataController* data = DataController::Instance(); data && !subscribedSave_) {
        data->OnBeforeSave.Add(this, &AchievementsManager::OnBeforeSave);
        subscribedSave_ = data;
    }
}

void AchievementsManager::OnDisable() {
    if (DataController* data = subscribedSave_.Get())
        data->OnBeforeSave.Remove(this, &AchievementsManager::OnBeforeSave);
    subscribedSave_ = nullptr;
}

// The cloud handler lasts until OnDestroy, so it stays through a disable. Cloud data arriving
// later runs AchievementsInit again, which reloads every record.
void AchievementsManager::Start() {
    if (DataController* data = DataController::Instance()) {
        data->CloudDataLoadedEvent.Add(this, &AchievementsManager::AchievementsInit);
        subscribedCloud_ = data;
    }
    AchievementsInit();
}

void AchievementsManager::OnDestroy() {
    for (AchievementsCollection* collection : AchievementsList) {
        for (AbstractTask* task : collection->Tasks) {
            task->Clear();
            task->TaskFinishedEvent.Clear();
        }
    }
    if (DataController* data = subscribedCloud_.Get())
        data->CloudDataLoadedEvent.Remove(this, &AchievementsManager::AchievementsInit);
    SingletonPattern<AchievementsManager>::OnDestroy();
}

// InitFinishedEvent is raised even when there are no collections, unlike in TasksInit.
void AchievementsManager::AchievementsInit() {
    for (AchievementsCollection* collection : AchievementsList) {
        collection->Init([this](AbstractTask& task) { OnAchievementFinished(task); });
    }
    InitFinishedEvent.Invoke();
}

const std::vector<AbstractTask*>* AchievementsManager::GetAchievementsList() const {
    const AchievementsCollection* first = Achievements();
    return first ? &first->Tasks : nullptr;
}

void AchievementsManager::OnAchievementFinished(AbstractTask& task) {
    task.Clear();
    AchievementDoneEvent.Invoke(task);
}

void AchievementsManager::OnBeforeSave() {
    for (AchievementsCollection* collection : AchievementsList) {
        for (AbstractTask* task : collection->Tasks) task->SaveTaskData();
    }
}
