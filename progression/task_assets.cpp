/*
 * Turns the JSON text of the tasks file into a TasksAsset and hands it to the asset database. Each
 * entry's type picks a row in a table of kinds, whose maker builds the object and reads its one
 * special parameter; the shared members are then filled in the same way for all kinds. Errors
 * travel as TableError exceptions carrying the path of the faulty member. How far one travels
 * decides the damage: caught per task it costs that entry, caught at the top it costs the whole
 * file.
 */
#include "progression/task_assets.h"

#include <array>
#include <functional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/data/table_reading.h"
#include "platform/engine/log.h"
#include "progression/task_kinds.h"

namespace {

using namespace table_reading;

constexpr std::array<const char*, 3> kGrades = {"Bronze", "Silver", "Gold"};
// Positions must match the CurrencyType numbers: ReadTask indexes this array with the enum value
// to name a refused currency.
constexpr std::array<const char*, 5> kCurrencies = {"Soft", "Hard", "Experience", "LootBox", "Ads"};
constexpr std::array<const char*, 4> kGameOverCases = {"RolledOver", "OutOfFuel", "Trigerred", "DriverDown"};
constexpr std::array<const char*, 5> kStunts = {"BackFlip", "FrontFlip", "Jump", "Wheelie", "Stoppie"};
// The size is written out, so removing a name without lowering the count still compiles and leaves
// a null pointer at the end.
constexpr std::array<const char*, 18> kInteractables = {
    "None",     "Pumpkins", "Scarecrow", "WaterTower",  "Box",         "Barrel", "Fence", "Coop",           "Barrier",
    "Outhouse", "Mailbox",  "Hay",       "ForSaleSign", "Wheelbarrow", "Barn",   "Cairn", "CaveFormations", "Crystal"};

// Members accepted for every kind. A new shared member must be added here as well as read in
// ReadTask, or each entry using it is rejected as having an unknown member.
const std::set<std::string> kBaseMembers = {"type", "Hash", "Description", "TaskGrade", "Image", "Limit", "Rewards"};

// The kind's object, with its parameter read from `j` (the member's name, or none).
struct KindMaker {
    const char* type;
    const char* parameter;  // null: the kind has none
    std::function<std::unique_ptr<AbstractTask>(const json&, const std::string&)> make;
};

// Maker for kinds without a parameter: it ignores both arguments, and ReadTask fills the shared
// members afterwards.
template <class T>
std::unique_ptr<AbstractTask> Plain(const json&, const std::string&) {
    return std::make_unique<T>();
}

// The table is built on the first call and kept. A new kind needs a row and a higher count in both
// array types; a count without its row would leave a null type, which the string comparison in
// ReadTask cannot take.
const std::array<KindMaker, 13>& Kinds() {
    static const std::array<KindMaker, 13> kinds = {{
        {"AchieveDistanceTask", nullptr, Plain<AchieveDistanceTask>},
        {"BlueprintTask", nullptr, Plain<BlueprintTask>},
        {"BuyCarTask", nullptr, Plain<BuyCarTask>},
        {"CoinsCollectTask", nullptr, Plain<CoinsCollectTask>},
        {"FindHiddenCaveAchievement", nullptr, Plain<FindHiddenCaveAchievement>},
        {"RentCarTask", nullptr, Plain<RentCarTask>},
        {"TotalDistanceAchievement", nullptr, Plain<TotalDistanceAchievement>},
        {"UnlockAllCarsAchievement", nullptr, Plain<UnlockAllCarsAchievement>},
        {"GameOverTask", "GameOverState",
         [](const json& j, const std::string& at) {
             auto t = std::make_unique<GameOverTask>();
             t->GameOverState =
                 NamedEnum<GameOverCasesEnum>(Need(j, "GameOverState", at), at + ".GameOverState", kGameOverCases);
             return std::unique_ptr<AbstractTask>(std::move(t));
         }},
        {"HitInteractableTask", "InteractableType",
         [](const json& j, const std::string& at) {
             auto t = std::make_unique<HitInteractableTask>();
             t->InteractableType = NamedEnum<InteractableObjectsEnum>(Need(j, "InteractableType", at),
                                                                      at + ".InteractableType", kInteractables);
             return std::unique_ptr<AbstractTask>(std::move(t));
         }},
        {"StuntsTask", "StuntType",
         [](const json& j, const std::string& at) {
             auto t = std::make_unique<StuntsTask>();
             t->StuntType = NamedEnum<StuntEnum>(Need(j, "StuntType", at), at + ".StuntType", kStunts);
             return std::unique_ptr<AbstractTask>(std::move(t));
         }},
        {"UpgradeComponentTask", "Component",
         [](const json& j, const std::string& at) {
             auto t = std::make_unique<UpgradeComponentTask>();
             const std::string name = Text(Need(j, "Component", at), at + ".Component");
             const auto component = ComponentFromName(name);
             // Fail throws, so the dereference below is reached only with a known component.
             if (!component) Fail(at + ".Component", "unknown component \"" + name + "\"");
             t->Component = *component;
             return std::unique_ptr<AbstractTask>(std::move(t));
         }},
        {"UpgradeEquipmentTask", "Equipment",
         [](const json& j, const std::string& at) {
             auto t = std::make_unique<UpgradeEquipmentTask>();
             const std::string name = Text(Need(j, "Equipment", at), at + ".Equipment");
             const auto kind = EquipmentFromName(name);
             if (!kind) Fail(at + ".Equipment", "unknown equipment \"" + name + "\"");
             t->Equipment = *kind;
             return std::unique_ptr<AbstractTask>(std::move(t));
         }},
    }};
    return kinds;
}

// Settles the kind first, because the set of allowed members depends on it, and rejects stray
// members before any object is made. An exception at any later step frees the half-filled task
// through its unique_ptr.
std::unique_ptr<AbstractTask> ReadTask(const json& j, const std::string& at) {
    const std::string type = Text(Need(j, "type", at), at + ".type");
    const KindMaker* kind = nullptr;
    for (const KindMaker& k : Kinds()) {
        if (type == k.type) kind = &k;
    }
    if (!kind) Fail(at + ".type", "unknown kind \"" + type + "\"");
    for (const auto& [key, value] : j.items()) {
        // A StuntsTask may carry "StuntType", while the same member on a BuyCarTask is an error.
        // The null test comes first because a std::string must not be compared with a null
        // pointer.
        if (!kBaseMembers.contains(key) && !(kind->parameter && key == kind->parameter)) {
            Fail(at, "unknown member \"" + key + "\" for a " + type);
        }
    }
    std::unique_ptr<AbstractTask> task = kind->make(j, at);
    // Negative hashes are accepted, down to the bound given here.
    task->Hash = Int(Need(j, "Hash", at), at + ".Hash", -1'000'000'000);
    task->name = type + " " + std::to_string(task->Hash);
    task->Description = localization::LocalizedString(Text(Need(j, "Description", at), at + ".Description"));
    if (j.contains("TaskGrade")) task->TaskGrade = NamedEnum<TaskGradeEnum>(j["TaskGrade"], at + ".TaskGrade", kGrades);
    if (j.contains("Image")) task->Image = Text(j["Image"], at + ".Image");
    task->Limit = Int(Need(j, "Limit", at), at + ".Limit", 1);
    task->Rewards.clear();
    EachOptional(j, "Rewards", at, [&](const json& r, const std::string& rat) {
        const auto currency = NamedEnum<CurrencyType>(Need(r, "currency", rat), rat + ".currency", kCurrencies);
        // Both names are in kCurrencies and so pass the name lookup; they have to be refused by
        // value.
        if (currency == CurrencyType::LootBox || currency == CurrencyType::Ads) {
            Fail(rat + ".currency", std::string(kCurrencies[size_t(currency)]) + " is not paid as a task reward");
        }
        task->Rewards.emplace_back(currency, Int(Need(r, "value", rat), rat + ".value"));
    });
    // Too many rewards reject the whole task instead of trimming the list: three pass, four fail.
    if (task->Rewards.size() > size_t(kTaskRewardSlots)) {
        Fail(at + ".Rewards", std::to_string(task->Rewards.size()) + " rewards, a row shows at most " +
                                  std::to_string(kTaskRewardSlots));
    }
    return task;
}

// Reads the tasks of one collection into `asset`, leaving out (logged) those that are wrong.
std::vector<AbstractTask*> ReadTasks(const json& j, const std::string& at, TasksAsset& asset, std::set<int>& hashes) {
    // These are plain pointers to tasks owned by asset.tasks. Moving the unique_ptr there leaves
    // the task at its address, so the pointers hold for as long as the asset keeps its tasks.
    std::vector<AbstractTask*> tasks;
    const json& list = Need(j, "Tasks", at);
    // Thrown outside the per-entry try, so a wrong "Tasks" member refuses the whole file.
    if (!list.is_array()) Fail(at + ".Tasks", "expected an array");
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string where = at + ".Tasks[" + std::to_string(i) + "]";
        try {
            std::unique_ptr<AbstractTask> task = ReadTask(list[i], where);
            // The hash is claimed only after the entry has been read in full. Of two good entries
            // with hash 101 the first wins; if the first has a Limit of 0 it fails earlier, and
            // the second keeps 101.
            if (!hashes.insert(task->Hash).second)
                Fail(where + ".Hash", std::to_string(task->Hash) + " is taken by another entry");
            tasks.push_back(task.get());
            asset.tasks.push_back(std::move(task));
        } catch (const TableError& e) {
            engine::Debug::LogWarning(std::string("tasks: ") + e.what() + "; the entry is left out");
        }
    }
    return tasks;
}

}  // namespace

