/*
 * Holds the game's progress in memory and moves it between the disk, the cloud copy and the
 * listeners of its events. Loading happens on the first enable; saving lets listeners update
 * GameData, then hands a copy to a writer whose results are picked up later, in Update or when
 * something waits for them. Only a save that reached the disk is sent on to the cloud. A cloud
 * copy that arrives replaces the local progress when it holds more play time. Both routes check
 * the saved car and track before listeners hear of the new data.
 */
#include "core/save/data_controller.h"

#include "core/save/save_data.h"
#include "core/save/save_writer.h"
#include "core/scenes/scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

using engine::Debug;

namespace {

struct InstanceSlot {
    engine::Ref<DataController> instance;
};

InstanceSlot* Slot() {
    engine::Engine* e = engine::Engine::Current();
    return e ? &e->StaticState<InstanceSlot>() : nullptr;
}

double GameSecondsSinceStart() {
    engine::Engine* e = engine::Engine::Current();
    return e ? e->time().time : 0.0;
}

}  // namespace

DataController::DataController() = default;
DataController::~DataController() = default;

DataController* DataController::Instance() {
    InstanceSlot* slot = Slot();
    return slot ? slot->instance.Get() : nullptr;
}

void DataController::Awake() {
    InstanceSlot* slot = Slot();
    if (!slot) return;
    if (slot->instance && slot->instance.Get() != this) {
        // The first controller owns the progress; a second one would load and save over it.
        engine::Engine::Current()->Destroy(&gameObject());
        return;
    }
    slot->instance = this;
}

void DataController::OnEnable() {
    // Awake leaves a second controller unregistered, and this test keeps it from loading or
    // subscribing.
    if (Instance() != this) return;
    // Loading happens once: enabling again must not throw away what was changed since.
    if (!loaded_) {
        // The flag is set before the load, so a listener of OnLoaded that enables this component
        // again does not start another one.
        loaded_ = true;
        LoadGameData();
    }
    // The service is remembered so that enabling again does not add the handler twice, which would
    // process each cloud copy twice.
    if (CloudService && subscribedCloudService_ != CloudService) {
        CloudService->AfterLoadDataEvent.Add(this, &DataController::OnAfterLoadFromCloud);
        subscribedCloudService_ = CloudService;
    }
}

void DataController::Start() {
    if (Instance() != this) return;
    SessionsData& sessions = GetSessionsData();
    // The count changes in memory only and reaches the disk with the next save.
    sessions.SessionsCount += 1;
    if (sessions.FirstSessionString.empty()) sessions.SetFirstSessionDate(std::chrono::system_clock::now());
    if (SceneFlow) {
        if (subscribedSceneFlow_ != SceneFlow) {
            SceneFlow->BeforeSceneUnload.Add(this, &DataController::OnBeforeSceneUnload);
            subscribedSceneFlow_ = SceneFlow;
        }
    } else if (SceneController* scenes = SceneController::Instance(); scenes && !subscribedSceneController_) {
        scenes->BeforeSceneUnload.Add(this, &DataController::OnBeforeSceneUnload);
        subscribedSceneController_ = true;
    }
}

std::filesystem::path DataController::GetFilePath() const {
    std::filesystem::path folder = dataFolder;
    if (folder.empty()) {
        if (engine::Engine* e = engine::Engine::Current()) folder = e->dataFolder();
    }
    // An empty path means there is no folder to use; the callers then skip the disk.
    if (folder.empty()) return {};
    return folder / gameDataFileName;
}

void DataController::Update() {
    if (writer_ && writer_->HasFinished()) DeliverFinishedSaves();
}

void DataController::OnApplicationQuit() {
    // Everything the cloud copy needs is still there; at OnDestroy it may not be.
    WaitForPendingSave();
}

void DataController::OnDestroy() {
    // The writer waits for its last write; what finishing would have done is left undone.
    writer_.reset();
}

void DataController::LoadGameData() {
    // A save still being written is newer than the file, and its temporary is not a leftover.
    WaitForPendingSave();
    const std::filesystem::path path = GetFilePath();
    SaveLoadResult result;
    if (!path.empty()) result = SaveData::LoadWithRecovery(path);
    if (result.data) {
        GameData = std::move(*result.data);
    } else {
        if (result.status == SaveLoadStatus::Unreadable)
            Debug::LogWarning("DataController: starting from a fresh save; the unreadable one was kept");
        GameData = DataContainer{};
    }
    // The last session's time is folded into the total: 100 seconds before and 40 played give 140.
    // TotalPlayTime then adds this session's seconds to the 140, and the next save overwrites
    // PlayTime with them.
    GameData.PreviousPlayTime += GameData.PlayTime;
    CheckIndices();
    OnLoaded.Invoke();
}

bool DataController::SaveGameData() {
    // Both events come before the copy is taken, so what listeners write into GameData is part of
    // this save.
    OnBeforeSave.Invoke();
    SaveDataEvent.Invoke();
    GameData.PlayTime = float(GameSecondsSinceStart());
    const std::filesystem::path path = GetFilePath();
    if (path.empty()) {
        Debug::LogWarning("DataController: no data folder; progress is not written to disk");
        // Listeners still get their answer when nothing can be written.
        OnAfterSave.Invoke();
        return false;
    }
    // The copy is the save: whatever changes from here on goes with the next one.
    if (!writer_) writer_ = std::make_unique<SaveWriter>();
    writer_->Submit(path, GameData);
    // True means the save was handed to the writer, not that it is on disk; WaitForPendingSave
    // gives the outcome.
    return true;
}

