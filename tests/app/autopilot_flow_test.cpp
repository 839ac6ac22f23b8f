// The autopilot inside a test's own game, where the run can be ended on cue and the screens
// tampered with: a game over leaves through the panel's tap and its garage button, with the
// stunt bonus the panel paid in the report and the save; and a button that is missing or
// covered ends the autoplay with a log line that names it, within the wait's frame limit.

#include <gtest/gtest.h>

#include <functional>

#include "app/autoplay.h"
#include "content/garage/garage_scene.h"
#include "core/save/data_controller.h"
#include "garage/run/game_over_dialog.h"
#include "garage/run/run_screen.h"
#include "platform/engine/file_io.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "progression/daily_rewards.h"
#include "platform/ui/rect_transform.h"
#include "progression/economics_manager.h"
#include "progression/offers/offer_kinds.h"
#include "progression/offers/offers_system.h"
#include "tests/run_ui/run_game.h"
#include "tests/support/temp_dir.h"
#include "vehicle/game_manager.h"
#include "vehicle/stunt_detector.h"

namespace {

using tw_test::RunGame;

constexpr int64_t kDrive = 100000;  // the drive budget never ends these runs

// An object of the active scene by name, shown or not.
engine::GameObject* AnyObject(engine::Engine& engine, const std::string& name) {
    engine::GameObject* found = nullptr;
    if (const engine::Scene* scene = engine.ActiveScene()) {
        scene->ForEachObject([&](engine::GameObject& o) {
            if (!found && o.name == name) found = &o;
        });
    }
    return found;
}

// The coins the store's purchase moved (its coin price taken, its coin reward paid).
int StoreCoins(const app::AutoplayReport& report) {
    const OffersSystem* offers = OffersSystem::Instance();
    if (!report.offerBought || !offers) return 0;
    for (const OffersCollection* list : {offers->OffersCollectionSoft, offers->OffersCollectionHard}) {
        for (const BasicOffer* offer : list->OfferCollection) {
            if (offer->Hash != *report.offerBought) continue;
            int moved = 0;
            if (const auto* price = dynamic_cast<const OfferPaymentCoins*>(offer->Payment.get())) moved -= price->Price;
            if (const auto* reward = dynamic_cast<const OfferRewardCoins*>(offer->Reward.get())) moved += reward->Value;
            return moved;
        }
    }
    return 0;
}

bool Driving(RunGame& game) {
    const engine::Scene* scene = game.engine.ActiveScene();
    const GameManager* run = game.manager();
    return scene && scene->name() == "LevelScene" && run && run->GameRunning && run->Distance >= 20;
}

// Steps the game with the autopilot until it stops or `limit` frames; `each` runs after every
// frame the autopilot goes on. The frames stepped.
int64_t Fly(RunGame& game, app::Autopilot& pilot, int64_t limit, const std::function<void()>& each) {
    pilot.Prepare(game.engine);
    for (int64_t frame = 0; frame < limit; ++frame) {
        game.engine.Step(RunGame::kFrame);
        if (!pilot.AfterFrame(game.engine, frame, kDrive)) return frame + 1;
        if (each) each();
    }
    return limit;
}

TEST(AutopilotFlow, AGameOverLeavesThroughThePanelAndItsBonusIsInTheReportAndTheSave) {
    testing_support::TempDir folder;
    RunGame game(folder.path());
    app::Autopilot pilot;
    bool ended = false;
    int bonus = 0;
    const int64_t frames = Fly(game, pilot, 20000, [&] {
        if (ended || !Driving(game)) return;
        // A long jump for the bonus, then the tank runs dry.
        GameManager* run = game.manager();
        ASSERT_NE(run->StuntsDetector.Get(), nullptr);
        run->StuntsDetector->JumpProps.TotalDistance = 60;
        bonus = EconomicsManager::Instance()->GetStuntsBonus();
        ended = run->GameOver(GameOverCasesEnum::OutOfFuel);
    });
    ASSERT_TRUE(ended);
    ASSERT_FALSE(pilot.failed());
    ASSERT_LT(frames, 20000);
    ASSERT_EQ(pilot.reports().size(), 1u);
    const app::AutoplayReport& report = pilot.reports()[0];
    EXPECT_EQ(report.gameOver, "OutOfFuel");
    ASSERT_GT(bonus, 0);
    EXPECT_EQ(report.stuntsBonus, bonus);
    EXPECT_EQ(report.scenes, (std::vector<std::string>{"IntroScene", "Garage", "LevelScene", "Garage"}));
    EXPECT_GE(report.distance, 20);
    auto save = game.ReadSave();
    ASSERT_NE(save, nullptr);
    // A new player's first garage brings the daily gift, which the autopilot took before playing.
    ASSERT_EQ(report.dailyCollected, 0);
    const auto days =
        LoadDailyRewardsTable(engine::ReadFile(std::string(TW_ASSETS_DIR) + "/daily_rewards.json").value_or(""));
    ASSERT_TRUE(days);
    int gift = 0;
    for (const TaskReward& reward : days->dailyRewards[0])
        gift += reward.currency == CurrencyType::Soft ? reward.value : 0;
    // The coins a box bought in the store brought are its coin cards.
    int boxCoins = 0;
    if (report.boxOpened) {
        for (const app::OpenedBox::Card& card : report.boxOpened->cards)
            boxCoins += card.type == "Coins" ? card.amount : 0;
    }
    const int storeCoins = StoreCoins(report);
    EXPECT_EQ(int(save->Coins), report.coinsCollected + report.stuntsBonus + gift + boxCoins + storeCoins);
    const std::string json = app::ToJson(report);
    EXPECT_NE(json.find("\"stuntsBonus\": " + std::to_string(bonus)), std::string::npos) << json;
}

// In the garage the autopilot opens the store through the shop button and buys the first tile it
// can pay without an advert: the report names the tiles in order and the one bought, the save
// holds the day's offers Active with an expiry one lifetime on (the bought one Purchased), the
// purchase moves the balances by exactly its price and reward, and the same seed shows the same
// offers.
TEST(AutopilotFlow, TheStoreIsVisitedAndItsFirstDealPayableWithoutAnAdvertBought) {
    std::vector<int> firstStore;
    for (int attempt = 0; attempt < 2; ++attempt) {
        testing_support::TempDir folder;
        RunGame game(folder.path());
        app::Autopilot pilot;
        const DateTime start = std::chrono::system_clock::now();
        bool ended = false;
        // The balances the frame before a purchase began, and as it paid.
        std::pair<int, int> before{0, 0}, last{0, 0}, paid{-1, -1};
        bool subscribed = false, buying = false;
        auto balances = [] {
            const DataController* data = DataController::Instance();
            return std::pair{data->CoinsProperty().GetValue(), data->HardCurrency().GetValue()};
        };
        Fly(game, pilot, 20000, [&] {
            OffersSystem* offers = OffersSystem::Instance();
            if (offers && !subscribed) {
                subscribed = true;
                offers->OfferPurchased.AddOwned(offers, [&](BasicOffer&) { paid = balances(); });
            }
            if (offers && !buying) {
                for (const BasicOffer* offer : offers->ActiveOffersList) buying = buying || offer->PurchaseUnderWay();
                if (buying) before = last;
            }
            last = balances();
            if (!ended && Driving(game)) ended = game.manager()->GameOver(GameOverCasesEnum::OutOfFuel);
        });
        ASSERT_TRUE(ended);
        ASSERT_FALSE(pilot.failed());
        ASSERT_EQ(pilot.reports().size(), 1u);
        const app::AutoplayReport& report = pilot.reports()[0];
        ASSERT_EQ(report.store.size(), 5u) << "three soft deals and two first-days offers";
        if (attempt == 0) firstStore = report.store;
        EXPECT_EQ(report.store, firstStore) << "one seed, one day's offers";

        const OffersSystem& offers = *OffersSystem::Instance();
        std::vector<const BasicOffer*> shown;
        for (int hash : report.store) {
            for (const OffersCollection* list : {offers.OffersCollectionSoft, offers.OffersCollectionHard}) {
                for (const BasicOffer* offer : list->OfferCollection) {
                    if (offer->Hash == hash) shown.push_back(offer);
                }
            }
        }
        ASSERT_EQ(shown.size(), report.store.size());
        // The first tile payable without an advert, on a fresh save's balances.
        const BasicOffer* expected = nullptr;
        for (const BasicOffer* offer : shown) {
            const auto* payment = offer->Payment.get();
            const bool noAd = dynamic_cast<const OfferPaymentAd*>(payment) == nullptr;
            const int price = int(payment->GetPrice());
            const bool affordable =
                dynamic_cast<const OfferPaymentNuts*>(payment) ? price <= before.second : price <= before.first;
            if (!expected && noAd && affordable) expected = offer;
        }
        ASSERT_NE(expected, nullptr);
        ASSERT_TRUE(report.offerBought);
        EXPECT_EQ(*report.offerBought, expected->Hash);

        // Exactly the price and the reward: a box reward pays its cards afterwards, through the box.
        const auto* payment = expected->Payment.get();
        const int price = int(payment->GetPrice());
        const bool inNuts = dynamic_cast<const OfferPaymentNuts*>(payment) != nullptr;
        const auto* coinReward = dynamic_cast<const OfferRewardCoins*>(expected->Reward.get());
        const auto* nutsReward = dynamic_cast<const OfferRewardNuts*>(expected->Reward.get());
        EXPECT_EQ(paid.first - before.first, (coinReward ? coinReward->Value : 0) - (inNuts ? 0 : price));
        EXPECT_EQ(paid.second - before.second, (nutsReward ? nutsReward->Value : 0) - (inNuts ? price : 0));

        auto save = game.ReadSave();
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(save->OffersData);
        for (const BasicOffer* offer : shown) {
            const OfferData* record = save->OffersData->Find(offer->Hash);
            ASSERT_NE(record, nullptr) << offer->name;
            EXPECT_EQ(record->State, offer == expected ? OfferStateEnum::Purchased : OfferStateEnum::Active)
                << offer->name;
            const auto lifetime = std::chrono::minutes(offer->LifeTime);
            const DateTime expiry = record->TimeToBeExpired();
            EXPECT_GE(expiry, start + lifetime) << offer->name;
            EXPECT_LE(expiry, std::chrono::system_clock::now() + lifetime) << offer->name;
        }
        const std::string json = app::ToJson(report);
        EXPECT_NE(json.find("\"offerBought\": " + std::to_string(expected->Hash) + ", \"frames\""), std::string::npos)
            << json;
    }
}

struct Sabotage {
    const char* name;
    // Runs after every frame; true once it has done its harm.
    std::function<bool(RunGame&)> harm;
    const char* logged;
};

class AutopilotStuck : public testing::TestWithParam<Sabotage> {};

TEST_P(AutopilotStuck, AButtonThatCannotBePressedEndsTheAutoplayWithALogLine) {
    testing_support::TempDir folder;
    RunGame game(folder.path());
    app::Autopilot pilot(2);
    engine::LogCapture log;
    bool done = false;
    int64_t harmedAt = -1, frame = 0;
    const int64_t frames = Fly(game, pilot, 20000, [&] {
        ++frame;
        if (!done && GetParam().harm(game)) {
            done = true;
            harmedAt = frame;
        }
    });
    ASSERT_TRUE(done);
    EXPECT_TRUE(pilot.failed());
    EXPECT_TRUE(pilot.reports().empty());
    // Given up within the wait's limit, not at the end of everything.
    EXPECT_LE(frames - harmedAt, app::Autopilot::kWaitFrames + 10);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "autoplay: "), 1);
    EXPECT_TRUE(log.Contains(GetParam().logged)) << GetParam().name;
}

