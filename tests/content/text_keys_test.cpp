// Every text key the game names has a text: the keys written in the code (literal keys, and the
// keys it composes from a prefix), and the keys the data assets hold (loot boxes, equipment,
// rarities, car keys, track themes, tasks). A key without a text shows on screen as the raw key.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>

#include "core/save/save_enums.h"
#include "platform/engine/file_io.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kAssets = TW_ASSETS_DIR;
const fs::path kSources = kAssets.parent_path();

json ReadAsset(const std::string& name) {
    return json::parse(engine::ReadFile(kAssets / name).value_or(""), nullptr, false);
}

std::set<std::string> TextKeys() {
    const json table = ReadAsset("localization.json");
    std::set<std::string> keys;
    if (table.is_object() && table.contains("texts")) {
        for (const auto& [key, texts] : table["texts"].items()) keys.insert(key);
    }
    return keys;
}

// Where each key was found, for the failure message.
using Uses = std::map<std::string, std::string>;

void AddAssetKeys(Uses& uses, const std::string& file, const char* list, std::initializer_list<const char*> members) {
    const json asset = ReadAsset(file);
    ASSERT_TRUE(asset.is_object()) << file;
    ASSERT_TRUE(asset.contains(list) && asset[list].is_array()) << file << ": no " << list;
    for (const json& entry : asset[list]) {
        for (const char* member : members) {
            if (entry.contains(member) && entry[member].is_string())
                uses.emplace(entry[member].get<std::string>(), file + ": " + list + "[]." + member);
        }
    }
}

// Literal keys in the game's sources: "UI ..." strings and LocalizedString("...") arguments. A
// literal followed by `+` is the start of a composed key and is collected as a prefix.
void AddSourceKeys(Uses& keys, Uses& prefixes) {
    static const std::regex kLiteral(R"re("(UI [^"\\]*)"(\s*\+)?|LocalizedString\(\s*"([^"\\]+)"(\s*\+)?)re");
    for (const char* folder :
         {"app", "content", "core", "garage", "progression", "services", "track", "vehicle", "devtools"}) {
        if (!fs::exists(kSources / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(kSources / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            const std::string text = engine::ReadFile(entry.path()).value_or("");
            const std::string where = fs::relative(entry.path(), kSources).string();
            for (std::sregex_iterator it(text.begin(), text.end(), kLiteral), end; it != end; ++it) {
                const std::smatch& m = *it;
                const bool composed = m[2].matched || m[4].matched;
                const std::string key = m[1].matched ? m[1].str() : m[3].str();
                (composed ? prefixes : keys).emplace(key, where);
            }
        }
    }
}

TEST(TextKeys, EveryKeyTheAssetsNameHasAText) {
    Uses uses;
    AddAssetKeys(uses, "loot_boxes.json", "boxes", {"Name", "Title", "Description"});
    AddAssetKeys(uses, "cars.json", "equipment", {"Title", "Description"});
    AddAssetKeys(uses, "tracks.json", "tracksProps", {"trackTheme"});
    const json style = ReadAsset("style.json");
    for (const char* list : {"equipmentRarityStyle", "carKeyRarityStyle"}) {
        ASSERT_TRUE(style.contains(list)) << list;
        for (const json& entry : style[list])
            uses.emplace(entry.value("title", ""), std::string("style.json: ") + list);
    }
    const json tasks = ReadAsset("tasks.json");
    for (const char* list : {"collections", "achievements"}) {
        ASSERT_TRUE(tasks.contains(list)) << "tasks.json: no " << list;
        for (const json& collection : tasks[list]) {
            for (const json& task : collection["Tasks"])
                uses.emplace(task.value("Description", ""), std::string("tasks.json: ") + list);
        }
    }
    ASSERT_GT(uses.size(), 40u);  // the lists above were found and read

    const std::set<std::string> texts = TextKeys();
    for (const auto& [key, where] : uses)
        EXPECT_TRUE(texts.contains(key)) << "no text for \"" << key << "\" (" << where << ")";
}

TEST(TextKeys, EveryKeyTheCodeNamesHasAText) {
    Uses keys, prefixes;
    AddSourceKeys(keys, prefixes);
    ASSERT_TRUE(keys.contains("UI RunOutOfFuel"));  // the scan reads the sources
    const std::set<std::string> texts = TextKeys();
    for (const auto& [key, where] : keys)
        EXPECT_TRUE(texts.contains(key)) << "no text for \"" << key << "\" (" << where << ")";

    // The upgrade screen composes its keys from the component's name.
    ASSERT_TRUE(prefixes.contains("UI Upgrade "));
    for (int i = 0; i < kCarComponentsCount; ++i) {
        const std::string name = "UI Upgrade " + std::string(ToString(CarComponentsEnum(i)));
        EXPECT_TRUE(texts.contains(name)) << name;
        EXPECT_TRUE(texts.contains(name + " Description")) << name;
    }
    // Any other composed key has at least its family in the table.
    for (const auto& [prefix, where] : prefixes) {
        const auto next = texts.lower_bound(prefix);
        EXPECT_TRUE(next != texts.end() && next->starts_with(prefix))
            << "no text starts with \"" << prefix << "\" (" << where << ")";
    }
}

}  // namespace
