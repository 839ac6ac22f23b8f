/*
 * Turns a DataContainer into compact JSON text and such text back into a container. Writing runs
 * through ToJson overloads that build ordered objects from the nested records up. Reading runs
 * through Read overloads: a record checks that it is an object, looks its members up by name and
 * then clamps its numbers. A member of the wrong type throws FormatError with its path, except for
 * a few offer fields that fall back to a default, and the outermost function turns the exception
 * into an error text and a null result. A thread-local set, alive for one read, limits the
 * clamping log.
 */
#include "core/save/save_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <type_traits>

#include "core/save/balance.h"
#include "core/security/safe_values_json.h"
#include "platform/engine/log.h"
#include "platform/engine/bounded_json.h"

using nlohmann::ordered_json;
using Json = nlohmann::json;  // reading: members found by look-up, never in order
using Security::SafeInt;

namespace {

// ---------------------------------------------------------------- writing

// A float goes through its shortest decimal form, so 0.1f is written "0.1", not the digits of
// the nearest double.
ordered_json FloatJson(float v) {
    // JSON has no NaN or infinity: the library would write null, which the float reader refuses,
    // and the whole save would then fail to load over one bad number.
    if (!std::isfinite(v)) return 0.0;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    // to_chars writes no terminating zero, so the string ends at result.ptr. Parsing the short
    // text gives the double nearest to 0.1, which prints as 0.1; converting 0.1f straight to
    // double would print 0.10000000149011612.
    return std::strtod(std::string(buffer, result.ptr).c_str(), nullptr);
}

// Stores the enumerator's integer, not its name, so VehicleAccess::Rented goes out as 3. Renaming
// an enumerator is harmless to old saves, while renumbering one changes what they mean.
template <class E>
ordered_json EnumJson(E v) {
    return static_cast<std::underlying_type_t<E>>(v);
}

// The stored shape of a SafeInt is decided by Security::to_json. The SafeInt reader uses the
// matching from_json, so the two must change together.
ordered_json ToJson(const SafeInt& v) {
    ordered_json j;
    Security::to_json(j, v);
    return j;
}

// A date is an object with the single member "value", not a bare number. Both the date reader and
// the offer reader look for that nesting.
ordered_json ToJson(const JsonDateTime& v) {
    ordered_json j = ordered_json::object();
    j["value"] = v.value;
    return j;
}

ordered_json ToJson(const GradeLevelData& g) {
    ordered_json j = ordered_json::object();
    j["CurrentLevel"] = ToJson(g.CurrentLevel);
    j["PurchasedLevel"] = ToJson(g.PurchasedLevel);
    return j;
}

ordered_json ToJson(const CarColorSave& c) {
    ordered_json j = ordered_json::object();
    // The key's spelling is part of the file format. With a corrected spelling the reader would
    // find nothing in existing saves and quietly keep the default count.
    j["peacesCollected"] = c.peacesCollected;
    j["carColorState"] = EnumJson(c.carColorState);
    return j;
}

ordered_json ToJson(const EquipmentData& e) {
    ordered_json j = ordered_json::object();
    j["TypeName"] = EnumJson(e.TypeName);
    j["level"] = ToJson(e.level);
    j["Stuck"] = ToJson(e.Stuck);
    j["Equipped"] = e.Equipped;
    return j;
}

// Every writer, declared first so the list templates find each of them.
ordered_json ToJson(const CarsData& c);
ordered_json ToJson(const TrackSave& t);
ordered_json ToJson(const TaskData& t);
ordered_json ToJson(const OfferData& o);
ordered_json ToJson(const LootBoxDescription& l);
ordered_json ToJson(const DropCycleId& d);

// Starting from array() matters for an empty list: it is written as [], whereas an untouched json
// value would be null, which ReadList refuses.
template <class List>
ordered_json ListJson(const List& list) {
    ordered_json j = ordered_json::array();
    for (const auto& item : list) j.push_back(ToJson(item));
    return j;
}

ordered_json ToJson(const CarsData& c) {
    ordered_json j = ordered_json::object();
    j["VehicleLevel"] = c.VehicleLevel;
    j["CarType"] = EnumJson(c.CarType);
    j["Access"] = EnumJson(c.Access);
    j["CarKeysNum"] = ToJson(c.CarKeysNum);
    j["EngineGrade"] = ToJson(c.EngineGrade);
    j["AwdGrade"] = ToJson(c.AwdGrade);
    j["SuspensionGrade"] = ToJson(c.SuspensionGrade);
    j["WheelsGrade"] = ToJson(c.WheelsGrade);
    j["BodyGrade"] = ToJson(c.BodyGrade);
    j["FuelGrade"] = ToJson(c.FuelGrade);
    j["MassGrade"] = ToJson(c.MassGrade);
    j["COMGrade"] = ToJson(c.COMGrade);
    j["FlipGrade"] = ToJson(c.FlipGrade);
    j["activeColor"] = c.activeColor;
    j["carColorSave"] = ListJson(c.carColorSave);
    j["InventoryEquipment"] = ListJson(c.InventoryEquipment);
    return j;
}

ordered_json ToJson(const TrackSave& t) {
    ordered_json j = ordered_json::object();
    j["maxDistance"] = ToJson(t.maxDistance);
    j["lastDistance"] = ToJson(t.lastDistance);
    j["checkPoint"] = ToJson(t.checkPoint);
    j["State"] = EnumJson(t.State);
    return j;
}

ordered_json ToJson(const TaskData& t) {
    ordered_json j = ordered_json::object();
    j["Name"] = t.Name;
    j["State"] = EnumJson(t.State);
    j["Progress"] = t.Progress;
    return j;
}

ordered_json ToJson(const OfferData& o) {
    ordered_json j = ordered_json::object();
    j["Name"] = o.Name;
    j["State"] = EnumJson(o.State);
    j["timeToBeExpired"] = ToJson(o.timeToBeExpired);
    j["Cooldown"] = o.Cooldown;
    return j;
}

ordered_json ToJson(const LootBoxDescription& l) {
    ordered_json j = ordered_json::object();
    j["Tier"] = EnumJson(l.Tier);
    j["Rarity"] = EnumJson(l.Rarity);
    j["Subtype"] = EnumJson(l.Subtype);
    // The slot state goes out as its bit value, so a ReadyToOpen box is stored as 32, not as its
    // position among the states.
    j["State"] = EnumJson(l.State);
    j["RewardedAds"] = l.RewardedAds;
    j["deliveryTime"] = ToJson(l.deliveryTime);
    return j;
}

ordered_json ToJson(const DropCycleId& d) {
    ordered_json j = ordered_json::object();
    j["Id"] = d.Id;
    j["Tier"] = EnumJson(d.Tier);
    return j;
}

ordered_json ToJson(const NotificationData& n) {
    ordered_json j = ordered_json::object();
    j["Id"] = n.Id;
    j["Title"] = n.Title;
    j["Body"] = n.Body;
    j["SmallIcon"] = n.SmallIcon;
    j["LargeIcon"] = n.LargeIcon;
    return j;
}

ordered_json ToJson(const NotificationsSaves& n) {
    ordered_json j = ordered_json::object();
    j["BoxDeliveryTimeNotification"] = ToJson(n.BoxDeliveryTimeNotification);
    // As with peacesCollected, the odd spelling is the stored key and has to stay the same here
    // and in the reader.
    j["ReminderForogotOpenBox"] = ToJson(n.ReminderForogotOpenBox);
    j["ReminderForgotStartUnlockBox"] = ToJson(n.ReminderForgotStartUnlockBox);
    return j;
}

ordered_json ToJson(const SessionsData& s) {
    ordered_json j = ordered_json::object();
    j["SessionsCount"] = s.SessionsCount;
    j["FirstSessionString"] = s.FirstSessionString;
    j["PreviousSessionString"] = s.PreviousSessionString;
    j["NextDayString"] = s.NextDayString;
    j["SecondsPlayed"] = s.SecondsPlayed;
    return j;
}

// Splits the dictionary into two arrays of equal length in which position i of keyData belongs to
// position i of valueData: entries 3 and 7 give keyData [3,7] and their two records in the same
// order. A null pointer gives two empty arrays, the same text as an empty dictionary.
template <class V>
ordered_json DictionaryJson(const SerializedDictionary<int, V>* d) {
    ordered_json keys = ordered_json::array();
    ordered_json values = ordered_json::array();
    if (d) {
        for (const auto& [k, v] : *d) {
            keys.push_back(k);
            values.push_back(ToJson(v));
        }
    }
    ordered_json j = ordered_json::object();
    j["keyData"] = std::move(keys);
    j["valueData"] = std::move(values);
    return j;
}

// An absent record is written as a default-made one, so the difference between absent and default
// does not survive a save and a load.
template <class T>
ordered_json OptionalJson(const std::optional<T>& v) {
    return ToJson(v ? *v : T{});
}

// These keys must match the ones in the container's reader at the end of the reading half. A key
// changed on one side raises no error, since a member that is not found just keeps its default,
// and that part of the progress is lost. The order of the lines sets only the order in the text;
// reading does not depend on it.
ordered_json ToJson(const DataContainer& d) {
    ordered_json j = ordered_json::object();
    j["ActiveTrack"] = d.ActiveTrack;
    j["Coins"] = ToJson(d.Coins);
    j["HardCurrency"] = ToJson(d.HardCurrency);
    j["ActiveVehicle"] = EnumJson(d.ActiveVehicle);
    j["IsFirstStart"] = d.IsFirstStart;
    j["LootBoxesPickedUpCount"] = ToJson(d.LootBoxesPickedUpCount);
    j["LootBoxesDeliveredCount"] = ToJson(d.LootBoxesDeliveredCount);
    j["LootBoxesOpenedCount"] = ToJson(d.LootBoxesOpenedCount);
    j["IsIntroFinished"] = d.IsIntroFinished;
    j["IsTaskDialogOpened"] = d.IsTaskDialogOpened;
    j["VehiclesData"] = ListJson(d.VehiclesData);
    j["TrackSaves"] = ListJson(d.TrackSaves);
    j["TasksData"] = DictionaryJson<TaskData>(d.TasksData ? &*d.TasksData : nullptr);
    j["OffersData"] = DictionaryJson<OfferData>(d.OffersData ? &*d.OffersData : nullptr);
    j["NoAds"] = d.NoAds;
    j["PendingLootBoxes"] = ListJson(d.PendingLootBoxes);
    j["BoxDropCycleIDList"] = ListJson(d.BoxDropCycleIDList);
    j["Notifications"] = OptionalJson(d.Notifications);
    j["ExperienceNum"] = ToJson(d.ExperienceNum);
    // The file calls this member SessionsData while the container calls it Sessions. The reader
    // makes the same translation.
    j["SessionsData"] = OptionalJson(d.Sessions);
    j["PlayTime"] = FloatJson(d.PlayTime);
    j["PreviousPlayTime"] = FloatJson(d.PreviousPlayTime);
    j["PityCounter"] = d.PityCounter;
    return j;
}

// ---------------------------------------------------------------- reading

// Thrown inside this file only, with the member's path in the message; caught at the top.
struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The last moment of the year 9999 in save ticks: no later date is kept.
constexpr int64_t kLastDateTicks = 3155378975999999999;

// Builds the path used in messages: "VehiclesData[0]" and "CarType" give
// "VehiclesData[0].CarType". The top level has an empty path, and the check keeps its members from
// starting with a dot.
std::string Join(const std::string& path, std::string_view member) {
    return path.empty() ? std::string(member) : path + "." + std::string(member);
}

// It never returns, so the readers can carry on after a failed check without an else branch,
// knowing the value has the type they tested for.
[[noreturn]] void Fail(const std::string& path, const std::string& why) { throw FormatError(path + ": " + why); }

// Numbers a file can hold but the game cannot use (a balance past its ceiling, a level past its
// table, a count below zero) are brought inside their range as they are read, with one log line
// per member name however many records carry it.
constexpr int64_t kMaxNotificationId = int64_t(1) << 30;
constexpr double kMaxSeconds = 1e10;  // of play time, some three centuries

// The member names already logged by the read in progress; null outside a read.
thread_local std::set<std::string>* tClampedMembers = nullptr;

// Drops the indices from a path so that all records of a list share one name:
// "VehiclesData[3].EngineGrade.CurrentLevel" becomes "VehiclesData[].EngineGrade.CurrentLevel".
// Clamped uses the result to log once per member rather than once per record.
std::string MemberName(const std::string& path) {
    std::string name;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '[') {
            name += path[i];
            continue;
        }
        // The inner loop stops on the closing bracket and the outer loop's increment steps past
        // it. Its length test ends the scan if a path has no closing bracket.
        name += "[]";
        while (i < path.size() && path[i] != ']') ++i;
    }
    return name;
}

