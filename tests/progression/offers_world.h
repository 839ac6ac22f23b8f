#pragma once
// The progression world with what the offers meet in the main scene: a scripted device clock, the
// event hub, the loot-box queue over the game's loot-box data and the offers system over an
// offers file the test writes (or the game's own).

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/clock/time_manager.h"
#include "core/events/event_trigger_creator.h"
#include "progression/loot_box_system.h"
#include "progression/offers/offer_assets.h"
#include "progression/offers/offers_system.h"
#include "tests/progression/progression_world.h"

namespace progression_test {

class ScriptedClock : public DeviceClock {
public:
    DateTime now = std::chrono::sys_days{std::chrono::year{2026} / 3 / 14} + std::chrono::hours{12};
    DateTime Now() const override { return now; }
    std::chrono::steady_clock::time_point Monotonic() const override {
        return std::chrono::steady_clock::time_point{} + (now - DateTime{});
    }
};

using Json = nlohmann::ordered_json;

// An offer entry of the offers file.
inline Json OfferJson(const std::string& name, int hash, Json payment, Json reward, Json extra = Json::object()) {
    Json j = {{"name", name},
              {"Hash", hash},
              {"LifeTime", 30},
              {"OfferPrefab", "UI/Offers/Free"},
              {"Payment", std::move(payment)},
              {"Reward", std::move(reward)}};
    for (auto& [key, value] : extra.items()) j[key] = value;
    return j;
}
inline Json Free() { return {{"type", "OfferPaymentFree"}}; }
inline Json CoinsPrice(int price) { return {{"type", "OfferPaymentCoins"}, {"Price", price}}; }
inline Json NutsPrice(int price) { return {{"type", "OfferPaymentNuts"}, {"Price", price}}; }
inline Json CoinsReward(int value) { return {{"type", "OfferRewardCoins"}, {"Value", value}}; }
inline Json NutsReward(int value) { return {{"type", "OfferRewardNuts"}, {"Value", value}}; }
inline Json BoxReward(const std::string& box) { return {{"type", "OfferRewardLootBox"}, {"Value", box}}; }

struct OffersWorld : World {
    std::unique_ptr<LootBoxesDropCycle> boxes = LoadLootBoxTables(AssetText("loot_boxes.json"));
    std::shared_ptr<ScriptedClock> device = std::make_shared<ScriptedClock>();
    std::string offersText;
    std::unique_ptr<OffersAsset> asset;
    TimeManager* clock = nullptr;
    EventTriggerCreator* hub = nullptr;
    LootBoxSystem* lootBoxes = nullptr;
    OffersSystem* system = nullptr;
    int listUpdates = 0;

    // The main scene's managers over `offers` (the text of an offers file); a first frame
    // starts them, the offers system building its lists.
    void StartGame(std::string offers) {
        offersText = std::move(offers);
        asset = LoadOffersTable(offersText, boxes.get());
        {
            engine::Engine::ConstructionScope scope(*engine);
            hub = &engine::GameObject::Create("EventTriggerCreator").AddComponent<EventTriggerCreator>();
            clock = &engine::GameObject::Create("TimeManager").AddComponent<TimeManager>();
            clock->SetDeviceClock(device);
            lootBoxes = &engine::GameObject::Create("LootBoxSystem").AddComponent<LootBoxSystem>();
            lootBoxes->ApplySettings(*boxes);
            system = &engine::GameObject::Create("OffersSystem").AddComponent<OffersSystem>();
            if (asset) system->ApplySettings(*asset);
        }
        listUpdates = 0;
        system->OnOffersListUpdated.Add([this] { ++listUpdates; });
        Frame();
    }
    void StartGame(const Json& offers) { StartGame(offers.dump()); }
    // A new process: the save read again, the offers loaded again from the same file.
    void Restart() {
        const std::string text = offersText;
        engine.reset();  // the offers' run-time state goes with the old process
        asset.reset();
        Start();
        StartGame(text);
    }
    void Frame() { engine->Step(1.0f / 60.0f); }
    void Seconds(float s) { engine->StepSeconds(s); }

    BasicOffer& Offer(int hash) {
        for (const auto& offer : asset->offers) {
            if (offer->Hash == hash) return *offer;
        }
        ADD_FAILURE() << "no offer " << hash;
        return *asset->offers.front();
    }
    static std::vector<int> Hashes(const std::vector<BasicOffer*>& list) {
        std::vector<int> out;
        for (const BasicOffer* offer : list) out.push_back(offer->Hash);
        return out;
    }
    int Coins() const { return data->CoinsProperty().GetValue(); }
    int Nuts() const { return data->HardCurrency().GetValue(); }
};

}  // namespace progression_test
