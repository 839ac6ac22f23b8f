#pragma once
// DataController: the single owner of the player's progress. It reads the save when it is
// enabled at start-up, holds the DataContainer for the life of the process, writes it back at
// fixed moments (leaving the garage or a level, purchases, rewards), mirrors every write to the
// cloud saved game, and adopts a cloud copy that has more play time than this device's.
//
// A save runs OnBeforeSave, then SaveDataEvent, so every manager copies its state into the
// container first; then a copy of the container goes to the save writer, whose thread makes its
// text, encrypts and writes it while the game goes on. A save is finished once it is on disk:
// the first frame after that (or WaitForPendingSave) sends the same text to the cloud and raises
// OnAfterSave, once for every save the write carried. When a cloud copy is adopted,
// GameDataReplaced runs before that copy is saved, so the managers take up the adopted state
// instead of writing this device's over it. Loading, quitting and the controller's end wait for
// the saves still being written.
//
// The queries and changes the rest of the game uses on the container are the member functions in
// the second half of the class; none of them saves.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/car_properties.h"
#include "core/data/track_props.h"
#include "core/save/cloud_save_service.h"
#include "core/save/save_records.h"
#include "core/save/scene_flow.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "core/save/balance.h"

class SaveWriter;

class DataController : public engine::Component {
public:
    DataController();
    ~DataController() override;

    // The name of the cloud saved game.
    static constexpr const char* kCloudSavedGameName = "cloud_data";

    // The registered controller (the first one created); null when none.
    static DataController* Instance();

    // Editor links: the car and track tables, the cloud and the scene switch (any may be null).
    CarsPropertiesScriptableObject* CarProps = nullptr;
    TracksSegmentsScriptableObject* TrackSegments = nullptr;
    ICloudSaveService* CloudService = nullptr;
    ISceneFlow* SceneFlow = nullptr;  // null: the SceneController
    // Where the save lives; empty: the engine's data folder.
    std::filesystem::path dataFolder;
    std::string gameDataFileName = "game_data.json";

    // The live state. Replacing it (cloud adoption, reset) ends the life of every record taken
    // from it, which is why GameDataReplaced exists.
    DataContainer GameData;

    engine::Event<> OnLoaded;
    engine::Event<> OnBeforeSave;
    engine::Event<> SaveDataEvent;
    // A save is on disk (or failed to get there: see WaitForPendingSave); raised on the main thread.
    engine::Event<> OnAfterSave;
    engine::Event<> OnDataSyncWithCloudSuccess;
    engine::Event<> CloudDataLoadedEvent;
    // The container was replaced as a whole: take your state from the new one.
    engine::Event<> GameDataReplaced;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    // Takes the saves the writer finished: their cloud copies and OnAfterSave.
    void Update() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // Waits for the saves being written first, so it reads the newest.
    void LoadGameData();
    // Takes the save and hands it to the writer; true when it was handed over. False (logged)
    // when there is no data folder; OnAfterSave is then raised at once.
    bool SaveGameData();
    // Blocks until every save handed over is written or has failed, then does what their
    // finishing does (cloud copies, OnAfterSave). False when the last of them failed: the
    // progress stays in GameData and the next save writes it.
    bool WaitForPendingSave();
    // The writer the saves go through, in place of the one made with the first save (tests hand
    // in one that writes elsewhere, or at their pace). Waits for the saves of the one it replaces.
    void SetSaveWriter(std::unique_ptr<SaveWriter> writer);
    void OnBeforeSceneUnload(SceneNamesEnum scene);
    void OnAfterLoadFromCloud(std::string data);
    void OnDataSyncWithCloudSuccessDelayed() { OnDataSyncWithCloudSuccess.Invoke(); }
    void CloudSaveData(const std::string& jsonTxt);
    std::filesystem::path GetFilePath() const;
    // Play time of earlier sessions plus this one's game time.
    float TotalPlayTime() const;
    void ResetData();
    void DeleteAllPlayerPrefs();

