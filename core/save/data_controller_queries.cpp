// The queries and changes on the container. None of them saves: the caller does after a change.

#include <algorithm>

#include "core/save/data_controller.h"
#include "core/extensions/extensions.h"
#include "platform/engine/log.h"

using engine::Debug;
using Security::SafeInt;

// ---- Accessors

NotificationsSaves& DataController::Notifications() {
    // The record is optional in the container, so it is made on first use and callers can take a
    // reference without a check. The reference dies when GameData is replaced as a whole.
    if (!GameData.Notifications) GameData.Notifications.emplace();
    return *GameData.Notifications;
}

// Made on first use like the notifications, which is why the SecondsPlayed getter, going through
// here, cannot be const.
SessionsData& DataController::GetSessionsData() {
    if (!GameData.Sessions) GameData.Sessions.emplace();
    return *GameData.Sessions;
}

SafeInt DataController::SecondsPlayed() { return SafeInt(int32_t(GetSessionsData().SecondsPlayed)); }

void DataController::SetSecondsPlayed(SafeInt v) { GetSessionsData().SecondsPlayed = v.GetValue(); }

SafeInt DataController::CurrentCarKeysNum() {
    CarsData* car = GetCurrentCarData();
    // Zero keys also stands for a car that has no record and could not be given one.
    return car ? car->CarKeysNum : SafeInt();
}

void DataController::SetCurrentCarKeysNum(SafeInt v) {
    if (CarsData* car = GetCurrentCarData()) car->CarKeysNum = v;
}

std::vector<LootBoxDescription>& DataController::PendingLootBoxes() {
    // Compared on each call, since SetPendingLootBoxes takes a list of any length. A list of 3 or
    // 5 is neither padded nor cut: its contents are dropped and 4 blank slots take their place.
    if (GameData.PendingLootBoxes.size() != size_t(kMaxLootBoxCount))
        GameData.PendingLootBoxes.assign(size_t(kMaxLootBoxCount), LootBoxDescription{});
    return GameData.PendingLootBoxes;
}

int DataController::GetNextLootBoxId(LootBoxTierEnum tier, int cycleLength, int newbieBoxesCount) {
    auto& cursors = GameData.BoxDropCycleIDList;
    auto it = std::find_if(cursors.begin(), cursors.end(), [&](const DropCycleId& c) { return c.Tier == tier; });
    // A tier asked for the first time gets a cursor at entry 0. This comes before the check of the
    // length, so an empty cycle still leaves a cursor behind.
    if (it == cursors.end()) {
        cursors.push_back({0, tier});
        it = cursors.end() - 1;
    }
    // Leaves before the modulo, which has no meaning for a length of zero.
    if (cycleLength <= 0) return -1;
    // The picked-up count is read here and not raised; the caller moves it.
    const int picked = GameData.LootBoxesPickedUpCount.GetValue();
    // A cursor from the file is brought inside the cycle before it indexes anything.
    const int cursor = Extensions::Mod(it->Id, cycleLength);
    // The beginner entries are dealt only on the first pass through the cycle.
    const int index = picked > newbieBoxesCount && cursor < newbieBoxesCount
                          ? Extensions::Mod(newbieBoxesCount, cycleLength)
                          : cursor;
    // With a cycle of 10, 3 beginner entries and 12 boxes picked up, a cursor at 9 deals 9 and
    // wraps to 0. The next call finds 0 below 3, deals 3 instead and stores 4, so later passes run
    // from 3 to 9.
    it->Id = Extensions::Mod(index + 1, cycleLength);
    return index;
}

// Counts the cars of the table, not the records of the save, which can be fewer.
int DataController::VehiclesCount() const { return CarProps ? int(CarProps->carProperties.size()) : 0; }

// ---- Cars

CarsData* DataController::GetCarData(CarsEnum carType) {
    // A record already in the save is returned even when the table is missing or no longer lists
    // the car; the table matters just for making a new one.
    for (CarsData& car : GameData.VehiclesData) {
        if (car.CarType == carType) return &car;
    }
    // Null comes back from here when there is no table or the car is not in it, so callers check
    // the result. A mere lookup can therefore grow the save.
    return AddVehicleToGameData(carType);
}

