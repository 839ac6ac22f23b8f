/*
 * Turns the text of the settings asset into an IntroSettingsSObj and adds it to the asset
 * database. LoadIntroSettings fetches the text, ParseIntroSettings makes JSON of it, and Read lays
 * the members it finds over a default object. One wrong member raises a TableError and the whole
 * object is dropped, so the result is either fully read or wholly default.
 */
#include "garage/intro/intro_settings.h"

#include "core/data/table_reading.h"
#include "platform/engine/log.h"

namespace {

using namespace table_reading;

constexpr int kMaxGrade = 20;  // the highest component grade a car has

// Starts from the built-in defaults, so a member absent from the JSON keeps its default and a
// member with an unknown name is ignored.
std::unique_ptr<IntroSettingsSObj> Read(const json& j) {
    auto settings = std::make_unique<IntroSettingsSObj>();
    settings->name = "IntroSettings";
    if (!j.is_object()) Fail("intro settings", "expected an object");
    if (const auto it = j.find("IntroCar"); it != j.end()) {
        const std::string name = Text(*it, "IntroCar");
        const auto car = CarFromName(name);
        if (!car) Fail("IntroCar", "unknown car \"" + name + "\"");
        settings->IntroCar = *car;
    }
    if (const auto it = j.find("BodyColors"); it != j.end()) {
        // A list of another length is refused, so the loop below can index both lists alike.
        if (!it->is_array() || it->size() != settings->BodyColors.size()) Fail("BodyColors", "expected 3 colours");
        for (size_t i = 0; i < settings->BodyColors.size(); ++i) {
            settings->BodyColors[i] = HexColor((*it)[i], "BodyColors[" + std::to_string(i) + "]");
        }
    }
    if (const auto it = j.find("DelayAfterFinish"); it != j.end()) {
        settings->DelayAfterFinish = Float(*it, "DelayAfterFinish", 0.0, 60.0);
    }
    if (const auto it = j.find("FlipForce"); it != j.end()) settings->FlipForce = Float(*it, "FlipForce", 0.0, 10000.0);
    if (const auto it = j.find("ComponentsLevel"); it != j.end()) {
        settings->ComponentsLevel = Int(*it, "ComponentsLevel");
        // 20 still passes, 21 fails.
        if (settings->ComponentsLevel > kMaxGrade)
            Fail("ComponentsLevel", "above the top grade " + std::to_string(kMaxGrade));
    }
    if (const auto it = j.find("EquipmentLevel"); it != j.end()) settings->EquipmentLevel = Int(*it, "EquipmentLevel");
    if (const auto it = j.find("TrackNum"); it != j.end()) settings->TrackNum = Int(*it, "TrackNum");
    if (const auto it = j.find("EquipmentList"); it != j.end()) {
        if (!it->is_array()) Fail("EquipmentList", "expected a list of equipment names");
        // Names keep their file order and a repeated one is added again. The index in `where`
        // names the bad entry, such as EquipmentList[2] for the third.
        for (size_t i = 0; i < it->size(); ++i) {
            const std::string where = "EquipmentList[" + std::to_string(i) + "]";
            const std::string name = Text((*it)[i], where);
            const auto kind = EquipmentFromName(name);
            if (!kind) Fail(where, "unknown equipment \"" + name + "\"");
            settings->EquipmentList.push_back(*kind);
        }
    }
    return settings;
}

}  // namespace

std::unique_ptr<IntroSettingsSObj> ParseIntroSettings(std::string_view jsonText, std::string* why) {
    // The false turns parse exceptions off: bad JSON comes back as a discarded value.
    const json j = json::parse(jsonText, nullptr, false);
    if (j.is_discarded()) {
        if (why) *why = "not valid JSON";
        return nullptr;
    }
    try {
        return Read(j);
    } catch (const TableError& error) {
        if (why) *why = error.what();
        return nullptr;
    }
}

const IntroSettingsSObj& LoadIntroSettings(engine::AssetDatabase& assets) {
    const std::optional<std::string> text = assets.ReadText(IntroSettingsSObj::kFileName);
    // Stands as the reason only when there is no text; a failed parse overwrites it.
    std::string why = "the file cannot be read";
    std::unique_ptr<IntroSettingsSObj> settings = text ? ParseIntroSettings(*text, &why) : nullptr;
    if (!settings) {
        engine::Debug::LogError("intro settings: " + std::string(IntroSettingsSObj::kFileName) + ": " + why +
                                "; the intro uses its built-in settings");
        // Read's half-filled object is gone by now, so the name has to be set again here.
        settings = std::make_unique<IntroSettingsSObj>();
        settings->name = "IntroSettings";
    }
    return assets.Add(std::move(settings));
}