bool DataController::WaitForPendingSave() {
    // Without a writer there is nothing to wait for, and the last known outcome is returned.
    if (writer_) {
        writer_->WaitUntilIdle();
        DeliverFinishedSaves();
    }
    return lastSaveWritten_;
}

void DataController::SetSaveWriter(std::unique_ptr<SaveWriter> writer) {
    // Saves given to the old writer are finished and delivered before it is replaced.
    WaitForPendingSave();
    writer_ = std::move(writer);
}

void DataController::DeliverFinishedSaves() {
    for (SaveWriter::Finished& done : writer_->TakeFinished()) {
        lastSaveWritten_ = done.written;
        if (done.written) {
            CloudSaveData(done.stored);
        } else {
            Debug::LogError("DataController: the save could not be written; the progress is kept for the next save");
        }
        // One write can stand for several saves: with done.saves at 3 the event is raised three
        // times, after a single upload. It is raised after a failed write too.
        for (int i = 0; i < done.saves; ++i) OnAfterSave.Invoke();
    }
}

void DataController::CloudSaveData(const std::string& jsonTxt) {
    if (!CloudService || !CloudService->CanSaveToCloud()) return;
    CloudService->SaveToCloud(kCloudSavedGameName, jsonTxt);
}

void DataController::OnBeforeSceneUnload(SceneNamesEnum scene) {
    if (scene == SceneNamesEnum::Garage || scene == SceneNamesEnum::LevelScene) SaveGameData();
}

void DataController::OnAfterLoadFromCloud(std::string data) {
    Debug::Log("DataController: loading the cloud copy");
    std::string why;
    std::unique_ptr<DataContainer> copy = SaveData::StringToData(data, &why);
    if (!copy) {
        Debug::LogWarning("DataController: the cloud copy is ignored: " + why);
        return;
    }
    // This is the same folding as in LoadGameData, so both sides compare like with like. A copy
    // with 300 and 50 seconds counts as 350 and beats a local 320; on a tie the local progress
    // stays. The running session is not counted on the local side.
    copy->PreviousPlayTime += copy->PlayTime;
    // Before the first content scene the scene controller reports the garage; the same rule
    // then holds as in the garage itself.
    const SceneNamesEnum scene = CurrentScene();
    if (copy->PreviousPlayTime > GameData.PreviousPlayTime) {
        Debug::Log("DataController: the cloud copy has more play time; adopting it");
        GameData = std::move(*copy);
        CheckIndices();
        // The managers take up the adopted state now, so the save below writes it, not theirs.
        GameDataReplaced.Invoke();
        SaveGameData();
        if (scene == SceneNamesEnum::Garage && SceneFlow) SceneFlow->RestartScene();
        Invoke([this] { OnDataSyncWithCloudSuccessDelayed(); }, 1.0f);
    } else if (scene == SceneNamesEnum::Garage) {
        // The local progress is at least as long, so saving it also sends it to the cloud once it
        // is written. In other scenes nothing is saved here.
        SaveGameData();
    }
    // Raised whether or not the copy was adopted, but not for one that could not be read.
    CloudDataLoadedEvent.Invoke();
}

SceneNamesEnum DataController::CurrentScene() const {
    if (SceneFlow) return SceneFlow->CurrentScene();
    if (SceneController* scenes = SceneController::Instance()) return scenes->CurrentScene();
    return SceneNamesEnum::Garage;
}

void DataController::RestartScene() {
    if (SceneFlow) {
        SceneFlow->RestartScene();
    } else if (SceneController* scenes = SceneController::Instance()) {
        scenes->RestartScene();
    }
}

float DataController::TotalPlayTime() const { return GameData.PreviousPlayTime + float(GameSecondsSinceStart()); }

void DataController::ResetData() {
    // An older save still in progress could otherwise land on top of the fresh file written below.
    WaitForPendingSave();
    GameData = DataContainer{};
    const std::filesystem::path path = GetFilePath();
    std::string json;
    if (!path.empty()) SaveData::Save(path, GameData, json);
    // Loading again goes through the usual path, so the indices are checked and OnLoaded tells
    // listeners of the reset.
    LoadGameData();
}

void DataController::DeleteAllPlayerPrefs() {
    if (engine::Engine* e = engine::Engine::Current()) e->prefs().DeleteAll();
}

void DataController::CheckIndices() {
    // Without a car table the saved car is kept unchecked.
    if (CarProps && !CarProps->Find(GameData.ActiveVehicle)) {
        Debug::LogWarning("DataController: the saved car " + std::string(ToString(GameData.ActiveVehicle)) +
                          " is not in the car table; choosing Tractor");
        GameData.ActiveVehicle = CarsEnum::Tractor;
    }
    // The value -1 stands for no track table: a negative track is still corrected, but there is no
    // upper limit to test.
    const int tracks = TrackSegments ? int(TrackSegments->tracksProps.size()) : -1;
    if (GameData.ActiveTrack < 0 || (tracks >= 0 && GameData.ActiveTrack >= tracks)) {
        // Track 0 is the intro run; a player past it gets the first real track.
        const int fallback = GameData.IsIntroFinished && tracks > 1 ? 1 : 0;
        Debug::LogWarning("DataController: the saved track " + std::to_string(GameData.ActiveTrack) +
                          " is not in the track table; choosing track " + std::to_string(fallback));
        GameData.ActiveTrack = fallback;
    }
}