// Returns the value held inside lo and hi, which must be in that order. The result is the same
// whether or not a line is logged; outside a read there is no set of names, so nothing is logged.
template <class T>
T Clamped(const std::string& path, T value, T lo, T hi) {
    const T clamped = std::clamp(value, lo, hi);
    if (clamped == value || !tClampedMembers) return clamped;
    const std::string name = MemberName(path);
    // The insert reports true only for a name not seen before in this read. If three cars hold a
    // bad CurrentLevel under EngineGrade, one line appears, showing the value of the first.
    if (tClampedMembers->insert(name).second) {
        engine::Debug::LogWarning("save: " + name + " " + std::to_string(value) + " is outside [" + std::to_string(lo) +
                                  ", " + std::to_string(hi) + "]; read as " + std::to_string(clamped));
    }
    return clamped;
}

// The value is widened to 64 bits for the comparison. Narrowing back loses nothing as long as both
// bounds fit an int, which callers must ensure.
void Bound(const std::string& path, const char* key, int& v, int64_t lo, int64_t hi) {
    v = int(Clamped<int64_t>(Join(path, key), v, lo, hi));
}
void Bound(const std::string& path, const char* key, SafeInt& v, int64_t lo, int64_t hi) {
    const int64_t real = v.GetValue();
    const int64_t clamped = Clamped<int64_t>(Join(path, key), real, lo, hi);
    // An in-range value keeps its SafeInt object untouched; a new one is made only when the number
    // changed. The cast relies on both bounds fitting 32 bits.
    if (clamped != real) v = SafeInt(int32_t(clamped));
}
// Compares as double and narrows afterwards. The ceiling kMaxSeconds is exactly representable as a
// float (9765625 times 1024), so a clamped time is not rounded above it and will not be clamped
// again at the next load.
void Bound(const std::string& path, const char* key, float& v, double lo, double hi) {
    v = float(Clamped<double>(Join(path, key), v, lo, hi));
}

