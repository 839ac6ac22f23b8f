#include "content/scenes.h"

#include "core/audio/music.h"
#include "core/clock/time_manager.h"
#include "core/data/car_properties.h"
#include "core/data/track_props.h"
#include "content/garage/garage_scene.h"
#include "content/level_scene.h"
#include "content/service_overlay.h"
#include "core/dialogs/dialogs_manager.h"
#include "core/events/event_trigger_creator.h"
#include "core/localization/localization_dic.h"
#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "core/settings/settings_manager.h"
#include "services/cloud/play_cloud_data_manager.h"
#include "core/style/style.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/render/downsampling.h"
#include "track/pickups/consumable_items.h"
#include "platform/localization/localization.h"
#include "platform/services/device.h"
#include "platform/text/font_library.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "garage/intro/intro_settings.h"
#include "progression/economics_assets.h"
#include "progression/economics_manager.h"
#include "progression/loot_box_system.h"
#include "progression/loot_stage/loot_box_open_stage_preferences.h"
#include "progression/offers/offer_assets.h"
#include "progression/offers/offers_system.h"
#include "services/ads/ad_manager.h"
#include "services/analytics/analytics_helper.h"
#include "services/ads/ads_settings.h"
#include "services/ads/advert_panel_view.h"
#include "services/notifications/notification_banner_view.h"
#include "services/notifications/notification_manager.h"
#include "progression/daily_rewards.h"
#include "progression/task_assets.h"
#include "progression/task_manager.h"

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
    auto& music = GameObject::Create("Music").AddComponent<Music>();
    music.MusicRef = "event:/Music/Background";
    music.HumanDeathRef = "event:/Driver/HumanDeath";
    GameObject::Create("LocalizationDicContainer").AddComponent<LocalizationDicContainer>().localization =
        LocalizationDic::Instance();

    // The device's settings, with the frame downsampling they switch.
    GameObject& settingsObject = GameObject::Create("SettingsManager");
    auto& settings = settingsObject.AddComponent<MainScene::SettingsManager>();
    if (const auto* asset = engine::Engine::Current()->assets().Find<MainScene::SettingsSObj>())
        settings.settingsDefaults = asset->defaults;
    settings.downsampling = &settingsObject.AddComponent<render::Downsampling>();
    // Sign-in to the cloud service, on the games service the program connects.
    GameObject::Create("PlayCloudDataManager").AddComponent<PlayCloudDataManager>();

    // Device time: network time stays off until the build settings give a time server.
    GameObject::Create("TimeManager").AddComponent<TimeManager>().UseInternetTime = false;

    GameObject& controllerObject = GameObject::Create("SceneController");
    auto& controller = controllerObject.AddComponent<SceneController>();
    controller.FaderCanvasGroup = &MakeFader(controllerObject.transform());
    controller.RegularScene = SceneNamesEnum::Garage;
    controllerObject.AddComponent<AppQuite>();

    // Without the economics file the economy keeps its built-in stunt rewards and no coins.
    // The analytics events; the program connects the service they go to (ConnectServices).
    GameObject::Create("AnalyticsHelper").AddComponent<AnalyticsHelper>();

    auto& economy = GameObject::Create("EconomicsManager").AddComponent<EconomicsManager>();
    if (const auto* settings = EconomicsSettingsScriptableObj::Instance()) economy.ApplySettings(*settings);
    economy.sendCarRentedAnalytics = [](CarsEnum car) {
        if (AnalyticsHelper* analytics = AnalyticsHelper::Instance()) analytics->CarRented(car);
    };
    economy.sendCarUnlockedAnalytics = [](CarsEnum car) {
        if (AnalyticsHelper* analytics = AnalyticsHelper::Instance()) analytics->CarUnlocked(car);
    };

    auto& lootBoxes = GameObject::Create("LootBoxSystem").AddComponent<LootBoxSystem>();
    if (const auto* cycle = engine::Engine::Current()->assets().Find<LootBoxesDropCycle>())
        lootBoxes.ApplySettings(*cycle);

    // The ad network and the device's notifications are linked by the program (ConnectServices).
    auto& ads = GameObject::Create("AdManager").AddComponent<AdManager>();
    if (const auto* settings = AdsSettingsScriptableObj::Instance()) ads.ApplySettings(*settings);
    auto& notifications = GameObject::Create("NotificationManager").AddComponent<NotificationManager>();
    notifications.lootBoxes = []() -> LootBoxReminderSource* { return LootBoxSystem::Instance(); };
    BuildServiceOverlay();
    // Without the tasks file the managers run with no tasks and no achievements.
    auto& tasks = GameObject::Create("TaskManager").AddComponent<TaskManager>();
    auto& achievements = GameObject::Create("AchievementsManager").AddComponent<AchievementsManager>();
    if (auto* table = engine::Engine::Current()->assets().Find<TasksAsset>()) {
        tasks.ApplySettings(*table);
        achievements.ApplySettings(*table);
    }
    GameObject::Create("DailyRewardsDayListener").AddComponent<DailyRewardsDayListener>();
    // Without the offers file the shop is empty.
    auto& offers = GameObject::Create("OffersSystem").AddComponent<OffersSystem>();
    if (auto* table = engine::Engine::Current()->assets().Find<OffersAsset>()) offers.ApplySettings(*table);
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
    ok = LoadLootBoxStageAssets(assets) && ok;
    ok = LoadOffersAssets(assets) && ok;  // names boxes of the loot-box file
    ok = LoadAdsSettings(assets) && ok;
    ok = LoadTasksAssets(assets) && ok;
    ok = LoadDailyRewardsAssets(assets) && ok;
    LoadIntroSettings(assets);             // optional: the intro falls back to its own settings
    MainScene::LoadSettingsAsset(assets);  // likewise, with the built-in tiers
    if (localization::Localization* texts = localization::Localization::Current()) {
        ok = texts->LoadFromAssets(assets) && ok;
        assets.Add(
            LocalizationDic::FromTable(*texts, std::string(text::kDefaultFont), std::string(text::kDevanagariFont)));
    }
    if (!ok) engine::Debug::LogError("content: the game's data assets are incomplete");
    return ok;
}