// Does not look for an existing record: a direct call for a car that has one appends a second,
// which GetCarData, stopping at the first match, would not return. Go through GetCarData unless
// the car is known to be absent.
CarsData* DataController::AddVehicleToGameData(CarsEnum carType) {
    if (!CarProps) return nullptr;
    const CarProperties* props = CarProps->Find(carType);
    if (!props) {
        Debug::LogError("Can't add vehicle to GameData");
        return nullptr;
    }
    CarsData car;
    car.CarType = carType;
    car.Access = props->access;
    GameData.VehiclesData.push_back(std::move(car));
    // The list is a deque, so appending leaves pointers to earlier records valid.
    return &GameData.VehiclesData.back();
}

CarsData* DataController::GetCurrentCarData() {
    CarsData* cached = GameData.ActiveCarData.get();
    // The car type is compared as well as the pointer, because SetActiveVehicle changes the active
    // car without touching the cached link. After a switch the first call here misses, looks the
    // record up and stores the new link.
    if (cached && cached->CarType == GameData.ActiveVehicle) return cached;
    CarsData* found = GetCarData(GameData.ActiveVehicle);
    GameData.ActiveCarData.set(found);
    return found;
}

// A position in the save's records, not in the car table; the two orders can differ. 0 is also the
// answer when the active car has no record or the list is empty, and no record is made here.
int DataController::GetVehicleIndex() const {
    for (size_t i = 0; i < GameData.VehiclesData.size(); ++i) {
        if (GameData.VehiclesData[i].CarType == GameData.ActiveVehicle) return int(i);
    }
    return 0;
}

const CarProperties* DataController::GetCarProperties(CarsEnum carName) const {
    return CarProps ? CarProps->Find(carName) : nullptr;
}

const CarProperties* DataController::GetCurrentCarProperties() const {
    return GetCarProperties(GameData.ActiveVehicle);
}

const std::vector<CarProperties>* DataController::GetCarProperties() const {
    return CarProps ? &CarProps->carProperties : nullptr;
}

// Read from the save's records, in their order. A car the table starts as unlocked is missing here
// until something has made its record.
std::vector<CarsEnum> DataController::GetUnlockedVehicles() const {
    std::vector<CarsEnum> cars;
    for (const CarsData& car : GameData.VehiclesData) {
        if (car.Access == VehicleAccess::Unlocked) cars.push_back(car.CarType);
    }
    return cars;
}

std::vector<CarsEnum> DataController::GetLockedVehicles() const {
    std::vector<CarsEnum> cars;
    if (!CarProps) return cars;
    const std::vector<CarsEnum> unlocked = GetUnlockedVehicles();
    for (const CarProperties& props : CarProps->carProperties) {
        // Locked means that the table says so and no record in the save has unlocked the car. A
        // car the table starts as unlocked but that has no record yet is thus in neither list.
        if (props.access != VehicleAccess::Locked) continue;
        if (std::find(unlocked.begin(), unlocked.end(), props.type) != unlocked.end()) continue;
        cars.push_back(props.type);
    }
    return cars;
}

namespace {

std::vector<CarsEnum> WithRarity(const std::vector<CarsEnum>& cars, const CarsPropertiesScriptableObject* table,
                                 RarityEnum rarity) {
    std::vector<CarsEnum> out;
    if (!table) return out;
    for (CarsEnum car : cars) {
        const CarProperties* props = table->Find(car);
        // A car the table no longer lists has no rarity to compare and drops out, even if its
        // record is unlocked. The order of the input is kept.
        if (props && props->Rarity == rarity) out.push_back(car);
    }
    return out;
}

}  // namespace

std::vector<CarsEnum> DataController::GetLockedVehiclesByRarity(RarityEnum rarity) const {
    return WithRarity(GetLockedVehicles(), CarProps, rarity);
}

std::vector<CarsEnum> DataController::GetUnlockedVehiclesByRarity(RarityEnum rarity) const {
    return WithRarity(GetUnlockedVehicles(), CarProps, rarity);
}