// Has to come before any look-up: the library's find on a value that is not an object just reports
// "not found", so an array or a number in a record's place would pass as a record full of
// defaults.
void RequireObject(const Json& j, const std::string& path) {
    if (!j.is_object()) Fail(path, std::string("expected an object, found ") + j.type_name());
}

// The JSON library keeps non-negative parsed integers as unsigned and negative ones as signed, so
// each kind is compared in its own type before narrowing. 2147483647 is accepted; 2147483648 fails
// instead of wrapping to a negative number. A value written as 3.0 is a float to the library and
// is refused too.
void Read(const Json& j, const std::string& path, int& out) {
    if (j.is_number_integer()) {
        if (j.is_number_unsigned()) {
            const auto v = j.get<uint64_t>();
            if (v <= uint64_t(std::numeric_limits<int32_t>::max())) {
                out = int(v);
                return;
            }
        } else {
            const auto v = j.get<int64_t>();
            if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
                out = int(v);
                return;
            }
        }
        Fail(path, j.dump() + " does not fit a 32-bit integer");
    }
    Fail(path, std::string("expected an integer, found ") + j.type_name());
}

// The unsigned case is tested first because is_number_integer is true for unsigned values as well.
// Without it, a number above 9223372036854775807 would turn negative in the conversion.
void Read(const Json& j, const std::string& path, int64_t& out) {
    if (j.is_number_unsigned()) {
        const auto v = j.get<uint64_t>();
        if (v > uint64_t(std::numeric_limits<int64_t>::max())) Fail(path, j.dump() + " does not fit a 64-bit integer");
        out = int64_t(v);
        return;
    }
    if (j.is_number_integer()) {
        out = j.get<int64_t>();
        return;
    }
    Fail(path, std::string("expected an integer, found ") + j.type_name());
}