// The asset stays local until everything has been read, so a failure discards it whole and the
// caller never sees a partial table. An unknown car name counts as such a failure, unlike a wrong
// task.
std::unique_ptr<TasksAsset> LoadTasksTable(std::string_view jsonText) {
    try {
        const json root = json::parse(jsonText);
        if (!root.is_object()) Fail("tasks", "expected an object");
        auto asset = std::make_unique<TasksAsset>();
        asset->name = "Tasks";
        // One set serves the car collections and the achievements, so a hash must be unique across
        // both.
        std::set<int> hashes;
        EachOptional(root, "collections", "tasks", [&](const json& c, const std::string& at) {
            const std::string carName = Text(Need(c, "CarTypeName", at), at + ".CarTypeName");
            const auto car = CarFromName(carName);
            if (!car) Fail(at + ".CarTypeName", "unknown car \"" + carName + "\"");
            TaskCollection collection;
            collection.CarTypeName = *car;
            collection.Tasks = ReadTasks(c, at, *asset, hashes);
            asset->collections.push_back(std::move(collection));
        });
        EachOptional(root, "achievements", "tasks", [&](const json& c, const std::string& at) {
            AchievementsCollection collection;
            if (c.contains("Description")) collection.Description = Text(c["Description"], at + ".Description");
            collection.Tasks = ReadTasks(c, at, *asset, hashes);
            asset->achievements.push_back(std::move(collection));
        });
        return asset;
    } catch (const json::exception& e) {
        engine::Debug::LogError(std::string("tasks: not a JSON file: ") + e.what());
    } catch (const TableError& e) {
        engine::Debug::LogError(std::string("tasks: ") + e.what());
    }
    return nullptr;
}

bool LoadTasksAssets(engine::AssetDatabase& assets) {
    const std::optional<std::string> text = assets.ReadText("tasks.json");
    if (!text) {
        engine::Debug::LogError("tasks: tasks.json is missing; the game keeps no tasks or achievements");
        return false;
    }
    std::unique_ptr<TasksAsset> table = LoadTasksTable(*text);
    // LoadTasksTable has already logged the reason, and the database is left untouched.
    if (!table) return false;
    assets.Add(std::move(table));
    return true;
}
