// The garage and its upgrade dialog as the window shows them, drawn under Xvfb with Mesa's
// software GL: the car on show, the buttons in their style colours, the labels, the dialog.
// With TW_SCREENSHOT_OUT set to a folder, the pictures are written there as PNG.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <tuple>

#include "content/garage/loot_box_slots.h"
#include "content/garage/loot_box_stage.h"
#include "core/dialogs/dialogs_manager.h"
#include "core/localization/language_select_dialog.h"
#include "content/garage/garage_store_ui.h"
#include "content/garage/garage_tasks_ui.h"
#include "core/events/event_trigger_creator.h"
#include "core/style/style.h"
#include "garage/equipment/inventory_manager.h"
#include "platform/localization/localization.h"
#include "platform/ui/canvas.h"
#include "platform/engine/log.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/ui/graphic.h"
#include "progression/daily_rewards.h"
#include "progression/loot_box_system.h"
#include "progression/offers/basic_offer.h"
#include "progression/offers/offer_ui.h"
#include "progression/loot_stage/loot_box_open_stage.h"
#include "progression/loot_stage/loot_card.h"
#include "platform/engine/transform.h"
#include "tests/garage/garage_game.h"
#include "tests/platform/gl/screen_picture.h"
#include "tests/support/temp_dir.h"

namespace {

using garage_test::GarageGame;
using testing_support::ColorDistance;
using testing_support::Picture;
namespace names = content::garage_names;

constexpr int kWidth = testing_support::kScreenWidth;
constexpr int kHeight = testing_support::kScreenHeight;

class GarageScreenshot : public testing_support::XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(screen_.LoadAssets(&error)) << error;
        game_ = std::make_unique<GarageGame>(
            folder_.path(), [](DataController& data) { data.SetCoinsProperty(5000); },
            [this, &error](GarageGame& game) {
                screen_.Open(game.engine, game.interface, &error, testing_support::Drawing::CapturesOnly);
            });
        ASSERT_NE(screen_.gl(), nullptr) << error;
        ASSERT_TRUE(game_->InGarage());
    }

    void TearDown() override {
        screen_.Close();
        game_.reset();
    }

    Picture Capture(const char* file) { return screen_.Capture("TW_SCREENSHOT_OUT", file); }
    ui::Rect RectOf(const std::string& name) {
        return game_->Object(name)->GetComponent<ui::RectTransform>()->ScreenRect();
    }
    // A strip along the inside of a button's lower edge, under its label.
    ui::Rect Rim(const std::string& name) {
        const ui::Rect r = RectOf(name);
        return {r.x + r.width * 0.2f, r.y + r.height * 0.08f, r.width * 0.6f, r.height * 0.1f};
    }
    // Most of the rim has the style colour (the button sprite keeps its colour in the middle).
    void ExpectColoured(const Picture& pic, const std::string& name, engine::Color color) {
        ExpectColoured(pic, name, Rim(name), color);
    }
    void ExpectColoured(const Picture& pic, const std::string& name, const ui::Rect& rim, engine::Color color) {
        const int area = int(rim.width) * int(rim.height);
        EXPECT_GT(pic.Count(rim, color, 0.12f), area / 2) << name << " is not drawn in its style colour";
    }

    testing_support::TempDir folder_;
    testing_support::GlScreen screen_;
    std::unique_ptr<GarageGame> game_;
};