    // ---- Accessors
    int ActiveTrack() const { return GameData.ActiveTrack; }
    void SetActiveTrack(int track) { GameData.ActiveTrack = track; }
    CarsEnum ActiveVehicle() const { return GameData.ActiveVehicle; }
    void SetActiveVehicle(CarsEnum car) { GameData.ActiveVehicle = car; }
    Security::SafeInt CoinsProperty() const { return GameData.Coins; }
    // Balances are held inside [0, kMaxBalance] whatever the caller computed.
    void SetCoinsProperty(Security::SafeInt v) { GameData.Coins = AddToBalance(v, 0); }
    Security::SafeInt HardCurrency() const { return GameData.HardCurrency; }
    void SetHardCurrency(Security::SafeInt v) { GameData.HardCurrency = AddToBalance(v, 0); }
    Security::SafeInt ExperienceNum() const { return GameData.ExperienceNum; }
    void SetExperienceNum(Security::SafeInt v) { GameData.ExperienceNum = AddToBalance(v, 0); }
    Security::SafeInt LootBoxesPickedUpCount() const { return GameData.LootBoxesPickedUpCount; }
    void SetLootBoxesPickedUpCount(Security::SafeInt v) { GameData.LootBoxesPickedUpCount = v; }
    Security::SafeInt LootBoxesDeliveredCount() const { return GameData.LootBoxesDeliveredCount; }
    void SetLootBoxesDeliveredCount(Security::SafeInt v) { GameData.LootBoxesDeliveredCount = v; }
    Security::SafeInt LootBoxesOpenedCount() const { return GameData.LootBoxesOpenedCount; }
    void SetLootBoxesOpenedCount(Security::SafeInt v) { GameData.LootBoxesOpenedCount = v; }
    int PityCounter() const { return GameData.PityCounter; }
    void SetPityCounter(int v) { GameData.PityCounter = v; }
    bool NoAds() const { return GameData.NoAds; }
    void SetNoAds(bool v) { GameData.NoAds = v; }
    bool IntroFinishedProp() const { return GameData.IsIntroFinished; }
    void SetIntroFinishedProp(bool v) { GameData.IsIntroFinished = v; }
    bool IsTaskDialogOpened() const { return GameData.IsTaskDialogOpened; }
    void SetIsTaskDialogOpened(bool v) { GameData.IsTaskDialogOpened = v; }
    NotificationsSaves& Notifications();
    Security::SafeInt SecondsPlayed();
    void SetSecondsPlayed(Security::SafeInt v);
    // Keys of the active car's record (made when missing).
    Security::SafeInt CurrentCarKeysNum();
    void SetCurrentCarKeysNum(Security::SafeInt v);
    // The loot-box slots: always kMaxLootBoxCount records. A stored list of another length is
    // replaced by empty slots.
    static constexpr int kMaxLootBoxCount = 4;
    std::vector<LootBoxDescription>& PendingLootBoxes();
    void SetPendingLootBoxes(std::vector<LootBoxDescription> slots) { GameData.PendingLootBoxes = std::move(slots); }
    // The index of the next entry of the tier's drop cycle of `cycleLength` entries, whose first
    // `newbieBoxesCount` are dealt only on the first pass; moves the tier's cursor past it. -1
    // for an empty cycle.
    int GetNextLootBoxId(LootBoxTierEnum tier, int cycleLength, int newbieBoxesCount);
    int VehiclesCount() const;

    SessionsData& GetSessionsData();

    // ---- Cars
    CarsData* GetCarData(CarsEnum carType);
    CarsData* AddVehicleToGameData(CarsEnum carType);
    CarsData* GetCurrentCarData();
    std::deque<CarsData>& GetCarsDataList() { return GameData.VehiclesData; }
    int GetVehicleIndex() const;
    const CarProperties* GetCarProperties(CarsEnum carName) const;
    const CarProperties* GetCurrentCarProperties() const;
    const std::vector<CarProperties>* GetCarProperties() const;
    std::vector<CarsEnum> GetUnlockedVehicles() const;
    std::vector<CarsEnum> GetLockedVehicles() const;
    std::vector<CarsEnum> GetLockedVehiclesByRarity(RarityEnum rarity) const;
    std::vector<CarsEnum> GetUnlockedVehiclesByRarity(RarityEnum rarity) const;
    void AddCarKeys(CarsEnum car, int amount);

    // ---- Grades and level
    static GradeLevelData* GetGrade(CarComponentsEnum component, CarsData& data);
    GradeLevelData* GetCarComponentGrade(CarComponentsEnum component);
    int GetCurrentCarLevel();
    // The level of any car from its record and table entry.
    int GetCarLevel(CarsEnum car);
    void SetCurrentVehicleLevel();
    void UpdateCarDataGrade(CarsEnum carType, CarComponentsEnum component, int grade);
    // Adds `grade` to the component's grade in use. A record of another car is left alone
    // (logged): a grade never relabels a record.
    static bool ChangeCarData(CarsData& data, CarComponentsEnum component, CarsEnum carType, int grade);

    // ---- Equipment
    EquipmentData* GetCarEquipmentData(EquipmentEnum name, CarsEnum car);
    EquipmentData* GetCurrentCarEquipmentData(EquipmentEnum name);
    std::deque<EquipmentData>* GetCarEquipmentData(CarsEnum car);
    bool IsEquipped(EquipmentEnum equipmentType);
    const EquipmentScriptableObj* GetEquipmentScriptableObj(EquipmentEnum name) const;
    const std::vector<EquipmentInfo>* GetEquipmentListFromSO(CarsEnum car) const;
    void SaveBlueprint(EquipmentEnum blueprint);
    bool IsThereAnyBlueprints();

    // ---- Colours
    std::vector<CarColorSave>* GetCarColorStates(CarsEnum car);
    std::vector<CarColorSave>* GetCurrentCarColorStates();
    CarColorSave* SetCurrentCarColorState(int colorIndex, CarColorState state);
    int GetCurrentCarActiveColorIndex();
    const ColorScheme* GetCurrentCarActiveColor() const;

    // ---- Tracks
    // The record of a track; null (logged) for an index outside the records.
    TrackSave* GetTrackSave(int id);
    bool UpdateDistanceData(int trackIndex, int lastResult);
    int GetLastLockedMapIndex();
    int GetLastLockedMapExp();

    // ---- Tasks and offers
    TaskData* GetTaskData(int hash);
    void SetTasksData(int hash, const TaskData& data);
    OfferData* GetOfferData(int hash);
    void SetOfferData(int hash, const OfferData& data);

private:
    // Indices the file holds are brought inside the tables before anything uses them.
    void CheckIndices();
    void BuildTrackSaves();
    SceneNamesEnum CurrentScene() const;
    void RestartScene();
    void DeliverFinishedSaves();

    std::unique_ptr<SaveWriter> writer_;  // made with the first save
    bool lastSaveWritten_ = true;
    bool loaded_ = false;
    ICloudSaveService* subscribedCloudService_ = nullptr;
    ISceneFlow* subscribedSceneFlow_ = nullptr;
    bool subscribedSceneController_ = false;
};
