#include "content/scenes.h"

#include "core/clock/time_manager.h"
#include "core/data/car_properties.h"
#include "core/data/track_props.h"
#include "content/garage/garage_scene.h"
#include "content/level_scene.h"
#include "core/dialogs/dialogs_manager.h"
#include "core/events/event_trigger_creator.h"
#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "core/style/style.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "track/pickups/consumable_items.h"
#include "platform/localization/localization.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "garage/intro/intro_settings.h"
#include "progression/economics_assets.h"
#include "progression/economics_manager.h"
#include "progression/loot_box_system.h"

namespace content {
namespace {

using engine::GameObject;

// A full-screen black group above everything else: the scene fader.
ui::CanvasGroup& MakeFader(engine::Transform& parent) {
    GameObject& canvasObject = ui::CreateUIObject("FaderCanvas", &parent);
    auto& canvas = canvasObject.AddComponent<ui::Canvas>();
    canvas.sortingOrder = 1000;
    canvasObject.AddComponent<ui::CanvasScaler>();
    GameObject& fader = ui::CreateUIObject("Fader", &canvasObject.transform());
    auto& rect = *fader.GetComponent<ui::RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    auto& image = fader.AddComponent<ui::Image>();
    image.color = {0, 0, 0, 1};
    auto& group = fader.AddComponent<ui::CanvasGroup>();
    group.alpha = 1.0f;
    return group;
}

// The managers that live as long as the game, in the order the editor had them: the data
// controller first, so the save is loaded before anything reads it.
void BuildMainScene(engine::Scene&) {
    GameObject& dataObject = GameObject::Create("DataController");
    auto& data = dataObject.AddComponent<DataController>();
    data.CarProps = CarsPropertiesScriptableObject::Instance();
    data.TrackSegments = TracksSegmentsScriptableObject::Instance();

    GameObject::Create("EventTriggerCreator").AddComponent<EventTriggerCreator>();

    // Device time: network time stays off until the build settings give a time server.
    GameObject::Create("TimeManager").AddComponent<TimeManager>().UseInternetTime = false;

    GameObject& controllerObject = GameObject::Create("SceneController");
    auto& controller = controllerObject.AddComponent<SceneController>();
    controller.FaderCanvasGroup = &MakeFader(controllerObject.transform());
    controller.RegularScene = SceneNamesEnum::Garage;
    controllerObject.AddComponent<AppQuite>();

    // Without the economics file the economy keeps its built-in stunt rewards and no coins.
    auto& economy = GameObject::Create("EconomicsManager").AddComponent<EconomicsManager>();
    if (const auto* settings = EconomicsSettingsScriptableObj::Instance()) economy.ApplySettings(*settings);

    // Delivery notifications go out through the service the program connects (ConnectServices).
    auto& lootBoxes = GameObject::Create("LootBoxSystem").AddComponent<LootBoxSystem>();
    if (const auto* cycle = engine::Engine::Current()->assets().Find<LootBoxesDropCycle>()) lootBoxes.ApplySettings(*cycle);
}

}  // namespace

namespace {

// Reads one table file into the asset database; the loader logs what is wrong with a bad one.
template <class Loader>
bool LoadTable(engine::AssetDatabase& assets, std::string_view file, Loader load) {
    const std::optional<std::string> text = assets.ReadText(file);
    if (!text) return false;
    auto table = load(*text);
    if (!table) return false;
    assets.Add(std::move(table));
    return true;
}

template <class Loader>
bool LoadRequiredTable(engine::AssetDatabase& assets, std::string_view file, Loader load, std::string* fatal) {
    std::string why = "cannot be read";
    const std::optional<std::string> text = assets.ReadText(file);
    auto table = text ? load(*text, &why) : nullptr;
    if (!table) {
        if (fatal && fatal->empty()) *fatal = std::string(file) + ": " + why;
        return false;
    }
    assets.Add(std::move(table));
    return true;
}

}  // namespace

bool LoadDataAssets(engine::Engine& engine, std::string* fatal) {
    engine::AssetDatabase& assets = engine.assets();
    // Without cars, tracks or the interface style there is no game to play: the first of them
    // that fails is reported, file and fault, for the program to stop on.
    bool ok = LoadRequiredTable(assets, "cars.json", LoadCarsTable, fatal);
    ok = LoadRequiredTable(assets, "tracks.json", LoadTracksTable, fatal) && ok;
    ok = LoadRequiredTable(assets, "style.json", LoadStyle, fatal) && ok;
    ok = LoadTable(assets, "items.json", LoadConsumableItemsTable) && ok;
    ok = LoadEconomicsAssets(assets) && ok;
    ok = LoadLootBoxAssets(assets) && ok;
    LoadIntroSettings(assets);  // optional: the intro falls back to its own settings
    if (localization::Localization* texts = localization::Localization::Current()) {
        ok = texts->LoadFromAssets(assets) && ok;
    }
    if (!ok) engine::Debug::LogError("content: the game's data assets are incomplete");
    return ok;
}

void ConnectServices(engine::Engine& engine, const GameServices& services) {
    for (LootBoxSystem* boxes : engine.FindObjectsOfType<LootBoxSystem>(true)) boxes->Notifications = services.notifications;
}

void RegisterAll(engine::Engine& engine) {
    engine.RegisterScene("MainScene", BuildMainScene);
    engine.RegisterScene("Garage", BuildGarageScene);
    RegisterRunScenes(engine);
}

}  // namespace content