// Only true and false are accepted; 0 and 1 are refused like any other type.
void Read(const Json& j, const std::string& path, bool& out) {
    if (!j.is_boolean()) Fail(path, std::string("expected true or false, found ") + j.type_name());
    out = j.get<bool>();
}

// Whole numbers are accepted too, so a play time of 12 reads as 12.0.
void Read(const Json& j, const std::string& path, float& out) {
    if (!j.is_number()) Fail(path, std::string("expected a number, found ") + j.type_name());
    const double v = j.get<double>();
    // The range is tested while the value is still a double, because converting one beyond the
    // float range, such as 1e39, is undefined behaviour. It also means the later clamping never
    // has to deal with a NaN from the file.
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
        Fail(path, j.dump() + " does not fit a float");
    out = float(v);
}

void Read(const Json& j, const std::string& path, std::string& out) {
    if (!j.is_string()) Fail(path, std::string("expected a string, found ") + j.type_name());
    out = j.get<std::string>();
}

// Reads into a local first, so the target is unchanged when the value is refused. The library's
// exception is turned into a FormatError to add the member's path to the message.
void Read(const Json& j, const std::string& path, SafeInt& out) {
    try {
        SafeInt v;
        Security::from_json(j, v);
        out = v;
    } catch (const Json::exception& e) {
        Fail(path, e.what());
    }
}

// Declared without a body, so reading an enumeration that has no entry below does not compile,
// instead of going through unchecked.
template <class E>
struct EnumInfo;
// Ties an enumeration to its validity check, and to its own name as text for the error message.
#define TW_SAVE_ENUM(E, check)                            \
    template <>                                           \
    struct EnumInfo<E> {                                  \
        static constexpr const char* name = #E;           \
        static bool Valid(int32_t v) { return check(v); } \
    };
// TaskState and OfferStateEnum have no entry: their records read the state as a plain integer and
// fall back to a default, so an unknown state there does not fail the save.
TW_SAVE_ENUM(CarsEnum, IsValidCar)
TW_SAVE_ENUM(VehicleAccess, IsValidVehicleAccess)
TW_SAVE_ENUM(CarColorState, IsValidCarColorState)
TW_SAVE_ENUM(TrackState, IsValidTrackState)
TW_SAVE_ENUM(EquipmentEnum, IsValidEquipment)
TW_SAVE_ENUM(LootBoxTierEnum, IsValidLootBoxTier)
TW_SAVE_ENUM(RarityEnum, IsValidRarity)
TW_SAVE_ENUM(LootBoxSubtype, IsValidLootBoxSubtype)
TW_SAVE_ENUM(LootBoxSlotStateEnum, IsValidLootBoxSlotState)
#undef TW_SAVE_ENUM

