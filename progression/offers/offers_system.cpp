/*
 * Keeps the day's shop deals as three lists that change together: the soft selection, the hard
 * selection and the merged list for the store. Start tries to restore them from the offers'
 * states, and an empty soft selection falls through to the same fresh draw that a new day
 * triggers. Either path fills all three lists before raising OnOffersListUpdated, so listeners can
 * read any of them. The lists borrow their offers from the collections taken in ApplySettings,
 * which must outlive them.
 */
#include "progression/offers/offers_system.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "core/clock/time_manager.h"
#include "core/extensions/extensions.h"
#include "core/save/data_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "progression/offers/offer_assets.h"

namespace {

bool ReadsAny(const BasicOffer& offer, std::initializer_list<OfferStateEnum> states) {
    return Extensions::HasAnyState(offer.State(), states);
}

// The offers of `collection` reading one of `states`, in authored order.
std::vector<BasicOffer*> Candidates(const OffersCollection* collection, std::initializer_list<OfferStateEnum> states) {
    std::vector<BasicOffer*> out;
    if (!collection) return out;
    for (BasicOffer* offer : collection->OfferCollection) {
        if (ReadsAny(*offer, states)) out.push_back(offer);
    }
    return out;
}

// A list within the limit is left alone, since resize would otherwise pad it with null pointers.
// Five offers cut to 3 lose the last two; a negative count acts as 0 and empties the list.
void CutTo(std::vector<BasicOffer*>& list, int count) {
    if (int(list.size()) > std::max(count, 0)) list.resize(size_t(std::max(count, 0)));
}

// Bytes from the engine's seeded generator, so a seeded game draws the same offers.
void SeededBytes(std::span<std::byte> out) {
    // Each byte costs one 32-bit draw and keeps its low eight bits, so 0x1234ABCD gives 0xCD.
    // Without a current engine the bytes come from CryptoRandom and the order cannot be repeated.
    engine::Engine* e = engine::Engine::Current();
    for (std::byte& b : out) b = std::byte(e ? e->random().NextU32() & 0xFFu : engine::CryptoRandom::Byte());
}

}  // namespace

void OffersSystem::ApplySettings(OffersAsset& asset) {
    MindSet = asset.MindSet;
    OffersCollectionSoft = &asset.Soft;
    OffersCollectionHard = &asset.Hard;
    OffersCollectionLootBoxes = &asset.LootBoxes;
    OffersCollectionNuts = &asset.Nuts;
    OffersCollectionCoins = &asset.Coins;
}

std::vector<BasicOffer*> OffersSystem::Merge(const std::vector<BasicOffer*>& soft,
                                             const std::vector<BasicOffer*>& hard) {
    std::vector<BasicOffer*> merged = soft;
    // With soft A B C and hard X Y the position is 3 - 2 = 1, giving A X Y B C. The size test also
    // keeps the unsigned subtraction from wrapping for one or no soft offers.
    const size_t at = soft.size() > 2 ? soft.size() - 2 : 0;
    merged.insert(merged.begin() + std::ptrdiff_t(at), hard.begin(), hard.end());
    return merged;
}

void OffersSystem::LoadActiveOffers() {
    ActiveOffersList.clear();
    if (OffersCollectionSoft) OffersCollectionSoft->Init(false);
    // Purchased soft offers still count, so a day whose soft deals are all bought is restored
    // rather than drawn again.
    std::vector<BasicOffer*> soft =
        Candidates(OffersCollectionSoft, {OfferStateEnum::Active, OfferStateEnum::Purchased});
    CutTo(soft, MaxSoftOffers);
    if (OffersCollectionHard) OffersCollectionHard->Init(false);
    std::vector<BasicOffer*> hard = Candidates(OffersCollectionHard, {OfferStateEnum::Active});
    CutTo(hard, MaxHardOffers);
    ActiveSoftOffersList = soft;
    ActiveHardOffersList = hard;
    ActiveOffersList = Merge(soft, hard);
    if (ActiveSoftOffersList.empty()) {
        BuildNewOffersList();
        return;
    }
    OnOffersListUpdated.Invoke();
}