void ConnectServices(engine::Engine& engine, const GameServices& services) {
    for (NotificationManager* manager : engine.FindObjectsOfType<NotificationManager>(true))
        manager->service = services.notifications;
    for (AdManager* ads : engine.FindObjectsOfType<AdManager>(true)) ads->client = services.ads;
    for (AnalyticsHelper* helper : engine.FindObjectsOfType<AnalyticsHelper>(true))
        helper->service = services.analytics;
    for (AdvertPanelView* view : engine.FindObjectsOfType<AdvertPanelView>(true)) view->client = services.advertPanel;
    for (NotificationBannerView* view : engine.FindObjectsOfType<NotificationBannerView>(true))
        view->notifications = services.banner;
    for (auto* settings : engine.FindObjectsOfType<MainScene::SettingsManager>(true))
        settings->Device = services.device;
    for (auto* cloud : engine.FindObjectsOfType<PlayCloudDataManager>(true)) cloud->Service = services.gamesService;
    for (LocalizationDicContainer* container : engine.FindObjectsOfType<LocalizationDicContainer>(true)) {
        container->device = services.device;
    }
    // The player's language, else the device's.
    if (localization::Localization* texts = localization::Localization::Current()) {
        texts->RestoreLanguage(engine.prefs(), services.device ? services.device->LanguageCode() : std::nullopt);
    }
}

void RegisterAll(engine::Engine& engine) {
    engine.RegisterScene("MainScene", BuildMainScene);
    engine.RegisterScene("Garage", BuildGarageScene);
    RegisterGarageTemplates(engine);
    RegisterRunScenes(engine);
}

}  // namespace content
