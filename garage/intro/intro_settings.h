#pragma once
// The intro run's fixed set-up, read from "intro_settings.json" under the assets folder: the car
// a new player drives, its body colours, the grade of every component, the equipment it wears,
// the flip force, and how long the finish line lingers before the garage opens.
//
// The file is optional: a missing or unreadable one is logged and the built-in defaults below
// stand, so the intro always has a car to drive.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/save/save_enums.h"
#include "platform/engine/assets.h"
#include "platform/engine/color.h"

class IntroSettingsSObj : public engine::DataAsset {
public:
    static constexpr std::string_view kFileName = "intro_settings.json";

    CarsEnum IntroCar = CarsEnum::Tractor;
    std::array<engine::Color, 3> BodyColors{{{0.85f, 0.2f, 0.15f}, {0.95f, 0.95f, 0.95f}, {0.2f, 0.2f, 0.22f}}};
    float DelayAfterFinish = 3.0f;  // s of game time from the finish line to the fade
    float FlipForce = 150.0f;
    int ComponentsLevel = 0;  // the grade of every component of the intro car
    int EquipmentLevel = 0;   // kept with the settings; the intro does not read it
    int TrackNum = 0;         // likewise
    std::vector<EquipmentEnum> EquipmentList;
};

// The settings in `jsonText`; null with the reason in `why` when the text is not valid settings.
// Every member is optional; one that is present must be right.
std::unique_ptr<IntroSettingsSObj> ParseIntroSettings(std::string_view jsonText, std::string* why = nullptr);

// Reads kFileName into `assets` (replacing nothing: call once at start-up). A missing or corrupt
// file is logged and the defaults are added instead. Returns the added settings.
const IntroSettingsSObj& LoadIntroSettings(engine::AssetDatabase& assets);
