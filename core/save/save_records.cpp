/*
 * Maps save enumerations to names and back, checks raw integers before they become enumerators,
 * and gives the records their time conversion, grade lookup, report text and session dates. Both
 * name directions search or index the same constant tables, so a table's order is the mapping. The
 * record methods only read the record they are called on, and they answer bad values with a
 * fallback.
 */
#include "core/save/save_records.h"

#include <array>

#include "core/data/car_properties.h"
#include "platform/engine/stored_time.h"

namespace {

// A name's position is its enumerator's integer, so the tables must follow enumerator order. One
// name too many fails to compile, but one too few compiles and leaves an empty name at the end.
constexpr std::array<std::string_view, kCarsCount> kCarNames = {
    "Tractor",    "SmartFortwo",   "VWBeetle",     "VWT1",       "VWBuggy",   "UAZ469",
    "MAZ535",     "KenworthTruck", "JeepWrangler", "Hotrod",     "SandRacer", "LandRoverEvoque",
    "ArielNomad", "FordRaptor",    "MiniCooper",   "Cybertruck", "Porsche",   "TukTuk",
};
constexpr std::array<std::string_view, kEquipmentKindsCount> kEquipmentNames = {
    "Spikes",    "Wings",        "CenterOfMass", "EngineBoostFlip", "EngineBoostJerrycan",
    "FlipForce", "LowFuelBoost", "Nitro",        "Magnet",          "Spoiler",
};
constexpr std::array<std::string_view, kCarComponentsCount> kComponentNames = {
    "Engine", "Wheels", "Suspension", "Awd", "Body", "FlipForce", "Fuel", "Mass", "CenterOfMass",
};

template <class E, size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, E value) {
    const auto i = static_cast<int32_t>(value);
    // The sign test comes first because a negative value cast to size_t would become a huge index.
    // Thus -1 gives "?" and 0 gives the first name.
    return i >= 0 && size_t(i) < N ? names[size_t(i)] : std::string_view("?");
}

template <class E, size_t N>
std::optional<E> FromName(const std::array<std::string_view, N>& names, std::string_view name) {
    for (size_t i = 0; i < N; ++i) {
        // The match is exact, including case. The "?" that NameOf gives for an unknown value is in
        // no table, so it reads back as nullopt.
        if (names[i] == name) return static_cast<E>(i);
    }
    return std::nullopt;
}

bool InRange(int32_t value, int32_t last) { return value >= 0 && value <= last; }

}  // namespace

std::string_view ToString(CarsEnum car) { return NameOf(kCarNames, car); }
std::string_view ToString(EquipmentEnum kind) { return NameOf(kEquipmentNames, kind); }
std::string_view ToString(CarComponentsEnum component) { return NameOf(kComponentNames, component); }
std::optional<CarsEnum> CarFromName(std::string_view name) { return FromName<CarsEnum>(kCarNames, name); }
std::optional<EquipmentEnum> EquipmentFromName(std::string_view name) {
    return FromName<EquipmentEnum>(kEquipmentNames, name);
}
std::optional<CarComponentsEnum> ComponentFromName(std::string_view name) {
    return FromName<CarComponentsEnum>(kComponentNames, name);
}

bool IsValidCar(int32_t v) { return InRange(v, kCarsCount - 1); }
// The literal limits here are the last accepted integers, with both ends included. An enumerator
// added past a limit is refused until the limit is raised with it.
bool IsValidVehicleAccess(int32_t v) { return InRange(v, 3); }
bool IsValidCarColorState(int32_t v) { return InRange(v, 3); }
bool IsValidTrackState(int32_t v) { return InRange(v, 2); }
bool IsValidEquipment(int32_t v) { return InRange(v, kEquipmentKindsCount - 1); }
bool IsValidLootBoxTier(int32_t v) { return InRange(v, 4); }
bool IsValidRarity(int32_t v) { return InRange(v, 4); }
bool IsValidLootBoxSubtype(int32_t v) { return InRange(v, 2); }
bool IsValidLootBoxSlotState(int32_t v) {
    // Exactly one of the seven bits.
    return v >= 1 && v <= 64 && (v & (v - 1)) == 0;
}
bool IsValidOfferState(int32_t v) { return InRange(v, 6); }
bool IsValidTaskState(int32_t v) { return InRange(v, 3); }