TEST_F(GarageScreenshot, TheGarageShowsTheCarAndEveryButtonInItsStyleColour) {
    ASSERT_TRUE(game_->OpenGarageView());
    const Picture pic = Capture("garage.png");
    ASSERT_EQ(pic.width, kWidth);
    ASSERT_EQ(pic.height, kHeight);
    const Style::Colors& c = Style::Instance()->colors;

    ExpectColoured(pic, names::kPlay, c.buttonColorPositive);
    ExpectColoured(pic, names::kPrev, c.buttonColorNeutral);
    ExpectColoured(pic, names::kNext, c.buttonColorNeutral);
    ExpectColoured(pic, names::kToStreet, c.tabNormal);
    ExpectColoured(pic, names::kToGarage, c.tabSelected);
    ExpectColoured(pic, names::kDowngradeToggle, c.buttonColorNeutral);
    // Upgrade buttons: dark beside the picture, the price in positive green below it.
    for (int i = 0; i < 4; ++i) {
        const std::string name = names::UpgradeButtonName(i);
        const ui::Rect r = RectOf(name);
        ExpectColoured(pic, name, {r.x + r.width * 0.03f, r.y + r.height * 0.5f, r.width * 0.1f, r.height * 0.3f},
                       c.buttonColorDark);
        ExpectColoured(pic, name + "PriceBackground", c.buttonColorPositive);
    }

    // Labels: white glyph pixels inside the play button and the counter.
    const engine::Color white{1, 1, 1, 1};
    EXPECT_GT(pic.Count(RectOf(names::kPlay), white, 0.05f), 150);
    EXPECT_GT(pic.Count(RectOf("CurrentCar"), white, 0.05f), 40);
    // The car on show stands in the middle of the picture, in its paint rather than the backdrop.
    auto* camera = render::Camera::main();
    ASSERT_NE(camera, nullptr);
    const glm::vec2 carAt = glm::vec2(camera->WorldToScreenPoint(
        game_->Switcher()->CurrentVehicle->transform().position() + glm::vec3(0.0f, 0.9f, 0.0f)));
    EXPECT_GT(ColorDistance(pic.At(carAt), camera->backgroundColor), 0.08f);
    EXPECT_GT(carAt.x, kWidth * 0.25f);
    EXPECT_LT(carAt.x, kWidth * 0.75f);
}

TEST_F(GarageScreenshot, TheUpgradeDialogShowsItsWindowPriceAndButtons) {
    ASSERT_TRUE(game_->OpenGarageView());
    ASSERT_TRUE(game_->Click(names::UpgradeButtonName(0)));
    game_->AwaitAnimations();
    const Picture pic = Capture("upgrade_dialog.png");
    const Style::Colors& c = Style::Instance()->colors;
    ExpectColoured(pic, names::kAccept, c.buttonColorPositive);
    ExpectColoured(pic, names::kReject, c.buttonColorNegative);
    // The title in the dialog-title colour, the price in white on the accept button.
    EXPECT_GT(pic.Count(RectOf("UpgradeDialogTitle"), c.dialogTitle, 0.1f), 80);
    EXPECT_GT(pic.Count(RectOf("UpgradeDialogPrice"), {1, 1, 1, 1}, 0.05f), 60);
    // The window itself, away from its texts.
    const ui::Rect window = RectOf("UpgradeDialogWindow");
    EXPECT_LT(ColorDistance(pic.At({window.x + 20, window.center().y}), c.tabNormal), 0.12f);
    // The play button lies under the dim layer: darker than its own colour.
    const engine::Color play = pic.At(Rim(names::kPlay).center());
    EXPECT_GT(ColorDistance(play, c.buttonColorPositive), 0.15f);
}

TEST_F(GarageScreenshot, ALockedCarShowsItsKeysAndTheRentOffer) {
    ASSERT_TRUE(game_->OpenGarageView());
    ASSERT_TRUE(game_->Click(names::kNext));
    game_->Settle();
    const Picture pic = Capture("unlock_panel.png");
    const Style::Colors& c = Style::Instance()->colors;
    ExpectColoured(pic, names::kRent, c.buttonColorPositive);
    ExpectColoured(pic, names::kUnlock, c.buttonColorDark);
    ExpectColoured(pic, names::kPlay, c.buttonColorNeutral);
    EXPECT_GT(pic.Count(RectOf("KeysCount"), {1, 1, 1, 1}, 0.05f), 60);
    EXPECT_GT(pic.Count(RectOf("RentPriceText"), {1, 1, 1, 1}, 0.05f), 40);
    // No upgrade buttons for a car the player does not own.
    const ui::Rect upgrade = RectOf(names::UpgradeButtonName(0));
    EXPECT_LT(pic.Count(upgrade, c.buttonColorDark, 0.03f), int(upgrade.width * upgrade.height) / 10);
}

