#pragma once
// The player's whole progress: one tree of plain records rooted in DataContainer. The data
// controller owns the tree for the life of the process, writes it as one compact JSON object
// (save_json.h) and encrypts that text into the save file and the cloud copy.
//
// Field order in every record is the member order of its JSON object, so fields are never
// reordered. Records that the game may hold on to while other records are appended (a car's
// record, a track's record, an equipment record) live in deques, whose elements stay where they
// are when the list grows.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/clock/date_time.h"
#include "core/patterns/serialized_dictionary.h"
#include "core/save/save_enums.h"
#include "core/security/safe_int.h"

struct CarProperties;

// A point in time as the save keeps it: 100-nanosecond ticks since 1601-01-01 00:00 UTC.
struct JsonDateTime {
    int64_t value = 0;

    // Ticks between 1601-01-01 and the system clock's epoch (1970-01-01).
    static constexpr int64_t kUnixEpochTicks = 116444736000000000;

    JsonDateTime() = default;
    explicit JsonDateTime(int64_t ticks) : value(ticks) {}
    JsonDateTime(DateTime time);
    operator DateTime() const;
};

struct GradeLevelData {
    Security::SafeInt CurrentLevel;    // the grade in use
    Security::SafeInt PurchasedLevel;  // the grade bought
};

struct CarColorSave {
    int peacesCollected = 0;
    CarColorState carColorState = CarColorState::Unlocked;
};

struct EquipmentData {
    EquipmentEnum TypeName = EquipmentEnum::Spikes;
    Security::SafeInt level;  // 0: not owned
    Security::SafeInt Stuck;  // blueprint parts collected
    bool Equipped = false;
};

struct CarsData {
    int VehicleLevel = 0;
    CarsEnum CarType = CarsEnum::Tractor;
    VehicleAccess Access = VehicleAccess::Locked;
    Security::SafeInt CarKeysNum;
    GradeLevelData EngineGrade;
    GradeLevelData AwdGrade;
    GradeLevelData SuspensionGrade;
    GradeLevelData WheelsGrade;
    GradeLevelData BodyGrade;
    GradeLevelData FuelGrade;
    GradeLevelData MassGrade;
    GradeLevelData COMGrade;
    GradeLevelData FlipGrade;
    int activeColor = 0;
    std::vector<CarColorSave> carColorSave;
    std::deque<EquipmentData> InventoryEquipment;

    // The grade record of a component; null for a value outside the nine components.
    GradeLevelData* Grade(CarComponentsEnum component);
    const GradeLevelData* Grade(CarComponentsEnum component) const;

    // The grade in use of each component of the car's list, in list order, joined with ", "
    // (crash-report metadata). Empty when the car has no component list.
    std::string CarComponentsAsString(const CarProperties* carProperties) const;
    // "<kind>: <level>, " for every equipped record, in list order.
    std::string EquipmentsAsString() const;
};

// Equality by car, and of equipment by kind.
struct CompareCarData {
    bool operator()(const CarsData& a, const CarsData& b) const { return a.CarType == b.CarType; }
};
struct CompareEquipmentData {
    bool operator()(const EquipmentData& a, const EquipmentData& b) const { return a.TypeName == b.TypeName; }
};

struct TrackSave {
    Security::SafeInt maxDistance;
    Security::SafeInt lastDistance;
    Security::SafeInt checkPoint;
    TrackState State = TrackState::Locked;
};

struct TaskData {
    std::string Name;
    TaskState State = TaskState::InQueue;
    int Progress = 0;
};

struct OfferData {
    std::string Name;
    OfferStateEnum State = OfferStateEnum::Inactive;
    JsonDateTime timeToBeExpired;
    int Cooldown = 0;

    DateTime TimeToBeExpired() const { return timeToBeExpired; }
    void SetTimeToBeExpired(DateTime time) { timeToBeExpired = time; }
};