template <class E>
requires std::is_enum_v<E>
void Read(const Json& j, const std::string& path, E& out) {
    // Goes through the integer reader, so type and size are settled before the validity check, and
    // the cast is made only for a value that passed. A refused 99 is reported as
    // "VehiclesData[0].CarType: 99 is not a CarsEnum".
    int v = 0;
    Read(j, path, v);
    if (!EnumInfo<E>::Valid(v)) Fail(path, std::to_string(v) + " is not a " + EnumInfo<E>::name);
    out = static_cast<E>(v);
}

// Every reader, declared first so the templates find each of them.
void Read(const Json& j, const std::string& path, JsonDateTime& out);
void Read(const Json& j, const std::string& path, GradeLevelData& out);
void Read(const Json& j, const std::string& path, CarColorSave& out);
void Read(const Json& j, const std::string& path, EquipmentData& out);
void Read(const Json& j, const std::string& path, CarsData& out);
void Read(const Json& j, const std::string& path, TrackSave& out);
void Read(const Json& j, const std::string& path, TaskData& out);
void Read(const Json& j, const std::string& path, OfferData& out);
void Read(const Json& j, const std::string& path, LootBoxDescription& out);
void Read(const Json& j, const std::string& path, DropCycleId& out);
void Read(const Json& j, const std::string& path, NotificationData& out);
void Read(const Json& j, const std::string& path, NotificationsSaves& out);
void Read(const Json& j, const std::string& path, SessionsData& out);
void Read(const Json& j, const std::string& path, std::optional<TasksDataDictionary>& out);
void Read(const Json& j, const std::string& path, std::optional<OffersDataDictionary>& out);
template <class T>
void Read(const Json& j, const std::string& path, std::vector<T>& out);
template <class T>
void Read(const Json& j, const std::string& path, std::deque<T>& out);
template <class T>
void Read(const Json& j, const std::string& path, std::optional<T>& out);

// The member `key` of object `j` into `out` when present; a missing one keeps the default.
template <class T>
void Member(const Json& j, const std::string& path, const char* key, T& out) {
    // A member that is present but null does not count as missing. It goes on to the Read chosen
    // by the type of out, whose own type check decides.
    const auto it = j.find(key);
    if (it == j.end()) return;
    Read(*it, Join(path, key), out);
}

void Read(const Json& j, const std::string& path, JsonDateTime& out) {
    RequireObject(j, path);
    Member(j, path, "value", out.value);
}

void Read(const Json& j, const std::string& path, GradeLevelData& out) {
    RequireObject(j, path);
    Member(j, path, "CurrentLevel", out.CurrentLevel);
    Member(j, path, "PurchasedLevel", out.PurchasedLevel);
    // Bounds come after the look-ups and run whether or not the member was found, so a default
    // that was kept passes through the same range check.
    Bound(path, "CurrentLevel", out.CurrentLevel, 0, kMaxComponentGrade);
    Bound(path, "PurchasedLevel", out.PurchasedLevel, 0, kMaxComponentGrade);
}

void Read(const Json& j, const std::string& path, CarColorSave& out) {
    RequireObject(j, path);
    Member(j, path, "peacesCollected", out.peacesCollected);
    Member(j, path, "carColorState", out.carColorState);
    Bound(path, "peacesCollected", out.peacesCollected, 0, kMaxBalance);
}

// An unknown TypeName fails the whole read, while a level or Stuck count out of range is only
// clamped.
void Read(const Json& j, const std::string& path, EquipmentData& out) {
    RequireObject(j, path);
    Member(j, path, "TypeName", out.TypeName);
    Member(j, path, "level", out.level);
    Member(j, path, "Stuck", out.Stuck);
    Member(j, path, "Equipped", out.Equipped);
    Bound(path, "level", out.level, 0, kMaxEquipmentLevel);
    Bound(path, "Stuck", out.Stuck, 0, kMaxBalance);
}

// The file's list replaces what the container held, so an empty array empties it, while a missing
// member leaves the default list alone. Every element starts from a fresh value; reusing one would
// let a record with missing members inherit them from the record before. The index goes into the
// path, so an error names the record, as in "TrackSaves[2].State". One refused element fails the
// whole read.
template <class List>
void ReadList(const Json& j, const std::string& path, List& out) {
    if (!j.is_array()) Fail(path, std::string("expected an array, found ") + j.type_name());
    out.clear();
    for (size_t i = 0; i < j.size(); ++i) {
        typename List::value_type item{};
        Read(j[i], path + "[" + std::to_string(i) + "]", item);
        out.push_back(std::move(item));
    }
}

template <class T>
void Read(const Json& j, const std::string& path, std::vector<T>& out) {
    ReadList(j, path, out);
}
template <class T>
void Read(const Json& j, const std::string& path, std::deque<T>& out) {
    ReadList(j, path, out);
}

