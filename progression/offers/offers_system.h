#pragma once
// OffersSystem, in "MainScene": the garage shop's deals. At start-up it lists the offers the save
// left active; each new day (04:00) it draws up to three soft offers at random from those whose
// conditions hold and takes up to two hard offers in authored order, merging them into the
// store's list with the hard ones after the first of three soft offers (first when fewer). Hard
// offers expire on the clock's one-second tick; a bought hard offer leaves the list at once.
// The loot-box, hard-currency and coin lists are permanent and shown in their own tabs.
//
// The draw uses the engine's seeded generator, so a seeded headless game shows the same offers.
// Every save writes the soft and hard offers' records.

#include <chrono>
#include <functional>
#include <vector>

#include "core/patterns/singleton_pattern.h"
#include "core/save/save_enums.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "progression/offers/basic_offer.h"

struct OffersAsset;
class DataController;
class TimeManager;

class OffersSystem : public DesignPatterns::SingletonPattern<OffersSystem> {
public:
    MindSetEnum MindSet = MindSetEnum::None;
    int MaxSoftOffers = 3;
    int MaxHardOffers = 2;
    OffersCollection* OffersCollectionSoft = nullptr;
    OffersCollection* OffersCollectionHard = nullptr;
    OffersCollection* OffersCollectionLootBoxes = nullptr;
    OffersCollection* OffersCollectionNuts = nullptr;
    OffersCollection* OffersCollectionCoins = nullptr;

    // Replaced by every build: fetch them again after OnOffersListUpdated.
    std::vector<BasicOffer*> ActiveOffersList;
    std::vector<BasicOffer*> ActiveSoftOffersList;
    std::vector<BasicOffer*> ActiveHardOffersList;

    engine::Event<> OnOffersListUpdated;
    engine::Event<BasicOffer&> OfferPurchased;

    // Shows a car on the garage stage; set by the garage while it is loaded.
    std::function<void(CarsEnum)> showCar;

    // Takes the mindset and the five collections of the offers file.
    void ApplySettings(OffersAsset& asset);

    // The store's order: the hard selection inserted at max(0, soft count - 2).
    static std::vector<BasicOffer*> Merge(const std::vector<BasicOffer*>& soft, const std::vector<BasicOffer*>& hard);

    void LoadActiveOffers();
    void BuildNewOffersList();
    void OnOfferPurchased(BasicOffer& offer);

    // Runs an offer's purchase routine here, so it outlives the tile that started it.
    void StartPurchase(BasicOffer& offer);
    // Whether a box offer's purchase has been paid and not yet opened its box.
    bool BoxPurchasePending() const { return boxPurchasesPending_ > 0; }
    void BoxPurchaseStarted() { ++boxPurchasesPending_; }
    void BoxPurchaseOpened() {
        if (boxPurchasesPending_ > 0) --boxPurchasesPending_;
    }

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    void OnDayPassedEvent();
    void TimerTick(std::chrono::seconds untilNextDay);
    void OnSaveData();

    engine::Ref<TimeManager> subscribedClock_;
    engine::Ref<DataController> subscribedData_;
    int boxPurchasesPending_ = 0;
};