void DataController::AddCarKeys(CarsEnum car, int amount) {
    // The record is made when missing, so keys can gather on a car that is still locked. Nothing
    // is added when no record can be had.
    if (CarsData* data = GetCarData(car)) data->CarKeysNum = data->CarKeysNum + amount;
}

// ---- Grades and level

GradeLevelData* DataController::GetGrade(CarComponentsEnum component, CarsData& data) { return data.Grade(component); }

GradeLevelData* DataController::GetCarComponentGrade(CarComponentsEnum component) {
    CarsData* car = GetCurrentCarData();
    return car ? car->Grade(component) : nullptr;
}

// A weighted average of purchased levels, where a component weighs as often as the table lists it.
// With one listed twice at level 3, another once at level 4 and a total of 4, the sum is 10 and
// the integer division gives 2.
int DataController::GetCarLevel(CarsEnum carType) {
    CarsData* car = GetCarData(carType);
    const CarProperties* props = GetCarProperties(carType);
    if (!car || !props) return 0;
    const auto components = props->GetComponentList();
    if (!components) return 0;
    int sum = 0;
    for (int c = 0; c < kCarComponentsCount; ++c) {
        const auto component = static_cast<CarComponentsEnum>(c);
        const auto occurrences = std::count(components->begin(), components->end(), component);
        const GradeLevelData* grade = car->Grade(component);
        // Reads PurchasedLevel, not the CurrentLevel that ChangeCarData moves, so putting another
        // grade in use does not by itself change the car's level.
        if (grade) sum += int(occurrences) * grade->PurchasedLevel.GetValue();
    }
    return sum / CarProperties::componentsTotal;
}

int DataController::GetCurrentCarLevel() {
    // Called for its effect, not its result: it brings the cached active record up to date, which
    // GetCarLevel does not do, since it searches by car type.
    GetCurrentCarData();
    return GetCarLevel(GameData.ActiveVehicle);
}

void DataController::SetCurrentVehicleLevel() {
    if (CarsData* car = GetCurrentCarData()) car->VehicleLevel = GetCurrentCarLevel();
}

void DataController::UpdateCarDataGrade(CarsEnum carType, CarComponentsEnum component, int grade) {
    // The record changed is the record of the car named, whichever car is active; its stored
    // level is the one before this change.
    CarsData* car = GetCarData(carType);
    if (!car) return;
    car->VehicleLevel = GetCarLevel(carType);
    // The type check inside passes here, because the record was looked up by this same car type.
    ChangeCarData(*car, component, carType, grade);
}

bool DataController::ChangeCarData(CarsData& data, CarComponentsEnum component, CarsEnum carType, int grade) {
    if (data.CarType != carType) {
        Debug::LogWarning("DataController: a grade for " + std::string(ToString(carType)) +
                          " was not applied to the "
                          "record of " +
                          std::string(ToString(data.CarType)));
        return false;
    }
    GradeLevelData* level = data.Grade(component);
    if (!level) return false;
    // The grade is a step, not a target: 2 in use and a grade of 1 gives 3. The purchased level
    // stays as it is.
    level->CurrentLevel = level->CurrentLevel + grade;
    return true;
}

// ---- Equipment

EquipmentData* DataController::GetCarEquipmentData(EquipmentEnum name, CarsEnum car) {
    CarsData* data = GetCarData(car);
    if (!data) return nullptr;
    for (EquipmentData& item : data->InventoryEquipment) {
        // An item already in the record is returned without asking the table, so it outlives its
        // table entry.
        if (item.TypeName == name) return &item;
    }
    const CarProperties* props = GetCarProperties(car);
    // An item is made just when the table lists it for this car; otherwise an unknown name would
    // put a stray entry in the save.
    if (!props || !props->FindEquipment(name)) return nullptr;
    EquipmentData item;
    item.TypeName = name;
    data->InventoryEquipment.push_back(item);
    // The inventory is a deque too, so adding items keeps pointers handed out earlier valid.
    return &data->InventoryEquipment.back();
}

EquipmentData* DataController::GetCurrentCarEquipmentData(EquipmentEnum name) {
    // Refreshes the cached active record; the search below goes by car type and would leave the
    // old link in place.
    GetCurrentCarData();
    return GetCarEquipmentData(name, GameData.ActiveVehicle);
}