void Read(const Json& j, const std::string& path, CarsData& out) {
    RequireObject(j, path);
    Member(j, path, "VehicleLevel", out.VehicleLevel);
    Member(j, path, "CarType", out.CarType);
    Member(j, path, "Access", out.Access);
    Member(j, path, "CarKeysNum", out.CarKeysNum);
    Member(j, path, "EngineGrade", out.EngineGrade);
    Member(j, path, "AwdGrade", out.AwdGrade);
    Member(j, path, "SuspensionGrade", out.SuspensionGrade);
    Member(j, path, "WheelsGrade", out.WheelsGrade);
    Member(j, path, "BodyGrade", out.BodyGrade);
    Member(j, path, "FuelGrade", out.FuelGrade);
    Member(j, path, "MassGrade", out.MassGrade);
    Member(j, path, "COMGrade", out.COMGrade);
    Member(j, path, "FlipGrade", out.FlipGrade);
    Member(j, path, "activeColor", out.activeColor);
    Member(j, path, "carColorSave", out.carColorSave);
    Member(j, path, "InventoryEquipment", out.InventoryEquipment);
    // The grade records clamp their own levels while being read, so only the car's own numbers are
    // left to bound here.
    Bound(path, "VehicleLevel", out.VehicleLevel, 0, kMaxBalance);
    Bound(path, "CarKeysNum", out.CarKeysNum, 0, kMaxBalance);
    Bound(path, "activeColor", out.activeColor, 0, kMaxBalance);
}

void Read(const Json& j, const std::string& path, TrackSave& out) {
    RequireObject(j, path);
    Member(j, path, "maxDistance", out.maxDistance);
    Member(j, path, "lastDistance", out.lastDistance);
    Member(j, path, "checkPoint", out.checkPoint);
    Member(j, path, "State", out.State);
    Bound(path, "maxDistance", out.maxDistance, 0, kMaxBalance);
    Bound(path, "lastDistance", out.lastDistance, 0, kMaxBalance);
    Bound(path, "checkPoint", out.checkPoint, 0, kMaxBalance);
}

void Read(const Json& j, const std::string& path, TaskData& out) {
    RequireObject(j, path);
    Member(j, path, "Name", out.Name);
    // A task record out of range is one task's loss, not the whole save's: it starts over.
    int state = int(out.State);
    // Read as a plain integer, so an unknown number can be replaced below instead of throwing. The
    // variable starts from the current state, which therefore stays when the member is missing. A
    // state that is not an integer at all still fails the read.
    Member(j, path, "State", state);
    Member(j, path, "Progress", out.Progress);
    // Either fault resets both fields: state 1 with progress -3 becomes InQueue with progress 0.
    if (!IsValidTaskState(state) || out.Progress < 0) {
        engine::Debug::LogWarning(path + ": task state " + std::to_string(state) + " and progress " +
                                  std::to_string(out.Progress) + " are out of range, read as waiting with no progress");
        state = int(TaskState::InQueue);
        out.Progress = 0;
    }
    out.State = TaskState(state);
    // Negative progress is already gone, so this can only lower a value above the ceiling.
    Bound(path, "Progress", out.Progress, 0, kMaxBalance);
}

void Read(const Json& j, const std::string& path, OfferData& out) {
    RequireObject(j, path);
    Member(j, path, "Name", out.Name);
    // An offer record out of range is one offer's loss, not the whole save's: a state the game
    // does not know reads as Inactive, an expiry that is no date as the zero date.
    if (const auto state = j.find("State"); state != j.end()) {
        // The order of these tests matters. The type comes first because get would throw on a
        // string. The range is tested in 64 bits before narrowing, as 4294967298 cut to 32 bits
        // would be 2 and pass for Active. A value too large even for a signed 64-bit integer turns
        // negative and fails the first comparison.
        const bool known = state->is_number_integer() && state->get<int64_t>() >= 0 &&
                           state->get<int64_t>() <= int(OfferStateEnum::Done) &&
                           IsValidOfferState(state->get<int32_t>());
        if (!known) {
            engine::Debug::LogWarning(Join(path, "State") + ": offer state " + state->dump() +
                                      " is out of range, read as inactive");
        }
        // Reached only when the member is present; a missing State keeps the record's default.
        out.State = known ? OfferStateEnum(state->get<int32_t>()) : OfferStateEnum::Inactive;
    }
    if (const auto expiry = j.find("timeToBeExpired"); expiry != j.end()) {
        // For anything but an object, end() is a mere placeholder. The next statement tests
        // is_object first, so the iterator is never dereferenced in that case.
        const auto value = expiry->is_object() ? expiry->find("value") : expiry->end();
        const bool date = expiry->is_object() && value != expiry->end() && value->is_number_integer() &&
                          value->get<int64_t>() >= 0 && value->get<int64_t>() <= kLastDateTicks;
        if (!date) {
            engine::Debug::LogWarning(Join(path, "timeToBeExpired") + ": " + expiry->dump() +
                                      " is not a date, read as the zero date");
        }
        // An expiry object without a "value" also ends up here as the zero date, with a log line,
        // whereas the general date reader would keep the default silently.
        out.timeToBeExpired = date ? JsonDateTime(value->get<int64_t>()) : JsonDateTime{};
    }
    // The leniency above covers only the state and the expiry. A Cooldown of the wrong type still
    // fails the whole save.
    Member(j, path, "Cooldown", out.Cooldown);
    Bound(path, "Cooldown", out.Cooldown, 0, kMaxBalance);
}