// The store over the garage: the day's five tiles, each with its value, its price on the pill of
// its payment kind and its expiry countdown, and the time to the next deals above them.
TEST_F(GarageScreenshot, TheStoreShowsTheDaysTilesWithPricesAndTimers) {
    ASSERT_TRUE(game_->Click(names::kShopButton));
    game_->Frames(200);  // the clock's first ticks reach the countdowns
    const Picture pic = Capture("store.png");
    const Style::Colors& c = Style::Instance()->colors;
    const auto& tiles = game_->Object(names::kStoreDialog)->GetComponent<StoreDialog>()->tiles();
    ASSERT_EQ(tiles.size(), 5u);
    const engine::Color white{1, 1, 1, 1};
    for (const auto& tile : tiles) {
        ASSERT_TRUE(tile);
        const std::string name = tile->offerObject->name;
        const ui::Rect whole = tile->GetComponent<ui::RectTransform>()->ScreenRect();
        EXPECT_GT(whole.width, 100.0f) << name;
        EXPECT_LT(ColorDistance(pic.At({whole.x + 6, whole.center().y}), c.buttonColorDark), 0.12f) << name;
        const ui::Rect price = tile->price->GetComponent<ui::RectTransform>()->ScreenRect();
        EXPECT_GT(pic.Count(price, white, 0.05f), 40) << name << ": the price";
        const ui::Rect timer = tile->timer->timerText->GetComponent<ui::RectTransform>()->ScreenRect();
        EXPECT_FALSE(tile->timer->timerText->text().empty()) << name;
        EXPECT_GT(pic.Count(timer, c.subText, 0.1f), 20) << name << ": the countdown";
    }
    ui::Text& next = *game_->Object(names::kDailyDealsTimer)->GetComponent<ui::Text>();
    EXPECT_FALSE(next.text().empty());
    EXPECT_GT(pic.Count(RectOf(names::kDailyDealsTimer), c.dialogTitle, 0.1f), 40);
    EXPECT_GT(pic.Count(RectOf("StoreTitle"), c.dialogTitle, 0.1f), 80);
}

// The street view, where the garage opens at the game's start, in German: the selected track's
// panel and the play button with their German words.
TEST_F(GarageScreenshot, TheStreetViewSpeaksGerman) {
    ASSERT_TRUE(localization::Localization::Current()->SetCurrentLanguage("de"));
    game_->Frames(2);
    const Picture pic = Capture("garage_de.png");
    const Style::Colors& c = Style::Instance()->colors;
    ExpectColoured(pic, names::kToStreet, c.tabSelected);
    ExpectColoured(pic, names::kPlay, c.buttonColorPositive);
    EXPECT_EQ(game_->Object("PlayButtonLabel")->GetComponent<ui::Text>()->text(), "LOS");
    EXPECT_EQ(game_->Object("TrackTitle")->GetComponent<ui::Text>()->text(), "Landstra\u00dfe");
    EXPECT_GT(pic.Count(RectOf(names::kPlay), {1, 1, 1, 1}, 0.05f), 100);
    EXPECT_GT(pic.Count(RectOf("TrackTitle"), c.dialogTitle, 0.1f), 80);
    EXPECT_GT(pic.Count(RectOf(std::string(names::kToStreet) + "Label"), {1, 1, 1, 1}, 0.05f), 40);
}