std::deque<EquipmentData>* DataController::GetCarEquipmentData(CarsEnum car) {
    CarsData* data = GetCarData(car);
    // The items as they stand: unlike the lookup by name, this does not add those the table lists
    // but the record lacks.
    return data ? &data->InventoryEquipment : nullptr;
}

bool DataController::IsEquipped(EquipmentEnum equipmentType) {
    CarsData* car = GetCurrentCarData();
    if (!car) return false;
    for (const EquipmentData& item : car->InventoryEquipment) {
        // An item without an entry counts as not equipped, and asking does not create one.
        if (item.TypeName == equipmentType && item.Equipped) return true;
    }
    return false;
}

// Taken from the table entry of the active car, so the same name gives null while a car that does
// not list it is active.
const EquipmentScriptableObj* DataController::GetEquipmentScriptableObj(EquipmentEnum name) const {
    const CarProperties* props = GetCurrentCarProperties();
    const EquipmentInfo* info = props ? props->FindEquipment(name) : nullptr;
    return info ? info->InventoryEquipment : nullptr;
}

const std::vector<EquipmentInfo>* DataController::GetEquipmentListFromSO(CarsEnum car) const {
    const CarProperties* props = GetCarProperties(car);
    return props ? &props->InventoryEquipment : nullptr;
}

void DataController::SaveBlueprint(EquipmentEnum blueprint) {
    CarsData* car = GetCurrentCarData();
    if (!car) return;
    for (EquipmentData& item : car->InventoryEquipment) {
        // Counts on an entry the active car already has and changes nothing when there is none.
        // GetCurrentCarEquipmentData is the call that makes the entry.
        if (item.TypeName == blueprint) {
            item.Stuck = item.Stuck + 1;
            return;
        }
    }
}

bool DataController::IsThereAnyBlueprints() {
    CarsData* car = GetCurrentCarData();
    if (!car) return false;
    return std::any_of(car->InventoryEquipment.begin(), car->InventoryEquipment.end(),
                       [](const EquipmentData& item) { return item.Stuck.GetValue() != 0; });
}

// ---- Colours

std::vector<CarColorSave>* DataController::GetCarColorStates(CarsEnum car) {
    // With 2 saved states and 5 schemes in the table, entries 2 to 4 are appended with the table's
    // starting states, and the 2 saved ones keep theirs. States match schemes by position, so
    // reordering the table would shift what the player owns.
    CarsData* data = GetCarData(car);
    if (!data) return nullptr;
    const CarProperties* props = GetCarProperties(car);
    if (props) {
        // Brought up to one entry per scheme; a longer list (schemes since removed) stays.
        for (size_t i = data->carColorSave.size(); i < props->colors.size(); ++i)
            data->carColorSave.push_back({0, props->colors[i].carColorState});
    }
    return &data->carColorSave;
}

std::vector<CarColorSave>* DataController::GetCurrentCarColorStates() {
    return GetCarColorStates(GameData.ActiveVehicle);
}

CarColorSave* DataController::SetCurrentCarColorState(int colorIndex, CarColorState state) {
    std::vector<CarColorSave>* states = GetCurrentCarColorStates();
    // The clamp below needs at least one entry: for an empty list its upper bound would be -1,
    // under the lower one.
    if (!states || states->empty()) return nullptr;
    // Keeps at most one colour applied. The old one is demoted before the new one is set; the
    // other way round, the loop would demote the new one as well.
    if (state == CarColorState::Applied) {
        for (CarColorSave& entry : *states) {
            if (entry.carColorState == CarColorState::Applied) entry.carColorState = CarColorState::Purchased;
        }
    }
    // An index outside the list lands on the nearest end: in a list of 5, 7 becomes 4 and -1
    // becomes 0. The returned pointer is into a vector and does not survive the list growing.
    CarColorSave& entry = (*states)[size_t(std::clamp(colorIndex, 0, int(states->size()) - 1))];
    entry.carColorState = state;
    return &entry;
}

int DataController::GetCurrentCarActiveColorIndex() {
    std::vector<CarColorSave>* states = GetCurrentCarColorStates();
    if (!states) return 0;
    for (size_t i = 0; i < states->size(); ++i) {
        if ((*states)[i].carColorState == CarColorState::Applied) return int(i);
    }
    // Falls back to the first colour when none is applied, as after the applied entry was set to
    // another state.
    return 0;
}