// ---- JsonDateTime

JsonDateTime::JsonDateTime(DateTime time) {
    using namespace std::chrono;
    // 100-ns ticks, floored so a time before the epoch still lands on the tick below it.
    const auto ticks = floor<duration<int64_t, std::ratio<1, 10'000'000>>>(time.time_since_epoch());
    // One second after 1970 is 10,000,000 ticks and is stored as 116444736010000000.
    value = ticks.count() + kUnixEpochTicks;
}

JsonDateTime::operator DateTime() const {
    // Seconds first: any 64-bit tick count, 0 and the largest included, converts without
    // overflow, and lands inside the dates the game keeps (a box due "in 1601" is due now).
    constexpr int64_t kTicksPerSecond = 10'000'000;
    // For 116444736015000000, whole is 11644473601 and rest is 5,000,000. Taking off the
    // 11644473600 seconds up to 1970 leaves 1 second, and rest * 100 gives 500,000,000
    // nanoseconds.
    const engine::FloorSplit since1601 = engine::SplitDown(value, kTicksPerSecond);
    return engine::StoredTime(since1601.whole - kUnixEpochTicks / kTicksPerSecond, since1601.rest * 100);
}

// ---- CarsData

const GradeLevelData* CarsData::Grade(CarComponentsEnum component) const {
    // The record declares its grades in a different order from the components' names, so each one
    // is matched by name here. There is no default: an integer outside the enumeration falls
    // through to the null return.
    switch (component) {
        case CarComponentsEnum::Engine: return &EngineGrade;
        case CarComponentsEnum::Wheels: return &WheelsGrade;
        case CarComponentsEnum::Suspension: return &SuspensionGrade;
        case CarComponentsEnum::Awd: return &AwdGrade;
        case CarComponentsEnum::Body: return &BodyGrade;
        case CarComponentsEnum::FlipForce: return &FlipGrade;
        case CarComponentsEnum::Fuel: return &FuelGrade;
        case CarComponentsEnum::Mass: return &MassGrade;
        case CarComponentsEnum::CenterOfMass: return &COMGrade;
    }
    return nullptr;
}

GradeLevelData* CarsData::Grade(CarComponentsEnum component) {
    // Reuses the const lookup so the mapping exists once. Casting const away is valid because this
    // overload runs only on a non-const record.
    return const_cast<GradeLevelData*>(static_cast<const CarsData&>(*this).Grade(component));
}

std::string CarsData::CarComponentsAsString(const CarProperties* carProperties) const {
    if (!carProperties) return {};
    const auto components = carProperties->GetComponentList();
    if (!components) return {};
    std::string text;
    for (size_t i = 0; i < components->size(); ++i) {
        const GradeLevelData* grade = Grade((*components)[i]);
        // A component without a grade record prints 0 instead of being skipped, so each number
        // keeps its component's place in the list.
        text += std::to_string(grade ? grade->CurrentLevel.GetValue() : 0);
        if (i + 1 < components->size()) text += ", ";
    }
    return text;
}

std::string CarsData::EquipmentsAsString() const {
    std::string text;
    for (const EquipmentData& item : InventoryEquipment) {
        if (!item.Equipped) continue;
        text += ToString(item.TypeName);
        text += ": ";
        text += item.level.ToString();
        // The separator follows the last record too, unlike in CarComponentsAsString. With nothing
        // equipped the text is empty.
        text += ", ";
    }
    return text;
}

// ---- SessionsData

DateTime SessionsData::FirstSessionDate(DateTime now) const {
    return ParseSessionDate(FirstSessionString).value_or(now);
}

DateTime SessionsData::PreviousSessionDate(DateTime now) const {
    // Tries its own text, then the first session's, then `now`, so the caller gets a date even
    // from a record with no readable text.
    if (auto parsed = ParseSessionDate(PreviousSessionString)) return *parsed;
    return FirstSessionDate(now);
}

DateTime SessionsData::NextDayDate(DateTime now) const {
    if (auto parsed = ParseSessionDate(NextDayString)) return *parsed;
    return FirstSessionDate(now);
}