// The language list: every language under its own name, Hindi in the Devanagari font with a
// face for each of its letters (no missing-glyph boxes), and ink where the names are.
TEST_F(GarageScreenshot, TheLanguageListDrawsEveryNameIncludingHindi) {
    engine::GameObject* dialogObject = game_->Object(names::kLanguageDialog);
    ASSERT_NE(dialogObject, nullptr);
    UIDialogsManager::Instance()->PostDialog(*dialogObject->GetComponent<LanguageSelectDialog>());
    game_->AwaitAnimations();
    const Picture pic = Capture("languages.png");
    engine::Transform* list = game_->Object("LanguageList") ? &game_->Object("LanguageList")->transform() : nullptr;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 8);
    for (int i = 0; i < list->childCount(); ++i) {
        const LanguageUIItem* item = list->GetChild(i)->gameObject().GetComponent<LanguageUIItem>();
        const ui::Text& label = *item->text.Get();
        for (char32_t cp : label.codePoints()) {
            EXPECT_TRUE(screen_.fonts().HasGlyph(cp, label.font))
                << item->language.code << " U+" << std::hex << uint32_t(cp);
        }
        EXPECT_GT(pic.Count(label.rectTransform()->ScreenRect(), {1, 1, 1, 1}, 0.05f), 60) << item->language.code;
    }
    const Style::Colors& c = Style::Instance()->colors;
    ExpectColoured(pic, "LanguageDialogWindow", RectOf("LanguageDialogTitle"), c.tabNormal);
}

// The daily gift as a new player's first garage brings it: seven days, the first enlarged, the
// last in the positive colour, today's coins and the collect button. Then the tasks dialog with
// the first task done: its row's collect button and the selected tab.
TEST_F(GarageScreenshot, TheDailyGiftAndTheTasksDialogShowTheirDaysRowsAndButtons) {
    auto* daily = game_->engine.FindObjectOfType<Quoravel::UI::DailyRewardsDialog>();
    ASSERT_NE(daily, nullptr);
    for (int i = 0; i < 400 && !daily->visible; ++i) game_->Frame();
    ASSERT_TRUE(daily->visible);
    game_->AwaitAnimations();
    const Picture gift = Capture("daily_rewards.png");
    const Style::Colors& c = Style::Instance()->colors;
    ExpectColoured(gift, names::kDailyCollect, c.buttonColorPositive);
    EXPECT_GT(gift.Count(RectOf("DailyRewardsTitle"), c.dialogTitle, 0.1f), 80);
    EXPECT_GT(RectOf("Day0").height, RectOf("Day1").height);
    ExpectColoured(gift, "Day6", c.buttonColorPositive);
    EXPECT_GT(gift.Count(RectOf("TodayValue0"), {1, 1, 1, 1}, 0.05f), 40);
    ASSERT_TRUE(game_->Click(names::kDailyCollect));
    game_->AwaitAnimations();

    EventTriggerCreator::Instance()->AchieveDistanceTrigger(600);
    game_->Frames(200);  // the toast has come and gone
    ASSERT_TRUE(game_->Click(names::kTasksButton));
    game_->AwaitAnimations();
    const Picture tasks = Capture("tasks_dialog.png");
    ExpectColoured(tasks, names::TaskRowButtonName(0), c.buttonColorPositive);
    ExpectColoured(tasks, names::kTasksTab, c.tabSelected);
    ExpectColoured(tasks, names::kAchievementsTab, c.tabNormal);
    for (int i = 0; i < 3; ++i) {
        const std::string row = std::string(names::kTaskRow) + std::to_string(i);
        const ui::Rect title = game_->Object(row)
                                   ->transform()
                                   .Find("TaskTitle")
                                   ->gameObject()
                                   .GetComponent<ui::RectTransform>()
                                   ->ScreenRect();
        EXPECT_GT(tasks.Count(title, {1, 1, 1, 1}, 0.05f), 60) << row;
    }
}