bool InGarage(RunGame& game) {
    const engine::Scene* scene = game.engine.ActiveScene();
    return scene && scene->name() == "Garage" && AnyObject(game.engine, content::garage_names::kPlay);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, AutopilotStuck,
    testing::Values(Sabotage{"PlayHidden",
                             [](RunGame& game) {
                                 if (!InGarage(game)) return false;
                                 AnyObject(game.engine, content::garage_names::kPlay)->SetActive(false);
                                 return true;
                             },
                             "no PlayButton on the screen"},
                    Sabotage{"PlayCovered",
                             [](RunGame& game) {
                                 if (!InGarage(game)) return false;
                                 // A full-screen overlay on a canvas above the garage's.
                                 engine::Engine::ConstructionScope scope(game.engine);
                                 engine::GameObject& cover = ui::CreateUIObject("Cover");
                                 cover.AddComponent<ui::Canvas>().sortingOrder = 100;
                                 engine::GameObject& sheet = ui::CreateUIObject("Sheet", &cover.transform());
                                 auto* rect = sheet.GetComponent<ui::RectTransform>();
                                 rect->anchorMin = {0.0f, 0.0f};
                                 rect->anchorMax = {1.0f, 1.0f};
                                 rect->sizeDelta = {0.0f, 0.0f};
                                 sheet.AddComponent<ui::Image>();
                                 return true;
                             },
                             "is covered by Sheet"},
                    Sabotage{"GarageButtonHidden",
                             [](RunGame& game) {
                                 if (!Driving(game)) return false;
                                 engine::GameObject* button = AnyObject(game.engine, "GarageButton");
                                 if (!button) return false;
                                 button->SetActive(false);
                                 return game.manager()->GameOver(GameOverCasesEnum::RolledOver);
                             },
                             "no GarageButton on the screen"}),
    [](const testing::TestParamInfo<Sabotage>& info) { return std::string(info.param.name); });

}  // namespace
