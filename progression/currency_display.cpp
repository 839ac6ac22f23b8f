/*
 * Keeps an on-screen balance in step with the economy. The base class handles the timing, the text
 * and the animator triggers, while the two derived counters choose which balance is read and which
 * pair of economy events is heard. Enabling subscribes and disabling unsubscribes; in between,
 * announced changes go straight to the text, and Start schedules the first showing.
 */
#include "progression/currency_display.h"

#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"
#include "platform/ui/graphic.h"
#include "progression/economics_manager.h"

namespace {

const int kIncomeTrigger = anim::Animator::StringToHash("income");
const int kSpendTrigger = anim::Animator::StringToHash("spend");
const int kShakeTrigger = anim::Animator::StringToHash("shake");

}  // namespace

void CurrencyDisplay::OnEnable() {
    EconomicsManager* economy = EconomicsManager::Instance();
    if (!economy) return;
    Subscribe(*economy, true);
    // Remembered so that OnDisable detaches from the very economy subscribed to here, without
    // asking for the current instance again.
    subscribed_ = economy;
}

void CurrencyDisplay::OnDisable() {
    if (EconomicsManager* economy = subscribed_.Get()) Subscribe(*economy, false);
    subscribed_ = nullptr;
}

void CurrencyDisplay::Start() {
    animator_ = gameObject().GetComponent<anim::Animator>();
    // False until Start has run, so a change announced earlier updates the text but plays no
    // animation.
    animatorExist_ = animator_.Get() != nullptr;
    if (const EconomicsManager* economy = EconomicsManager::Instance()) {
        StartCoroutine(UpdateText(std::to_string(Balance(*economy))));
    }
}

// The text is passed by value because the routine outlives the caller's temporary string; the
// display is looked up after the wait, as it may be gone by then.
engine::Routine CurrencyDisplay::UpdateText(std::string value) {
    co_await engine::WaitForSeconds{kFirstShowDelay};
    if (ui::Text* text = display.Get()) text->SetText(std::move(value));
}

// The text takes the announced balance whole and ignores the delta, so nothing is summed up here.
void CurrencyDisplay::OnAmountChanged(int newValue, int /*delta*/, bool isIncome) {
    if (ui::Text* text = display.Get()) text->SetText(std::to_string(newValue));
    if (anim::Animator* a = animatorExist_ ? animator_.Get() : nullptr)
        a->SetTrigger(isIncome ? kIncomeTrigger : kSpendTrigger);
}

void CurrencyDisplay::OnNotEnough() {
    if (anim::Animator* a = animatorExist_ ? animator_.Get() : nullptr) a->SetTrigger(kShakeTrigger);
}

int CoinDisplay::Balance(const EconomicsManager& economy) const { return int(economy.CoinsCount()); }

// Both branches must name the same pairs of event and handler. Self() gives the base pointer that
// matches the CurrencyDisplay member functions.
void CoinDisplay::Subscribe(EconomicsManager& economy, bool on) {
    if (on) {
        economy.CoinsAmountChangedEvent.Add(Self(), &CurrencyDisplay::OnAmountChanged);
        economy.DelegateNotEnoughCoins.Add(Self(), &CurrencyDisplay::OnNotEnough);
    } else {
        economy.CoinsAmountChangedEvent.Remove(Self(), &CurrencyDisplay::OnAmountChanged);
        economy.DelegateNotEnoughCoins.Remove(Self(), &CurrencyDisplay::OnNotEnough);
    }
}

int HardCurrencyDisplay::Balance(const EconomicsManager& economy) const { return int(economy.HardCurrency()); }

void HardCurrencyDisplay::Subscribe(EconomicsManager& economy, bool on) {
    if (on) {
        // Changes of hard currency are announced through the event named for nuts.
        economy.NutsAmountChangedEvent.Add(Self(), &CurrencyDisplay::OnAmountChanged);
        economy.NotEnoughHardCurrencyDelegate.Add(Self(), &CurrencyDisplay::OnNotEnough);
    } else {
        economy.NutsAmountChangedEvent.Remove(Self(), &CurrencyDisplay::OnAmountChanged);
        economy.NotEnoughHardCurrencyDelegate.Remove(Self(), &CurrencyDisplay::OnNotEnough);
    }
}