struct LootBoxDescription {
    LootBoxTierEnum Tier = LootBoxTierEnum::Tier1;
    RarityEnum Rarity = RarityEnum::Common;
    LootBoxSubtype Subtype = LootBoxSubtype::None;
    LootBoxSlotStateEnum State = LootBoxSlotStateEnum::None;
    bool RewardedAds = false;
    JsonDateTime deliveryTime;

    DateTime DeliveryTime() const { return deliveryTime; }
    void SetDeliveryTime(DateTime time) { deliveryTime = time; }
};

struct DropCycleId {
    int Id = 0;
    LootBoxTierEnum Tier = LootBoxTierEnum::Tier1;
};

struct NotificationData {
    int Id = 0;
    std::string Title;
    std::string Body;
    std::string SmallIcon;
    std::string LargeIcon;
};

struct NotificationsSaves {
    NotificationData BoxDeliveryTimeNotification;
    NotificationData ReminderForogotOpenBox;
    NotificationData ReminderForgotStartUnlockBox;
};

// Session count, dates and seconds played. Dates are stored as "dd-MM-yyyy HH:mm:ss" in local
// time with plain digits, whatever the device's language, so a language change never makes a
// stored date unreadable.
struct SessionsData {
    int SessionsCount = 0;
    std::string FirstSessionString;
    std::string PreviousSessionString;
    std::string NextDayString;
    int SecondsPlayed = 0;

    static constexpr const char* kTimeFormat = "dd-MM-yyyy HH:mm:ss";

    // `now` when the stored text does not read as a date (the text is left as it is).
    DateTime FirstSessionDate(DateTime now = std::chrono::system_clock::now()) const;
    // Fall back to the first-session date when their text does not read.
    DateTime PreviousSessionDate(DateTime now = std::chrono::system_clock::now()) const;
    DateTime NextDayDate(DateTime now = std::chrono::system_clock::now()) const;
    void SetFirstSessionDate(DateTime time) { FirstSessionString = FormatSessionDate(time); }
    void SetPreviousSessionDate(DateTime time) { PreviousSessionString = FormatSessionDate(time); }
    void SetNextDayDate(DateTime time) { NextDayString = FormatSessionDate(time); }
};

class TasksDataDictionary : public SerializedDictionary<int, TaskData> {};
class OffersDataDictionary : public SerializedDictionary<int, OfferData> {};

// The cached record of the active car. Never written, and never carried over when a container is
// copied: a copy's cache would point into the original's list.
class CachedCarData {
public:
    CachedCarData() = default;
    CachedCarData(const CachedCarData&) {}
    CachedCarData& operator=(const CachedCarData&) {
        car_ = nullptr;
        return *this;
    }
    CarsData* get() const { return car_; }
    void set(CarsData* car) { car_ = car; }

private:
    CarsData* car_ = nullptr;
};

struct DataContainer {
    int ActiveTrack = 0;
    Security::SafeInt Coins{int32_t{0}};
    Security::SafeInt HardCurrency{int32_t{100}};
    CarsEnum ActiveVehicle = CarsEnum::Tractor;
    CachedCarData ActiveCarData;
    bool IsFirstStart = false;
    Security::SafeInt LootBoxesPickedUpCount;
    Security::SafeInt LootBoxesDeliveredCount;
    Security::SafeInt LootBoxesOpenedCount;
    bool IsIntroFinished = false;
    bool IsTaskDialogOpened = false;
    std::deque<CarsData> VehiclesData;
    std::deque<TrackSave> TrackSaves;
    std::optional<TasksDataDictionary> TasksData;
    std::optional<OffersDataDictionary> OffersData;
    bool NoAds = false;
    std::vector<LootBoxDescription> PendingLootBoxes;
    std::vector<DropCycleId> BoxDropCycleIDList;
    std::optional<NotificationsSaves> Notifications;
    Security::SafeInt ExperienceNum;
    std::optional<SessionsData> Sessions;  // "SessionsData" in the file
    float PlayTime = 0.0f;
    float PreviousPlayTime = 0.0f;
    int PityCounter = 0;
};