const ColorScheme* DataController::GetCurrentCarActiveColor() const {
    const CarProperties* props = GetCurrentCarProperties();
    if (!props) return nullptr;
    for (const ColorScheme& scheme : props->colors) {
        if (scheme.carColorState == CarColorState::Applied) return &scheme;
    }
    return nullptr;
}

// ---- Tracks

void DataController::BuildTrackSaves() {
    if (!TrackSegments) return;
    // One record per track of the table; a table grown since the save was made gets the new
    // tracks' records with their starting states.
    const auto& tracks = TrackSegments->tracksProps;
    // Starts at the first track without a record, so existing ones keep the player's progress.
    // Records match tracks by position: new tracks belong at the end of the table, and a save with
    // more records than tracks is left alone.
    for (size_t i = GameData.TrackSaves.size(); i < tracks.size(); ++i) {
        TrackSave save;
        save.State = tracks[i].TrackState;
        GameData.TrackSaves.push_back(save);
    }
}

TrackSave* DataController::GetTrackSave(int id) {
    // Filled up before the range check, so a track newly added to the table is found on its first
    // lookup.
    BuildTrackSaves();
    if (id < 0 || size_t(id) >= GameData.TrackSaves.size()) {
        Debug::LogError("DataController: no record of track " + std::to_string(id));
        return nullptr;
    }
    return &GameData.TrackSaves[size_t(id)];
}

bool DataController::UpdateDistanceData(int trackIndex, int lastResult) {
    TrackSave* save = GetTrackSave(trackIndex);
    if (!save) return false;
    save->lastDistance = SafeInt(int32_t(lastResult));
    // The last distance is stored whatever it is, the best one just when beaten. With a best of
    // 500, a run of 500 returns false and one of 501 returns true.
    if (lastResult > save->maxDistance.GetValue()) {
        save->maxDistance = SafeInt(int32_t(lastResult));
        return true;
    }
    return false;
}

int DataController::GetLastLockedMapIndex() {
    BuildTrackSaves();
    // Gives the lowest locked index, despite the name: unlocked, unlocked, locked, locked yields
    // 2. Track 0 is skipped and never reported.
    for (size_t i = 1; i < GameData.TrackSaves.size(); ++i) {
        if (GameData.TrackSaves[i].State == TrackState::Locked) return int(i);
    }
    // Also the answer when no later track is locked or there are fewer than two records, so the
    // result may point at an unlocked track or past the end.
    return 1;
}

int DataController::GetLastLockedMapExp() {
    const int index = GetLastLockedMapIndex();
    // Catches that fallback of 1 when the table holds a single track. The index is at least 1, so
    // the cast cannot wrap.
    if (!TrackSegments || size_t(index) >= TrackSegments->tracksProps.size()) return 0;
    return TrackSegments->tracksProps[size_t(index)].ExpToUnlock;
}

// ---- Tasks and offers

TaskData* DataController::GetTaskData(int hash) {
    // The table of tasks is made on first use, so the lookup has something to search in a new
    // save.
    if (!GameData.TasksData) GameData.TasksData.emplace();
    return GameData.TasksData->Find(hash);
}

void DataController::SetTasksData(int hash, const TaskData& data) {
    if (!GameData.TasksData) GameData.TasksData.emplace();
    // The first write wins: a hash already present keeps its stored data and the new data is
    // ignored, so registering a task again at start-up does not reset its progress.
    if (!GameData.TasksData->ContainsKey(hash)) GameData.TasksData->Set(hash, data);
}

OfferData* DataController::GetOfferData(int hash) {
    if (!GameData.OffersData) GameData.OffersData.emplace();
    return GameData.OffersData->Find(hash);
}

void DataController::SetOfferData(int hash, const OfferData& data) {
    if (!GameData.OffersData) GameData.OffersData.emplace();
    // Same rule as for tasks: an offer already stored is not overwritten.
    if (!GameData.OffersData->ContainsKey(hash)) GameData.OffersData->Set(hash, data);
}
