// The tables the rewards are dealt from (loot boxes and their opening stage, offers, prices,
// tasks, daily gifts): any text gives a table or a refusal, never a crash. Offers are read
// against the shipped loot boxes, so their box rewards are looked up as in the game.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "progression/daily_rewards.h"
#include "progression/economics_assets.h"
#include "progression/loot_box_records.h"
#include "progression/loot_stage/loot_box_open_stage_preferences.h"
#include "progression/offers/offer_assets.h"
#include "progression/task_assets.h"

namespace {

const LootBoxesDropCycle* ShippedBoxes() {
    static const std::unique_ptr<LootBoxesDropCycle> boxes = [] {
        std::ifstream in(std::string(TW_ASSETS_DIR) + "/loot_boxes.json", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::unique_ptr<LootBoxesDropCycle> table = LoadLootBoxTables(text);
        if (!table) fuzz::Broken("the shipped loot boxes load");
        return table;
    }();
    return boxes.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietLog(), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)LoadLootBoxTables(text);
    (void)LoadLootBoxStagePreferences(text);
    (void)LoadOffersTable(text, ShippedBoxes());
    (void)LoadEconomicsTables(text);
    (void)LoadTasksTable(text);
    (void)LoadDailyRewardsTable(text);
    return 0;
}