// The four enumerations use the strict reader, so an unknown tier, rarity, subtype or slot state
// fails the whole read, unlike the state of a task or an offer.
void Read(const Json& j, const std::string& path, LootBoxDescription& out) {
    RequireObject(j, path);
    Member(j, path, "Tier", out.Tier);
    Member(j, path, "Rarity", out.Rarity);
    Member(j, path, "Subtype", out.Subtype);
    Member(j, path, "State", out.State);
    Member(j, path, "RewardedAds", out.RewardedAds);
    Member(j, path, "deliveryTime", out.deliveryTime);
}

void Read(const Json& j, const std::string& path, DropCycleId& out) {
    RequireObject(j, path);
    Member(j, path, "Id", out.Id);
    Member(j, path, "Tier", out.Tier);
    Bound(path, "Id", out.Id, 0, kMaxBalance);
}

void Read(const Json& j, const std::string& path, NotificationData& out) {
    RequireObject(j, path);
    Member(j, path, "Id", out.Id);
    Member(j, path, "Title", out.Title);
    Member(j, path, "Body", out.Body);
    Member(j, path, "SmallIcon", out.SmallIcon);
    Member(j, path, "LargeIcon", out.LargeIcon);
    Bound(path, "Id", out.Id, 0, kMaxNotificationId);
}

void Read(const Json& j, const std::string& path, NotificationsSaves& out) {
    RequireObject(j, path);
    Member(j, path, "BoxDeliveryTimeNotification", out.BoxDeliveryTimeNotification);
    Member(j, path, "ReminderForogotOpenBox", out.ReminderForogotOpenBox);
    Member(j, path, "ReminderForgotStartUnlockBox", out.ReminderForgotStartUnlockBox);
}

// The three session strings are taken as they stand; their content is not examined here. Only the
// two counters are brought into range.
void Read(const Json& j, const std::string& path, SessionsData& out) {
    RequireObject(j, path);
    Member(j, path, "SessionsCount", out.SessionsCount);
    Member(j, path, "FirstSessionString", out.FirstSessionString);
    Member(j, path, "PreviousSessionString", out.PreviousSessionString);
    Member(j, path, "NextDayString", out.NextDayString);
    Member(j, path, "SecondsPlayed", out.SecondsPlayed);
    Bound(path, "SessionsCount", out.SessionsCount, 0, kMaxBalance);
    Bound(path, "SecondsPlayed", out.SecondsPlayed, 0, kMaxBalance);
}

// Reading always makes the nested record, filled from whatever the file holds.
template <class T>
void Read(const Json& j, const std::string& path, std::optional<T>& out) {
    // Filled separately and moved in at the end, so a read that throws leaves the optional as it
    // was. When the member is missing this function is not called, and the container's reader
    // makes the record afterwards.
    T value{};
    Read(j, path, value);
    out = std::move(value);
}

// Reverses DictionaryJson: the two parallel arrays are read into the dictionary's own fields like
// ordinary lists.
template <class V>
void ReadDictionary(const Json& j, const std::string& path, SerializedDictionary<int, V>& out) {
    RequireObject(j, path);
    Member(j, path, "keyData", out.keyData);
    Member(j, path, "valueData", out.valueData);
    // Must stay after both look-ups; called earlier, it would run before the file's keys and
    // values are in place.
    out.OnAfterDeserialize();
}

// The dictionaries need their own overloads, which the compiler prefers to the general optional
// template. That template would call a Read for the bare dictionary type, and none is declared.
void Read(const Json& j, const std::string& path, std::optional<TasksDataDictionary>& out) {
    TasksDataDictionary d;
    ReadDictionary(j, path, d);
    out = std::move(d);
}

void Read(const Json& j, const std::string& path, std::optional<OffersDataDictionary>& out) {
    OffersDataDictionary d;
    ReadDictionary(j, path, d);
    out = std::move(d);
}