void OffersSystem::BuildNewOffersList() {
    if (OffersCollectionSoft) OffersCollectionSoft->Init(true);
    std::vector<BasicOffer*> soft =
        Candidates(OffersCollectionSoft, {OfferStateEnum::Active, OfferStateEnum::Eligible});
    // The shuffle has to precede the cut; the other way round the same first authored candidates
    // would win.
    Extensions::Shuffle(soft, SeededBytes);
    CutTo(soft, MaxSoftOffers);
    if (OffersCollectionHard) OffersCollectionHard->Init(false);
    std::vector<BasicOffer*> hard =
        Candidates(OffersCollectionHard, {OfferStateEnum::Active, OfferStateEnum::Eligible});
    CutTo(hard, MaxHardOffers);
    ActiveSoftOffersList = soft;
    ActiveHardOffersList = hard;
    ActiveOffersList = Merge(soft, hard);
    OnOffersListUpdated.Invoke();
    // The listeners saw the new offers as Eligible; each tells its tile of the change to Active.
    const std::vector<BasicOffer*> chosen = ActiveOffersList;
    // Walks a copy, so a listener that changes ActiveOffersList during SetState cannot invalidate
    // the iteration. Permanent offers keep their state.
    for (BasicOffer* offer : chosen) {
        if (!offer->Permanent && offer->State() != OfferStateEnum::Active) offer->SetState(OfferStateEnum::Active);
    }
}

void OffersSystem::OnOfferPurchased(BasicOffer& offer) {
    OfferPurchased.Invoke(offer);
    // Only a listed hard offer is removed; a bought soft one is not found here and stays in the
    // store's list.
    const auto it = std::find(ActiveHardOffersList.begin(), ActiveHardOffersList.end(), &offer);
    if (it == ActiveHardOffersList.end()) return;
    ActiveHardOffersList.erase(it);
    std::erase(ActiveOffersList, &offer);
    OnOffersListUpdated.Invoke();
}

void OffersSystem::StartPurchase(BasicOffer& offer) { StartCoroutine(offer.PayRewards()); }

void OffersSystem::OnEnable() {
    // Start calls this again, so the stored reference doubles as the mark that keeps each handler
    // from being added twice.
    if (TimeManager* clock = TimeManager::Instance(); clock && !subscribedClock_) {
        clock->DayPassedEvent.Add(this, &OffersSystem::OnDayPassedEvent);
        clock->TimerTickEvent.Add(this, &OffersSystem::TimerTick);
        subscribedClock_ = clock;
    }
    if (DataController* data = DataController::Instance(); data && !subscribedData_) {
        data->SaveDataEvent.Add(this, &OffersSystem::OnSaveData);
        subscribedData_ = data;
    }
}

void OffersSystem::OnDisable() {
    if (TimeManager* clock = subscribedClock_.Get()) {
        clock->DayPassedEvent.Remove(this, &OffersSystem::OnDayPassedEvent);
        clock->TimerTickEvent.Remove(this, &OffersSystem::TimerTick);
    }
    subscribedClock_ = nullptr;
    if (DataController* data = subscribedData_.Get()) data->SaveDataEvent.Remove(this, &OffersSystem::OnSaveData);
    subscribedData_ = nullptr;
}

void OffersSystem::Start() {
    // The clock and the data controller may have woken after this component was enabled.
    OnEnable();
    LoadActiveOffers();
}

void OffersSystem::OnDayPassedEvent() { BuildNewOffersList(); }

void OffersSystem::TimerTick(std::chrono::seconds) {
    if (OffersCollectionHard) OffersCollectionHard->TimerTick();
}

void OffersSystem::OnSaveData() {
    for (OffersCollection* collection : {OffersCollectionSoft, OffersCollectionHard}) {
        if (!collection) continue;
        for (BasicOffer* offer : collection->OfferCollection) offer->SaveOfferData();
    }
}
