#include "progression/currency_display.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"
#include "platform/ui/graphic.h"
#include "tests/progression/progression_world.h"

namespace {

// The balances' counters beside the economy, as the garage lays them out: one with an animator
// that has the three triggers, one with no animator at all.
class CurrencyDisplays : public testing::Test {
protected:
    void SetUp() override {
        world.data->SetCoinsProperty(100);
        auto controller = std::make_shared<anim::AnimatorController>();
        for (const char* trigger : {"income", "spend", "shake"}) controller->parameters.push_back({trigger});
        anim::State idle;
        idle.name = "Idle";
        controller->states.push_back(idle);
        engine::Engine::ConstructionScope scope(*world.engine);
        engine::GameObject& coinObject = engine::GameObject::Create("Coins");
        coinText = &coinObject.AddComponent<ui::Text>();
        coinText->SetText("authored");
        coinAnimator = &coinObject.AddComponent<anim::Animator>();
        coinAnimator->controller = controller;
        coinObject.AddComponent<CoinDisplay>().display = coinText;
        engine::GameObject& hardObject = engine::GameObject::Create("Hard");
        hardText = &hardObject.AddComponent<ui::Text>();
        hardObject.AddComponent<HardCurrencyDisplay>().display = hardText;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.engine->Step(1.0f / 60.0f);
    }

    progression_test::World world;
    ui::Text* coinText = nullptr;
    ui::Text* hardText = nullptr;
    anim::Animator* coinAnimator = nullptr;
};

TEST_F(CurrencyDisplays, ShowTheBalancesAfterAMomentAndFollowEveryChange) {
    Frames(2);
    EXPECT_EQ(coinText->text(), "authored") << "a scene opens on its authored text";
    Frames(15);
    EXPECT_EQ(coinText->text(), "100");
    EXPECT_EQ(hardText->text(), "100");

    // A pickup of 25 shows at once, as income; a purchase of 100 as spending.
    world.economy->SetCoinsCount(world.economy->CoinsCount() + 25);
    EXPECT_EQ(coinText->text(), "125");
    EXPECT_TRUE(coinAnimator->IsTriggerSet("income"));
    coinAnimator->ResetTrigger("income");
    ASSERT_TRUE(world.economy->BuyWithCoins(100));
    EXPECT_EQ(coinText->text(), "25");
    EXPECT_TRUE(coinAnimator->IsTriggerSet("spend"));
    EXPECT_FALSE(coinAnimator->IsTriggerSet("income"));

    // The counter without an animator follows its balance too.
    ASSERT_TRUE(world.economy->BuyWithNuts(40));
    EXPECT_EQ(hardText->text(), "60");
}

TEST_F(CurrencyDisplays, ARefusedPurchaseShakesOnlyItsOwnCurrency) {
    Frames(15);
    EXPECT_FALSE(world.economy->BuyWithNuts(1000));  // hard currency: this counter has no animator
    EXPECT_FALSE(coinAnimator->IsTriggerSet("shake"));
    EXPECT_EQ(hardText->text(), "100");
    EXPECT_FALSE(world.economy->BuyUpgrade(0, CarComponentsEnum::Awd));  // no such entry: not enough coins
    EXPECT_TRUE(coinAnimator->IsTriggerSet("shake"));
    EXPECT_EQ(coinText->text(), "100");
}

}  // namespace