void Read(const Json& j, DataContainer& out) {
    // Stays empty so that top-level members appear in messages by their bare names, such as
    // "Coins". The failures of the container itself use "save" instead, as an empty path would
    // leave the message starting with a colon.
    const std::string path;
    if (!j.is_object()) Fail("save", std::string("expected an object, found ") + j.type_name());
    Member(j, path, "ActiveTrack", out.ActiveTrack);
    Member(j, path, "Coins", out.Coins);
    Member(j, path, "HardCurrency", out.HardCurrency);
    Member(j, path, "ActiveVehicle", out.ActiveVehicle);
    Member(j, path, "IsFirstStart", out.IsFirstStart);
    Member(j, path, "LootBoxesPickedUpCount", out.LootBoxesPickedUpCount);
    Member(j, path, "LootBoxesDeliveredCount", out.LootBoxesDeliveredCount);
    Member(j, path, "LootBoxesOpenedCount", out.LootBoxesOpenedCount);
    Member(j, path, "IsIntroFinished", out.IsIntroFinished);
    Member(j, path, "IsTaskDialogOpened", out.IsTaskDialogOpened);
    Member(j, path, "VehiclesData", out.VehiclesData);
    Member(j, path, "TrackSaves", out.TrackSaves);
    Member(j, path, "TasksData", out.TasksData);
    Member(j, path, "OffersData", out.OffersData);
    Member(j, path, "NoAds", out.NoAds);
    Member(j, path, "PendingLootBoxes", out.PendingLootBoxes);
    Member(j, path, "BoxDropCycleIDList", out.BoxDropCycleIDList);
    Member(j, path, "Notifications", out.Notifications);
    Member(j, path, "ExperienceNum", out.ExperienceNum);
    Member(j, path, "SessionsData", out.Sessions);
    Member(j, path, "PlayTime", out.PlayTime);
    Member(j, path, "PreviousPlayTime", out.PreviousPlayTime);
    Member(j, path, "PityCounter", out.PityCounter);
    // Out-of-range totals are corrected instead of refused: Coins of -250 reads as 0, with one log
    // line, and the rest of the save still loads.
    Bound(path, "Coins", out.Coins, 0, kMaxBalance);
    Bound(path, "HardCurrency", out.HardCurrency, 0, kMaxBalance);
    Bound(path, "ExperienceNum", out.ExperienceNum, 0, kMaxBalance);
    Bound(path, "LootBoxesPickedUpCount", out.LootBoxesPickedUpCount, 0, kMaxBalance);
    Bound(path, "LootBoxesDeliveredCount", out.LootBoxesDeliveredCount, 0, kMaxBalance);
    Bound(path, "LootBoxesOpenedCount", out.LootBoxesOpenedCount, 0, kMaxBalance);
    Bound(path, "PityCounter", out.PityCounter, 0, kMaxBalance);
    Bound(path, "PlayTime", out.PlayTime, 0.0, kMaxSeconds);
    Bound(path, "PreviousPlayTime", out.PreviousPlayTime, 0.0, kMaxSeconds);
    // Every save ever written holds these; a container with none of them (an empty object, some
    // other program's file) is no save, and taking it for one would write over real progress.
    if (!j.contains("VehiclesData") && !j.contains("TrackSaves") && !j.contains("PlayTime"))
        Fail("save", "holds none of VehiclesData, TrackSaves and PlayTime: not a save");
    // Every nested record exists after a read, even when the file left it out.
    if (!out.TasksData) out.TasksData.emplace();
    if (!out.OffersData) out.OffersData.emplace();
    if (!out.Notifications) out.Notifications.emplace();
    if (!out.Sessions) out.Sessions.emplace();
}

}  // namespace

// The indent of -1 gives a single line without spaces, and the false keeps letters outside ASCII
// as UTF-8 instead of escape sequences. A replaced byte is stored as U+FFFD, so such a string does
// not read back as it was.
std::string SaveToJsonText(const DataContainer& container) {
    // Invalid UTF-8 in a string (a name typed on a device that sent bad bytes) is replaced rather
    // than failing the whole save.
    return ToJson(container).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Returns a filled container, or null with the reason in error. On success error is not touched,
// so callers should test the pointer, not the text.
std::unique_ptr<DataContainer> SaveFromJsonText(std::string_view text, std::string& error) {
    Json j;
    std::string why;
    if (!engine::ReadBoundedJson(text, j, why)) {
        // Depends on the exact wording used by ReadBoundedJson. That one message is complete in
        // itself and passes unchanged; any other reason gets the prefix.
        error = why == "the text is not JSON" ? why : "the text is not a save: " + why;
        return nullptr;
    }
    auto container = std::make_unique<DataContainer>();
    std::set<std::string> clamped;
    tClampedMembers = &clamped;
    // Clears the thread's pointer on every way out, exceptions included. It is declared after the
    // set and so destroyed before it, which means the pointer never refers to a set that is gone.
    struct Reset {
        ~Reset() { tClampedMembers = nullptr; }
    } reset;
    try {
        Read(j, *container);
    } catch (const FormatError& e) {
        error = e.what();
        // The half-filled container is destroyed with its unique_ptr here, so a caller never sees
        // a partly read save.
        return nullptr;
    } catch (const Json::exception& e) {
        // Catches what the library throws by itself when a conversion is refused outside the
        // readers' own checks. Such a message does not carry the member's path.
        error = e.what();
        return nullptr;
    }
    return container;
}
