/*
 * Builds the shop's offers from JSON text. LoadOffersAssets reads the file and hands it to
 * LoadOffersTable, which walks five lists and builds each offer through the payment, reward and
 * condition readers. The readers report bad data through Fail with the path of the value, and the
 * error unwinds to the entry being read, so one bad offer is dropped and the others stay. An error
 * outside an entry gives up the whole table. Loot boxes are looked up by name, so their table must
 * be in the asset database first.
 */
#include "progression/offers/offer_assets.h"

#include <array>
#include <functional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/data/table_reading.h"
#include "platform/engine/log.h"
#include "progression/loot_box_records.h"
#include "progression/offers/offer_kinds.h"

namespace {

using namespace table_reading;

IntRange Range(const json& j, const std::string& at) {
    // Exactly two numbers are accepted, so [3, 7] passes while [3] and a bare 3 fail.
    if (!j.is_array() || j.size() != 2) Fail(at, "expected [from, to]");
    return {Int(j[0], at + "[0]", -1'000'000'000), Int(j[1], at + "[1]", -1'000'000'000)};
}

bool Flag(const json& j, const char* key, const std::string& at, bool fallback = false) {
    const auto it = j.find(key);
    if (it == j.end()) return fallback;
    // A value of the wrong type is an error and does not fall back: 1 or "true" fails the offer,
    // and only a missing key takes the fallback.
    if (!it->is_boolean()) Fail(at + "." + key, "expected true or false");
    return it->get<bool>();
}

std::string TypeOf(const json& j, const std::string& at) { return Text(Need(j, "type", at), at + ".type"); }

int Price(const json& j, const std::string& at) {
    const int price = Int(Need(j, "Price", at), at + ".Price", -1'000'000'000);
    // A negative price fails with its value in the message; 0 is accepted.
    if (price < 0) Fail(at + ".Price", std::string("a price of ") + std::to_string(price) + " is negative");
    return price;
}

std::unique_ptr<AbstractOfferPayment> ReadPayment(const json& j, const std::string& at) {
    const std::string type = TypeOf(j, at);
    std::unique_ptr<AbstractOfferPayment> payment;
    if (type == "OfferPaymentAd") {
        payment = std::make_unique<OfferPaymentAd>();
    } else if (type == "OfferPaymentCoins") {
        // Built under its concrete type first, because the base payment has no Price member to
        // fill.
        auto coins = std::make_unique<OfferPaymentCoins>();
        coins->Price = Price(j, at);
        payment = std::move(coins);
    } else if (type == "OfferPaymentNuts") {
        auto nuts = std::make_unique<OfferPaymentNuts>();
        nuts->Price = Price(j, at);
        payment = std::move(nuts);
    } else if (type == "OfferPaymentFree") {
        payment = std::make_unique<OfferPaymentFree>();
    } else {
        // Fail leaves by throwing, so the payment is never null at the line below.
        Fail(at + ".type", std::string("unknown payment \"") + type + "\"");
    }
    // Read once here for every payment type, and false when the table leaves it out.
    payment->IsConsumable = Flag(j, "IsConsumable", at);
    return payment;
}

const LootBoxScriptableObj* Box(const json& j, const std::string& at, const LootBoxesDropCycle* boxes) {
    const std::string name = Text(j, at);
    if (boxes) {
        for (const auto& box : boxes->boxes) {
            // The pointer is borrowed from the drop cycle, which must therefore outlive the offers
            // that refer to its boxes.
            if (box->name == name) return box.get();
        }
    }
    // Without a drop cycle every name ends here, so offers with loot boxes are left out while the
    // other kinds still load. Fail does not return, which is why no return follows.
    Fail(at, std::string("no loot box \"") + name + "\"");
}

std::unique_ptr<IOfferReward> ReadReward(const json& j, const std::string& at, const LootBoxesDropCycle* boxes) {
    const std::string type = TypeOf(j, at);
    if (type == "OfferRewardCoins") {
        auto coins = std::make_unique<OfferRewardCoins>();
        coins->Value = Int(Need(j, "Value", at), at + ".Value");
        return coins;
    }
    if (type == "OfferRewardNuts") {
        auto nuts = std::make_unique<OfferRewardNuts>();
        nuts->Value = Int(Need(j, "Value", at), at + ".Value");
        return nuts;
    }
    if (type == "OfferRewardLootBox") {
        auto box = std::make_unique<OfferRewardLootBox>();
        box->Value = Box(Need(j, "Value", at), at + ".Value", boxes);
        // Optional: without the key the reward keeps its default pity box, but a name that matches
        // no box still fails the offer.
        if (j.contains("PityLootBox")) box->PityLootBox = Box(j["PityLootBox"], at + ".PityLootBox", boxes);
        // The pity step divides the purchase count: 0 would fail after the payment was taken.
        if (j.contains("PityValue")) box->PityValue = Int(j["PityValue"], at + ".PityValue", -1'000'000'000);
        // Tested outside the branch above, so the default step has to pass as well when the table
        // gives none.
        if (box->PityValue < 1)
            Fail(at + ".PityValue", std::string("a pity step of ") + std::to_string(box->PityValue) + " is below 1");
        box->ApplyReward = Flag(j, "ApplyReward", at);
        return box;
    }
    Fail(at + ".type", std::string("unknown reward \"") + type + "\"");
}

std::unique_ptr<IOfferCondition> ReadCondition(const json& j, const std::string& at) {
    const std::string type = TypeOf(j, at);
    if (type == "OfferConditionCarLocked") {
        auto c = std::make_unique<OfferConditionCarLocked>();
        const std::string car = Text(Need(j, "vehicle", at), at + ".vehicle");
        const auto value = CarFromName(car);
        // A misspelt car fails the whole offer; skipping only the condition would show the offer
        // to players it was meant to exclude.
        if (!value) Fail(at + ".vehicle", std::string("unknown car \"") + car + "\"");
        c->vehicle = *value;
        return c;
    }
    if (type == "OfferConditionDaysInGame") {
        auto c = std::make_unique<OfferConditionDaysInGame>();
        c->DaysInGame = Range(Need(j, "DaysInGame", at), at + ".DaysInGame");
        return c;
    }
    if (type == "OfferConditionExpired") return std::make_unique<OfferConditionExpired>();
    if (type == "OfferConditionLootboxUnlockedCount") {
        auto c = std::make_unique<OfferConditionLootboxUnlockedCount>();
        c->LootboxBounds = Range(Need(j, "LootboxBounds", at), at + ".LootboxBounds");
        return c;
    }
    if (type == "OfferConditionMindset") {
        auto c = std::make_unique<OfferConditionMindset>();
        // The mask keeps the four defined flags, 1 + 2 + 4 + 8 = 15, so 6 stays 6 (Fry and
        // Dolphins) and 18 becomes 2.
        c->Value = MindSetEnum(Int(Need(j, "Value", at), at + ".Value") & 15);
        return c;
    }
    if (type == "OfferConditionSessions") {
        auto c = std::make_unique<OfferConditionSessions>();
        c->SessionsCount = Range(Need(j, "SessionsCount", at), at + ".SessionsCount");
        return c;
    }
    Fail(at + ".type", std::string("unknown condition \"") + type + "\"");
}

// The offer is held by a unique_ptr from the start, so an error in any field frees the half-built
// offer on the way out.
std::unique_ptr<BasicOffer> ReadOffer(const json& j, const std::string& at, const LootBoxesDropCycle* boxes) {
    auto offer = std::make_unique<BasicOffer>();
    offer->name = Text(Need(j, "name", at), at + ".name");
    offer->Hash = Int(Need(j, "Hash", at), at + ".Hash", -1'000'000'000);
    offer->Permanent = Flag(j, "Permanent", at);
    if (j.contains("Description")) offer->Description = Text(j["Description"], at + ".Description");
    offer->Payment = ReadPayment(Need(j, "Payment", at), at + ".Payment");
    offer->Reward = ReadReward(Need(j, "Reward", at), at + ".Reward", boxes);
    // Conditions keep the order of the table, which is the order Init asks them in. One bad
    // condition fails the offer.
    EachOptional(j, "Conditions", at,
                 [&](const json& c, const std::string& cat) { offer->Conditions.push_back(ReadCondition(c, cat)); });
    offer->OfferPrefab = Text(Need(j, "OfferPrefab", at), at + ".OfferPrefab");
    if (j.contains("LifeTime")) offer->LifeTime = Int(j["LifeTime"], at + ".LifeTime");
    return offer;
}

// Ties a JSON key to the member of the asset it fills, through a pointer to member, so one loop
// can serve all the lists.
struct ListReading {
    const char* key;
    OffersCollection OffersAsset::*collection;
    bool permanentOnly;
};

// The order matters when two offers share a Hash, because the list read first keeps its offer. The
// last three lists take permanent offers only.
constexpr std::array<ListReading, 5> kLists = {{
    {"Soft", &OffersAsset::Soft, false},
    {"Hard", &OffersAsset::Hard, false},
    {"LootBoxes", &OffersAsset::LootBoxes, true},
    {"Nuts", &OffersAsset::Nuts, true},
    {"Coins", &OffersAsset::Coins, true},
}};

}  // namespace

std::unique_ptr<OffersAsset> LoadOffersTable(std::string_view jsonText, const LootBoxesDropCycle* boxes) {
    try {
        const json root = json::parse(jsonText);
        if (!root.is_object()) Fail("offers", "expected an object");
        auto asset = std::make_unique<OffersAsset>();
        asset->name = "Offers";
        // This runs outside the handler for single offers, so a bad value here refuses the whole
        // table. A missing key keeps the asset's default.
        if (root.contains("MindSet")) asset->MindSet = MindSetEnum(Int(root["MindSet"], "offers.MindSet") & 15);
        // One set spans all the lists because the Hash is the key of the save record: two offers
        // sharing it would overwrite each other's state.
        std::set<int> hashes;
        for (const ListReading& list : kLists) {
            OffersCollection& collection = (*asset).*(list.collection);
            EachOptional(root, list.key, "offers", [&](const json& j, const std::string& at) {
                std::string named = at;
                // The name is tested by hand because the label must be ready before the offer is
                // read, even for an entry that is not an object or has no proper name.
                if (j.is_object() && j.contains("name") && j["name"].is_string()) {
                    named += " (\"";
                    named += j["name"].get<std::string>();
                    named += "\")";
                }
                try {
                    std::unique_ptr<BasicOffer> offer = ReadOffer(j, at, boxes);
                    // Comes before the Hash is claimed, so an offer refused here does not block a
                    // later one with the same Hash.
                    if (list.permanentOnly && !offer->Permanent) Fail(at, "a fixed list holds permanent offers only");
                    // insert reports false for a value already present: if Soft and Coins both use
                    // 7, the Soft offer stays and the Coins one is dropped.
                    if (!hashes.insert(offer->Hash).second) {
                        Fail(at + ".Hash", std::to_string(offer->Hash) + " is taken by another offer");
                    }
                    // The collection only points at the offer; the asset's own list owns it.
                    // Moving the unique_ptr on the next line does not move the offer, so the
                    // pointer stays valid.
                    collection.OfferCollection.push_back(offer.get());
                    asset->offers.push_back(std::move(offer));
                } catch (const TableError& e) {
                    engine::Debug::LogWarning(std::string("offers: ") + named + ": " + e.what() +
                                              "; the offer is left out");
                }
            });
        }
        return asset;
    } catch (const json::exception& e) {
        engine::Debug::LogError(std::string("offers: not a JSON file: ") + e.what());
    } catch (const TableError& e) {
        engine::Debug::LogError(std::string("offers: ") + e.what());
    }
    // Reached only after one of the errors above, so null always comes with a logged reason.
    return nullptr;
}

bool LoadOffersAssets(engine::AssetDatabase& assets) {
    const std::optional<std::string> text = assets.ReadText("offers.json");
    if (!text) {
        engine::Debug::LogError("offers: offers.json is missing; the shop has no offers");
        return false;
    }
    // Find runs now, so a drop cycle added to the database later has no effect on these offers.
    std::unique_ptr<OffersAsset> table = LoadOffersTable(*text, assets.Find<LootBoxesDropCycle>());
    // The reason is already logged, and nothing has been added to the database at this point.
    if (!table) return false;
    assets.Add(std::move(table));
    return true;
}
