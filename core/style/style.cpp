/*
 * Loads the game's visual style from JSON and answers lookups on it: colours and badges by car
 * level, and shared car materials by name. LoadStyle fills a new Style through the table_reading
 * helpers and refuses the whole document on the first bad entry, so callers get a complete style
 * or null. The lookups lean on what loading has checked, above all that the level maps have an
 * entry at 0. StateDoppler, which is separate from the style, makes an object active while at
 * least one of a list of others is active.
 */
#include "core/style/style.h"

#include <array>

#include <nlohmann/json.hpp>

#include "core/data/table_reading.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/render/material.h"

namespace {

// The entry of the nearest key at or below `level`, or null.
template <class V>
const V* NearestAtOrBelow(const std::map<int, V>& map, int level) {
    // upper_bound gives the first key above the level, so the entry before it is the nearest one
    // at or below. With keys 0, 5 and 10, level 7 finds 10 and steps back to 5, and level 12 finds
    // the end and steps back to 10. Level -1 finds the first key, has nothing before it and gives
    // null.
    auto it = map.upper_bound(level);
    if (it == map.begin()) return nullptr;
    return &std::prev(it)->second;
}

}  // namespace

// LoadStyle demands an entry at level 0, so in a loaded style the transparent colour comes back
// only for a negative level.
engine::Color Style::GetColorForCarLevel(int level) const {
    const engine::Color* color = NearestAtOrBelow(upgradesColors, level);
    return color ? *color : colors.transparent;
}

Style::CarLevelBadgeStyle Style::GetBadgeStyleForCarLevel(int level) const {
    const CarLevelBadgeStyle* badge = NearestAtOrBelow(carLevelsBadgeStyle, level);
    // Gives a default-constructed badge where the colour lookup gives transparent, so callers get
    // a value and need no null check.
    return badge ? *badge : CarLevelBadgeStyle{};
}

// Creates the material on first request and keeps it in materials_, so later calls with the same
// name return the same object. A change made to it, such as a new colour, is therefore seen by
// everyone who holds it. An empty name gives null and creates nothing.
std::shared_ptr<render::Material> Style::CarMaterial(std::string_view materialName) const {
    if (materialName.empty()) return nullptr;
    auto it = materials_.find(materialName);
    if (it == materials_.end()) {
        it = materials_
                 .emplace(std::string(materialName),
                          std::make_shared<render::Material>("Lit", std::string(materialName)))
                 .first;
    }
    return it->second;
}

// A scene with no entry gives an empty list. Empty names are skipped, so the result can be shorter
// than the list in the style and its positions need not match.
std::vector<std::shared_ptr<render::Material>> Style::CarsMaterials(SceneNamesEnum scene) const {
    std::vector<std::shared_ptr<render::Material>> found;
    if (auto it = carsMaterials.find(scene); it != carsMaterials.end()) {
        for (const std::string& materialName : it->second) {
            if (auto material = CarMaterial(materialName)) found.push_back(std::move(material));
        }
    }
    return found;
}

// Draws on the same cache as CarsMaterials, so a name in both lists gives the same object and
// recolouring it here shows in the scene too.
std::vector<std::shared_ptr<render::Material>> Style::CarsMaterialsForRecolor() const {
    std::vector<std::shared_ptr<render::Material>> found;
    for (const std::string& materialName : carsMaterialsForRecolor) {
        if (auto material = CarMaterial(materialName)) found.push_back(std::move(material));
    }
    return found;
}

void StateDoppler::UpdateState() {
    // With nothing to follow, the object keeps whatever state it has; without this line it would
    // be switched off.
    if (duplicateStateOf.empty()) return;
    bool any = false;
    for (const engine::Ref<engine::GameObject>& other : duplicateStateOf) {
        // Tests the other object's own flag, not that of its parents. A reference whose object has
        // gone counts as inactive, so the object goes off once none of the others is left.
        if (other && other->activeSelf()) any = true;
    }
    gameObject().SetActive(any);
}

