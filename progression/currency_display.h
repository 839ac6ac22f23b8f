#pragma once
// The on-screen counters of the coin and hard-currency balances. Each shows its balance as a
// whole number, follows every change the economy announces at once (playing "income" or
// "spend" on its animator), and plays "shake" when a purchase in its currency is refused. The
// balance is first shown 0.2 s after the counter starts, so a scene opens on its authored text.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace anim {
class Animator;
}
namespace ui {
class Text;
}
class EconomicsManager;

class CurrencyDisplay : public engine::Component {
public:
    static constexpr float kFirstShowDelay = 0.2f;  // s of game time

    engine::Ref<ui::Text> display;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    virtual void OnAmountChanged(int newValue, int delta, bool isIncome);
    virtual void OnNotEnough();

protected:
    // The balance this counter shows, and its economy's events.
    virtual int Balance(const EconomicsManager& economy) const = 0;
    virtual void Subscribe(EconomicsManager& economy, bool on) = 0;
    CurrencyDisplay* Self() { return this; }

private:
    engine::Routine UpdateText(std::string value);

    engine::Ref<anim::Animator> animator_;
    bool animatorExist_ = false;
    engine::Ref<EconomicsManager> subscribed_;
};

class CoinDisplay final : public CurrencyDisplay {
protected:
    int Balance(const EconomicsManager& economy) const override;
    void Subscribe(EconomicsManager& economy, bool on) override;
};

class HardCurrencyDisplay final : public CurrencyDisplay {
protected:
    int Balance(const EconomicsManager& economy) const override;
    void Subscribe(EconomicsManager& economy, bool on) override;
};
