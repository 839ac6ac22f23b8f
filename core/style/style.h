#pragma once
// The interface style: every colour, badge, icon and pickup animation the screens and the run's
// presentation read, from one data asset ("style.json"), so a screen never carries a colour
// literal of its own. Sprites, materials and meshes are named; the renderer and the sprite atlas
// resolve the names.
//
// Levels map to colours and badges through "the nearest lower entry": with entries at levels 0,
// 5 and 10, levels 5 to 9 take the level-5 entry. A level below the lowest entry finds nothing.
//
// The car materials are shared assets: the style makes each named one on first use and keeps it
// as long as itself, so every model that draws with "CarPaintGarage" draws with the same
// material, and the paint shop's recolouring shows on all of them at once.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/rewards.h"
#include "core/patterns/singleton_scriptable_object.h"
#include "core/save/save_enums.h"
#include "core/scenes/scene_names.h"
#include "platform/engine/animation_curve.h"
#include "platform/engine/color.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace render {
class Material;
}

class Style : public SingletonScriptableObject<Style> {
public:
    struct Colors {
        engine::Color transparent;
        engine::Color dialogTitle;
        engine::Color mainText;
        engine::Color subText;
        engine::Color buttonColorPositive;
        engine::Color buttonColorNeutral;
        engine::Color buttonColorNegative;
        engine::Color buttonColorInactive;
        engine::Color buttonColorDark;
        engine::Color tabNormal;
        engine::Color tabSelected;
        engine::Color progressBarNormal;
        engine::Color progressBarFilled;
    };

    struct CarLevelBadgeStyle {
        engine::Color color;
        std::string background;  // sprite names
        std::string foreground;
    };

    struct EquipmentRarityStyle {
        engine::Color color;
        std::string title;  // text key
    };

    struct CarKeyRarityStyle {
        std::string title;  // text key
        engine::Color color;
        std::string mesh;
        std::string sprite;
    };

    Colors colors;
    std::map<CurrencyType, std::string> currencySprites;
    std::map<SceneNamesEnum, std::vector<std::string>> carsMaterials;
    std::vector<std::string> carsMaterialsForRecolor;
    // Index = rarity value + 1; the first entry belongs to no rarity.
    std::vector<EquipmentRarityStyle> equipmentRarityStyle;
    // Index = rarity value.
    std::vector<CarKeyRarityStyle> carKeyRarityStyle;
    std::map<int, engine::Color> upgradesColors;
    std::map<RarityEnum, engine::Color> lootBoxColors;
    std::map<int, CarLevelBadgeStyle> carLevelsBadgeStyle;
    engine::AnimationCurve collectableJumpAnimation;
    engine::AnimationCurve collectablePickupAnimation;
    float collectablePickupDuration = 0.5f;

    // The colour of the nearest level at or below `level`; transparent below the lowest entry.
    engine::Color GetColorForCarLevel(int level) const;
    // The badge of the nearest level at or below `level`; a default badge below the lowest entry.
    CarLevelBadgeStyle GetBadgeStyleForCarLevel(int level) const;

    // The shared material of that name (a lit one, made on first use); null for an empty name.
    std::shared_ptr<render::Material> CarMaterial(std::string_view materialName) const;
    // The car body materials of a scene, in listed order (none for a scene the style leaves out).
    std::vector<std::shared_ptr<render::Material>> CarsMaterials(SceneNamesEnum scene) const;
    // The materials that take the paint colours.
    std::vector<std::shared_ptr<render::Material>> CarsMaterialsForRecolor() const;

private:
    mutable std::map<std::string, std::shared_ptr<render::Material>, std::less<>> materials_;
};

// Reads the style from its JSON text. Null, with one log line naming the fault, when the text is
// not a whole style (every colour, the level-0 entries of both level maps, a positive pickup
// flight time).
std::unique_ptr<Style> LoadStyle(std::string_view jsonText, std::string* error = nullptr);

// Keeps the style asset in use by the scene that carries it.
class StyleContainer : public engine::Component {
public:
    Style* style = nullptr;
};

// Mirrors other objects: active exactly when at least one of them is (their own flags).
class StateDoppler : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> duplicateStateOf;

    void UpdateState();
};
