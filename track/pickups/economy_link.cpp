#include "track/pickups/economy_link.h"

#include "core/save/data_controller.h"

// Until the economy manager joins the game the balances are credited straight into the save's
// balances, which is all the manager's setters store, and there are no curves: the points keep
// the kinds and values they were made with.
namespace pickups_economy {

bool AddCoins(int value) {
    DataController* data = DataController::Instance();
    if (!data) return false;
    data->SetCoinsProperty(data->CoinsProperty() + value);
    return true;
}

bool AddHardCurrency(int value) {
    DataController* data = DataController::Instance();
    if (!data) return false;
    data->SetHardCurrency(data->HardCurrency() + value);
    return true;
}

std::optional<float> CoinNominalAt(int) { return std::nullopt; }

std::optional<float> LootBoxIndexAt(int) { return std::nullopt; }

}  // namespace pickups_economy