namespace {

using namespace table_reading;
using nlohmann::json;

// The length of this list also sets the entry counts that LoadStyle demands: five key styles, and
// six equipment styles with the one for no rarity.
constexpr std::array<const char*, 5> kRarity = {"Common", "Uncommon", "Rare", "Elite", "Legendary"};
constexpr std::array<const char*, 5> kCurrency = {"Soft", "Hard", "Experience", "LootBox", "Ads"};
constexpr std::array<const char*, 3> kScenes = {"Garage", "LevelScene", "IntroScene"};

// A map written as an object whose member names are levels ("0", "5", ...).
template <class V, class Read>
std::map<int, V> LevelMap(const json& j, const std::string& where, Read read) {
    // The read callback gets the value with its path, such as "upgradesColors.5", so an error can
    // name the exact entry.
    if (!j.is_object()) Fail(where, "expected an object of levels");
    std::map<int, V> map;
    for (const auto& [key, value] : j.items()) {
        const std::string w = where + "." + key;
        size_t used = 0;
        int level = 0;
        try {
            level = std::stoi(key, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // stoi stops at the first character that is not a digit, so the length it used is compared
        // with the whole key: "5x" uses one character of two and is refused. "-1" is read in full
        // but fails the sign test.
        if (used != key.size() || level < 0) Fail(w, "expected a level from 0 up");
        map[level] = read(value, w);
    }
    // Guarantees that NearestAtOrBelow finds an entry for any level from 0 up, even when the other
    // levels have gaps.
    if (!map.contains(0)) Fail(where, "needs an entry at level 0");
    return map;
}

template <class E, class V, size_t N, class Read>
std::map<E, V> NamedMap(const json& j, const std::string& where, const std::array<const char*, N>& names, Read read) {
    // Names absent from the object simply get no entry and raise no error, so users of the map
    // must be ready for a lookup to miss, as CarsMaterials is.
    if (!j.is_object()) Fail(where, "expected an object");
    std::map<E, V> map;
    for (const auto& [key, value] : j.items()) {
        // NamedEnum takes a JSON value, so the member name is wrapped in one first.
        const E e = NamedEnum<E>(json(key), where, names);
        map[e] = read(value, where + "." + key);
    }
    return map;
}

std::vector<std::string> Names(const json& j, const std::string& where) {
    if (!j.is_array()) Fail(where, "expected a list of names");
    std::vector<std::string> names;
    // The index goes into the path, giving for example "carsMaterials.Garage[1]" for the second
    // material of that scene.
    for (size_t i = 0; i < j.size(); ++i) names.push_back(Text(j[i], where + "[" + std::to_string(i) + "]"));
    return names;
}

void ReadColors(const json& j, Style::Colors& c) {
    const std::string w = "colors";
    // One key serves for both the lookup and the error path, so a bad value is reported as, say,
    // "colors.mainText". A new colour needs a field in Style::Colors, a line below and an entry in
    // the style data.
    auto color = [&](const char* key) { return HexColor(Need(j, key, w), w + "." + key); };
    c.transparent = color("transparent");
    c.dialogTitle = color("dialogTitle");
    c.mainText = color("mainText");
    c.subText = color("subText");
    c.buttonColorPositive = color("buttonColorPositive");
    c.buttonColorNeutral = color("buttonColorNeutral");
    c.buttonColorNegative = color("buttonColorNegative");
    c.buttonColorInactive = color("buttonColorInactive");
    c.buttonColorDark = color("buttonColorDark");
    c.tabNormal = color("tabNormal");
    c.tabSelected = color("tabSelected");
    c.progressBarNormal = color("progressBarNormal");
    c.progressBarFilled = color("progressBarFilled");
}

}  // namespace

// On failure the reason is logged, copied to error if that is not null, and null is returned; on
// success error is left untouched.
std::unique_ptr<Style> LoadStyle(std::string_view jsonText, std::string* error) {
    auto fail = [&](const std::string& why) {
        engine::Debug::LogError("style: " + why);
        if (error) *error = why;
    };
    try {
        const json j = json::parse(jsonText);
        // Filled locally and returned only at the end, so an exception halfway destroys the
        // partial style and the caller never sees it.
        auto style = std::make_unique<Style>();
        style->name = "Style";
        ReadColors(Need(j, "colors", "style"), style->colors);
        auto text = [](const json& v, const std::string& w) { return Text(v, w); };
        auto color = [](const json& v, const std::string& w) { return HexColor(v, w); };
        style->currencySprites = NamedMap<CurrencyType, std::string>(Need(j, "currencySprites", "style"),
                                                                     "currencySprites", kCurrency, text);
        style->carsMaterials = NamedMap<SceneNamesEnum, std::vector<std::string>>(Need(j, "carsMaterials", "style"),
                                                                                  "carsMaterials", kScenes, Names);
        style->carsMaterialsForRecolor = Names(Need(j, "carsMaterialsForRecolor", "style"), "carsMaterialsForRecolor");
        EachOptional(j, "equipmentRarityStyle", "style", [&](const json& e, const std::string& w) {
            style->equipmentRarityStyle.push_back(
                {HexColor(Need(e, "color", w), w + ".color"), Text(Need(e, "title", w), w + ".title")});
        });
        // The count check makes the list required in practice, since a list without entries has 0
        // and not 6.
        if (style->equipmentRarityStyle.size() != kRarity.size() + 1)
            Fail("style.equipmentRarityStyle", "needs one entry for no rarity and one per rarity");
        EachOptional(j, "carKeyRarityStyle", "style", [&](const json& e, const std::string& w) {
            style->carKeyRarityStyle.push_back(
                {Text(Need(e, "title", w), w + ".title"), HexColor(Need(e, "color", w), w + ".color"),
                 Text(Need(e, "mesh", w), w + ".mesh"), Text(Need(e, "sprite", w), w + ".sprite")});
        });
        // Five here and not six, as there is no key style for "no rarity".
        if (style->carKeyRarityStyle.size() != kRarity.size())
            Fail("style.carKeyRarityStyle", "needs one entry per rarity");
        style->upgradesColors = LevelMap<engine::Color>(Need(j, "upgradesColors", "style"), "upgradesColors", color);
        style->lootBoxColors =
            NamedMap<RarityEnum, engine::Color>(Need(j, "lootBoxColors", "style"), "lootBoxColors", kRarity, color);
        style->carLevelsBadgeStyle = LevelMap<Style::CarLevelBadgeStyle>(
            Need(j, "carLevelsBadgeStyle", "style"), "carLevelsBadgeStyle", [](const json& b, const std::string& w) {
                return Style::CarLevelBadgeStyle{HexColor(Need(b, "color", w), w + ".color"),
                                                 Text(Need(b, "background", w), w + ".background"),
                                                 Text(Need(b, "foreground", w), w + ".foreground")};
            });
        style->collectableJumpAnimation =
            Curve(Need(j, "collectableJumpAnimation", "style"), "collectableJumpAnimation");
        style->collectablePickupAnimation =
            Curve(Need(j, "collectablePickupAnimation", "style"), "collectablePickupAnimation");
        // The bounds 0.01 and 60.0 leave out a zero or negative duration.
        style->collectablePickupDuration =
            Float(Need(j, "collectablePickupDuration", "style"), "collectablePickupDuration", 0.01, 60.0);
        return style;
    } catch (const json::exception& e) {
        // Covers the JSON library's own errors, whether from parsing or from using a value as the
        // wrong type; the next handler takes the errors of the table checks.
        fail(std::string("not valid JSON: ") + e.what());
    } catch (const TableError& e) {
        fail(e.what());
    }
    return nullptr;
}