TEST_F(GarageScreenshot, ThePaintShopShowsASchemeForSaleOnTheCar) {
    std::vector<CarColorSave>* schemes = game_->Data().GetCarColorStates(CarsEnum::Tractor);
    ASSERT_TRUE(schemes && schemes->size() >= 3);
    (*schemes)[1].carColorState = CarColorState::Unlocked;
    ASSERT_TRUE(game_->TakeDailyGift());
    ASSERT_TRUE(game_->OpenGarageView());
    ASSERT_TRUE(game_->Click(names::kEquipmentButton));
    game_->AwaitAnimations();
    ASSERT_TRUE(game_->Click(names::kPaintTab));
    game_->AwaitAnimations();
    ASSERT_TRUE(game_->Click(names::PaintCardName(1)));
    game_->AwaitAnimations();
    const Picture pic = Capture("paint_shop.png");
    const Style::Colors& c = Style::Instance()->colors;
    ExpectColoured(pic, names::kPaintBuy, c.buttonColorPositive);
    // The car on show in the previewed scheme's body colour.
    const ColorScheme& sale = game_->Data().GetCurrentCarProperties()->colors[1];
    EXPECT_GT(pic.Count({0, 0, float(kWidth), float(kHeight)}, sale.colorR, 0.15f), 3000);
    // One material paints the car, its masks pick the colours: the body takes the scheme's
    // first, the cabin its second, the bumpers its third. Each is looked at on its rear face,
    // which the garage view sees (the body above its bumper).
    auto* camera = render::Camera::main();
    ASSERT_NE(camera, nullptr);
    const engine::Transform& car = game_->Switcher()->CurrentVehicle->transform();
    const std::array<engine::Color, 3> scheme{sale.colorR, sale.colorG, sale.colorB};
    struct Part {
        const char* name;
        int channel;
        float height;  // where on the rear face, −1 bottom to 1 top
    };
    for (const Part& part : {Part{"Body", 0, 0.6f}, Part{"Cabin", 1, 0.0f}, Part{"BumperRear", 2, 0.0f}}) {
        const engine::Transform* shape = car.Find(part.name);
        ASSERT_NE(shape, nullptr) << part.name;
        const glm::vec3 half = shape->gameObject().GetComponent<render::MeshFilter>()->sharedMesh()->bounds().extents;
        const glm::vec3 rearFace = shape->TransformPoint({0.0f, half.y * part.height, -half.z - 0.01f});
        const engine::Color seen = pic.At(glm::vec2(camera->WorldToScreenPoint(rearFace)));
        for (int other = 0; other < 3; ++other) {
            if (other == part.channel) continue;
            EXPECT_LT(ColorDistance(seen, scheme[size_t(part.channel)]), ColorDistance(seen, scheme[size_t(other)]))
                << part.name << " looks like colour " << other << ": " << seen.r << " " << seen.g << " " << seen.b;
        }
    }
}

}  // namespace

namespace {

TEST_F(GarageScreenshot, TheEquipmentScreenShowsTheCardsTheHeaderAndItsButtons) {
    EquipmentData* magnet = game_->Data().GetCarEquipmentData(EquipmentEnum::Magnet, CarsEnum::Tractor);
    ASSERT_NE(magnet, nullptr);
    magnet->level = 3;
    magnet->Stuck = 4;
    ASSERT_TRUE(game_->OpenGarageView());
    ASSERT_TRUE(game_->Click(names::kEquipmentButton));
    InventoryManager::Instance()->RebuildInventory();
    game_->AwaitAnimations();
    ASSERT_TRUE(game_->Click("InventoryMainCard3"));
    game_->AwaitAnimations();
    const Picture pic = Capture("equipment_screen.png");
    const Style::Colors& c = Style::Instance()->colors;
    ExpectColoured(pic, std::string("InventoryMainCard3") + names::kEquip, c.buttonColorPositive);
    // The header's title in the magnet's rarity colour, and the picture of an owned item.
    const engine::Color uncommon = Style::Instance()->equipmentRarityStyle[2].color;
    EXPECT_GT(pic.Count(RectOf("HeaderTitle"), uncommon, 0.1f), 80);
    EXPECT_GT(pic.Count(RectOf("InventoryMainCard3Picture"), {0.85f, 0.2f, 0.16f, 1.0f}, 0.15f), 200);
}

}  // namespace

namespace {

TEST_F(GarageScreenshot, TheSettingsWindowShowsEachRowInItsStateColourAndTheFoldedFlags) {
    ASSERT_TRUE(game_->Click(names::kSettings));
    game_->AwaitAnimations();
    ASSERT_TRUE(game_->Click("GraphicsMoreButton"));
    game_->AwaitAnimations();
    const Picture pic = Capture("settings_dialog.png");
    const Style::Colors& c = Style::Instance()->colors;
    EXPECT_GT(pic.Count(RectOf("SettingsDialogTitle"), c.dialogTitle, 0.1f), 80);
    // A fresh device at the desktop's tier: sound on, ads by region (on here), cloud on by
    // default; the middle tier has no shadows and no high resolution.
    ExpectColoured(pic, "MusicSetting", c.buttonColorPositive);
    ExpectColoured(pic, "SfxSetting", c.buttonColorPositive);
    ExpectColoured(pic, "GraphicsQualitySetting", c.buttonColorPositive);
    ExpectColoured(pic, "FpsSetting", c.buttonColorPositive);
    ExpectColoured(pic, "DetailsSetting", c.buttonColorPositive);
    ExpectColoured(pic, "ShadowsSetting", c.buttonColorNegative);
    ExpectColoured(pic, "HighResSetting", c.buttonColorNegative);
    ExpectColoured(pic, "ExitButton", c.buttonColorNegative);
    ExpectColoured(pic, "LanguageSetting", c.buttonColorNeutral);
    // The state words in white on their buttons.
    EXPECT_GT(pic.Count(RectOf("FpsSettingState"), {1, 1, 1, 1}, 0.05f), 40);
    EXPECT_GT(pic.Count(RectOf("MusicSettingState"), {1, 1, 1, 1}, 0.05f), 60);
    const ui::Rect window = RectOf("SettingsDialogWindow");
    EXPECT_LT(ColorDistance(pic.At({window.x + 20, window.center().y}), c.tabNormal), 0.12f);
}

// Two boxes in the slots: each slot wears its box's colour and shows its price or its ready
// mark; the dialog of the one still to deliver shows its title in that colour, its coin range and
// its start button, and no unlock-now.
TEST_F(GarageScreenshot, TheLootBoxSlotsAndTheirDialog) {
    ASSERT_TRUE(game_->TakeDailyGift());
    std::vector<LootBoxDescription>& slots = game_->Data().PendingLootBoxes();
    slots[0].Rarity = RarityEnum::Rare;
    slots[0].State = LootBoxSlotStateEnum::New;
    slots[0].RewardedAds = true;
    slots[1].Rarity = RarityEnum::Uncommon;
    slots[1].State = LootBoxSlotStateEnum::ReadyToOpen;
    ASSERT_TRUE(LootBoxSystem::Instance());
    LootBoxSystem::Instance()->UpdateQueue();
    game_->Frames(2);
    const Picture pic = Capture("loot_box_slots.png");
    const LootBoxScriptableObj* rare = LootBoxSystem::Instance()->GetLootBoxScriptableObj(slots[0]);
    const LootBoxScriptableObj* uncommon = LootBoxSystem::Instance()->GetLootBoxScriptableObj(slots[1]);
    ASSERT_TRUE(rare && uncommon);
    ExpectColoured(pic, content::loot_box_names::Slot(0), rare->Colors.normal);
    ExpectColoured(pic, content::loot_box_names::Slot(1), uncommon->Colors.normal);
    // An empty slot reads as the ordinary Common box's colour.
    ExpectColoured(pic, content::loot_box_names::Slot(2),
                   LootBoxSystem::Instance()->GetLootBoxScriptableObj(LootBoxDescription{})->Colors.normal);
    const engine::Color white{1, 1, 1, 1};
    EXPECT_GT(pic.Count(game_->Object(content::loot_box_names::Slot(0))
                            ->transform()
                            .Find("Price")
                            ->gameObject()
                            .GetComponent<ui::RectTransform>()
                            ->ScreenRect(),
                        white, 0.05f),
              30);

    ASSERT_TRUE(game_->Click(content::loot_box_names::Slot(0)));
    game_->AwaitAnimations();
    const Picture dialog = Capture("loot_box_dialog.png");
    const Style::Colors& c = Style::Instance()->colors;
    ExpectColoured(dialog, content::loot_box_names::kStart, c.buttonColorPositive);
    EXPECT_GT(dialog.Count(RectOf("LootBoxDialogTitle"), rare->Colors.normal, 0.1f), 80);
    EXPECT_GT(dialog.Count(RectOf("LootBoxDialogCoins"), white, 0.05f), 40);
    EXPECT_FALSE(game_->Object(content::loot_box_names::kUnlockNow)->activeInHierarchy());
}

TEST_F(GarageScreenshot, TheOpeningStageWithFiveCardsInPlace) {
    ASSERT_TRUE(game_->TakeDailyGift());
    auto* stage = game_->engine.FindObjectOfType<LootBoxOpenStage>();
    ASSERT_NE(stage, nullptr);
    const CarProperties* tractor = game_->Data().GetCarProperties(CarsEnum::Tractor);
    ASSERT_TRUE(tractor && !tractor->InventoryEquipment.empty());
    const int kind = int(tractor->InventoryEquipment[0].InventoryEquipment->TypeName);
    const std::vector<LootCardReward> cards = {
        {LootType::Coins, 150, RarityEnum::Common, CarsEnum::Tractor, std::nullopt},
        {LootType::HardCurrency, 3, RarityEnum::Uncommon, CarsEnum::Tractor, std::nullopt},
        {LootType::Blueprint, 6, RarityEnum::Rare, CarsEnum::Tractor, kind},
        {LootType::CarKey, 2, RarityEnum::Elite, CarsEnum::SmartFortwo, std::nullopt},
        {LootType::CarPaint, 1, RarityEnum::Legendary, CarsEnum::Tractor, 1},
    };
    LootBoxDescription record;
    record.Rarity = RarityEnum::Rare;
    LootBoxSystem::Instance()->UnboxingInProgress = true;
    LootBoxSystem::Instance()->OnLootBoxOpen.Invoke(record, LootBoxReward{cards});
    for (size_t i = 0; i < cards.size(); ++i) {
        game_->engine.StepSeconds(1.3f);
        if (i + 1 < cards.size()) {
            ASSERT_TRUE(game_->Click(content::loot_stage_names::kTapArea));
        }
    }
    game_->engine.StepSeconds(1.5f);
    ASSERT_TRUE(stage->opening());
    const Picture pic = Capture("loot_box_stage.png");

    // Each card's rarity frame shows around its place, in its rarity's colour.
    const render::Camera* camera = render::Camera::main();
    ASSERT_NE(camera, nullptr);
    const Style& style = *Style::Instance();
    for (size_t i = 0; i < cards.size(); ++i) {
        LootCard* card = stage->spawnedCards[i].Get();
        ASSERT_NE(card, nullptr);
        const glm::vec3 centre = camera->WorldToScreenPoint(card->transform().position());
        const glm::vec3 edge = camera->WorldToScreenPoint(card->transform().position() + glm::vec3(0.6f, 0.7f, 0.0f));
        const float w = std::abs(edge.x - centre.x), h = std::abs(edge.y - centre.y);
        ASSERT_TRUE(centre.x > w && centre.x < kWidth - w && centre.y > h && centre.y < kHeight - h) << "card " << i;
        const ui::Rect around{centre.x - w, centre.y - h, 2 * w, 2 * h};
        const engine::Color frame = style.equipmentRarityStyle[size_t(cards[i].Rarity) + 1].color;
        EXPECT_GT(pic.Count(around, frame, 0.1f), 60) << "card " << i << " has no frame in its rarity's colour";
    }
    // The continue button is up once the last card is out.
    ExpectColoured(pic, content::loot_stage_names::kContinue, style.colors.buttonColorPositive);
    EXPECT_TRUE(game_->Click(content::loot_stage_names::kContinue));
    EXPECT_FALSE(stage->opening());
}

}  // namespace
